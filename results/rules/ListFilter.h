// The filter over the results list: the groups that have a file whose name or
// folder contains a typed text, letter case folded as the file masks fold it,
// and ViewList narrowed to their rows. Only the rows shown change: marks,
// rules, file commands and totals go on reading DupList whole.
#pragma once

#include "engine/DuplicateTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// A list's names prepared once for the filter, so that a text is searched in
// one stretch of memory rather than name by name: each ASCII name in lower
// case, followed by a NUL; a name with any other byte stands empty there, is
// listed in Others, and its code points folded (CaseFoldUtf8) in OtherText.
struct FoldedNames {
    std::string Bytes;
    std::vector<size_t> Ends; // Ends[i]: where the NUL after name i stands
    std::vector<int32_t> Others;
    std::u32string OtherText;
    std::vector<size_t> OtherEnds; // where the text of Others[k] ends
};

// From the names one after another in `bytes`, name i ending at ends[i].
// Throws only std::bad_alloc.
FoldedNames FoldNames(std::string_view bytes, const std::vector<size_t>& ends);
// The names of `records` (rising indices of `from`'s names), in that order.
FoldedNames PickFoldedNames(const FoldedNames& from, const std::vector<int32_t>& records);

// Entry i tells whether DupList[i] lies in a group that has a file whose
// name or folder (its PathList text) contains `text`. Letter case is folded
// by Unicode simple case folding, as MatchesMask does; bytes that are not
// UTF-8 match only themselves. Empty text: every record. With `among`
// (indexed like DupList), a group is searched only when its first record is
// set there, and no record outside it is shown. A group's records stand
// together in DupList, as a search and a removal leave them. `folded`, when
// given, must hold DupList's names as they are now; the result is the same.
// Throws only std::bad_alloc.
std::vector<uint8_t> RecordsShown(const TSearchState& state, std::string_view text,
                                  const std::vector<uint8_t>* among = nullptr,
                                  const FoldedNames* folded = nullptr);

// The rows of `full` whose record is set in `recordsShown`, in their order,
// with bands renumbered: the rows of one group that come to stand together
// share a colour, and two groups side by side differ.
void NarrowView(const TSearchState& state, const TSortList& full, const std::vector<uint8_t>& recordsShown,
                TSortList& out);

// The filter the window keeps: its text and, while it hides rows, the full
// order ViewList had. Unfiltered, it holds nothing and ViewList is whole.
class ListFilter {
  public:
    const std::string& Text() const { return text_; }
    bool Active() const { return !text_.empty(); }

    // ViewList was just rebuilt whole (a search, a sort, removing deleted
    // rows): keeps that order and narrows ViewList to the text. `folded` as
    // for RecordsShown, here and in SetText.
    void Apply(TSearchState& state, const FoldedNames* folded = nullptr);

    // A new text: ViewList narrowed from the full order kept, or given back
    // whole for an empty text. The anchor of a Shift range follows its record
    // (none when the record is hidden).
    void SetText(TSearchState& state, std::string text, const FoldedNames* folded = nullptr);

    // The search is about to rebuild the lists: the full order kept means
    // nothing any more. The text stays, for the next Apply.
    void Forget() { full_ = {}; }

    // Swaps ViewList with the full order kept, so that a reader of ViewList
    // sees every row; a second call puts the narrowed rows back. Does nothing
    // while no row is hidden.
    void SwapFullView(TSearchState& state);

  private:
    std::string text_;
    TSortList full_;
};

} // namespace quorvel
