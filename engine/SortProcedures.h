// Ordering of file records: six one-key comparers and two sort families that
// share one algorithm: a quick-sort partitioning pass (median of three, an
// explicit stack of 32 ranges, smaller part first) that leaves runs of at most
// 16 elements unordered, one yield, then an insertion pass with a sentinel.
// The exact steps matter: they decide the order of equal elements, which the
// results list and the group order show to the user.
#pragma once

#include "engine/DuplicateTypes.h"
#include "engine/SearchObserver.h"

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvel {

// Negative when item1 sorts first, 0 when equal in this key, positive after;
// computed ascending and negated when `reverse`. `paths` is read by CompareByPath only.
using TCompareFunc = int32_t (*)(const TFileInfoType& item1, const TFileInfoType& item2, bool reverse,
                                 const TStringArr& paths);

int32_t CompareByDate(const TFileInfoType& item1, const TFileInfoType& item2, bool reverse,
                      const TStringArr& paths);
int32_t CompareByPath(const TFileInfoType& item1, const TFileInfoType& item2, bool reverse,
                      const TStringArr& paths);
int32_t CompareByName(const TFileInfoType& item1, const TFileInfoType& item2, bool reverse,
                      const TStringArr& paths);
int32_t CompareBySize(const TFileInfoType& item1, const TFileInfoType& item2, bool reverse,
                      const TStringArr& paths);
int32_t CompareByCandidate(const TFileInfoType& item1, const TFileInfoType& item2, bool reverse,
                           const TStringArr& paths);
int32_t CompareByCrc(const TFileInfoType& item1, const TFileInfoType& item2, bool reverse,
                     const TStringArr& paths);

// Sorts list[l..r] (inclusive) in place: partitioning pass, one observer.Yield(),
// then the insertion pass unless `stopped` became true during the yield.
void SortFileList(TFileList& list, int32_t l, int32_t r, TCompareFunc compare, bool reverse,
                  const std::atomic<bool>& stopped, SearchObserver& observer);
void QuickSortFileList(TFileList& list, int32_t l, int32_t r, TCompareFunc compare, bool reverse);
void InsertionSortFileList(TFileList& list, int32_t l, int32_t r, TCompareFunc compare, bool reverse);

// Reorders keys[l..r] so that list[keys[i].Index] are in order; `list` is not
// changed. Always runs both passes, with one observer.Yield() between them.
void SortSortList(const TFileList& list, TSortList& keys, const TStringArr& paths, int32_t l, int32_t r,
                  TCompareFunc compare, bool reverse, SearchObserver& observer);
void QuickSortSortList(const TFileList& list, TSortList& keys, const TStringArr& paths, int32_t l, int32_t r,
                       TCompareFunc compare, bool reverse);
void InsertionSortSortList(const TFileList& list, TSortList& keys, const TStringArr& paths, int32_t l,
                           int32_t r, TCompareFunc compare, bool reverse);

// Ranks standing in for texts in the order of CompareByName and CompareByPath:
// ranks[i] < ranks[j] exactly when texts[i] sorts before texts[j], and equal
// ranks exactly when those comparers call the texts equal. A sort that compares
// ranks therefore takes every step a sort comparing the texts would, with each
// text collated once instead of at every comparison.
std::vector<uint32_t> TextRanks(const std::vector<std::string_view>& texts);

// SortSortList's order with the record keys given as ranks (indexed like the
// list): keys[l..r] end exactly as SortSortList leaves them with a comparer
// whose signs the ranks reproduce. Does not yield.
void SortSortListByRank(const std::vector<uint32_t>& ranks, TSortList& keys, int32_t l, int32_t r,
                        bool reverse);

// The indices of `ranks` in the order SortSortListByRank leaves keys whose
// Index is 0, 1, 2, ... on entry, without keys to copy: a list of a million
// rows is sorted in a third of the memory.
std::vector<int32_t> PlacesByRank(const std::vector<uint32_t>& ranks, bool reverse);

} // namespace quorvel
