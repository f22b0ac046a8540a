/*
 * Tests the reading and content comparison of files expected to share one size: the checksums
 * RunReader gives through SetOpener, the classes CompareFilesByContent numbers, and HeldClasses
 * over contents held in memory. Each test writes files into a TempDir and runs with a YieldHook
 * whose action can raise the stop flag or rewrite a file mid-read. Open descriptors are counted in
 * /proc/self/fd before and after, so no handle may outlive a stop or a lowered limit.
 * ReferenceClasses restates the block-by-block rule over strings, so that random sets can be
 * checked against it, numbering included.
 */
#include "engine/ContentCompare.h"
#include "engine/Crc32.h"
#include "engine/HeldCompare.h"
#include "engine/RunReader.h"
#include "support/TestTree.h"

#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace quorvel;
using quorvel::test::TempDir;
using quorvel::test::WriteFile;

namespace {

// Held as size_t so it mixes with string sizes and std::min without casts.
constexpr size_t Block = static_cast<size_t>(ReadBlockSize);

// Runs an action at every yield (the Stop button, a file changing under us).
class YieldHook : public SearchObserver {
  public:
    // With no action given, yields are only counted.
    explicit YieldHook(std::function<void(int)> onYield = {}) : onYield_(std::move(onYield)) {}
    void Yield() override {
        ++yields;
        if (onYield_) onYield_(yields);
    }
    int yields = 0;

  private:
    std::function<void(int)> onYield_;
};

// Also counts ".", ".." and the descriptor opendir holds. These stay the same between two calls,
// so tests only compare counts, never an absolute number. Without /proc it returns 0.
int OpenDescriptors() {
    int count = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d))
            ++count;
        ::closedir(d);
    }
    return count;
}

// The same size and variant always give the same bytes, so twins written separately match. Each
// char takes the low byte of one 32-bit draw.
std::string Pattern(size_t size, unsigned variant) {
    std::mt19937 rng(variant);
    std::string s(size, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

// Takes s by value, so the caller's string is left as it was; at must be inside s.
std::string WithByte(std::string s, size_t at, char value) {
    s[at] = value;
    return s;
}

// Keeps the order of paths, so entry i of the result belongs to paths[i].
TFileCompareArr SetOf(const std::vector<std::string>& paths) {
    TFileCompareArr set;
    for (size_t i = 0; i < paths.size(); ++i)
        set.push_back({static_cast<int32_t>(i), -7, paths[i]});
    return set;
}

// Group numbers in set order; the expectations below use 0 for a file left in no class.
std::vector<int32_t> Groups(const TFileCompareArr& set) {
    std::vector<int32_t> out;
    for (const auto& f : set)
        out.push_back(f.Group);
    return out;
}

// Runs the whole comparison with a flag that is never raised and an observer that only counts.
std::vector<int32_t> Compare(const std::vector<std::string>& paths, int64_t size) {
    TFileCompareArr set = SetOf(paths);
    std::atomic<bool> stopped{false};
    YieldHook observer;
    CompareFilesByContent(set, size, stopped, observer);
    return Groups(set);
}

// The values of a run of `paths`, read on this thread as the search's own
// thread reads a run (opened by path, waiting for handles).
std::vector<TFileValues> ReadRun(const std::vector<std::string>& paths, int64_t size,
                                 SearchObserver& observer, const std::atomic<bool>& stopped,
                                 TRunOutcome* outcome = nullptr) {
    // The set outlives the opener and the reader, which read the files of this run by path.
    const TFileCompareArr set = SetOf(paths);
    SetOpener opener(set, size, stopped, observer);
    RunReader reader(false, TCompareLimits{}, stopped, observer);
    // One entry per path, filled for the whole range from 0 to the number of paths.
    std::vector<TFileValues> values(paths.size());
    const TRunOutcome got = reader.Read(size, values, 0, values.size(), opener);
    // The outcome is handed back only when asked for.
    if (outcome) *outcome = got;
    return values;
}

// The pass-by-pass rule written out plainly over contents held in memory:
// compare each file with every later file of its previous class. A null
// content stands for an unreadable file.
std::vector<int32_t> ReferenceClasses(const std::vector<const std::string*>& contents, size_t size) {
    const size_t n = contents.size();
    // cls is each file's class after the current pass and prev its class before it. -1 marks an
    // unreadable or dropped file, and every readable file starts in class 0.
    std::vector<int32_t> cls(n, 0), prev(n, 0);
    for (size_t i = 0; i < n; ++i) {
        // Marked in both arrays, so it is never compared and never joins a class.
        if (!contents[i]) cls[i] = prev[i] = -1;
    }
    size_t offset = 0;
    for (;;) {
        // A full block, then the short tail, then 0. For a size of 2*Block+7 that gives Block,
        // Block, 7 and then 0.
        const size_t length = std::min(Block, size - offset);
        // Each live file is reset to 0, meaning no class yet in this pass.
        for (size_t i = 0; i < n; ++i) {
            prev[i] = cls[i];
            if (cls[i] >= 0) cls[i] = 0;
        }
        int32_t next = 1;
        // Numbers go out in the order files are met. A file takes the next number at its first
        // match, a later file joins it only if it shared the same previous class and has an equal
        // block, and a file already placed is skipped as a leader.
        for (size_t i = 0; i < n; ++i) {
            if (prev[i] < 0 || cls[i] != 0) continue;
            for (size_t j = i + 1; j < n; ++j) {
                if (prev[j] == prev[i] &&
                    contents[i]->compare(offset, length, *contents[j], offset, length) == 0) {
                    if (cls[i] == 0) cls[i] = next++;
                    cls[j] = cls[i];
                }
            }
        }
        // A live file that matched nothing in its previous class drops out for good.
        for (size_t i = 0; i < n; ++i) {
            if (prev[i] >= 0 && cls[i] == 0) cls[i] = -1;
        }
        offset += length;
        // Ends when no pair matched, since next stayed 1, or when no bytes were left. With size 0
        // the first pass compares empty ranges, so all readable files share class 1 and the loop
        // then stops.
        if (next == 1 || length == 0) break;
    }
    // Dropped and unreadable files both report 0.
    for (auto& c : cls)
        c = std::max(c, 0);
    return cls;
}

} // namespace

// Each file of a run has a twin, so both are read to their ends.
TEST(FileChecksums, MatchTheBufferChecksumAroundTheBlockSize) {
    TempDir dir;
    std::atomic<bool> stopped{false};
    // Sizes on both sides of the block edge, and several blocks with and without a tail, so
    // first-block and tail handling are both reached.
    for (size_t size :
         {size_t{0}, size_t{1}, Block - 1, Block, Block + 1, 3 * Block, 3 * Block + 5, 10 * Block + 3}) {
        // Seeded by size, so the files differ between sizes while each twin is identical.
        const std::string content = Pattern(size, static_cast<unsigned>(size));
        const std::string path = dir / ("f" + std::to_string(size));
        WriteFile(path, content);
        WriteFile(path + "twin", content);
        YieldHook observer;
        const std::vector<TFileValues> values =
            ReadRun({path, path + "twin"}, static_cast<int64_t>(size), observer, stopped);
        // Asserted, since the checksum checks mean nothing for a file left unread.
        ASSERT_TRUE(values[0].Candidate && values[0].Read) << size;
        EXPECT_EQ(values[0].Crc, Crc32Of(content.data(), content.size())) << size;
        EXPECT_EQ(values[0].Strong, values[1].Strong) << size;
        // For 10*Block+3 bytes, size/(2*Block) is 5, so at least 10 yields over the two files;
        // small sizes still need 2, one per file.
        EXPECT_GE(observer.yields, 2 * std::max(1, static_cast<int>(size / (2 * Block))))
            << "a yield per file, and one every two blocks at least";
        // FirstCrc is checked only past one block; at exactly Block the file has no second block.
        if (size > Block) {
            EXPECT_EQ(values[0].FirstCrc, Crc32Of(content.data(), Block)) << size;
        }
    }
}

TEST(FileChecksums, UnreadableOrResizedFilesHaveNoChecksum) {
    TempDir dir;
    WriteFile(dir / "ten", std::string(10, 'a'));
    WriteFile(dir / "big", std::string(2 * Block + 3, 'b'));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    test::MakeDir(dir / "folder");
    struct Case {
        std::string path;
        int64_t expectedSize;
        bool readable;
    };
    // Only the last two cases match a regular file of the expected size; the rest are missing, not
    // regular files, or differ in size.
    std::vector<Case> cases = {
        {dir / "missing", 10, false},
        {dir / "folder", 0, false},
        {dir / "fifo", 0, false},            // must not hang either
        {dir / "ten", 9, false},             // longer than expected
        {dir / "ten", 11, false},            // shorter than expected
        {dir / "big", 2 * Block + 2, false}, // grew in its last block
        {dir / "big", 2 * Block + 4, false},
        {dir / "ten", 10, true},
        {dir / "big", 2 * Block + 3, true},
    };
    // Root ignores permission bits, so the locked file is tried only for other users.
    if (::geteuid() != 0) {
        WriteFile(dir / "locked", "x");
        ::chmod((dir / "locked").c_str(), 0);
        cases.push_back({dir / "locked", 1, false});
    }
    std::atomic<bool> stopped{false};
    YieldHook observer;
    for (const Case& c : cases) {
        const TFileValues v = ReadRun({c.path}, c.expectedSize, observer, stopped)[0];
        // Past one block the first block's flag is judged, else the whole-file flag. big, expected
        // 2*Block+2 bytes but one longer, must fail already there.
        EXPECT_EQ(c.expectedSize > ReadBlockSize ? v.FirstRead : v.Read, c.readable)
            << c.path << " " << c.expectedSize;
    }
}

TEST(FileChecksums, FileChangingWhileReadIsUnreadable) {
    TempDir dir;
    const std::string path = dir / "growing";
    WriteFile(path, std::string(3 * Block, 'g'));
    WriteFile(dir / "twin", std::string(3 * Block, 'g'));
    std::atomic<bool> stopped{false};
    // At the first yield the file is rewritten to 4*Block bytes under the same name while it is
    // being read; the twin is left alone.
    YieldHook grower([&](int yield) {
        if (yield == 1) WriteFile(path, std::string(4 * Block, 'g')); // same inode, truncated and rewritten
    });
    const std::vector<TFileValues> values =
        ReadRun({path, dir / "twin"}, 3 * static_cast<int64_t>(Block), grower, stopped);
    // It stays a candidate but has no values read.
    EXPECT_TRUE(values[0].Candidate);
    EXPECT_FALSE(values[0].Read);
    EXPECT_TRUE(values[1].Read);
}

TEST(FileChecksums, StopEndsTheReading) {
    TempDir dir;
    WriteFile(dir / "f", std::string(5 * Block, 's'));
    WriteFile(dir / "g", std::string(5 * Block, 's'));
    std::atomic<bool> stopped{false};
    // Raises the stop flag at the very first yield.
    YieldHook stopper([&](int) { stopped = true; });
    // Counted before reading, so both files must be closed again after the stop.
    const int before = OpenDescriptors();
    TRunOutcome outcome = TRunOutcome::Done;
    ReadRun({dir / "f", dir / "g"}, 5 * static_cast<int64_t>(Block), stopper, stopped, &outcome);
    EXPECT_EQ(outcome, TRunOutcome::Stopped);
    // Exactly one: no further yield follows the stop.
    EXPECT_EQ(stopper.yields, 1);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(ContentComparison, ClassesNarrowBlockByBlock) {
    TempDir dir;
    const size_t size = 2 * Block + 100;
    const std::string base = Pattern(size, 1);
    // Each variant flips one byte: in the second block, in the last byte of the short third block,
    // at the first byte of the second block, and at the last byte of the first.
    const std::string otherTail = WithByte(base, Block + 5, static_cast<char>(base[Block + 5] ^ 1));
    const std::string lastByte = WithByte(base, size - 1, static_cast<char>(base[size - 1] ^ 0x80));
    const std::string firstOfSecond = WithByte(base, Block, static_cast<char>(base[Block] ^ 1));
    const std::string lastOfFirst = WithByte(base, Block - 1, static_cast<char>(base[Block - 1] ^ 1));
    for (const auto& [name, content] : std::map<std::string, std::string>{{"base1", base},
                                                                          {"base2", base},
                                                                          {"base3", base},
                                                                          {"other1", otherTail},
                                                                          {"other2", otherTail},
                                                                          {"last1", lastByte},
                                                                          {"second1", firstOfSecond},
                                                                          {"first1", lastOfFirst},
                                                                          {"first2", lastOfFirst}})
        WriteFile(dir / name, content);
    const int64_t sz = static_cast<int64_t>(size);
    // Expected class per file, in the order given; 0 is no class.
    const struct {
        const char* what;
        std::vector<std::string> files;
        std::vector<int32_t> expected;
    } cases[] = {
        {"A, B, C equal, D differs in block 2", {"base1", "base2", "other1", "base3"}, {1, 1, 0, 1}},
        {"pair met first gets class 1", {"base1", "other1", "base2", "other2"}, {1, 2, 1, 2}},
        {"pair met first gets class 1, other order", {"other1", "base1", "base2", "other2"}, {1, 2, 2, 1}},
        {"only the last byte differs", {"last1", "base1"}, {0, 0}},
        {"differs at a block edge", {"second1", "first1", "base1", "base2", "first2"}, {0, 1, 2, 2, 1}},
        {"one file alone", {"base1"}, {0}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> paths;
        for (const auto& f : c.files)
            paths.push_back(dir / f);
        // Every case reads the same files at the same expected size.
        EXPECT_EQ(Compare(paths, sz), c.expected) << c.what;
    }
}

TEST(ContentComparison, EmptyAndTinyFiles) {
    TempDir dir;
    WriteFile(dir / "e1", "");
    WriteFile(dir / "e2", "");
    WriteFile(dir / "one", "x");
    WriteFile(dir / "x1", "x");
    WriteFile(dir / "y1", "y");
    // At expected size 0 the two empty files pair, while one holds a byte and so drops out.
    EXPECT_EQ(Compare({dir / "e1", dir / "e2", dir / "one"}, 0), (std::vector<int32_t>{1, 1, 0}));
    // At size 1, y1 stands alone; one and x1 are equal and take class 1.
    EXPECT_EQ(Compare({dir / "y1", dir / "one", dir / "x1"}, 1), (std::vector<int32_t>{0, 1, 1}));
}

TEST(ContentComparison, UnreadableFilesTakeNoPart) {
    TempDir dir;
    const size_t size = Block + 10;
    const std::string content = Pattern(size, 5);
    WriteFile(dir / "a", content);
    WriteFile(dir / "b", content);
    WriteFile(dir / "short", content.substr(0, size - 1));
    WriteFile(dir / "long", content + "!");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    test::MakeDir(dir / "folder");
    std::vector<std::string> paths = {dir / "missing", dir / "a", dir / "fifo", dir / "short",
                                      dir / "folder",  dir / "b", dir / "long"};
    // Only a and b are readable at the expected size and equal; the short and long files fail the
    // size check.
    std::vector<int32_t> expected = {0, 1, 0, 0, 0, 1, 0};
    if (::geteuid() != 0) {
        WriteFile(dir / "locked", content);
        ::chmod((dir / "locked").c_str(), 0);
        paths.push_back(dir / "locked");
        expected.push_back(0);
    }
    // The locked file, when added, also stays in class 0.
    EXPECT_EQ(Compare(paths, static_cast<int64_t>(size)), expected);
    // Two unreadable files are never equal to each other.
    EXPECT_EQ(Compare({dir / "missing", dir / "short", dir / "fifo"}, static_cast<int64_t>(size)),
              (std::vector<int32_t>{0, 0, 0}));
}

// Four equal files; two of them are resized by the hook during the comparison.
TEST(ContentComparison, FileChangingDuringTheComparisonDropsOut) {
    TempDir dir;
    const size_t size = 3 * Block;
    const std::string content = Pattern(size, 8);
    for (const char* name : {"a", "b", "c", "d"})
        WriteFile(dir / name, content);
    TFileCompareArr set = SetOf({dir / "a", dir / "b", dir / "c", dir / "d"});
    std::atomic<bool> stopped{false};
    YieldHook changer([&](int yield) {
        // b grows at the first yield and d shrinks at the second; both leave, while a and c keep
        // class 1.
        if (yield == 1) WriteFile(dir / "b", content + "more");
        if (yield == 2) WriteFile(dir / "d", content.substr(0, 2 * Block + 1));
    });
    CompareFilesByContent(set, static_cast<int64_t>(size), stopped, changer);
    EXPECT_EQ(Groups(set), (std::vector<int32_t>{1, 0, 1, 0}));
}

// A stop is taken between two files of a pass, not only between passes: a
// pass over a large set reads a block of every file.
TEST(ContentComparison, StopInsideAPassClosesEveryFile) {
    TempDir dir;
    const size_t size = 6 * Block;
    for (const char* name : {"a", "b", "c"})
        WriteFile(dir / name, std::string(size, 'z'));
    // Counted before any file is opened by the comparison.
    const int before = OpenDescriptors();
    TFileCompareArr set = SetOf({dir / "a", dir / "b", dir / "c"});
    std::atomic<bool> stopped{false};
    int openDuringYield = 0;
    // Records the count while the files are open, then asks to stop.
    YieldHook stopper([&](int) {
        openDuringYield = OpenDescriptors();
        stopped = true;
    });
    EXPECT_EQ(CompareFilesByContent(set, static_cast<int64_t>(size), stopped, stopper),
              TCompareOutcome::Stopped);
    // The stop raised at the yield inside the pass is acted on only at the next yield, after the
    // pass.
    EXPECT_EQ(stopper.yields, 2) << "one within the pass, one after it";
    // All three files stay open between blocks: three more than before.
    EXPECT_EQ(openDuringYield, before + 3) << "the files are held open between blocks";
    // A stop must close every file it held.
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(ContentComparison, NumbersClassesLikeThePairwiseRule) {
    // Many files, a few contents per block: large enough classes to be
    // bucketed by hash, checked against the plain pairwise rule.
    TempDir dir;
    const size_t size = 2 * Block + 7;
    std::mt19937 rng(31337);
    std::vector<std::string> variants[3];
    for (size_t b = 0; b < 3; ++b) {
        // The third block is only 7 bytes long.
        const size_t length = std::min(Block, size - b * Block);
        for (unsigned v = 0; v < 4; ++v) {
            // Variants 0 and 2 share a seed, as do 1 and 3; flipping the last byte of 2 and 3
            // makes each pair differ only at the block's end.
            std::string block = Pattern(length, static_cast<unsigned>(100 * b + v % 2));
            if (v >= 2)
                block.back() =
                    static_cast<char>(block.back() ^ (v == 2 ? 1 : 2)); // differ in the last byte only
            variants[b].push_back(block);
        }
    }
    for (int round = 0; round < 4; ++round) {
        const size_t n = 60;
        std::vector<std::string> contents(n);
        std::vector<std::string> paths(n);
        std::vector<const std::string*> readable(n);
        for (size_t i = 0; i < n; ++i) {
            for (size_t b = 0; b < 3; ++b) {
                // Even rounds draw only variants 0 and 1, at most 8 whole contents; odd rounds
                // draw all four, at most 64.
                const unsigned skew = (round % 2 == 0) ? 2u : 4u; // rounds with few and with more contents
                contents[i] += variants[b][rng() % skew];
            }
            paths[i] = dir / ("r" + std::to_string(round) + "_" + std::to_string(i));
            readable[i] = &contents[i];
            // About one file in 15 is never written and is a null content for the reference.
            if (rng() % 15 == 0) {
                paths[i] += ".missing";
                readable[i] = nullptr;
            } else {
                WriteFile(paths[i], contents[i]);
            }
        }
        // The classes must match exactly, numbering included.
        EXPECT_EQ(Compare(paths, static_cast<int64_t>(size)), ReferenceClasses(readable, size))
            << "round " << round;
    }
}

// Byte by byte, a run small enough to hold is compared in memory: its
// classes are those of the block-by-block rule, numbering aside; files that
// differ only in their last byte, unreadable files and empty files included.
TEST(ContentComparison, HeldClassesAreThoseOfThePairwiseRule) {
    std::mt19937 rng(4242);
    // Maps each nonzero class to the order of its first appearance and keeps 0, so {3,0,3,5}
    // becomes {1,0,1,2}.
    const auto renumbered = [](const std::vector<int32_t>& classes) {
        std::map<int32_t, int32_t> number;
        std::vector<int32_t> out;
        for (int32_t c : classes) {
            const auto next = static_cast<int32_t>(number.size()) + 1;
            out.push_back(c == 0 ? 0 : number.emplace(c, next).first->second);
        }
        return out;
    };
    // Sizes from empty up to one whole block.
    for (size_t size : {size_t{0}, size_t{1}, size_t{24}, Block}) {
        const size_t n = 40;
        std::vector<std::string> contents(n);
        std::vector<const std::string*> readable(n);
        std::vector<bool> read(n);
        std::string held;
        for (size_t i = 0; i < n; ++i) {
            // Only five seeds, so many files share a content; one file in four then differs only
            // in its last byte.
            contents[i] = Pattern(size, static_cast<unsigned>(rng() % 5));
            if (size > 0 && rng() % 4 == 0) contents[i].back() = static_cast<char>(contents[i].back() ^ 1);
            read[i] = rng() % 10 != 0;
            readable[i] = read[i] ? &contents[i] : nullptr;
            // All contents back to back, unreadable ones included, so file i sits at i*size in
            // held.
            held += contents[i];
        }
        // Each file is size bytes long in held, and read marks which files count.
        const std::vector<int32_t> classes =
            HeldClasses(reinterpret_cast<const unsigned char*>(held.data()), size, read);
        EXPECT_EQ(renumbered(classes), ReferenceClasses(readable, size)) << size;
    }
}

namespace {

// 3000 small files of one size in a handful of contents, some unique.
struct ManySmallFiles {
    // i%7 gives seven shared contents; i%500==3 gives six unique ones, from 3 to 2503. Each
    // content is padded with dots or cut to 24 bytes.
    explicit ManySmallFiles(const TempDir& dir) {
        for (size_t i = 0; i < 3000; ++i) {
            std::string content = "content-" + std::to_string(i % 7) + "-padding-";
            if (i % 500 == 3) content = "unique-" + std::to_string(i) + "-pad-----------";
            content.resize(24, '.');
            contents.push_back(content);
            paths.push_back(dir / ("s" + std::to_string(i)));
            WriteFile(paths.back(), content);
        }
        // Pointers are taken only after contents is full, so no later growth of the vector moves
        // the strings.
        for (const auto& c : contents)
            readable.push_back(&c);
    }
    std::vector<std::string> contents;
    std::vector<std::string> paths;
    std::vector<const std::string*> readable;
};

} // namespace

TEST(ContentComparison, SetLargerThanTheSoftHandleLimit) {
    TempDir dir;
    ManySmallFiles files(dir);
    struct rlimit original {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    // The hard limit must hold all 3000 files with room to spare, so the set is larger than the
    // soft limit only.
    if (original.rlim_max != RLIM_INFINITY && original.rlim_max < 3200)
        GTEST_SKIP() << "hard limit of open files is too low for this test";
    struct rlimit lowered = original;
    // The soft limit is set far below the 3000 files of the set.
    lowered.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const int before = OpenDescriptors();
    const std::vector<int32_t> groups = Compare(files.paths, 24);
    // Counted before the limit is restored.
    const int after = OpenDescriptors();
    ::setrlimit(RLIMIT_NOFILE, &original);
    // Exceeding the soft limit must still give the reference classes.
    EXPECT_EQ(groups, ReferenceClasses(files.readable, 24));
    EXPECT_EQ(after, before);
}

TEST(ContentComparison, SetLargerThanTheHardHandleLimit) {
    // The hard limit cannot be raised back without privilege, so the
    // comparison runs in a child process whose limit is lowered for good.
    TempDir dir;
    ManySmallFiles files(dir);
    // Computed before the fork, so the child only compares.
    const std::vector<int32_t> expected = ReferenceClasses(files.readable, 24);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Soft and hard limits are lowered together; the child cannot raise them again, and the
        // parent keeps its own limits.
        struct rlimit lowered {
            256, 256
        };
        // Exit codes 2, 1 and 0 have the meanings the parent's message gives.
        if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) ::_exit(2);
        const int before = OpenDescriptors();
        const bool same = Compare(files.paths, 24) == expected;
        ::_exit(same && OpenDescriptors() == before ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal fails here instead of reporting a code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: wrong classes or a handle left open; 2: could not lower the limit";
}
