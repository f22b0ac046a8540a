// Both sort families run the same two passes. The partitioning pass is a
// quick sort with a median-of-three pivot (fixed comparison order), a pivot
// copy taken once per step, Hoare scans that use the range ends as sentinels,
// and an explicit stack of 32 ranges on which the larger part waits while the
// smaller is worked: no recursion, and the stack cannot overflow for any
// 32-bit count. It stops at ranges of 16 or fewer, so afterwards every element
// lies in its final block of at most 16 and the least element of the whole
// range lies within its first 16. The insertion pass swaps that least element
// to the front (a sentinel) and then inserts without a bounds test.
//
// Equal elements are not kept in order; the order they end in follows from
// these exact steps, and the results list shows it, so the steps are kept.
#include "engine/SortProcedures.h"

#include "platform/TextCompare.h"

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

namespace quorvel {

namespace {

int32_t Signed(int32_t ascending, bool reverse) {
    return reverse ? -ascending : ascending;
}

template <class T> int32_t ThreeWay(T a, T b) {
    return (a > b) - (a < b);
}

const std::string& FolderOf(const TFileInfoType& item, const TStringArr& paths) {
    static const std::string none;
    if (item.DirIndex < 0 || static_cast<size_t>(item.DirIndex) >= paths.size()) return none;
    return paths[static_cast<size_t>(item.DirIndex)];
}

const TStringArr& NoPaths() {
    static const TStringArr none;
    return none;
}

// (lo + hi) div 2 without overflowing 32 bits.
int32_t Middle(int32_t lo, int32_t hi) {
    return static_cast<int32_t>((static_cast<int64_t>(lo) + hi) / 2);
}

// The pending ranges of one partitioning pass.
class RangeStack {
  public:
    void Push(int32_t lo, int32_t hi) {
        items_[count_++] = lo;
        items_[count_++] = hi;
    }
    bool Pop(int32_t& lo, int32_t& hi) {
        if (count_ == 0) return false;
        hi = items_[--count_];
        lo = items_[--count_];
        return true;
    }

  private:
    int32_t items_[64];
    int count_ = 0;
};

// One partitioning step of e[lo..hi] (more than 16 elements): afterwards no
// element of e[lo..j] is greater than one of e[j + 1..hi]; returns j.
template <class Ops> int32_t PartitionStep(Ops& ops, int32_t lo, int32_t hi) {
    const int32_t mid = Middle(lo, hi);
    if (ops.Compare(lo, mid) > 0) ops.Swap(lo, mid);
    if (ops.Compare(lo, hi) > 0) ops.Swap(lo, hi);
    if (ops.Compare(mid, hi) > 0) ops.Swap(mid, hi);
    ops.TakePivot(mid);
    int32_t i = lo;
    int32_t j = hi;
    for (;;) {
        do
            --j;
        while (ops.ComparePivot(j) > 0);
        do
            ++i;
        while (ops.ComparePivot(i) < 0);
        if (j <= i) break;
        ops.Swap(i, j);
    }
    return j;
}

// The partitioning pass over e[l..r]. `Ops` supplies Compare(i, j),
// ComparePivot(i) against the pivot taken by TakePivot(mid), and Swap(i, j).
template <class Ops> void PartitionPass(Ops& ops, int32_t l, int32_t r) {
    if (r <= l) return;
    RangeStack stack;
    stack.Push(l, r);
    int32_t lo = 0;
    int32_t hi = 0;
    while (stack.Pop(lo, hi)) {
        while (hi - lo > 15) {
            const int32_t j = PartitionStep(ops, lo, hi);
            if (j - lo < hi - j) {
                stack.Push(j + 1, hi);
                hi = j;
            } else {
                stack.Push(lo, j);
                lo = j + 1;
            }
        }
    }
}

// Inserts e[from..r] in turn into the ordered elements before it, none of
// them moving below l. `Ops` supplies Hold(k) (take e[k] aside),
// CompareHeld(i), ShiftUp(i) (e[i + 1] = e[i]) and PutHeld(i).
template <class Ops> void InsertEach(Ops& ops, int32_t l, int32_t from, int32_t r) {
    for (int32_t k = from; k <= r; ++k) {
        ops.Hold(k);
        int32_t p = k;
        // The sentinel at l stops the scan after a partitioning pass; the
        // bound only keeps a call without one inside the range.
        while (p > l && ops.CompareHeld(p - 1) < 0) {
            ops.ShiftUp(p - 1);
            --p;
        }
        ops.PutHeld(p);
    }
}

// The insertion pass over e[l..r]. `Ops` supplies Compare(i, j), Swap(i, j)
// and what InsertEach needs.
template <class Ops> void InsertionPass(Ops& ops, int32_t l, int32_t r) {
    if (r <= l) return;
    int32_t least = l;
    const int32_t last = std::min(l + 15, r);
    for (int32_t k = l + 1; k <= last; ++k) {
        if (ops.Compare(k, least) < 0) least = k;
    }
    if (least != l) ops.Swap(l, least);
    InsertEach(ops, l, l + 2, r);
}

class FileListOps {
  public:
    FileListOps(TFileList& list, TCompareFunc compare, bool reverse)
        : list_(list), compare_(compare), reverse_(reverse) {}
    int32_t Compare(int32_t i, int32_t j) const { return compare_(At(i), At(j), reverse_, NoPaths()); }
    void Swap(int32_t i, int32_t j) { std::swap(At(i), At(j)); }
    void TakePivot(int32_t mid) { pivot_ = At(mid); }
    int32_t ComparePivot(int32_t i) const { return compare_(At(i), pivot_, reverse_, NoPaths()); }
    void Hold(int32_t k) { held_ = std::move(At(k)); }
    int32_t CompareHeld(int32_t i) const { return compare_(held_, At(i), reverse_, NoPaths()); }
    void ShiftUp(int32_t i) { At(i + 1) = std::move(At(i)); }
    void PutHeld(int32_t i) { At(i) = std::move(held_); }

  private:
    TFileInfoType& At(int32_t i) { return list_[static_cast<size_t>(i)]; }
    const TFileInfoType& At(int32_t i) const { return list_[static_cast<size_t>(i)]; }

    TFileList& list_;
    TCompareFunc compare_;
    bool reverse_;
    TFileInfoType pivot_;
    TFileInfoType held_;
};

// Moves 8-byte entries only; records are compared where they lie, which is
// the same as comparing copies because `list` does not change meanwhile.
class SortListOps {
  public:
    SortListOps(const TFileList& list, TSortList& keys, const TStringArr& paths, TCompareFunc compare,
                bool reverse)
        : list_(list), keys_(keys), paths_(paths), compare_(compare), reverse_(reverse) {}
    int32_t Compare(int32_t i, int32_t j) const {
        return compare_(Record(Key(i)), Record(Key(j)), reverse_, paths_);
    }
    void Swap(int32_t i, int32_t j) { std::swap(Key(i), Key(j)); }
    void TakePivot(int32_t mid) { pivot_ = &Record(Key(mid)); }
    int32_t ComparePivot(int32_t i) const { return compare_(Record(Key(i)), *pivot_, reverse_, paths_); }
    void Hold(int32_t k) { held_ = Key(k); }
    int32_t CompareHeld(int32_t i) const { return compare_(Record(held_), Record(Key(i)), reverse_, paths_); }
    void ShiftUp(int32_t i) { Key(i + 1) = Key(i); }
    void PutHeld(int32_t i) { Key(i) = held_; }

  private:
    TSortEntry& Key(int32_t i) { return keys_[static_cast<size_t>(i)]; }
    const TSortEntry& Key(int32_t i) const { return keys_[static_cast<size_t>(i)]; }
    const TFileInfoType& Record(const TSortEntry& e) const { return list_[static_cast<size_t>(e.Index)]; }

    const TFileList& list_;
    TSortList& keys_;
    const TStringArr& paths_;
    TCompareFunc compare_;
    bool reverse_;
    const TFileInfoType* pivot_ = nullptr;
    TSortEntry held_;
};

// Sorts entries that carry their rank beside them, so that no comparison
// reaches into another array: the rank in the high half of a number and the
// entry's place in the unsorted range in the low half. A descending sort
// sorts the ranks' complements, whose comparisons have exactly the opposite
// signs; the steps are SortListOps' own.
class RankOps {
  public:
    explicit RankOps(std::vector<uint64_t>& items) : items_(items) {}
    int32_t Compare(int32_t i, int32_t j) const { return ThreeWay(Rank(At(i)), Rank(At(j))); }
    void Swap(int32_t i, int32_t j) { std::swap(At(i), At(j)); }
    void TakePivot(int32_t mid) { pivot_ = Rank(At(mid)); }
    int32_t ComparePivot(int32_t i) const { return ThreeWay(Rank(At(i)), pivot_); }
    void Hold(int32_t k) { held_ = At(k); }
    int32_t CompareHeld(int32_t i) const { return ThreeWay(Rank(held_), Rank(At(i))); }
    void ShiftUp(int32_t i) { At(i + 1) = At(i); }
    void PutHeld(int32_t i) { At(i) = held_; }

    static uint64_t Item(uint32_t rank, bool reverse, uint32_t place) {
        return (static_cast<uint64_t>(reverse ? ~rank : rank) << 32) | place;
    }
    static uint32_t Place(uint64_t item) { return static_cast<uint32_t>(item); }

  private:
    static uint32_t Rank(uint64_t item) { return static_cast<uint32_t>(item >> 32); }
    uint64_t& At(int32_t i) { return items_[static_cast<size_t>(i)]; }
    const uint64_t& At(int32_t i) const { return items_[static_cast<size_t>(i)]; }

    std::vector<uint64_t>& items_;
    uint32_t pivot_ = 0;
    uint64_t held_ = 0;
};

// Both passes over items[lo..hi], a part of the whole range [0..] that the
// partitioning set apart (`first`: the part that starts the range), split
// among `parts` threads. How a range is partitioned depends on its elements
// alone, and the insertion pass never moves an element below the start of
// its part, so the parts may be worked at once, in any order, and end
// exactly as one thread running both passes over the whole range leaves them.
void SortRankedParts(std::vector<uint64_t>& items, int32_t lo, int32_t hi, bool first, int parts) {
    // Below this a thread costs more than it saves.
    constexpr int32_t SmallestShared = 50000;
    RankOps ops(items);
    if (parts <= 1 || hi - lo < SmallestShared) {
        PartitionPass(ops, lo, hi);
        if (first)
            InsertionPass(ops, lo, hi);
        else
            InsertEach(ops, lo, lo + 1, hi);
        return;
    }
    const int32_t j = PartitionStep(ops, lo, hi);
    std::thread lower([&items, lo, j, first, parts] { SortRankedParts(items, lo, j, first, parts / 2); });
    SortRankedParts(items, j + 1, hi, false, parts - parts / 2);
    lower.join();
}

// The collation keys of texts, each with its first sixteen bytes as two
// numbers: most comparisons end there, without touching the keys themselves.
class TextKeys {
  public:
    struct Entry {
        uint64_t High = 0; // big-endian, zero-padded: orders as the key's first bytes
        uint64_t Low = 0;
        uint32_t Text = 0;
        uint32_t Length = 0; // of the key; 0 = none, compared by the collator itself
        uint32_t Offset = 0; // of the key in its buffer
        uint32_t Buffer = 0;
    };

    explicit TextKeys(const std::vector<std::string_view>& texts) : texts_(texts), entries_(texts.size()) {
        // Collating is most of the work and the collator may be shared by
        // threads (const use only): a large list is split between the cores.
        const size_t threads =
            texts.size() < 100000 ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
        const size_t share = (texts.size() + threads - 1) / threads;
        buffers_.resize(threads);
        std::vector<std::thread> workers;
        for (size_t t = 0; t < threads; ++t) {
            auto work = [this, t, share] {
                MakeKeys(t, t * share, std::min(texts_.size(), (t + 1) * share));
            };
            if (t + 1 == threads)
                work();
            else
                workers.emplace_back(work);
        }
        for (std::thread& worker : workers)
            worker.join();
    }

    std::vector<Entry>& Entries() { return entries_; }

    // CompareTextIgnoreCase's sign.
    int Compare(const Entry& a, const Entry& b) const {
        if (a.Length == 0 || b.Length == 0)
            return platform::CompareTextIgnoreCase(texts_[a.Text], texts_[b.Text]);
        if (a.High != b.High) return a.High < b.High ? -1 : 1;
        if (a.Low != b.Low) return a.Low < b.Low ? -1 : 1;
        // A key holds no zero byte but its last: sixteen equal first bytes
        // that include one key's end are two equal keys.
        if (a.Length <= 16 || b.Length <= 16) return 0;
        const int c = KeyOf(a).compare(KeyOf(b));
        return (c > 0) - (c < 0);
    }

  private:
    std::string_view KeyOf(const Entry& e) const {
        return std::string_view(buffers_[e.Buffer].data() + e.Offset, e.Length);
    }

    void MakeKeys(size_t buffer, size_t first, size_t last) {
        std::string key;
        std::string& keys = buffers_[buffer];
        keys.reserve((last - first) * 24); // a typical file name's key, so the buffer rarely moves
        for (size_t i = first; i < last; ++i) {
            Entry& entry = entries_[i];
            entry.Text = static_cast<uint32_t>(i);
            if (!platform::SortKeyIgnoreCase(texts_[i], key)) continue;
            // Zero padding keeps the order of keys of different lengths.
            for (size_t b = 0; b < 16; ++b) {
                uint64_t& part = b < 8 ? entry.High : entry.Low;
                part = (part << 8) | (b < key.size() ? static_cast<uint8_t>(key[b]) : 0u);
            }
            entry.Buffer = static_cast<uint32_t>(buffer);
            entry.Offset = static_cast<uint32_t>(keys.size());
            entry.Length = static_cast<uint32_t>(key.size());
            keys += key;
        }
    }

    const std::vector<std::string_view>& texts_;
    std::vector<Entry> entries_;
    std::vector<std::string> buffers_; // one per thread
};

} // namespace

std::vector<uint32_t> TextRanks(const std::vector<std::string_view>& texts) {
    TextKeys keys(texts);
    std::vector<TextKeys::Entry>& order = keys.Entries();
    std::sort(order.begin(), order.end(),
              [&](const TextKeys::Entry& a, const TextKeys::Entry& b) { return keys.Compare(a, b) < 0; });
    std::vector<uint32_t> ranks(texts.size());
    uint32_t rank = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && keys.Compare(order[k - 1], order[k]) != 0) ++rank;
        ranks[order[k].Text] = rank;
    }
    return ranks;
}

namespace {

// Both passes over all of `items`, on every core.
void SortRanked(std::vector<uint64_t>& items) {
    if (items.size() < 2) return;
    // Twice as many parts as cores, so that one part found short leaves no core idle.
    const int parts = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) * 2, 1, 8);
    SortRankedParts(items, 0, static_cast<int32_t>(items.size()) - 1, true, parts);
}

} // namespace

void SortSortListByRank(const std::vector<uint32_t>& ranks, TSortList& keys, int32_t l, int32_t r,
                        bool reverse) {
    if (r <= l) return;
    const TSortList unsorted(keys.begin() + l, keys.begin() + r + 1);
    std::vector<uint64_t> items;
    items.reserve(unsorted.size());
    for (size_t i = 0; i < unsorted.size(); ++i)
        items.push_back(
            RankOps::Item(ranks[static_cast<size_t>(unsorted[i].Index)], reverse, static_cast<uint32_t>(i)));
    SortRanked(items);
    for (size_t i = 0; i < items.size(); ++i)
        keys[static_cast<size_t>(l) + i] = unsorted[RankOps::Place(items[i])];
}

std::vector<int32_t> PlacesByRank(const std::vector<uint32_t>& ranks, bool reverse) {
    std::vector<uint64_t> items;
    items.reserve(ranks.size());
    for (size_t i = 0; i < ranks.size(); ++i)
        items.push_back(RankOps::Item(ranks[i], reverse, static_cast<uint32_t>(i)));
    SortRanked(items);
    std::vector<int32_t> places;
    places.reserve(items.size());
    for (const uint64_t item : items)
        places.push_back(static_cast<int32_t>(RankOps::Place(item)));
    return places;
}

int32_t CompareByDate(const TFileInfoType& item1, const TFileInfoType& item2, bool reverse,
                      const TStringArr&) {
    return Signed(ThreeWay(item1.FileDate, item2.FileDate), reverse);
}

int32_t CompareByPath(const TFileInfoType& item1, const TFileInfoType& item2, bool reverse,
                      const TStringArr& paths) {
    return Signed(platform::CompareTextIgnoreCase(FolderOf(item1, paths), FolderOf(item2, paths)), reverse);
}

int32_t CompareByName(const TFileInfoType& item1, const TFileInfoType& item2, bool reverse,
                      const TStringArr&) {
    return Signed(platform::CompareTextIgnoreCase(item1.Name, item2.Name), reverse);
}

int32_t CompareBySize(const TFileInfoType& item1, const TFileInfoType& item2, bool reverse,
                      const TStringArr&) {
    return Signed(ThreeWay(item1.Size, item2.Size), reverse);
}

int32_t CompareByCandidate(const TFileInfoType& item1, const TFileInfoType& item2, bool reverse,
                           const TStringArr&) {
    return Signed(ThreeWay(static_cast<int>(item1.Candidate), static_cast<int>(item2.Candidate)), reverse);
}

int32_t CompareByCrc(const TFileInfoType& item1, const TFileInfoType& item2, bool reverse,
                     const TStringArr&) {
    return Signed(ThreeWay(item1.Crc, item2.Crc), reverse);
}

void QuickSortFileList(TFileList& list, int32_t l, int32_t r, TCompareFunc compare, bool reverse) {
    FileListOps ops(list, compare, reverse);
    PartitionPass(ops, l, r);
}

void InsertionSortFileList(TFileList& list, int32_t l, int32_t r, TCompareFunc compare, bool reverse) {
    FileListOps ops(list, compare, reverse);
    InsertionPass(ops, l, r);
}

void SortFileList(TFileList& list, int32_t l, int32_t r, TCompareFunc compare, bool reverse,
                  const std::atomic<bool>& stopped, SearchObserver& observer) {
    QuickSortFileList(list, l, r, compare, reverse);
    observer.Yield();
    if (!stopped.load()) InsertionSortFileList(list, l, r, compare, reverse);
}

void QuickSortSortList(const TFileList& list, TSortList& keys, const TStringArr& paths, int32_t l, int32_t r,
                       TCompareFunc compare, bool reverse) {
    SortListOps ops(list, keys, paths, compare, reverse);
    PartitionPass(ops, l, r);
}

void InsertionSortSortList(const TFileList& list, TSortList& keys, const TStringArr& paths, int32_t l,
                           int32_t r, TCompareFunc compare, bool reverse) {
    SortListOps ops(list, keys, paths, compare, reverse);
    InsertionPass(ops, l, r);
}

void SortSortList(const TFileList& list, TSortList& keys, const TStringArr& paths, int32_t l, int32_t r,
                  TCompareFunc compare, bool reverse, SearchObserver& observer) {
    QuickSortSortList(list, keys, paths, l, r, compare, reverse);
    observer.Yield();
    InsertionSortSortList(list, keys, paths, l, r, compare, reverse);
}

} // namespace quorvel
