// The rules find the groups by walking the list once: a group starts at
// record 0 and at each record whose Group is greater than the current group's
// number. Each rule is one pass over DupList; the date rules add one small sort
// per group, over a single scratch key list, with an observer that does not
// yield (a rule runs whole, between two events).
#include "results/rules/SelectionRules.h"

#include "engine/SearchObserver.h"
#include "engine/SortProcedures.h"
#include "platform/FileSystem.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

namespace {

// The last record of the group that starts at `first`.
int32_t GroupEnd(const TFileList& list, int32_t first) {
    const int32_t high = HighOf(list);
    const int32_t group = list[static_cast<size_t>(first)].Group;
    int32_t last = first;
    while (last < high && list[static_cast<size_t>(last) + 1].Group <= group)
        ++last;
    return last;
}

// Whether the group from `first` to `last` holds a file of a reference
// folder that is still there: that one is the copy kept.
bool HasReference(const TSearchState& state, int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) {
        const TFileInfoType& file = state.DupList[static_cast<size_t>(i)];
        if (!file.Deleted && state.IsReference(file)) return true;
    }
    return false;
}

// Marks the existing, unmarked files of each group whose folder qualifies;
// when that leaves a group without an unmarked existing file, the first file
// marked here is unmarked again. A reference file never qualifies.
template <class Qualifies> void MarkInFolders(TSearchState& state, Qualifies qualifies) {
    TFileList& list = state.DupList;
    const int32_t high = HighOf(list);
    for (int32_t first = 0; first <= high;) {
        const int32_t last = GroupEnd(list, first);
        TFileInfoType* firstMarked = nullptr;
        bool oneLeft = false;
        for (int32_t i = first; i <= last; ++i) {
            TFileInfoType& file = list[static_cast<size_t>(i)];
            if (!file.Deleted && !file.Checked && !state.IsReference(file) && qualifies(file.DirIndex)) {
                file.Checked = true;
                if (firstMarked == nullptr) firstMarked = &file;
            }
            if (!file.Deleted && !file.Checked) oneLeft = true;
        }
        if (firstMarked != nullptr && !oneLeft) firstMarked->Checked = false;
        first = last + 1;
    }
}

bool LeaveOnlyOneDate(TSearchState& state, bool newest) {
    if (state.DupHigh() < 2) return false;
    TFileList& list = state.DupList;
    const TStringArr noPaths;
    SearchObserver noYield;
    TSortList keys;
    const int32_t high = state.DupHigh();
    for (int32_t first = 0; first <= high;) {
        const int32_t last = GroupEnd(list, first);
        keys.clear();
        int32_t deleted = 0;
        for (int32_t i = first; i <= last; ++i) {
            TFileInfoType& file = list[static_cast<size_t>(i)];
            keys.push_back(TSortEntry{i, file.Group});
            file.Checked = false;
            if (file.Deleted) ++deleted;
        }
        if (HasReference(state, first, last)) {
            for (int32_t i = first; i <= last; ++i) {
                TFileInfoType& file = list[static_cast<size_t>(i)];
                file.Checked = !file.Deleted && !state.IsReference(file);
            }
        } else if (last - first + 1 - deleted >= 2) {
            SortSortList(list, keys, noPaths, 0, last - first, CompareByDate, newest, noYield);
            bool kept = false;
            for (const TSortEntry& key : keys) {
                TFileInfoType& file = list[static_cast<size_t>(key.Index)];
                if (file.Deleted) continue;
                if (kept) file.Checked = true;
                kept = true;
            }
        }
        first = last + 1;
    }
    return true;
}

} // namespace

bool SelectDuplicates(TSearchState& state) {
    if (state.DupHigh() < 1) return false;
    const int32_t high = state.DupHigh();
    for (int32_t first = 0; first <= high;) {
        const int32_t last = GroupEnd(state.DupList, first);
        // The first existing file is kept, or every reference file.
        bool kept = HasReference(state, first, last);
        for (int32_t i = first; i <= last; ++i) {
            TFileInfoType& file = state.DupList[static_cast<size_t>(i)];
            file.Checked = !file.Deleted && kept && !state.IsReference(file);
            if (!file.Deleted) kept = true;
        }
        first = last + 1;
    }
    return true;
}

bool DeselectAll(TSearchState& state) {
    if (state.DupHigh() < 1) return false;
    for (TFileInfoType& file : state.DupList)
        file.Checked = false;
    return true;
}

bool SelectAllInFolder(TSearchState& state, int32_t dirIndex) {
    if (dirIndex < 0 || state.DupHigh() < 2) return false;
    MarkInFolders(state, [dirIndex](int32_t dir) { return dir == dirIndex; });
    return true;
}

bool SelectAllInSubdirectories(TSearchState& state, int32_t dirIndex) {
    if (dirIndex < 0 || dirIndex > state.PathHigh() || state.DupHigh() < 2) return false;
    std::string folder = state.PathList[static_cast<size_t>(dirIndex)];
    if (folder.empty() || folder.back() != platform::PathSeparator) folder += platform::PathSeparator;
    // Whole path components: a substring test would also take "/b/a/" for
    // "/a/", and so mark files in an unrelated folder for deletion.
    std::vector<bool> below(state.PathList.size());
    for (size_t j = 0; j < state.PathList.size(); ++j)
        below[j] = state.PathList[j].starts_with(folder);
    MarkInFolders(state, [&below](int32_t dir) {
        return dir >= 0 && static_cast<size_t>(dir) < below.size() && below[static_cast<size_t>(dir)];
    });
    return true;
}

bool LeaveOnlyOldest(TSearchState& state) {
    return LeaveOnlyOneDate(state, false);
}

bool LeaveOnlyNewest(TSearchState& state) {
    return LeaveOnlyOneDate(state, true);
}

bool RemoveDeletedFiles(TSearchState& state, std::vector<int32_t>* keptRecords) {
    if (state.DupHigh() < 1) return false;
    state.OriginalsSize = 0;
    state.DuplicatesSize = 0;
    // Compacted in place rather than copied into ScanList: the records only
    // move towards the front, and a second list of a million records costs
    // more in fresh memory than the whole pass.
    TFileList& list = state.DupList;
    if (keptRecords) {
        keptRecords->clear();
        keptRecords->reserve(list.size());
    }
    // ViewList is written as the records move, while they are at hand.
    state.ViewList.resize(list.size());
    size_t kept = 0;
    int32_t group = 1;
    const int32_t high = state.DupHigh();
    for (int32_t first = 0; first <= high;) {
        const int32_t last = GroupEnd(list, first);
        int64_t existing = 0;
        for (int32_t i = first; i <= last; ++i)
            existing += list[static_cast<size_t>(i)].Deleted ? 0 : 1;
        if (existing >= 2) {
            const int64_t size = list[static_cast<size_t>(first)].Size;
            state.OriginalsSize += size;
            state.DuplicatesSize += (existing - 1) * size;
            for (int32_t i = first; i <= last; ++i) {
                TFileInfoType& file = list[static_cast<size_t>(i)];
                if (file.Deleted) continue;
                if (keptRecords) keptRecords->push_back(i);
                if (kept != static_cast<size_t>(i)) list[kept] = std::move(file);
                list[kept].Group = group;
                state.ViewList[kept] = TSortEntry{static_cast<int32_t>(kept), group};
                ++kept;
            }
            ++group;
        }
        first = last + 1;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
    state.ListChanged();
    state.ScanList.clear();
    state.DupCount = state.DupHigh() + 1;
    state.ViewList.resize(kept);
    return true;
}

} // namespace quorvel
