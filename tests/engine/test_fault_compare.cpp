// Faults of the reading, through the whole search: files that change between
// the walk and the reading, read errors at the first block and halfway
// through a file (through the platform's fault seam), and a set of 20,000
// files of one size compared byte by byte under an open-file limit of 64.
// A file that is not read whole as the walk saw it is never listed, and its
// twins are grouped as if it were not there.
#include "FaultSearch.h"
#include "engine/ContentCompare.h"
#include "support/FaultySystemCalls.h"
#include "support/TestTree.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;
using platform::Fault;
using platform::FaultySystemCalls;
using platform::PathContains;
using platform::ScopedSystemCalls;
using platform::SystemCall;

namespace {

constexpr int64_t Block = ReadBlockSize;

enum class Change { Truncated, Grown, RewrittenInPlace, ReplacedByCopy, ReplacedByLink, Deleted };

const char* Name(Change c) {
    switch (c) {
    case Change::Truncated:
        return "truncated";
    case Change::Grown:
        return "grown";
    case Change::RewrittenInPlace:
        return "rewritten in place, other bytes";
    case Change::ReplacedByCopy:
        return "replaced by a copy of itself";
    case Change::ReplacedByLink:
        return "replaced by a link to its twin";
    case Change::Deleted:
        return "deleted";
    }
    return "?";
}

void Apply(Change change, const std::string& path, const std::string& bytes, const std::string& twin) {
    switch (change) {
    case Change::Truncated:
        if (::truncate(path.c_str(), static_cast<off_t>(bytes.size() - 1)) != 0) std::abort();
        break;
    case Change::Grown: {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0 || ::write(fd, "+", 1) != 1) std::abort();
        ::close(fd);
        break;
    }
    case Change::RewrittenInPlace: {
        // Same file, same size, other last byte: the walk cannot tell.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        const char other = static_cast<char>(bytes.back() ^ 1);
        if (fd < 0 || ::pwrite(fd, &other, 1, static_cast<off_t>(bytes.size() - 1)) != 1) std::abort();
        ::close(fd);
        break;
    }
    case Change::ReplacedByCopy:
        WriteFile(path + ".new", bytes);
        if (::rename((path + ".new").c_str(), path.c_str()) != 0) std::abort();
        break;
    case Change::ReplacedByLink:
        if (::symlink(twin.c_str(), (path + ".new").c_str()) != 0 ||
            ::rename((path + ".new").c_str(), path.c_str()) != 0)
            std::abort();
        break;
    case Change::Deleted:
        if (::unlink(path.c_str()) != 0) std::abort();
        break;
    }
}

class CompareFaults : public BothReadings {};

} // namespace

// Three files of one content and a pair of another; between the walk and
// the reading one of the three changes. The other two are still a group,
// the changed one is never listed: not even where its bytes are still those
// of its twins (a copy under the same name is another file).
TEST_P(CompareFaults, FilesChangedBetweenWalkAndRead) {
    for (int64_t size : {int64_t{1000}, 3 * Block + 7})
        for (Change change : {Change::Truncated, Change::Grown, Change::RewrittenInPlace,
                              Change::ReplacedByCopy, Change::ReplacedByLink, Change::Deleted})
            for (bool byteByByte : {false, true}) {
                SCOPED_TRACE(std::string(Name(change)) + ", " + std::to_string(size) +
                             " bytes, byte by byte " + std::to_string(byteByByte));
                TempDir t;
                const std::string bytes = PseudoRandomBytes(static_cast<size_t>(size), 1);
                for (const char* name : {"a1", "a2", "victim"})
                    WriteFile(t / name, bytes);
                WriteFile(t / "b1", PseudoRandomBytes(static_cast<size_t>(size), 2));
                WriteFile(t / "b2", PseudoRandomBytes(static_cast<size_t>(size), 2));
                FaultSearch search(t.path(), byteByByte, Workers());
                bool changed = false;
                search.observer.onYield = [&](int) {
                    // The walk is over (the size sort yields), nothing is read yet.
                    if (changed || search.state.ScanList.size() != 5 || search.state.ComparePhase) return;
                    changed = true;
                    Apply(change, t / "victim", bytes, t / "a1");
                };
                search.Run();
                ASSERT_TRUE(changed);
                EXPECT_EQ(search.outcome, TSearchOutcome::Finished);
                EXPECT_EQ(search.FoundSet(), (std::set<Group>{{"a1", "a2"}, {"b1", "b2"}}));
            }
}

// Read errors through the fault seam: the first read of a file fails, or
// every read after its first block, or every read, or its opening. The file
// is dropped; two files that both fail are never one group. Running out of
// handles is no error of the file: it is read all the same.
TEST_P(CompareFaults, ReadErrorsAtTheFirstBlockAndHalfway) {
    struct Case {
        const char* what;
        Fault fault;
        std::set<Group> expected;
    };
    const Case cases[] = {
        {"EIO at the first block",
         {SystemCall::Read, EIO, 1, 1, PathContains("/victim")},
         {{"a1", "a2"}, {"b1", "b2"}}},
        {"EIO halfway", {SystemCall::Read, EIO, 2, 0, PathContains("/victim")}, {{"a1", "a2"}, {"b1", "b2"}}},
        {"EIO at every read of two twins",
         {SystemCall::Read, EIO, 1, 0, PathContains("/b")},
         {{"a1", "a2", "victim"}}},
        {"EIO halfway in two twins",
         {SystemCall::Read, EIO, 3, 0, PathContains("/b")},
         {{"a1", "a2", "victim"}}},
        {"open fails",
         {SystemCall::Open, EACCES, 1, 0, PathContains("/victim")},
         {{"a1", "a2"}, {"b1", "b2"}}},
        {"status fails",
         {SystemCall::Status, EIO, 1, 0, PathContains("/victim")},
         {{"a1", "a2"}, {"b1", "b2"}}},
        // A worker hands its run back, and the search's thread reads it whole;
        // without workers, the search's thread waits for a handle.
        {"out of handles at the first opens",
         {SystemCall::Open, EMFILE, 1, 4, PathContains("/victim")},
         {{"a1", "a2", "victim"}, {"b1", "b2"}}},
    };
    TempDir t;
    const size_t size = static_cast<size_t>(4 * Block + 11);
    const std::string bytes = PseudoRandomBytes(size, 1);
    for (const char* name : {"a1", "a2", "victim"})
        WriteFile(t / name, bytes);
    WriteFile(t / "b1", PseudoRandomBytes(size, 2));
    WriteFile(t / "b2", PseudoRandomBytes(size, 2));
    for (const Case& c : cases)
        for (bool byteByByte : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + ", byte by byte " + std::to_string(byteByByte));
            FaultySystemCalls calls({c.fault});
            FaultSearch search(t.path(), byteByByte, Workers());
            {
                ScopedSystemCalls scope(calls);
                search.Run();
            }
            EXPECT_GT(calls.Struck(), 0);
            EXPECT_EQ(search.outcome, TSearchOutcome::Finished);
            EXPECT_EQ(search.FoundSet(), c.expected);
        }
}

// 20,000 files of one size (two blocks and a little, sparse, so the tree
// costs little disk) compared byte by byte while the process may hold no more
// than 64 files open: the 9,500 pairs are found, each whole, and no file is
// lost for want of a handle. The peak memory of the search is printed (it is
// measured in bench/ too); the only bound here is a sanity one.
TEST_P(CompareFaults, TwentyThousandFilesOfOneSizeUnderSixtyFourHandles) {
    constexpr int Files = 20000, Paired = 19000;
    constexpr int64_t Size = 2 * Block + 10;
    TempDir t;
    for (int i = 0; i < Files; ++i) {
        // Zeros but for an 8-byte tag at the end, equal within a pair.
        const uint64_t tag = i < Paired ? static_cast<uint64_t>(i / 2) : 1000000u + static_cast<uint64_t>(i);
        const std::string name = std::to_string(i);
        const int fd = ::open((t / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, &tag, sizeof tag, Size - static_cast<int64_t>(sizeof tag)),
                  static_cast<ssize_t>(sizeof tag));
        ::close(fd);
    }
    const std::string report = t / "peak";
    struct rusage usage {};
    const int code = InChild(
        {.Seconds = 120, .OpenFiles = 64},
        [&] {
            struct rusage before {};
            ::getrusage(RUSAGE_SELF, &before);
            FaultSearch search(t.path(), true, Workers());
            search.Run();
            struct rusage after {};
            ::getrusage(RUSAGE_SELF, &after);
            if (FILE* f = std::fopen(report.c_str(), "w")) {
                std::fprintf(f, "%ld %ld\n", before.ru_maxrss, after.ru_maxrss);
                std::fclose(f);
            }
            const Groups found = search.Found();
            if (search.outcome != TSearchOutcome::Finished || found.size() != Paired / 2) return 1;
            for (const Group& g : found) {
                if (g.size() != 2) return 2;
                const int first = std::stoi(*g.begin()), second = std::stoi(*g.rbegin());
                if (first / 2 != second / 2 || first >= Paired || second >= Paired) return 2;
            }
            return 0;
        },
        &usage);
    EXPECT_EQ(code, 0) << "1: not all pairs found, 2: a wrong group, 90: no limit, -1: hung or crashed";
    long before = 0, after = 0;
    if (FILE* f = std::fopen(report.c_str(), "r")) {
        if (std::fscanf(f, "%ld %ld", &before, &after) != 2) before = after = 0;
        std::fclose(f);
    }
    std::printf("peak resident memory of the search child: %ld KiB (%ld KiB at its start)\n", after, before);
    RecordProperty("PeakKiB", static_cast<int>(after));
    EXPECT_LT(after, 1024L * 1024) << "more than a GiB for 20,000 small files";
}

INSTANTIATE_TEST_SUITE_P(, CompareFaults, BothReadingCounts(), ReadingName);

// A first read that finds the bytes not in memory yet (it only set the
// device going) is read again once the files after it are under way; a
// kernel without such reads has every file read the usual way. Either way
// every file is read whole, and groups come out as if nothing happened,
// also when more files wait than a reader keeps waiting at once.
TEST_P(CompareFaults, BytesNotInMemoryYetAreReadWhenTheDeviceHasThem) {
    struct Case {
        const char* what;
        int error;
        int64_t size;
        bool byteByByte; // small files are compared by a road that always waits
    };
    const Case cases[] = {
        {"not in memory, whole small files", EAGAIN, 1000, false},
        {"not in memory, first blocks", EAGAIN, 3 * Block + 7, false},
        {"not in memory, first blocks, byte by byte", EAGAIN, 3 * Block + 7, true},
        {"no reads that do not wait, whole small files", EOPNOTSUPP, 1000, false},
        {"no reads that do not wait, first blocks", EOPNOTSUPP, 3 * Block + 7, false},
        {"a page-sized small file", EAGAIN, 4096, false},
        // Whole in memory, but a read that stops where memory stops could
        // end there too: read again the usual way.
        {"a page-sized small file in memory", 0, 4096, false},
    };
    constexpr int Pairs = 24; // more files than wait at once
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        std::set<Group> expected;
        std::vector<Fault> faults;
        for (int pair = 0; pair < Pairs; ++pair) {
            // Equal first blocks throughout: every file of a larger size is a candidate.
            std::string bytes = PseudoRandomBytes(static_cast<size_t>(c.size), 7);
            bytes[bytes.size() - 1] = static_cast<char>(pair);
            const std::string a = "p" + std::to_string(pair) + "a", b = "p" + std::to_string(pair) + "b";
            WriteFile(t / a, bytes);
            WriteFile(t / b, bytes);
            expected.insert(Group{a, b});
            for (const std::string& name : {a, b})
                if (c.error != 0)
                    faults.emplace_back(SystemCall::Read, c.error, 1, 1, PathContains("/" + name));
        }
        FaultySystemCalls calls(faults);
        FaultSearch search(t.path(), c.byteByByte, Workers());
        {
            ScopedSystemCalls scope(calls);
            search.Run();
        }
        EXPECT_EQ(calls.Struck(), c.error != 0 ? 2 * Pairs : 0);
        // Every file read once without waiting, and the page-sized ones once more.
        if (c.error == 0) {
            EXPECT_EQ(calls.Made(SystemCall::Read), 4 * Pairs);
        }
        EXPECT_EQ(search.outcome, TSearchOutcome::Finished);
        EXPECT_EQ(search.FoundSet(), expected);
    }
}

// The rest of a candidate is read after a seek past its first block: a seek
// that fails leaves that file out and its twins grouped without it.
TEST_P(CompareFaults, AFailedSeekPastTheFirstBlockDropsTheFile) {
    TempDir t;
    const std::string bytes = PseudoRandomBytes(static_cast<size_t>(3 * Block + 7), 1);
    for (const char* name : {"a1", "a2", "victim"})
        WriteFile(t / name, bytes);
    FaultySystemCalls calls({Fault(SystemCall::Seek, EIO, 1, 0, PathContains("/victim"))});
    FaultSearch search(t.path(), false, Workers());
    {
        ScopedSystemCalls scope(calls);
        search.Run();
    }
    EXPECT_GT(calls.Struck(), 0);
    EXPECT_EQ(search.outcome, TSearchOutcome::Finished);
    EXPECT_EQ(search.FoundSet(), (std::set<Group>{{"a1", "a2"}}));
}

// Many small runs, whose files the reading opens, reads and closes in
// batches across runs: a fault strikes only the file it hits. A file that
// cannot be opened, read or examined drops its pair; one out of handles at
// first is read all the same (a worker hands its run back).
TEST_P(CompareFaults, AFaultInABatchOfSmallRunsStrikesItsFileOnly) {
    TempDir t;
    std::set<Group> all;
    std::set<Group> expected;
    for (int k = 0; k < 40; ++k) {
        const int64_t size = k == 0 ? 4096 : k == 1 ? Block : 100 + 97 * k;
        const std::string bytes = PseudoRandomBytes(static_cast<size_t>(size), static_cast<uint32_t>(k));
        const std::string a = "s" + std::to_string(k) + "-a", b = "s" + std::to_string(k) + "-b";
        WriteFile(t / a, bytes);
        WriteFile(t / b, bytes);
        // A file of the same size without a twin.
        if (k % 3 == 0)
            WriteFile(t / ("s" + std::to_string(k) + "-c"),
                      PseudoRandomBytes(static_cast<size_t>(size), 999));
        all.insert(Group{a, b});
        if (k != 7 && k != 12 && k != 30) expected.insert(Group{a, b});
    }
    FaultySystemCalls calls({Fault(SystemCall::Open, EACCES, 1, 0, PathContains("/s7-a")),
                             Fault(SystemCall::Read, EIO, 1, 0, PathContains("/s12-b")),
                             Fault(SystemCall::Open, EMFILE, 1, 4, PathContains("/s20-a")),
                             Fault(SystemCall::Status, EIO, 1, 0, PathContains("/s30-b"))});
    FaultSearch search(t.path(), false, Workers());
    {
        ScopedSystemCalls scope(calls);
        search.Run();
    }
    EXPECT_EQ(search.outcome, TSearchOutcome::Finished);
    EXPECT_EQ(search.FoundSet(), expected);
    FaultSearch clean(t.path(), false, Workers());
    clean.Run();
    EXPECT_EQ(clean.FoundSet(), all);
}
