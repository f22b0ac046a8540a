// What the search must never do, whatever the files and limits: list two
// different files as duplicates (a CRC-32 collision, a file swapped after the
// walk), drop a file for want of handles, die for want of memory, or read on
// for long after a stop. Each case builds the smallest tree that shows the
// fault; limits are lowered in forked children, so the test process keeps
// its own.
#include "CrcForge.h"
#include "ReadWorkers.h"
#include "RecordingObserver.h"
#include "SearchHarness.h"
#include "engine/ContentCompare.h"
#include "engine/Crc32.h"
#include "engine/SearchDriver.h"
#include "engine/StrongHash.h"
#include "support/TestTree.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

using namespace quorvel;
using quorvel::test::MakeDir;
using quorvel::test::PseudoRandomBytes;
using quorvel::test::RecordingObserver;
using quorvel::test::SameCrcOtherBytes;
using quorvel::test::TempDir;
using quorvel::test::WriteFile;

namespace {

// Allocation failures on demand, in a forked child: -1 fails every
// allocation off the thread that armed it (the workers), k > 0 the k-th
// allocation on that thread from now on.
std::atomic<int> failingAllocations{0};
std::atomic<bool> armed{false};
std::atomic<std::thread::id> armingThread;

using test::Group;
using test::Groups;
using test::Search;

// The strong hash the search gives a file of these bytes.
TStrongHash StrongOf(const std::string& bytes) {
    if (bytes.size() <= static_cast<size_t>(ReadBlockSize)) return StrongHashOf(bytes.data(), bytes.size());
    StrongHasher hasher;
    hasher.Start(StrongHashOf(bytes.data(), static_cast<size_t>(ReadBlockSize)));
    hasher.Update(bytes.data() + ReadBlockSize, bytes.size() - static_cast<size_t>(ReadBlockSize));
    return hasher.Digest();
}

// Runs `body` in a forked child under an open-file limit (soft and hard) and
// an alarm, so that a hang fails the test instead of blocking it. The child's
// exit code is returned; -1 for a signal (the alarm included).
int InChild(rlim_t openFiles, const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return -2;
    if (child == 0) {
        ::alarm(120);
        armingThread = std::this_thread::get_id();
        if (openFiles != 0) {
            const struct rlimit limit { openFiles, openFiles };
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(90);
        }
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Bytes this process has read so far (read calls of every thread).
int64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

class CrcCollision : public test::BothReadings {};
class SearchSafety : public test::BothReadings {};

} // namespace

// The sanitizers bring allocators of their own, which must not be replaced.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORVEL_ALLOCATION_FAULTS 0
#else
#define QUORVEL_ALLOCATION_FAULTS 1

// Both halves are replaced together, so malloc and free do match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
    const int failing = failingAllocations.load(std::memory_order_relaxed);
    if (failing != 0) {
        const bool mainThread = std::this_thread::get_id() == armingThread.load();
        if (failing < 0 && !mainThread) throw std::bad_alloc();
        if (failing > 0 && mainThread && failingAllocations.fetch_sub(1) == 1) {
            failingAllocations = 0;
            throw std::bad_alloc();
        }
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
#endif

// A pair forged to share its CRC-32, and a twin of each: two groups, one per
// content, ordered by falling strong hash; never one group of four. The same
// with the workers reading ahead and with the search reading for itself (no
// handles to spare for workers).
TEST_P(CrcCollision, FilesOfOneChecksumGroupByContent) {
    for (size_t size : {size_t{1000}, size_t{70000}}) {
        SCOPED_TRACE(size);
        TempDir dir;
        const std::string a = PseudoRandomBytes(size, 1);
        const std::string b = SameCrcOtherBytes(a, size - 100);
        ASSERT_EQ(Crc32Of(a.data(), a.size()), Crc32Of(b.data(), b.size()));
        WriteFile(dir / "a", a);
        WriteFile(dir / "a2", a);
        WriteFile(dir / "b", b);
        WriteFile(dir / "b2", b);
        const Groups expected =
            StrongOf(a) > StrongOf(b) ? Groups{{"a", "a2"}, {"b", "b2"}} : Groups{{"b", "b2"}, {"a", "a2"}};
        EXPECT_EQ(Search(dir.path(), false, Workers()).Run().Found(), expected);
        EXPECT_EQ(Search(dir.path(), true, Workers()).Run().Found().size(), 2u);
        const auto sameUnderTwelve = [&] {
            return Search(dir.path(), false, Workers()).Run().Found() == expected ? 0 : 1;
        };
        EXPECT_EQ(InChild(12, sameUnderTwelve), 0) << "too few handles to share with workers";
    }
}

// Different 8-byte files whose CRC-32 collide by chance (found by a birthday
// search, as they occur among a few hundred thousand files), among many tiny
// files of that size: only the true twins are listed.
TEST_P(CrcCollision, ManyTinyFilesOfOneSize) {
    std::unordered_map<uint32_t, std::string> seen;
    std::vector<std::pair<std::string, std::string>> collisions;
    for (uint32_t i = 0; collisions.size() < 3; ++i) {
        const std::string bytes = PseudoRandomBytes(8, i + 7);
        const auto [at, fresh] = seen.emplace(Crc32Of(bytes.data(), bytes.size()), bytes);
        if (!fresh && at->second != bytes) collisions.emplace_back(at->second, bytes);
    }
    TempDir dir;
    for (size_t i = 0; i < collisions.size(); ++i) {
        WriteFile(dir / ("c" + std::to_string(i) + "a"), collisions[i].first);
        WriteFile(dir / ("c" + std::to_string(i) + "b"), collisions[i].second);
    }
    for (int i = 0; i < 2000; ++i)
        WriteFile(dir / ("t" + std::to_string(i)), PseudoRandomBytes(8, 900000 + i));
    WriteFile(dir / "twin1", "8 bytes!");
    WriteFile(dir / "twin2", "8 bytes!");
    for (bool byteByByte : {false, true})
        EXPECT_EQ(Search(dir.path(), byteByByte, Workers()).Run().Found(), (Groups{{"twin1", "twin2"}}))
            << byteByByte;
}

// Between the walk and the reading, a walked file is replaced (renamed over)
// by a link to its would-be twin, or by another file with the twin's bytes.
// Either way it is no longer the file the walk saw, and nothing is listed.
TEST_P(SearchSafety, FileSwappedAfterTheWalkIsNotRead) {
    for (bool byLink : {true, false})
        for (size_t size : {size_t{1000}, size_t{70000}})
            for (bool byteByByte : {false, true}) {
                SCOPED_TRACE(std::to_string(byLink) + " " + std::to_string(size) + " " +
                             std::to_string(byteByByte));
                TempDir dir;
                WriteFile(dir / "a", PseudoRandomBytes(size, 1));
                WriteFile(dir / "b", PseudoRandomBytes(size, 2));
                Search search(dir.path(), byteByByte, Workers());
                bool swapped = false;
                search.observer.onYield = [&](int) {
                    if (swapped || search.state.ScanList.size() != 2) return;
                    swapped = true;
                    if (byLink)
                        ASSERT_EQ(::symlink("a", (dir / "swap").c_str()), 0);
                    else
                        WriteFile(dir / "swap", PseudoRandomBytes(size, 1));
                    ASSERT_EQ(::rename((dir / "swap").c_str(), (dir / "b").c_str()), 0);
                };
                EXPECT_EQ(search.Run().Found(), Groups{});
                EXPECT_TRUE(swapped);
            }
}

// Under a hard limit of 16 or 64 open files, 20 folders of 30 files (pairs
// of twins, a few without one): above one block, one size per folder (runs
// small enough to keep their handles between steps, several read at once);
// below it, one size for all. Every group is found whole, in both modes, as
// without the limit, and nothing waits for a handle.
TEST_P(SearchSafety, LowOpenFileLimitDropsNoFile) {
    TempDir dir;
    for (int folder = 0; folder < 20; ++folder) {
        const std::string sub = dir / ("d" + std::to_string(folder));
        MakeDir(sub);
        for (int i = 0; i < 30; ++i) {
            const int k = folder * 30 + i;
            const uint32_t content = k % 7 == 0 ? 100000 + k : k / 2;
            WriteFile(sub + "/big" + std::to_string(i), PseudoRandomBytes(70000 + folder, content));
            WriteFile(sub + "/small" + std::to_string(i), PseudoRandomBytes(3000, content));
        }
    }
    for (bool byteByByte : {false, true}) {
        const Groups expected = Search(dir.path(), byteByByte, Workers()).Run().Found();
        ASSERT_GT(expected.size(), 400u);
        for (rlim_t limit : {rlim_t{16}, rlim_t{64}}) {
            const int code = InChild(limit, [&] {
                Search search(dir.path(), byteByByte, Workers());
                return search.Run().Found() == expected ? 0 : 1;
            });
            EXPECT_EQ(code, 0) << "limit " << limit << ", byte by byte " << byteByByte
                               << " (1: other groups, -1: hung or crashed)";
        }
    }
}

// Memory runs out during the walk (the search thread's k-th allocation from
// its first yield, or every allocation of the threads listing folders ahead
// of it and of the workers after it) or during the comparison (every
// allocation of the workers, or the search thread's k-th once the walk is
// over): the search ends with "Out of memory." and keeps only whole groups
// found before, or finishes as usual when what failed had a way round it;
// the process lives on.
TEST_P(SearchSafety, OutOfMemoryEndsTheSearchWithAMessage) {
    if (!QUORVEL_ALLOCATION_FAULTS) GTEST_SKIP() << "allocation failures cannot be staged under a sanitizer";
    TempDir dir;
    // Folders below folders, for the listing threads to go down.
    for (int run = 0; run < 16; ++run) {
        const std::string folder = "d" + std::to_string(run % 4) + "/e" + std::to_string(run) + "/";
        MakeDir(dir / ("d" + std::to_string(run % 4)));
        MakeDir(dir / folder);
        for (int i = 0; i < 24; ++i)
            WriteFile(dir / (folder + "r" + std::to_string(run) + "_" + std::to_string(i)),
                      PseudoRandomBytes(70000 + run, static_cast<uint32_t>(run * 100 + i / 2)));
    }
    for (bool byteByByte : {false, true}) {
        const Groups all = Search(dir.path(), byteByByte, Workers()).Run().Found();
        for (const bool inWalk : {true, false})
            for (int failAt : {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1597}) {
                // Without workers there are none to fail but the listing threads.
                if (!inWalk && Workers() == 0 && failAt == 0) continue;
                const int code = InChild(0, [&] {
                    Search search(dir.path(), byteByByte, Workers());
                    search.observer.onYield = [&](int yield) {
                        // 0 fails every worker's allocations, k > 0 the search
                        // thread's k-th.
                        const bool now = inWalk ? yield == 1 : search.state.ScanList.size() == 384;
                        if (now && failingAllocations.load() == 0 && !armed.exchange(true))
                            failingAllocations = failAt == 0 ? -1 : failAt;
                    };
                    search.Run();
                    failingAllocations = 0;
                    const bool workersFail = failAt == 0 && Workers() > 0;
                    if (workersFail && search.observer.refusal != "Out of memory.") return 1;
                    if (search.observer.refusal != "Out of memory." && search.Found() != all) return 3;
                    for (const Group& g : search.Found())
                        if (std::find(all.begin(), all.end(), g) == all.end()) return 2;
                    return 0;
                });
                EXPECT_EQ(code, 0) << "byte by byte " << byteByByte << (inWalk ? ", in the walk" : "")
                                   << ", failing at " << failAt
                                   << " (1: no out-of-memory message, 2: a partial group, 3: wrong groups, "
                                      "-1: crashed)";
            }
    }
}

// A stop during the comparison of a large set of one size takes effect at
// once: hardly anything is read after it (a pass over this set reads 39 MB).
TEST_P(SearchSafety, StopInsideALargeSetEndsTheReadingAtOnce) {
    TempDir dir;
    for (int i = 0; i < 600; ++i)
        WriteFile(dir / ("f" + std::to_string(i)), PseudoRandomBytes(140000, static_cast<uint32_t>(i % 300)));
    for (bool byteByByte : {false, true}) {
        Search search(dir.path(), byteByByte, Workers());
        int64_t atStop = -1;
        search.observer.onYield = [&](int) {
            if (atStop < 0 && search.state.ComparePhase) {
                atStop = BytesRead();
                search.stopped = true;
            }
        };
        search.Run();
        ASSERT_GE(atStop, 0);
        EXPECT_LT(BytesRead() - atStop, int64_t{8} << 20) << "byte by byte " << byteByByte;
        EXPECT_EQ(search.state.DupList.size(), 0u);
    }
}

// Twins at the bottom of folders deeper than PATH_MAX are read and listed
// like any others, by the workers and by the search's own thread, and the
// deep folder may be chosen itself.
TEST_P(SearchSafety, FilesDeeperThanPathMaxAreCompared) {
    TempDir dir;
    test::FolderChain chain(dir.path());
    for (int level = 0; level < 24; ++level)
        chain.Enter(std::string(200, static_cast<char>('a' + level % 26)));
    ASSERT_GT(chain.path().size(), 4096u);
    for (size_t size : {size_t{1000}, size_t{70000}}) {
        const std::string bytes = PseudoRandomBytes(size, static_cast<uint32_t>(size));
        chain.Write("x" + std::to_string(size), bytes);
        chain.Write("y" + std::to_string(size), bytes);
    }
    const std::string deep = chain.path().substr(dir.path().size());
    const Groups expected{{deep + "x70000", deep + "y70000"}, {deep + "x1000", deep + "y1000"}};
    for (bool byteByByte : {false, true}) {
        EXPECT_EQ(Search(dir.path(), byteByByte, Workers()).Run().Found(), expected) << byteByByte;
        EXPECT_EQ(Search(chain.path(), byteByByte, Workers()).Run().Found(),
                  (Groups{{"x70000", "y70000"}, {"x1000", "y1000"}}))
            << "the deep folder chosen itself, byte by byte " << byteByByte;
        const auto sameUnderTwelve = [&] {
            return Search(dir.path(), byteByByte, Workers()).Run().Found() == expected ? 0 : 1;
        };
        EXPECT_EQ(InChild(12, sameUnderTwelve), 0)
            << "too few handles to share with workers, byte by byte " << byteByByte;
    }
}

INSTANTIATE_TEST_SUITE_P(, CrcCollision, test::BothReadingCounts(), test::ReadingName);
INSTANTIATE_TEST_SUITE_P(, SearchSafety, test::BothReadingCounts(), test::ReadingName);
