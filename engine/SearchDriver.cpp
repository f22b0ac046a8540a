// One search from Start to the finished list. The order of the steps is what
// the window shows: reset, refusals, masks, the walk over the chosen folders,
// the size sort, the grouping, and the outcome.

#include "engine/SearchDriver.h"

#include "engine/Grouping.h"
#include "engine/SortProcedures.h"
#include "engine/TextHelpers.h"
#include "engine/Walk.h"
#include "platform/FileSystem.h"
#include "platform/TrashFolders.h"

#include <cmath>
#include <limits>
#include <new>

namespace quorvel {

namespace {

constexpr size_t BigListCapacity = 550000;
constexpr size_t FallbackCapacity = 150000;
constexpr size_t SecondCapacity = 300000;

// Reserves room for a big list: the large capacity, else the fallback, and
// from the fallback one more try at the middle size.
template <class V> void ReserveBig(V& list) {
    try {
        list.reserve(BigListCapacity);
        return;
    } catch (const std::bad_alloc&) {
    }
    list.reserve(FallbackCapacity);
    try {
        list.reserve(SecondCapacity);
    } catch (const std::bad_alloc&) {
    }
}

template <class V> void Release(V& list) {
    V().swap(list);
}

// A folder entry as whole path components: one separator at the end, no empty
// or "." components. Lexical only: the walk itself never visits a folder twice.
std::string NormalizedFolder(const std::string& entry) {
    std::string out;
    size_t i = 0;
    const bool absolute = !entry.empty() && entry[0] == platform::PathSeparator;
    if (absolute) out += platform::PathSeparator;
    while (i < entry.size()) {
        size_t j = entry.find(platform::PathSeparator, i);
        if (j == std::string::npos) j = entry.size();
        const std::string_view part(entry.data() + i, j - i);
        if (!part.empty() && part != ".") {
            out.append(part);
            out += platform::PathSeparator;
        }
        i = j + 1;
    }
    return out;
}

bool LiesInside(const std::string& folder, const std::string& ancestor) {
    return folder.size() > ancestor.size() && folder.compare(0, ancestor.size(), ancestor) == 0;
}

// Whether a folder below `ancestor` on the way down to `below` (or `below`
// itself) is excluded by name or by path. Both end with the separator.
bool ExcludedBetween(const std::string& ancestor, const std::string& below, const TWalkOptions& walk) {
    for (size_t start = ancestor.size(); start < below.size();) {
        const size_t end = below.find(platform::PathSeparator, start);
        const std::string_view name(below.data() + start, end - start);
        for (const std::string& pattern : walk.ExcludedNames)
            if (MatchesMask(name, pattern)) return true;
        const std::string folder = below.substr(0, end + 1);
        for (const std::string& excluded : walk.ExcludedFolders)
            if (!excluded.empty() && NormalizedFolder(excluded) == folder) return true;
        start = end + 1;
    }
    return false;
}

// A chosen folder is skipped when an earlier entry names the same folder or
// any entry names a folder that contains it (compared on whole components)
// and whose walk reaches it: one behind a link or inside a trash is not.
// An excluded folder between the two keeps the walk out as well.
bool SkipChosenFolder(const std::vector<std::string>& normalized, size_t k,
                      const platform::TrashFolders& trashes, const TWalkOptions& walk) {
    for (size_t j = 0; j < normalized.size(); ++j) {
        if (j < k && normalized[j] == normalized[k]) return true;
        if (j != k && LiesInside(normalized[k], normalized[j]) &&
            trashes.WalkReaches(normalized[j], normalized[k]) &&
            !ExcludedBetween(normalized[j], normalized[k], walk))
            return true;
    }
    return false;
}

// Groups whose every file lies in a reference folder leave the list (nothing
// in them may be marked), with their sizes; the others are numbered again
// from 1 in the order they had.
void LeaveOutReferenceGroups(TSearchState& s) {
    if (s.PathReference.empty()) return;
    TFileList& list = s.DupList;
    size_t kept = 0;
    int32_t groups = 0;
    for (size_t first = 0; first < list.size();) {
        size_t last = first;
        bool allReference = s.IsReference(list[first]);
        while (last + 1 < list.size() && list[last + 1].Group == list[first].Group) {
            ++last;
            allReference = allReference && s.IsReference(list[last]);
        }
        if (allReference) {
            ++s.ReferenceGroupsLeftOut;
            const int64_t size = list[first].Size;
            s.OriginalsSize -= size;
            s.DuplicatesSize -= size * static_cast<int64_t>(last - first);
        } else {
            ++groups;
            for (size_t i = first; i <= last; ++i) {
                list[i].Group = groups;
                if (kept != i) list[kept] = std::move(list[i]);
                ++kept;
            }
        }
        first = last + 1;
    }
    list.resize(kept);
}

// Said only when a reference folder left groups out.
std::string LeftOutLine(const TSearchState& s) {
    if (s.ReferenceGroupsLeftOut == 0) return {};
    return "\n\rGroups of reference files only, not listed: " +
           FormatCount(s.ReferenceGroupsLeftOut, s.Format);
}

std::string OutcomeMessage(const TSearchState& s, bool interrupted) {
    const char* LineBreak = "\n\r";
    const int32_t listed = s.DupHigh() + 1;
    std::string text = interrupted ? "Search interrupted." : "Search finished.";
    if (s.DupHigh() < 1) {
        if (interrupted) return text + std::string(22, ' ');
        return text + std::string(36, ' ') + LineBreak + LineBreak + "Scanned: " + s.TotalFilesText +
               " files" + LineBreak + "Duplicates Found: 0 ";
    }
    const int32_t groups = s.DupList.back().Group;
    text += std::string(interrupted ? 33 : 36, ' ');
    text += LineBreak;
    text += LineBreak;
    text += "Scanned: " + s.TotalFilesText + " files" + LineBreak;
    text += (interrupted ? "Selected: " : "Found: ") + FormatCount(listed, s.Format) + " files" + LineBreak;
    text += std::string(" including: ") + LineBreak;
    text += "    Original files: " + std::to_string(groups) + LineBreak;
    text += "    Duplicate files: " + std::to_string(listed - groups);
    return text;
}

void ShowTotals(const TSearchState& s, SearchObserver& observer) {
    observer.SetStatistics(s.TotalFilesText, DuplicateTotalsText(s), DiskUsingText(s));
}

} // namespace

std::string DuplicateTotalsText(const TSearchState& s) {
    if (s.DupHigh() < 1) return "0 + 0";
    const int32_t groups = s.DupList.back().Group;
    return FormatCount(groups, s.Format) + " + " + FormatCount(s.DupHigh() + 1 - groups, s.Format);
}

std::string DiskUsingText(const TSearchState& s) {
    return SizeToStr(s.OriginalsSize, s.Format) + " + " + SizeToStr(s.DuplicatesSize, s.Format);
}

int64_t SizeBoundBytes(const TSizeBound& bound, const LocaleFormat& format, int64_t fallback) {
    if (!bound.Checked || bound.Text.empty()) return fallback;
    double value = static_cast<double>(fallback);
    double parsed = 0;
    if (TextToNumber(Trimmed(bound.Text), format.DecimalSeparator, parsed) && std::isfinite(parsed))
        value = parsed;
    if (bound.UnitIndex == 1) value *= 1024;
    if (bound.UnitIndex == 2) value *= 1048576;
    if (bound.UnitIndex == 3) value *= 1073741824;
    constexpr double Limit = 9.2e18; // within int64, so the truncation is defined
    if (value >= Limit) return std::numeric_limits<int64_t>::max();
    if (value <= -Limit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

std::string FormatElapsed(int64_t milliseconds) {
    const int64_t s = milliseconds / 1000;
    auto two = [](int64_t v) {
        const std::string t = "00" + std::to_string(v);
        return t.substr(t.size() - 2);
    };
    return two(s / 3600) + ":" + two((s % 3600) / 60) + ":" + two(s % 60);
}

std::string StatusTimerText(const TSearchState& state) {
    if (state.ComparePhase) return " Status: Comparing \"" + state.CompareFile + "\"";
    return " Status: Scan \"" + state.CurrentItem + "\"...  " +
           std::to_string(state.ScanHigh() + 1 + state.WalkedFiles) + " Files";
}

TSearchOutcome SearchStart(TSearchState& s, std::atomic<bool>& stopped, const TSearchRequest& request,
                           SearchObserver& observer) {
    s.MinSize = SizeBoundBytes(request.Min, s.Format, 0);
    s.MaxSize = SizeBoundBytes(request.Max, s.Format, -1);
    observer.PrepareToStart();
    s.TotalFilesText = "0";
    s.ComparePhase = false;
    s.StartTick = platform::TickCount();
    observer.SetTimerEnabled(true);

    observer.ClearResults();
    observer.SetStatus(SearchTexts::StatusCleaning);
    s.AnchorRow = -1;
    s.OriginalsSize = 0;
    s.DuplicatesSize = 0;
    s.DupCount = 0;
    Release(s.DupList);
    Release(s.ScanList);
    s.WalkedFiles = 0;
    Release(s.PathList);
    Release(s.PathRootLengths);
    Release(s.PathReference);
    s.ReferenceGroupsLeftOut = 0;
    Release(s.ViewList);
    s.ListChanged();
    s.CompareFile.clear();
    s.CurrentItem.clear();
    // Out of memory anywhere ends the search with a message and keeps what
    // was found, never the process.
    bool outOfMemory = false;
    try {
        ReserveBig(s.ScanList);
        ReserveBig(s.PathList);
        ReserveBig(s.PathRootLengths);
        ReserveBig(s.PathReference);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }

    const char* refusal = nullptr;
    if (s.MaxSize >= 0 && s.MinSize > s.MaxSize)
        refusal = SearchTexts::MinAboveMax;
    else if (request.Folders.empty())
        refusal = SearchTexts::NoFolders;
    else if (Trimmed(request.MaskText).empty())
        refusal = SearchTexts::NoMasks;
    if (refusal) {
        Release(s.ScanList);
        observer.ShowRefusal(refusal);
        observer.ShowResults(0);
        observer.SetTimerEnabled(false);
        observer.SetStatus(SearchTexts::StatusWaiting);
        observer.PrepareToStop();
        stopped = true;
        return TSearchOutcome::Refused;
    }

    // Masks are split on "|" and kept untrimmed: two bars in a row give an
    // empty mask, which matches nothing.
    s.MaskList.assign(1, std::string());
    for (char c : request.MaskText) {
        if (c == '|')
            s.MaskList.emplace_back();
        else
            s.MaskList.back() += c;
    }

    std::vector<std::string> normalized;
    normalized.reserve(request.Folders.size());
    for (const std::string& f : request.Folders)
        normalized.push_back(NormalizedFolder(f));
    try {
        Walker walker(s, request.Walk, stopped, observer);
        const platform::TrashFolders trashes;
        for (size_t k = 0; k < request.Folders.size() && !outOfMemory; ++k) {
            s.CurrentItem = request.Folders[k];
            if (!SkipChosenFolder(normalized, k, trashes, request.Walk) &&
                platform::FolderExists(s.CurrentItem.empty() ? platform::GetDriveFolder(0) : s.CurrentItem))
                walker.SearchDirectory(s.CurrentItem);
            if (stopped) break;
        }
        walker.Finish();
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    s.PathList.shrink_to_fit();
    s.PathRootLengths.shrink_to_fit();
    s.PathReference.shrink_to_fit();

    try {
        if (!stopped && !outOfMemory) {
            observer.SetStatus(SearchTexts::StatusPrepare);
            SortFileList(s.ScanList, 0, s.ScanHigh(), CompareBySize, true, stopped, observer);
        }
        if (!stopped && !outOfMemory) {
            ReserveBig(s.DupList);
            s.DupCount = static_cast<int32_t>(s.DupList.capacity());
            s.ComparePhase = true;
            FindDuplicates(s, request.CompareMode, request.ReadWorkers, stopped, observer, request.Memory);
            LeaveOutReferenceGroups(s);
        }
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }

    // ScanList first: the shrink copies DupList.
    Release(s.ScanList);
    s.DupList.shrink_to_fit();
    s.DupCount = s.DupHigh() + 1;
    try {
        s.ViewList.resize(s.DupList.size());
    } catch (const std::bad_alloc&) {
        // The list shows ViewList's rows of DupList: both or neither.
        outOfMemory = true;
        Release(s.DupList);
        s.DupCount = 0;
    }
    for (size_t i = 0; i < s.DupList.size(); ++i)
        s.ViewList[i] = TSortEntry{static_cast<int32_t>(i), s.DupList[i].Group};
    s.ListChanged();
    const bool interrupted = stopped;
    std::string outcome;
    try {
        ShowTotals(s, observer);
        if (!outOfMemory) outcome = OutcomeMessage(s, interrupted) + LeftOutLine(s);
    } catch (const std::bad_alloc&) {
        // The texts need memory too: without it the search ends as any other
        // that ran out, with the groups it has.
        outOfMemory = true;
    }
    observer.ShowResults(s.DupHigh() + 1);
    observer.SetTimerEnabled(false);

    if (outOfMemory) {
        observer.SetStatus(SearchTexts::StatusInterrupted);
        observer.ShowRefusal("Out of memory.");
    } else {
        observer.SetStatus(interrupted ? SearchTexts::StatusInterrupted : SearchTexts::StatusFinished);
        observer.ShowOutcome(outcome);
    }
    observer.SetTimerEnabled(false);
    observer.PrepareToStop();
    stopped = true;
    return interrupted || outOfMemory ? TSearchOutcome::Interrupted : TSearchOutcome::Finished;
}

} // namespace quorvel
