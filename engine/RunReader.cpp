#include "engine/RunReader.h"

#include "engine/Crc32.h"
#include "engine/FileSums.h"
#include "engine/HeldCompare.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <functional>
#include <utility>

namespace quorvel {

namespace {

constexpr size_t OpenRunLimit = 64; // runs up to this many files keep their handles between steps
constexpr size_t LargeRead = 128 * 1024;
constexpr int64_t HeldRunBytes = 512 * 1024; // byte by byte: small runs up to this are compared in memory

// Candidates after the first block: the files whose first-block checksum
// another readable file of the run shares. A file whose first block could
// not be read is never a candidate nor anyone's partner.
void MarkCandidates(std::vector<TFileValues>& values) {
    std::vector<std::pair<uint32_t, size_t>> keys;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].FirstRead) keys.emplace_back(values[i].FirstCrc, i);
    std::sort(keys.begin(), keys.end());
    for (size_t a = 0; a < keys.size();) {
        size_t b = a;
        while (b + 1 < keys.size() && keys[b + 1].first == keys[a].first)
            ++b;
        for (size_t k = a; b > a && k <= b; ++k)
            values[keys[k].second].Candidate = true;
        a = b + 1;
    }
}

// Opens the candidates of a run, numbered in the comparison's set, as the
// run's files.
class CandidateOpener : public TFileOpener {
  public:
    CandidateOpener(TFileOpener& run, const TFileCompareArr& set) : run_(run), set_(set) {}
    bool Open(platform::FileReader& file, size_t index) override {
        return run_.Open(file, static_cast<size_t>(set_[index].Index));
    }
    TNoHandle NoHandle(int tries) override { return run_.NoHandle(tries); }

  private:
    TFileOpener& run_;
    const TFileCompareArr& set_;
};

// Files whose bytes are not in memory yet wait, open, while the device
// fetches them, and are read once the files after them have been set going
// too: cold, many reads are under way at once instead of one a reader,
// which leaves the device idle most of the time. Warm, a file is still one
// read.
size_t MostWaiting(const TCompareLimits& limits) {
    constexpr size_t Most = 32;
    return std::min(Most, limits.Handles > 1 ? limits.Handles - 1 : 0);
}

enum class Start {
    Read,        // `count` bytes read (all of a small file)
    Underway,    // the device is fetching them: read them later
    ReadUsually, // the kernel cannot start a read without waiting: read at once
    Failed,
};

// The first `count` bytes of a freshly opened file, if memory holds them;
// `whole`: the file has `count` bytes exactly (a small file read whole).
Start StartRead(platform::FileReader& file, unsigned char* to, int64_t count, bool whole) {
    // One byte more for a whole file: a file that grew is told.
    const int64_t n = file.ReadStartIfCached(to, static_cast<size_t>(count) + (whole ? 1 : 0));
    if (n < 0) {
        if (errno == EAGAIN) return Start::Underway;
        // A kernel or file system without reads that do not wait.
        if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return Start::ReadUsually;
        return Start::Failed;
    }
    if (n > count) return Start::Failed;
    // A read that stops where memory stops ends on a page boundary: a small
    // file's end there is taken from a read that waits.
    constexpr int64_t Page = 4096;
    if (n == count && !(whole && count % Page == 0)) return Start::Read;
    return Start::Underway;
}

} // namespace

struct RunReader::Waiting {
    size_t index;
    platform::FileReader file;
};

struct RunReader::Buffers {
    explicit Buffers(bool byteByByte) : large(byteByByte ? 0 : LargeRead) {}
    std::vector<unsigned char> block = std::vector<unsigned char>(static_cast<size_t>(ReadBlockSize) + 1);
    std::vector<unsigned char> large; // CRC mode: the rest of a file, in large reads
    std::vector<unsigned char> held;  // a small run's contents, one after the other
    StrongHasher hasher;
    std::vector<platform::OpenPlace> places; // small files read together, in `large`
    std::vector<platform::WholeRead> together;
    std::vector<std::pair<size_t, size_t>> owners; // each one's slice and file
};

RunReader::RunReader(bool byteByByte, const TCompareLimits& limits, const std::atomic<bool>& stopped,
                     SearchObserver& observer)
    : byteByByte_(byteByByte), limits_(limits), stopped_(stopped), observer_(observer),
      buffers_(std::make_unique<Buffers>(byteByByte)) {}

RunReader::~RunReader() = default;

bool RunReader::ReadsInSlices(bool byteByByte, int64_t size) {
    return !byteByByte && size <= ReadBlockSize;
}

bool RunReader::Recalled(bool byteByByte, int64_t size, const std::vector<TFileValues>& values) {
    const auto all = [](const std::vector<TFileValues>& of, auto known) {
        return std::all_of(of.begin(), of.end(), known);
    };
    if (byteByByte) return false;
    if (size <= ReadBlockSize) return all(values, [](const TFileValues& v) { return v.Read; });
    if (!all(values, [](const TFileValues& v) { return v.FirstRead; })) return false;
    std::vector<TFileValues> marked = values;
    MarkCandidates(marked);
    return all(marked, [](const TFileValues& v) { return !v.Candidate || v.Read; });
}

TRunOutcome RunReader::Read(int64_t size, std::vector<TFileValues>& values, size_t begin, size_t end,
                            TFileOpener& opener) {
    if (size > ReadBlockSize) return ReadLarge(size, values, opener);
    if (!byteByByte_) {
        std::vector<TRunSlice> slice{TRunSlice{size, &values, begin, end, &opener}};
        ReadSlices(slice);
        return slice[0].Outcome;
    }
    for (size_t i = begin; i < end; ++i)
        values[i].Candidate = true;
    if (size * static_cast<int64_t>(values.size()) <= HeldRunBytes) return CompareHeld(size, values, opener);
    return CompareCandidates(size, values, opener);
}

// A file of one block or less, opened and read whole into `to`; No when it
// cannot be read or its length changed.
TOpened RunReader::ReadWhole(TFileOpener& opener, size_t i, int64_t size, unsigned char* to) {
    platform::FileReader file;
    const TOpened opened = OpenFile(opener, file, i);
    if (opened != TOpened::Yes) return opened;
    return ReadSmallFile(file, size, to) ? TOpened::Yes : TOpened::No;
}

// Files [begin, end) of the run that `skip` does not pass over, each opened
// and its first `count` bytes read into `to` (`whole`: all of a file of
// `count` bytes), then handed to `take` with its handle. Out of handles,
// a file still waiting is read first, then `giveBackMore` is asked.
TRunOutcome RunReader::ReadStarts(size_t begin, size_t end, int64_t count, bool whole, unsigned char* to,
                                  TFileOpener& opener, const std::function<bool(size_t)>& skip,
                                  const std::function<void(size_t, platform::FileReader&)>& take,
                                  const std::function<bool()>& giveBackMore) {
    const auto readUsually = [&](platform::FileReader& file) {
        return whole ? ReadSmallFile(file, count, to) : file.Read(to, static_cast<size_t>(count)) == count;
    };
    std::deque<Waiting> waiting;
    const auto readOldest = [&] {
        Waiting w = std::move(waiting.front());
        waiting.pop_front();
        if (readUsually(w.file)) take(w.index, w.file);
        observer_.Yield();
    };
    const auto giveBack = [&] {
        const bool read = !waiting.empty();
        if (read) readOldest();
        return (giveBackMore && giveBackMore()) || read;
    };
    for (size_t i = begin; i < end; ++i) {
        if (Stopped()) return TRunOutcome::Stopped;
        if (skip(i)) continue;
        opener.Reading(i);
        platform::FileReader file;
        const TOpened opened = OpenFile(opener, file, i, giveBack);
        if (opened == TOpened::HandedBack) return TRunOutcome::HandedBack;
        if (opened == TOpened::Yes) {
            // Most larger files stop at their first block: no read-ahead past it.
            if (!whole) file.AdviseRandom();
            switch (StartRead(file, to, count, whole)) {
            case Start::Read:
                take(i, file);
                break;
            case Start::Underway:
                if (MostWaiting(limits_) > 0) {
                    waiting.push_back({i, std::move(file)});
                    if (waiting.size() > MostWaiting(limits_)) readOldest();
                    continue;
                }
                [[fallthrough]];
            case Start::ReadUsually:
                if (readUsually(file)) take(i, file);
                break;
            case Start::Failed:
                break;
            }
        }
        observer_.Yield();
    }
    while (!waiting.empty()) {
        if (Stopped()) return TRunOutcome::Stopped;
        readOldest();
    }
    return Stopped() ? TRunOutcome::Stopped : TRunOutcome::Done;
}

void RunReader::ReadSlices(std::vector<TRunSlice>& slices) {
    for (TRunSlice& slice : slices) {
        for (size_t i = slice.Begin; i < slice.End; ++i)
            (*slice.Values)[i].Candidate = true;
        slice.Outcome = TRunOutcome::Done;
    }
    // Per slice, from its Begin, the files the batches leave to be opened one
    // at a time: those whose opener cannot place them, and those out of
    // handles, whose opener decides what then. Empty: every file.
    std::vector<std::vector<bool>> again(slices.size());
    if (ReadTogether(slices, again) == TRunOutcome::Stopped) {
        for (TRunSlice& slice : slices)
            slice.Outcome = TRunOutcome::Stopped;
        return;
    }
    unsigned char* bytes = buffers_->block.data();
    for (size_t k = 0; k < slices.size(); ++k) {
        TRunSlice& slice = slices[k];
        std::vector<TFileValues>& values = *slice.Values;
        const std::vector<bool>& left = again[k];
        slice.Outcome = ReadStarts(
            slice.Begin, slice.End, slice.Size, true, bytes, *slice.Opener,
            [&](size_t i) { return values[i].Read || (!left.empty() && !left[i - slice.Begin]); },
            [&](size_t i, platform::FileReader&) { TakeSmall(values[i], bytes, slice.Size); }, {});
    }
}

// The slices' files not known yet, in batches as many as the large buffer
// holds (at most 32, and no more than the reader's handles), their opens,
// reads and closes each made together.
TRunOutcome RunReader::ReadTogether(std::vector<TRunSlice>& slices, std::vector<std::vector<bool>>& again) {
    constexpr size_t MostTogether = 32;
    Buffers& b = *buffers_;
    const size_t most = std::min(MostTogether, limits_.Handles);
    if (most < 2 || b.large.empty()) return TRunOutcome::Done;
    b.places.resize(most);
    b.together.resize(most);
    b.owners.resize(most);
    for (size_t k = 0; k < slices.size(); ++k)
        again[k].assign(slices[k].End - slices[k].Begin, false);
    size_t k = 0;
    size_t i = slices.empty() ? 0 : slices[0].Begin;
    for (;;) {
        if (Stopped()) return TRunOutcome::Stopped;
        size_t n = 0;
        size_t used = 0;
        for (; k < slices.size() && n < most; i = ++k < slices.size() ? slices[k].Begin : 0) {
            TRunSlice& slice = slices[k];
            const size_t room = static_cast<size_t>(slice.Size) + 1;
            for (; i < slice.End && n < most && used + room <= b.large.size(); ++i) {
                if ((*slice.Values)[i].Read) continue;
                platform::FileIdentity identity;
                if (!slice.Opener->Place(i, b.places[n], identity)) {
                    again[k][i - slice.Begin] = true;
                    continue;
                }
                slice.Opener->Reading(i);
                b.together[n] = platform::WholeRead{b.places[n].Folder, b.places[n].Path.c_str(), identity,
                                                    slice.Size, b.large.data() + used};
                b.owners[n] = {k, i};
                used += room;
                ++n;
            }
            if (i < slice.End) break; // the batch is full
        }
        if (n == 0) return TRunOutcome::Done;
        platform::ReadWholeFiles(b.together.data(), n);
        for (size_t m = 0; m < n; ++m) {
            const auto [slice, file] = b.owners[m];
            const int error = b.together[m].Error;
            if (error == 0)
                TakeSmall((*slices[slice].Values)[file], b.together[m].To, slices[slice].Size);
            else if (error == EMFILE || error == ENFILE)
                again[slice][file - slices[slice].Begin] = true;
            observer_.Yield();
        }
    }
}

void RunReader::TakeSmall(TFileValues& v, const unsigned char* bytes, int64_t size) {
    v.Crc = Crc32Of(bytes, static_cast<size_t>(size));
    v.Strong = StrongHashOf(bytes, static_cast<size_t>(size));
    v.Read = true;
}

TRunOutcome RunReader::CompareHeld(int64_t size, std::vector<TFileValues>& values, TFileOpener& opener) {
    const auto length = static_cast<size_t>(size);
    const size_t count = values.size();
    std::vector<unsigned char>& held = buffers_->held;
    // Only a file that grew writes its spare byte into the next slot, and it
    // does not count as read.
    held.resize(length * count + 1);
    std::vector<bool> read(count, false);
    for (size_t i = 0; i < count; ++i) {
        if (Stopped()) return TRunOutcome::Stopped;
        const TOpened got = ReadWhole(opener, i, size, held.data() + i * length);
        if (got == TOpened::HandedBack) return TRunOutcome::HandedBack;
        read[i] = got == TOpened::Yes;
        observer_.Yield();
    }
    const std::vector<int32_t> classes = HeldClasses(held.data(), length, read);
    for (size_t i = 0; i < count; ++i)
        values[i].Class = classes[i];
    if (held.capacity() > LargeRead) std::vector<unsigned char>().swap(held);
    return Stopped() ? TRunOutcome::Stopped : TRunOutcome::Done;
}

// Files above one block: the first blocks of all, then the candidates to
// their ends (CRC mode) or compared with each other (byte by byte). A file
// whose values arrive known is not opened for them.
TRunOutcome RunReader::ReadLarge(int64_t size, std::vector<TFileValues>& values, TFileOpener& opener) {
    const size_t count = values.size();
    bool keepOpen = !byteByByte_ && count <= std::min(OpenRunLimit, limits_.Handles);
    std::vector<platform::FileReader> open(keepOpen ? count : 0);
    // Out of handles, the run gives back what it holds and goes on one file
    // at a time.
    const auto giveBack = [&] {
        if (!keepOpen) return false;
        keepOpen = false;
        open.clear();
        return true;
    };
    unsigned char* block = buffers_->block.data();
    const TRunOutcome firstBlocks = ReadStarts(
        0, count, ReadBlockSize, false, block, opener, [&](size_t i) { return values[i].FirstRead; },
        [&](size_t i, platform::FileReader& file) {
            TFileValues& v = values[i];
            v.FirstCrc = Crc32Of(block, static_cast<size_t>(ReadBlockSize));
            if (!byteByByte_) v.FirstStrong = StrongHashOf(block, static_cast<size_t>(ReadBlockSize));
            v.FirstRead = true;
            if (keepOpen) open[i] = std::move(file);
        },
        giveBack);
    if (firstBlocks != TRunOutcome::Done) return firstBlocks;
    MarkCandidates(values);
    if (byteByByte_) return CompareCandidates(size, values, opener);
    for (size_t i = 0; i < count; ++i) {
        if (Stopped()) return TRunOutcome::Stopped;
        TFileValues& v = values[i];
        const bool held = keepOpen && open[i].IsOpen();
        if (!v.Candidate || v.Read) {
            if (held) open[i].Close();
            continue;
        }
        opener.Reading(i);
        platform::FileReader local;
        platform::FileReader& file = held ? open[i] : local;
        if (!held) {
            const TOpened opened = OpenFile(opener, file, i);
            if (opened == TOpened::HandedBack) return TRunOutcome::HandedBack;
            if (opened == TOpened::No) continue;
        }
        // A first block read without waiting left the position at the start.
        if (!file.Seek(ReadBlockSize)) continue;
        // The running CRC-32 of the first block is its checksum's complement.
        ReadRest(file, v, ~v.FirstCrc, v.FirstStrong, size);
        file.Close();
    }
    return Stopped() ? TRunOutcome::Stopped : TRunOutcome::Done;
}

// Continues both checksums after the first block, to the end of the file.
void RunReader::ReadRest(platform::FileReader& file, TFileValues& values, uint32_t running,
                         const TStrongHash& first, int64_t size) {
    file.AdviseSequential();
    file.AdviseWillNeed(ReadBlockSize, size - ReadBlockSize);
    Buffers& b = *buffers_;
    b.hasher.Start(first);
    if (!FoldToEnd(file, ReadBlockSize, size, b.large.data(), b.large.size(), running, b.hasher, stopped_,
                   observer_))
        return;
    values.Crc = ~running;
    values.Strong = b.hasher.Digest();
    values.Read = true;
}

// Byte by byte: the candidates' content classes, numbered as the comparison
// numbers them in run order (the grouping renumbers them in its own).
TRunOutcome RunReader::CompareCandidates(int64_t size, std::vector<TFileValues>& values,
                                         TFileOpener& opener) {
    TFileCompareArr set;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].Candidate) set.push_back(TFileCompare{static_cast<int32_t>(i), 0, {}});
    if (set.empty()) return TRunOutcome::Done;
    CandidateOpener candidates(opener, set);
    switch (CompareFilesByContent(set, size, stopped_, observer_, limits_, &candidates)) {
    case TCompareOutcome::Done:
        break;
    case TCompareOutcome::Stopped:
        return TRunOutcome::Stopped;
    case TCompareOutcome::OutOfHandles:
        return TRunOutcome::HandedBack;
    }
    for (const TFileCompare& e : set)
        values[static_cast<size_t>(e.Index)].Class = e.Group;
    return TRunOutcome::Done;
}

} // namespace quorvel
