// Names are matched where they are: an ASCII name against an ASCII needle
// byte by byte (simple case folding leaves ASCII letters ASCII), anything
// else folded to code points first. Folders are matched once each, not once
// per file, since a folder holds many of the listed files. Once the list's
// names are prepared (FoldedNames), an ASCII name is read from there, in
// lower case and beside its neighbours, rather than from its record.
#include "results/rules/ListFilter.h"

#include "platform/TextCompare.h"

#include <algorithm>
#include <utility>

namespace quorvel {

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

class Needle {
  public:
    explicit Needle(std::string_view text) {
        platform::CaseFoldUtf8(text, folded_);
        ascii_ = std::all_of(folded_.begin(), folded_.end(), [](char32_t c) { return c < 0x80; });
        if (ascii_)
            for (char32_t c : folded_)
                bytes_ += static_cast<char>(c);
    }

    const std::u32string& Folded() const { return folded_; }
    // The folded text as bytes, when it is ASCII; empty otherwise.
    const std::string& AsciiBytes() const { return bytes_; }

    bool FoundIn(std::string_view text) {
        if (IsAscii(text)) return ascii_ && FoundInAscii(text);
        platform::CaseFoldUtf8(text, scratch_);
        return std::u32string_view(scratch_).find(folded_) != std::u32string_view::npos;
    }

  private:
    bool FoundInAscii(std::string_view text) const {
        const size_t n = bytes_.size();
        if (n > text.size()) return false;
        const char first = bytes_[0];
        for (size_t i = 0; i + n <= text.size(); ++i) {
            if (LowerAscii(text[i]) != first) continue;
            size_t j = 1;
            while (j < n && LowerAscii(text[i + j]) == bytes_[j])
                ++j;
            if (j == n) return true;
        }
        return false;
    }

    std::u32string folded_;
    std::u32string scratch_;
    std::string bytes_; // the folded needle, when it is ASCII
    bool ascii_ = false;
};

// Whether each name holds the needle, asked in list order: from the names
// prepared, when there are, rather than from the records.
class NameSearch {
  public:
    NameSearch(const TSearchState& state, Needle& needle, const FoldedNames* folded)
        : state_(state), needle_(needle), folded_(folded), sought_(needle.AsciiBytes()) {}

    // `record` never below the one asked before.
    bool FoundIn(size_t record) {
        if (!folded_) return needle_.FoundIn(state_.DupList[record].Name);
        while (other_ < folded_->Others.size() && static_cast<size_t>(folded_->Others[other_]) < record)
            ++other_;
        if (other_ < folded_->Others.size() && static_cast<size_t>(folded_->Others[other_]) == record) {
            const size_t begin = other_ == 0 ? 0 : folded_->OtherEnds[other_ - 1];
            return std::u32string_view(folded_->OtherText)
                       .substr(begin, folded_->OtherEnds[other_] - begin)
                       .find(needle_.Folded()) != std::u32string_view::npos;
        }
        // An ASCII name holds only an ASCII needle.
        if (sought_.empty()) return false;
        const size_t begin = record == 0 ? 0 : folded_->Ends[record - 1] + 1;
        return std::string_view(folded_->Bytes).substr(begin, folded_->Ends[record] - begin).find(sought_) !=
               std::string_view::npos;
    }

  private:
    const TSearchState& state_;
    Needle& needle_;
    const FoldedNames* folded_;
    std::string_view sought_;
    size_t other_ = 0;
};

} // namespace

FoldedNames FoldNames(std::string_view bytes, const std::vector<size_t>& ends) {
    FoldedNames out;
    out.Bytes.reserve(bytes.size() + ends.size());
    out.Ends.reserve(ends.size());
    size_t begin = 0;
    std::u32string folded;
    for (size_t i = 0; i < ends.size(); ++i) {
        const std::string_view name = bytes.substr(begin, ends[i] - begin);
        begin = ends[i];
        if (IsAscii(name)) {
            for (const char c : name)
                out.Bytes += LowerAscii(c);
        } else {
            out.Others.push_back(static_cast<int32_t>(i));
            platform::CaseFoldUtf8(name, folded);
            out.OtherText += folded;
            out.OtherEnds.push_back(out.OtherText.size());
        }
        out.Ends.push_back(out.Bytes.size());
        out.Bytes += '\0';
    }
    return out;
}

FoldedNames PickFoldedNames(const FoldedNames& from, const std::vector<int32_t>& records) {
    FoldedNames out;
    out.Bytes.reserve(from.Bytes.size());
    out.Ends.reserve(records.size());
    size_t other = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const auto record = static_cast<size_t>(records[i]);
        const size_t begin = record == 0 ? 0 : from.Ends[record - 1] + 1;
        out.Bytes.append(from.Bytes, begin, from.Ends[record] - begin);
        while (other < from.Others.size() && static_cast<size_t>(from.Others[other]) < record)
            ++other;
        if (other < from.Others.size() && static_cast<size_t>(from.Others[other]) == record) {
            out.Others.push_back(static_cast<int32_t>(i));
            const size_t start = other == 0 ? 0 : from.OtherEnds[other - 1];
            out.OtherText.append(from.OtherText, start, from.OtherEnds[other] - start);
            out.OtherEnds.push_back(out.OtherText.size());
        }
        out.Ends.push_back(out.Bytes.size());
        out.Bytes += '\0';
    }
    return out;
}

std::vector<uint8_t> RecordsShown(const TSearchState& state, std::string_view text,
                                  const std::vector<uint8_t>* among, const FoldedNames* folded) {
    const size_t count = state.DupList.size();
    std::vector<uint8_t> shown(count, text.empty() ? 1 : 0);
    if (among)
        for (size_t i = 0; i < count; ++i)
            shown[i] = shown[i] && i < among->size() && (*among)[i];
    if (text.empty()) return shown;

    Needle needle(text);
    NameSearch names(state, needle, folded && folded->Ends.size() == count ? folded : nullptr);
    std::vector<uint8_t> folderHit(state.PathList.size());
    for (size_t i = 0; i < state.PathList.size(); ++i)
        folderHit[i] = needle.FoundIn(state.PathList[i]) ? 1 : 0;
    // One pass, a group at a time: a million records are read once, and a
    // group's search ends at its first file found.
    for (size_t first = 0; first < count;) {
        const int32_t group = state.DupList[first].Group;
        size_t end = first + 1;
        while (end < count && state.DupList[end].Group == group)
            ++end;
        bool hit = false;
        if (!among || (first < among->size() && (*among)[first]))
            for (size_t i = first; i < end && !hit; ++i) {
                const TFileInfoType& file = state.DupList[i];
                const auto dir = static_cast<size_t>(file.DirIndex);
                hit = (file.DirIndex >= 0 && dir < folderHit.size() && folderHit[dir]) || names.FoundIn(i);
            }
        if (hit)
            std::fill(shown.begin() + static_cast<std::ptrdiff_t>(first),
                      shown.begin() + static_cast<std::ptrdiff_t>(end), uint8_t{1});
        first = end;
    }
    return shown;
}

void NarrowView(const TSearchState& state, const TSortList& full, const std::vector<uint8_t>& recordsShown,
                TSortList& out) {
    out.clear();
    // A row keeps the band of the row kept before it while the two were
    // neighbours of one band already, or, with rows hidden between them, lie
    // in one group; otherwise it takes the next band. Only the second case
    // reads the records, which a sorted view would visit all over memory.
    int32_t band = 0;
    size_t previous = 0;
    for (size_t row = 0; row < full.size(); ++row) {
        const TSortEntry& entry = full[row];
        if (entry.Index < 0 || static_cast<size_t>(entry.Index) >= recordsShown.size() ||
            !recordsShown[static_cast<size_t>(entry.Index)])
            continue;
        bool same = false;
        if (!out.empty()) {
            const TSortEntry& before = full[previous];
            same = previous + 1 == row ? before.Band == entry.Band
                                       : state.DupList[static_cast<size_t>(before.Index)].Group ==
                                             state.DupList[static_cast<size_t>(entry.Index)].Group;
        }
        if (!same) ++band;
        out.push_back(TSortEntry{entry.Index, band});
        previous = row;
    }
}

void ListFilter::Apply(TSearchState& state, const FoldedNames* folded) {
    full_ = {};
    if (!Active()) return;
    full_ = std::move(state.ViewList);
    state.ViewList = {};
    NarrowView(state, full_, RecordsShown(state, text_, nullptr, folded), state.ViewList);
}

void ListFilter::SetText(TSearchState& state, std::string text, const FoldedNames* folded) {
    if (text == text_) return;
    const int32_t anchor =
        state.AnchorRow >= 0 && static_cast<size_t>(state.AnchorRow) < state.ViewList.size()
            ? state.ViewList[static_cast<size_t>(state.AnchorRow)].Index
            : -1;
    const bool wasActive = Active();
    // A text that holds the one before can only hide more: only the groups
    // shown are searched, and the rows shown narrowed further.
    if (wasActive && !text.empty() && text.find(text_) != std::string::npos) {
        text_ = std::move(text);
        std::vector<uint8_t> among(state.DupList.size());
        for (const TSortEntry& entry : state.ViewList)
            if (entry.Index >= 0 && static_cast<size_t>(entry.Index) < among.size())
                among[static_cast<size_t>(entry.Index)] = 1;
        TSortList narrowed;
        NarrowView(state, state.ViewList, RecordsShown(state, text_, &among, folded), narrowed);
        state.ViewList = std::move(narrowed);
    } else {
        text_ = std::move(text);
        if (wasActive) {
            state.ViewList = std::move(full_);
            full_ = {};
        }
        Apply(state, folded);
    }
    state.AnchorRow = -1;
    if (anchor < 0) return;
    for (size_t row = 0; row < state.ViewList.size(); ++row)
        if (state.ViewList[row].Index == anchor) {
            state.AnchorRow = static_cast<int32_t>(row);
            break;
        }
}

void ListFilter::SwapFullView(TSearchState& state) {
    if (Active()) std::swap(state.ViewList, full_);
}

} // namespace quorvel
