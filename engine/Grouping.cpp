// The comparison phase. ScanList arrives sorted by size, largest first, so
// files of equal size form runs. Each run is narrowed by ever dearer tests:
//   1. zero-byte runs form one group without any reading;
//   2. above one block, a checksum of the first block drops files whose first
//      block no other file of the run shares, without reading them further;
//   3. the survivors are proven equal by a whole-file CRC-32 (CRC mode) or by
//      comparing their contents block by block (byte-by-byte mode);
//   4. the run is sorted so that dropped files come first and equal values lie
//      together, highest first, and every file that has an equal neighbour is
//      copied into DupList, one group per value.
// A file that could not be read whole at any stage is marked Unreadable and
// leaves its run: a read error never makes two files equal.
//
// In CRC mode a strong hash of the same bytes decides as well: files of one
// CRC-32 whose strong hashes differ are not duplicates, and form one group
// per strong hash (ordered by it, falling) instead of one group.
//
// The checksums, candidates and content classes of a run come from
// ReadAhead (read by a worker, or by this thread when none did); this thread
// only takes them, with a yield and a stop check per file, and decides. While a run is handled, each record's
// Group holds its position in the run as it was reached (1-based), which is where its values are found after
// the sorts have moved it.

#include "engine/Grouping.h"

#include "engine/FileSums.h"
#include "engine/ReadAhead.h"
#include "engine/SortProcedures.h"
#include "engine/TextHelpers.h"

#include <algorithm>
#include <new>

namespace quorvel {

namespace {

constexpr int32_t DupListGrowth = 10000;

class Grouper {
  public:
    Grouper(TSearchState& state, bool compareMode, int readWorkers, const std::atomic<bool>& stopped,
            SearchObserver& observer, ChecksumMemory* memory)
        : s_(state), list_(state.ScanList), compareMode_(compareMode), stopped_(stopped), observer_(observer),
          values_(state, compareMode, readWorkers, stopped, observer, memory) {}

    void Run();

  private:
    bool HandleRun(int32_t first, int32_t last);
    void ZeroSizeRun(int32_t first, int32_t last);
    bool NarrowByFirstBlock(int32_t first, int32_t last, const std::vector<TFileValues>& values);
    bool TakeChecksums(int32_t first, int32_t last, const std::vector<TFileValues>& values);
    bool TakeClasses(int32_t first, int32_t last, const std::vector<TFileValues>& values);
    void SplitByStrongHash(int32_t first, int32_t last);
    bool SameContent(const TFileInfoType& a, const TFileInfoType& b) const;
    const TStrongHash& StrongOf(const TFileInfoType& f) const {
        return strong_[static_cast<size_t>(f.Group - 1)];
    }
    void ListGroups(int32_t first, int32_t last);
    void EnsureRoom(int32_t records);
    void ReportProgress(int32_t reached);

    TSearchState& s_;
    TFileList& list_;
    const bool compareMode_;
    const std::atomic<bool>& stopped_;
    SearchObserver& observer_;
    ReadAhead values_;
    int32_t groups_ = 0;
    // CRC mode: the strong hash of each file of the run being handled, by its
    // position in the run as reached (Group - 1 while the run is handled).
    std::vector<TStrongHash> strong_;
};

void Grouper::Run() {
    const int32_t scanHigh = s_.ScanHigh();
    int32_t i = 0;
    while (i <= scanHigh) {
        int32_t last = i;
        while (last < scanHigh && list_[last + 1].Size == list_[i].Size)
            ++last;
        if (last > i) {
            if (!HandleRun(i, last)) return;
            if (list_[i].Size != 0) ReportProgress(last < scanHigh ? last + 1 : last);
        }
        i = last + 1;
        // Room in DupList is checked after every step, run or not.
        if (s_.DupHigh() > s_.DupCount - DupListGrowth) {
            s_.DupCount += DupListGrowth;
            s_.DupList.reserve(static_cast<size_t>(s_.DupCount));
            observer_.Yield();
        }
    }
    s_.TotalFilesText = FormatCount(scanHigh + 1, s_.Format);
    ReportProgress(-1);
    observer_.SetProgress(100);
}

// Returns false when the search must end (a stop was found).
bool Grouper::HandleRun(int32_t first, int32_t last) {
    const int64_t size = list_[first].Size;
    if (size == 0) {
        ZeroSizeRun(first, last);
        return true;
    }
    const std::vector<TFileValues>* values = values_.Await(first, last);
    if (stopped_ || !values) return false;
    for (int32_t k = first; k <= last; ++k)
        list_[k].Group = k - first + 1;
    strong_.assign(static_cast<size_t>(last - first + 1), TStrongHash{});
    if (size > ReadBlockSize) {
        if (!NarrowByFirstBlock(first, last, *values)) return false;
    } else {
        for (int32_t k = first; k <= last; ++k)
            list_[k].Candidate = true;
    }
    const bool taken = compareMode_ ? TakeClasses(first, last, *values) : TakeChecksums(first, last, *values);
    if (!taken) return false;

    const int32_t runFirst = first;
    int32_t dropped = 0;
    for (int32_t k = first; k <= last; ++k)
        if (!list_[k].Candidate) ++dropped;
    if (dropped > 0) {
        SortFileList(list_, first, last, CompareByCandidate, false, stopped_, observer_);
        if (stopped_) return false;
        first += dropped;
    }
    SortFileList(list_, first, last, CompareByCrc, true, stopped_, observer_);
    if (stopped_) return false;
    if (!compareMode_) SplitByStrongHash(first, last);
    // Nothing of a run that ran out of memory half-way is listed.
    const size_t listed = s_.DupList.size();
    const int32_t groups = groups_;
    const int64_t originals = s_.OriginalsSize, duplicates = s_.DuplicatesSize;
    try {
        ListGroups(first, last);
    } catch (const std::bad_alloc&) {
        s_.DupList.resize(listed);
        groups_ = groups;
        s_.OriginalsSize = originals;
        s_.DuplicatesSize = duplicates;
        throw;
    }
    for (int32_t k = runFirst; k <= last; ++k)
        list_[k].Group = 0;
    return true;
}

// Files of one CRC-32 with different strong hashes (a collision, by chance or
// forged) are ordered by falling strong hash; the sort leaves the order of
// files with equal hashes as it was.
void Grouper::SplitByStrongHash(int32_t first, int32_t last) {
    for (int32_t a = first; a <= last;) {
        int32_t b = a;
        bool mixed = false;
        while (b < last && list_[b + 1].Crc == list_[a].Crc) {
            ++b;
            mixed = mixed || StrongOf(list_[b]) != StrongOf(list_[a]);
        }
        if (mixed)
            std::stable_sort(
                list_.begin() + a, list_.begin() + b + 1,
                [this](const TFileInfoType& x, const TFileInfoType& y) { return StrongOf(x) > StrongOf(y); });
        a = b + 1;
    }
}

bool Grouper::SameContent(const TFileInfoType& a, const TFileInfoType& b) const {
    return a.Crc == b.Crc && (compareMode_ || StrongOf(a) == StrongOf(b));
}

void Grouper::ZeroSizeRun(int32_t first, int32_t last) {
    EnsureRoom(last - first + 1);
    ++groups_;
    for (int32_t k = first; k <= last; ++k) {
        TFileInfoType& copy = s_.DupList.emplace_back(list_[k]);
        copy.Group = groups_;
    }
}

bool Grouper::NarrowByFirstBlock(int32_t first, int32_t last, const std::vector<TFileValues>& values) {
    for (int32_t k = first; k <= last; ++k) {
        TFileInfoType& f = list_[k];
        const TFileValues& v = values[static_cast<size_t>(k - first)];
        f.Candidate = false;
        s_.SetCompareFile(f);
        f.Unreadable = !v.FirstRead;
        f.Crc = v.FirstRead ? v.FirstCrc : 0;
        observer_.Yield();
        if (stopped_) return false;
    }
    SortFileList(list_, first, last, CompareByCrc, true, stopped_, observer_);
    if (stopped_) return false;
    for (int32_t k = first; k <= last; ++k)
        list_[k].Candidate = values[static_cast<size_t>(list_[k].Group - 1)].Candidate;
    return true;
}

// CRC mode: a candidate not read whole drops out.
bool Grouper::TakeChecksums(int32_t first, int32_t last, const std::vector<TFileValues>& values) {
    for (int32_t k = first; k <= last; ++k) {
        TFileInfoType& f = list_[k];
        if (!f.Candidate) continue;
        const TFileValues& v = values[static_cast<size_t>(f.Group - 1)];
        s_.SetCompareFile(f);
        strong_[static_cast<size_t>(f.Group - 1)] = v.Strong;
        f.Crc = v.Read ? v.Crc : 0;
        if (!v.Read) {
            f.Unreadable = true;
            f.Candidate = false;
        }
        observer_.Yield();
        if (stopped_) return false;
    }
    return true;
}

// Byte by byte: the classes, renumbered as the comparison numbers them over
// the candidates in this order (by each class's first file), which orders
// the groups; a candidate without a class drops out.
bool Grouper::TakeClasses(int32_t first, int32_t last, const std::vector<TFileValues>& values) {
    std::vector<int32_t> number(values.size() + 1, 0);
    int32_t next = 0;
    for (int32_t k = first; k <= last; ++k) {
        TFileInfoType& f = list_[k];
        if (!f.Candidate) continue;
        const int32_t cls = values[static_cast<size_t>(f.Group - 1)].Class;
        if (cls <= 0) {
            f.Crc = 0;
            f.Candidate = false;
            continue;
        }
        int32_t& n = number[static_cast<size_t>(cls)];
        if (n == 0) n = ++next;
        f.Crc = static_cast<uint32_t>(n);
    }
    observer_.Yield();
    return !stopped_;
}

void Grouper::ListGroups(int32_t first, int32_t last) {
    EnsureRoom(last - first + 1);
    for (int32_t k = first; k <= last; ++k) {
        const TFileInfoType& f = list_[k];
        const bool samePrev = k > first && SameContent(list_[k - 1], f);
        const bool sameNext = k < last && SameContent(list_[k + 1], f);
        if (!samePrev && !sameNext) continue;
        if (!samePrev) {
            ++groups_;
            s_.OriginalsSize += f.Size;
        } else {
            s_.DuplicatesSize += f.Size;
        }
        TFileInfoType& copy = s_.DupList.emplace_back(f);
        copy.Group = groups_;
    }
}

// A run never writes past the room reserved for it: grow first.
void Grouper::EnsureRoom(int32_t records) {
    while (s_.DupHigh() + records >= s_.DupCount)
        s_.DupCount += DupListGrowth;
    if (s_.DupList.capacity() < static_cast<size_t>(s_.DupCount))
        s_.DupList.reserve(static_cast<size_t>(s_.DupCount));
}

// `reached` < 0 leaves the files-collected text as it is.
void Grouper::ReportProgress(int32_t reached) {
    if (reached >= 0) s_.TotalFilesText = FormatCount(int64_t{reached} + 1, s_.Format);
    const int32_t listed = s_.DupHigh() + 1;
    observer_.SetStatistics(
        s_.TotalFilesText, FormatCount(groups_, s_.Format) + " + " + FormatCount(listed - groups_, s_.Format),
        SizeToStr(s_.OriginalsSize, s_.Format) + " + " + SizeToStr(s_.DuplicatesSize, s_.Format));
    if (reached >= 0) observer_.SetProgress(static_cast<int>(int64_t{reached} * 100 / s_.ScanHigh()));
}

} // namespace

void FindDuplicates(TSearchState& state, bool compareMode, int readWorkers, const std::atomic<bool>& stopped,
                    SearchObserver& observer, ChecksumMemory* memory) {
    Grouper(state, compareMode, readWorkers, stopped, observer, memory).Run();
}

} // namespace quorvel
