// The one road from the bytes of a run to the values the grouping decides on.
//
// A run is a stretch of the size-sorted ScanList of one size (two files or
// more, not zero bytes). Its values are pure functions of its files' bytes:
//   - above one block, each file's first-block CRC-32, and which files are
//     candidates: those whose first-block checksum another readable file of
//     the run shares (at or below one block every file is a candidate);
//   - CRC mode: each candidate's whole-file CRC-32 and strong hash;
//   - byte by byte: the candidates' content classes.
// Worker threads read runs ahead of the grouping (ReadAhead); when no worker
// read a run, the search's thread reads it with this same code. The two
// differ only in their opener (give the run back, or wait for handles),
// their limits and their observer (a worker's yields go nowhere).
//
// Reads: the first block of a larger file is read with the kernel told not
// to read ahead (most files stop there), and a candidate's checksums continue
// from its first block's running values on the same handle (or a new one at
// the same offset) with large reads and sequential read-ahead, so no byte is
// read twice. A file of one block or less is read whole in one read; such
// files of a run go in batches whose opens, reads and closes each reach the
// kernel together (platform::ReadWholeFiles), each file still checked to be
// the one the walk saw. Those
// first reads do not wait for the device: a file whose bytes are not in
// memory yet waits, open, while the reader sets the files after it going
// (at most 32 at a time), so that cold many reads are under way at once;
// warm, each is still one read. Byte by
// byte, a run small enough to hold is compared in memory (HeldCompare.h),
// any other by the block-by-block comparison (ContentCompare.h).
//
// Errors: a file not read whole as the walk saw it has no values (FirstRead,
// Read false, Class 0), never values of other bytes. Out of handles, a run
// that keeps its files open between the two steps closes them and goes on
// one file at a time; then its opener decides. Out of memory throws
// std::bad_alloc, with everything of the run freed.
#pragma once

#include "engine/ContentCompare.h"
#include "engine/FileOpener.h"
#include "engine/SearchObserver.h"
#include "engine/StrongHash.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quorvel {

// What the reading found for one file of a run.
struct TFileValues {
    uint32_t FirstCrc = 0;  // first-block checksum (files above one block)
    bool FirstRead = false; // the first block was read whole (files above one block)
    bool Candidate = false; // may have a twin after the first block
    bool Read = false;      // CRC mode: the candidate was read whole at the expected length
    uint32_t Crc = 0;       // CRC mode: whole-file checksum of a candidate
    TStrongHash Strong;     // CRC mode: whole-file strong hash of a candidate
    int32_t Class = 0;      // byte by byte: content class of a candidate (arbitrary numbering), 0 = none

    // CRC mode: the first block's strong hash, where the whole file's starts.
    TStrongHash FirstStrong;
};

enum class TRunOutcome { Done, Stopped, HandedBack };

// Files [Begin, End) of a run that is read in slices (RunReader::ReadsInSlices),
// to be read beside slices of other runs (RunReader::ReadSlices).
struct TRunSlice {
    int64_t Size = 0;
    std::vector<TFileValues>* Values = nullptr;
    size_t Begin = 0;
    size_t End = 0;
    TFileOpener* Opener = nullptr;
    TRunOutcome Outcome = TRunOutcome::Done; // as Read would return for the slice alone
};

// One reader per thread: its buffers serve run after run.
class RunReader {
  public:
    // `limits` bound the handles and comparison memory of one run; `stopped`
    // ends the reading within a block. Throws std::bad_alloc.
    RunReader(bool byteByByte, const TCompareLimits& limits, const std::atomic<bool>& stopped,
              SearchObserver& observer);
    ~RunReader();
    RunReader(const RunReader&) = delete;
    RunReader& operator=(const RunReader&) = delete;

    // Whether the files of a run of `size`-byte files may be read in slices,
    // each on its own (CRC mode, one block or less); any other run is read
    // whole in one call.
    static bool ReadsInSlices(bool byteByByte, int64_t size);

    // Whether `values`, as remembered, already hold all a Read of the run
    // would find, so that it would open none of its files.
    static bool Recalled(bool byteByByte, int64_t size, const std::vector<TFileValues>& values);

    // Reads files [begin, end) of a run of values.size() files of `size`
    // bytes into values[begin, end), which hold default values or, in CRC
    // mode, values remembered from an earlier search (ChecksumMemory.h):
    // a file whose first block (FirstRead) or whole (Read) arrives known is
    // not read for it again. `opener` opens file i of the run. Stopped leaves the values meaningless;
    // HandedBack comes only from an opener that hands the run back.
    TRunOutcome Read(int64_t size, std::vector<TFileValues>& values, size_t begin, size_t end,
                     TFileOpener& opener);

    // Reads each slice as Read would, with the files of all of them in the
    // same batches: many small runs cost a few system calls a batch.
    void ReadSlices(std::vector<TRunSlice>& slices);

  private:
    struct Buffers;
    struct Waiting; // a file whose bytes the device is fetching

    bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }
    TRunOutcome ReadStarts(size_t begin, size_t end, int64_t count, bool whole, unsigned char* to,
                           TFileOpener& opener, const std::function<bool(size_t)>& skip,
                           const std::function<void(size_t, platform::FileReader&)>& take,
                           const std::function<bool()>& giveBackMore);
    TRunOutcome ReadTogether(std::vector<TRunSlice>& slices, std::vector<std::vector<bool>>& again);
    static void TakeSmall(TFileValues& values, const unsigned char* bytes, int64_t size);
    TRunOutcome CompareHeld(int64_t size, std::vector<TFileValues>& values, TFileOpener& opener);
    TRunOutcome ReadLarge(int64_t size, std::vector<TFileValues>& values, TFileOpener& opener);
    TRunOutcome CompareCandidates(int64_t size, std::vector<TFileValues>& values, TFileOpener& opener);
    TOpened ReadWhole(TFileOpener& opener, size_t i, int64_t size, unsigned char* to);
    void ReadRest(platform::FileReader& file, TFileValues& values, uint32_t running, const TStrongHash& first,
                  int64_t size);

    const bool byteByByte_;
    const TCompareLimits limits_;
    const std::atomic<bool>& stopped_;
    SearchObserver& observer_;
    std::unique_ptr<Buffers> buffers_;
};

} // namespace quorvel
