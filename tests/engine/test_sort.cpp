/*
 * Tests the engine's two sorting families: SortFileList reorders the records themselves and
 * honours a stop flag, while SortSortList reorders index keys into a record list it leaves alone.
 * The file also tests the rank-based sorts and the text collation they rely on. Helpers build
 * records keyed by Size and named f0, f1, … by position, so any permutation can be read back from
 * the names. Most tests run both families on the same input and require the same permutation, ties
 * included, and exactly one Yield per sort call. The file-list sort is checked as a partitioning
 * pass that leaves blocks of at most 16, then an insertion pass, and several tests probe each pass
 * directly.
 */
#include "engine/SortProcedures.h"
#include "platform/TextCompare.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

// Counts yields; can request a stop from inside the yield, as the Stop button would.
class YieldCounter : public SearchObserver {
  public:
    // A null pointer makes the counter passive; given a flag, every yield sets it, which lets a
    // test stop a sort from inside its own progress callback.
    explicit YieldCounter(std::atomic<bool>* stopOnYield = nullptr) : stopOnYield_(stopOnYield) {}
    void Yield() override {
        ++yields;
        if (stopOnYield_) stopOnYield_->store(true);
    }
    int yields = 0;

  private:
    // Not owned; the flag must outlive every sort this observer is passed to.
    std::atomic<bool>* stopOnYield_;
};

// Records keyed by Size, tagged by Name so that ties can be told apart.
TFileList BySizes(const std::vector<int64_t>& sizes) {
    TFileList list;
    // Each name is f followed by the position, so after sorting the names spell out the
    // permutation and tell equal sizes apart.
    for (size_t i = 0; i < sizes.size(); ++i) {
        TFileInfoType f;
        f.Size = sizes[i];
        f.Name = "f" + std::to_string(i);
        list.push_back(f);
    }
    return list;
}

std::vector<std::string> Names(const TFileList& list) {
    std::vector<std::string> out;
    for (const auto& f : list)
        out.push_back(f.Name);
    return out;
}

std::vector<int64_t> Sizes(const TFileList& list) {
    std::vector<int64_t> out;
    for (const auto& f : list)
        out.push_back(f.Size);
    return out;
}

TSortList IdentityKeys(size_t n) {
    // Each key starts with Index i and a Band of i * 10, so a test can later check that the Band
    // moved with its Index (the key with Index 3 must still carry 30).
    TSortList keys(n);
    for (size_t i = 0; i < n; ++i)
        keys[i] = {static_cast<int32_t>(i), static_cast<int32_t>(i * 10)};
    return keys;
}

// Reads the permutation held in keys as names; list must be the records the keys were sorted
// against, not a copy reordered since.
std::vector<std::string> NamesThrough(const TFileList& list, const TSortList& keys) {
    std::vector<std::string> out;
    for (const auto& k : keys)
        out.push_back(list[static_cast<size_t>(k.Index)].Name);
    return out;
}

// Sorts with both families and checks that they agree; returns the names in
// sorted order.
std::vector<std::string> SortBoth(const std::vector<int64_t>& sizes, bool reverse) {
    TFileList list = BySizes(sizes);
    const TFileList original = list;
    // SortSortList must run before SortFileList: it compares list through the keys, and once list
    // is reordered in place the keys would index other records; original keeps the unsorted
    // records for reading the keys back.
    TSortList keys = IdentityKeys(list.size());
    std::atomic<bool> stopped{false};
    YieldCounter observer;
    SortSortList(list, keys, {}, 0, HighOf(keys), CompareBySize, reverse, observer);
    SortFileList(list, 0, HighOf(list), CompareBySize, reverse, stopped, observer);
    // Each of the two sort calls yields exactly once, whatever the input.
    EXPECT_EQ(observer.yields, 2);
    EXPECT_EQ(NamesThrough(original, keys), Names(list)) << "the two families disagree";
    return Names(list);
}

} // namespace

TEST(SortProcedures, EmptyAndSingleRangesAreUnchangedAndYieldOnce) {
    for (int32_t n : {0, 1}) {
        TFileList list = BySizes(std::vector<int64_t>(static_cast<size_t>(n), 5));
        TSortList keys = IdentityKeys(list.size());
        std::atomic<bool> stopped{false};
        YieldCounter fileObserver;
        // With n = 0 the range is 0..-1, an empty range over an empty list; with n = 1 there is
        // nothing to order, yet each call still yields once.
        SortFileList(list, 0, n - 1, CompareBySize, false, stopped, fileObserver);
        EXPECT_EQ(fileObserver.yields, 1);
        YieldCounter keyObserver;
        SortSortList(list, keys, {}, 0, n - 1, CompareBySize, false, keyObserver);
        EXPECT_EQ(keyObserver.yields, 1);
        EXPECT_EQ(list.size(), static_cast<size_t>(n));
    }
    // R < L inside a longer list touches nothing.
    TFileList list = BySizes({3, 2, 1});
    std::atomic<bool> stopped{false};
    YieldCounter observer;
    SortFileList(list, 2, 1, CompareBySize, false, stopped, observer);
    EXPECT_EQ(Sizes(list), (std::vector<int64_t>{3, 2, 1}));
    // Even a range that does nothing costs one yield.
    EXPECT_EQ(observer.yields, 1);
}

TEST(SortProcedures, SmallRangesAreLeftToTheInsertionPass) {
    // Two elements: the partitioning pass does nothing, the sentinel swap orders them.
    TFileList two = BySizes({5, 3});
    QuickSortFileList(two, 0, 1, CompareBySize, false);
    EXPECT_EQ(Sizes(two), (std::vector<int64_t>{5, 3}));
    InsertionSortFileList(two, 0, 1, CompareBySize, false);
    EXPECT_EQ(Sizes(two), (std::vector<int64_t>{3, 5}));

    // Sixteen in reverse order: still untouched by the partitioning pass.
    std::vector<int64_t> sixteen(16);
    for (size_t i = 0; i < 16; ++i)
        sixteen[i] = 16 - static_cast<int64_t>(i);
    TFileList list16 = BySizes(sixteen);
    QuickSortFileList(list16, 0, 15, CompareBySize, false);
    EXPECT_EQ(Sizes(list16), sixteen);
    InsertionSortFileList(list16, 0, 15, CompareBySize, false);
    const auto sorted16 = Sizes(list16);
    EXPECT_TRUE(std::is_sorted(sorted16.begin(), sorted16.end()));

    // Seventeen in reverse order: one partitioning step (median of 16, 8, 0
    // then the scans) already orders them, so the insertion pass moves nothing.
    std::vector<int64_t> seventeen(17);
    for (size_t i = 0; i < 17; ++i)
        seventeen[i] = 16 - static_cast<int64_t>(i);
    TFileList list17 = BySizes(seventeen);
    QuickSortFileList(list17, 0, 16, CompareBySize, false);
    const auto after = Sizes(list17);
    EXPECT_TRUE(std::is_sorted(after.begin(), after.end()));
}

TEST(SortProcedures, OrderOfEqualKeysInSmallRanges) {
    // All keys equal: no comparison is ever negative, nothing moves.
    for (size_t n = 1; n <= 16; ++n) {
        // n stops at 16, the largest range the partitioning pass leaves untouched, so only the
        // insertion pass's handling of ties is under test.
        const std::vector<int64_t> sizes(n, 7);
        auto names = Names(BySizes(sizes));
        EXPECT_EQ(SortBoth(sizes, false), names) << n;
        EXPECT_EQ(SortBoth(sizes, true), names) << n;
    }
    // The first least element is swapped to the front, which can carry an
    // equal element past its twin; the insertion pass never lets equals pass.
    const struct {
        std::vector<int64_t> sizes;
        bool reverse;
        std::vector<std::string> expected;
    } cases[] = {
        {{2, 2, 1}, false, {"f2", "f1", "f0"}},
        {{3, 1, 2, 1, 3}, false, {"f1", "f3", "f2", "f0", "f4"}},
        {{2, 1, 2, 1}, false, {"f1", "f3", "f0", "f2"}},
        {{1, 1, 2}, true, {"f2", "f1", "f0"}},
        {{1, 2, 1, 2}, true, {"f1", "f3", "f0", "f2"}},
    };
    // Tracing {2, 1, 2, 1}: the first least, f1, is swapped with f0 to give f1, f0, f2, f3;
    // inserting f3 carries it past f2 and f0 but not past its equal f1, giving f1, f3, f0, f2. The
    // reverse cases mirror this with the greatest element.
    for (const auto& c : cases)
        EXPECT_EQ(SortBoth(c.sizes, c.reverse), c.expected);
}

TEST(SortProcedures, Comparers) {
    // Builds one record with only the fields the setter touches; all others keep their defaults.
    auto rec = [](auto setter) {
        TFileInfoType f;
        setter(f);
        return f;
    };
    // Entries 0 and 2 differ only in letter case; entry 1 sorts after both.
    const TStringArr paths = {"/data/Alpha/", "/data/beta/", "/data/ALPHA/"};
    const TStringArr none;
    const struct {
        const char* what;
        TCompareFunc compare;
        TFileInfoType a, b;
        // Comparers that use folders look up paths[DirIndex]; the others get an empty list.
        const TStringArr& paths;
        int32_t expected;
    } cases[] = {
        {"size above 4 GiB, high half decides", CompareBySize, rec([](auto& f) { f.Size = 0x100000000LL; }),
         rec([](auto& f) { f.Size = 0xFFFFFFFFLL; }), none, 1},
        {"size 5 GiB vs 4 GiB + 1", CompareBySize, rec([](auto& f) { f.Size = 5LL << 30; }),
         rec([](auto& f) { f.Size = (4LL << 30) + 1; }), none, 1},
        {"equal sizes", CompareBySize, rec([](auto& f) { f.Size = 1LL << 40; }),
         rec([](auto& f) { f.Size = 1LL << 40; }), none, 0},
        {"crc top bit is unsigned", CompareByCrc, rec([](auto& f) { f.Crc = 0x80000000u; }),
         rec([](auto& f) { f.Crc = 0x7FFFFFFFu; }), none, 1},
        {"crc equal", CompareByCrc, rec([](auto& f) { f.Crc = 0xFFFFFFFFu; }),
         rec([](auto& f) { f.Crc = 0xFFFFFFFFu; }), none, 0},
        {"date is signed", CompareByDate, rec([](auto& f) { f.FileDate = -5; }),
         rec([](auto& f) { f.FileDate = 3; }), none, -1},
        {"false candidate first", CompareByCandidate, rec([](auto& f) { f.Candidate = false; }),
         rec([](auto& f) { f.Candidate = true; }), none, -1},
        {"names differing in case only", CompareByName, rec([](auto& f) { f.Name = "Report.TXT"; }),
         rec([](auto& f) { f.Name = "report.txt"; }), none, 0},
        {"names ignore case in order", CompareByName, rec([](auto& f) { f.Name = "apple"; }),
         rec([](auto& f) { f.Name = "Banana"; }), none, -1},
        {"names compared in full length", CompareByName, rec([](auto& f) { f.Name = "abc"; }),
         rec([](auto& f) { f.Name = "ABCD"; }), none, -1},
        {"path ignores names", CompareByPath, rec([](auto& f) {
             // Same folder, different names: CompareByPath gives 0, so the file name is no
             // tiebreak.
             f.DirIndex = 1;
             f.Name = "a";
         }),
         rec([](auto& f) {
             f.DirIndex = 1;
             f.Name = "z";
         }),
         paths, 0},
        {"folders differing in case only", CompareByPath, rec([](auto& f) { f.DirIndex = 0; }),
         rec([](auto& f) { f.DirIndex = 2; }), paths, 0},
        {"folders ignore case in order", CompareByPath, rec([](auto& f) {
             // The folder decides although the names alone would order these the other way round
             // (z after a).
             f.DirIndex = 0;
             f.Name = "z";
         }),
         rec([](auto& f) {
             f.DirIndex = 1;
             f.Name = "a";
         }),
         paths, -1},
    };
    for (const auto& c : cases) {
        // Each case is checked three ways: as given, with operands swapped, and with reverse set.
        // Both of the latter must negate the expected result, so these comparers return exactly
        // -1, 0 or 1 and reverse flips only the sign.
        EXPECT_EQ(c.compare(c.a, c.b, false, c.paths), c.expected) << c.what;
        EXPECT_EQ(c.compare(c.b, c.a, false, c.paths), -c.expected) << c.what << " (swapped)";
        EXPECT_EQ(c.compare(c.a, c.b, true, c.paths), -c.expected) << c.what << " (reverse)";
    }
}

TEST(SortProcedures, NamesThatAreNotUtf8StillOrderTotally) {
    TFileInfoType a;
    TFileInfoType b;
    a.Name = std::string("caf\xE9", 4); // Latin-1, not UTF-8
    b.Name = "cafe";
    // Only consistency is required, not a particular sign: swapping operands must negate r, and a
    // name must equal itself.
    const int32_t r = CompareByName(a, b, false, {});
    EXPECT_EQ(CompareByName(b, a, false, {}), -r);
    EXPECT_EQ(CompareByName(a, a, false, {}), 0);
}

TEST(SortProcedures, AgreesWithStdSortForManySizes) {
    // Fixed seed, so a failure repeats with the same input.
    std::mt19937 rng(2024);
    std::vector<size_t> counts;
    // Every count from 0 to 70 covers the sizes around the 16-element cutoff; the larger counts,
    // some odd, force many levels of partitioning.
    for (size_t n = 0; n <= 70; ++n)
        counts.push_back(n);
    for (size_t n : {100, 257, 1000, 4099, 100000})
        counts.push_back(n);
    for (size_t n : counts) {
        for (int64_t keyRange : {3LL, 1000LL, 1LL << 40}) {
            std::vector<int64_t> sizes(n);
            for (auto& s : sizes)
                s = static_cast<int64_t>(rng() % static_cast<uint64_t>(keyRange)) * ((rng() & 1) ? 1 : 7);
            for (bool reverse : {false, true}) {
                TFileList list = BySizes(sizes);
                const TFileList original = list;
                TSortList keys = IdentityKeys(n);
                std::atomic<bool> stopped{false};
                YieldCounter observer;
                SortFileList(list, 0, HighOf(list), CompareBySize, reverse, stopped, observer);
                // The key family sorts against the unsorted copy, since list has just been
                // reordered in place.
                SortSortList(original, keys, {}, 0, HighOf(keys), CompareBySize, reverse, observer);

                std::vector<int64_t> expected = sizes;
                std::sort(expected.begin(), expected.end());
                // Reverse means descending: std::sort's ascending order turned around.
                if (reverse) std::reverse(expected.begin(), expected.end());
                ASSERT_EQ(Sizes(list), expected) << "n " << n << " reverse " << reverse;
                for (size_t i = 0; i < n; ++i) {
                    ASSERT_EQ(original[static_cast<size_t>(keys[i].Index)].Size, expected[i]);
                    // The band travels with its entry.
                    ASSERT_EQ(keys[i].Band, keys[i].Index * 10);
                }
                // Nothing lost or duplicated.
                auto names = Names(list);
                auto originalNames = Names(original);
                std::sort(names.begin(), names.end());
                std::sort(originalNames.begin(), originalNames.end());
                ASSERT_EQ(names, originalNames);
            }
        }
    }
}

TEST(SortProcedures, SortsOnlyTheGivenRange) {
    std::vector<int64_t> sizes = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    for (int i = 0; i < 40; ++i)
        sizes.insert(sizes.begin() + 5, static_cast<int64_t>(100 - i));
    TFileList list = BySizes(sizes);
    std::atomic<bool> stopped{false};
    YieldCounter observer;
    SortFileList(list, 3, 46, CompareBySize, false, stopped, observer);
    const auto after = Sizes(list);
    EXPECT_EQ(std::vector<int64_t>(after.begin(), after.begin() + 3),
              std::vector<int64_t>(sizes.begin(), sizes.begin() + 3));
    EXPECT_EQ(std::vector<int64_t>(after.begin() + 47, after.end()),
              std::vector<int64_t>(sizes.begin() + 47, sizes.end()));
    EXPECT_TRUE(std::is_sorted(after.begin() + 3, after.begin() + 47));
}

TEST(SortProcedures, StopDuringTheYieldLeavesTheFileListPartitioned) {
    std::mt19937 rng(99);
    // 5000 random sizes, far above the 16-element cutoff, so partitioning does real work before
    // the single yield.
    std::vector<int64_t> sizes(5000);
    for (auto& s : sizes)
        s = static_cast<int64_t>(rng() % 100000);

    TFileList list = BySizes(sizes);
    std::atomic<bool> stopped{false};
    YieldCounter stopper(&stopped);
    SortFileList(list, 0, HighOf(list), CompareBySize, false, stopped, stopper);
    // The flag is set in the only yield, and the sort then ends without its insertion pass.
    EXPECT_EQ(stopper.yields, 1);
    const auto after = Sizes(list);
    EXPECT_FALSE(std::is_sorted(after.begin(), after.end())) << "the insertion pass should have been skipped";
    // Every element lies in its final block of at most 16: any two elements
    // 16 or more places apart are already in order.
    std::vector<int64_t> suffixMin(after.size() + 1, INT64_MAX);
    // suffixMin[i] is the least value from position i on, with INT64_MAX past the end. Checking it
    // against the running maximum of the prefix covers every pair at least 16 apart in one pass.
    for (size_t i = after.size(); i-- > 0;)
        suffixMin[i] = std::min(after[i], suffixMin[i + 1]);
    int64_t prefixMax = INT64_MIN;
    // The condition i + 16 < size keeps i + 16 a valid index into after.
    for (size_t i = 0; i + 16 < after.size(); ++i) {
        prefixMax = std::max(prefixMax, after[i]);
        ASSERT_LE(prefixMax, suffixMin[i + 16]) << "at " << i;
    }
    // The insertion pass alone finishes the job from here.
    InsertionSortFileList(list, 0, HighOf(list), CompareBySize, false);
    const auto finished = Sizes(list);
    EXPECT_TRUE(std::is_sorted(finished.begin(), finished.end()));

    // The view-order family ignores the stop and always finishes.
    const TFileList records = BySizes(sizes);
    TSortList keys = IdentityKeys(records.size());
    stopped = false;
    YieldCounter keyStopper(&stopped);
    SortSortList(records, keys, {}, 0, HighOf(keys), CompareBySize, false, keyStopper);
    // The yield did run and did set the flag, yet the keys below must still be fully sorted.
    EXPECT_TRUE(stopped.load());
    for (size_t i = 1; i < keys.size(); ++i)
        ASSERT_LE(records[static_cast<size_t>(keys[i - 1].Index)].Size,
                  records[static_cast<size_t>(keys[i].Index)].Size);
}

TEST(SortProcedures, ViewOrderByPathNameAndDate) {
    // Six records whose names, folders and dates are chosen so that each column gives a different
    // order.
    TFileList list(6);
    const TStringArr paths = {"/b/", "/A/", "/c/"};
    const char* names[] = {"delta", "Alpha", "charlie", "bravo", "echo", "ALPHA2"};
    const int32_t dirs[] = {0, 2, 1, 0, 1, 2};
    const int32_t dates[] = {50, 10, 40, 30, 20, 60};
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].Name = names[i];
        list[i].DirIndex = dirs[i];
        list[i].FileDate = dates[i];
    }
    YieldCounter observer;
    // Returns the record indices in view order, starting from fresh identity keys on each call.
    auto order = [&](TCompareFunc compare, bool reverse) {
        TSortList keys = IdentityKeys(list.size());
        SortSortList(list, keys, paths, 0, HighOf(keys), compare, reverse, observer);
        std::vector<int32_t> out;
        for (const auto& k : keys)
            out.push_back(k.Index);
        return out;
    };
    // By name with case aside: Alpha, ALPHA2, bravo, charlie, delta, echo.
    EXPECT_EQ(order(CompareByName, false), (std::vector<int32_t>{1, 5, 3, 2, 0, 4}));
    // Dates descending: 60, 50, 40, 30, 20, 10.
    EXPECT_EQ(order(CompareByDate, true), (std::vector<int32_t>{5, 0, 2, 3, 4, 1}));
    const auto byPath = order(CompareByPath, false);
    // Folders /A/ then /b/ then /c/; files in the same folder may come in either order.
    std::vector<int32_t> folders;
    for (int32_t i : byPath)
        folders.push_back(dirs[i]);
    // /A/ holds records 2 and 4, /b/ holds 0 and 3, and /c/ holds 1 and 5; since order within a
    // folder is free, only each row's folder is checked.
    EXPECT_EQ(folders, (std::vector<int32_t>{1, 1, 0, 0, 2, 2}));
}

// The results list sorts by ranks instead of collating at every comparison:
// every comparison must keep its sign, so the permutation, ties included, is
// the one SortSortList gives.
TEST(SortProcedures, RankSortGivesTheComparersOrderExactly) {
    // Names chosen to be hard to collate: case variants, accents, other scripts, ligatures, raw
    // byte strings, the empty string, and numbers that differ as text and as values.
    const std::vector<std::string> pool = {
        "IMG_0001.JPG",
        "img_0001.jpg",
        "Img_0001.jpg",
        "été.txt",
        "ete.txt",
        "Été.txt",
        "照片 1.png",
        "照片 2.png",
        "报告.docx",
        "a",
        "A",
        "a (2)",
        "",
        "ß.txt",
        "ss.txt",
        "SS.TXT",
        "caf\xE9",
        "caf\xC3\xA9",
        "cafe",
        "\xFF\xFE",
        "\xC3",
        "z\x80z",
        "Document 10",
        "Document 9",
        "résumé.pdf",
        "Resume.pdf",
        "ǅ",
        "ǆ",
        "ﬁle",
        "file",
    };
    std::mt19937 rng(7);
    for (const size_t count : {2u, 17u, 40u, 300u, 5000u}) {
        TFileList list(count);
        TStringArr paths;
        for (const std::string& p : pool)
            paths.push_back("/" + p + "/");
        for (size_t i = 0; i < count; ++i) {
            list[i].Name = pool[rng() % pool.size()];
            list[i].DirIndex = static_cast<int32_t>(rng() % paths.size());
            // Seven dates from -3 to 3 over up to 5000 records force many ties, which the rank
            // sort must break exactly as the comparer sort does.
            list[i].FileDate = static_cast<int32_t>(rng() % 7) - 3; // signed dates, many ties
        }
        std::vector<std::string_view> names;
        std::vector<std::string_view> folders(paths.begin(), paths.end());
        for (const TFileInfoType& f : list)
            names.emplace_back(f.Name);
        // TextRanks maps each text to a number whose order and equality stand in for the collator,
        // so the rank sort compares numbers only.
        const std::vector<uint32_t> nameRanks = TextRanks(names);
        const std::vector<uint32_t> folderRanks = TextRanks(folders);
        std::vector<uint32_t> pathRanks;
        std::vector<uint32_t> dateRanks;
        for (const TFileInfoType& f : list) {
            // A record's path rank is its folder's rank, since CompareByPath looks only at the
            // folder.
            pathRanks.push_back(folderRanks[static_cast<size_t>(f.DirIndex)]);
            // Flipping the sign bit maps signed dates onto unsigned ranks in the same order: -3
            // becomes 0x7FFFFFFD, 0 becomes 0x80000000 and 3 becomes 0x80000003.
            dateRanks.push_back(static_cast<uint32_t>(f.FileDate) ^ 0x80000000u);
        }
        const struct {
            TCompareFunc compare;
            const std::vector<uint32_t>* ranks;
        } columns[] = {{CompareByName, &nameRanks}, {CompareByPath, &pathRanks}, {CompareByDate, &dateRanks}};
        for (const auto& c : columns) {
            for (const bool reverse : {false, true}) {
                TSortList expected = IdentityKeys(count);
                TSortList actual = expected;
                YieldCounter observer;
                SortSortList(list, expected, paths, 0, HighOf(expected), c.compare, reverse, observer);
                // Both sorts start from the same identity keys, so equal ranks must leave entries
                // in exactly the order SortSortList leaves them.
                SortSortListByRank(*c.ranks, actual, 0, HighOf(actual), reverse);
                ASSERT_EQ(NamesThrough(list, actual), NamesThrough(list, expected));
                for (size_t i = 0; i < count; ++i)
                    ASSERT_EQ(actual[i].Index, expected[i].Index) << "count " << count << ", row " << i;
            }
        }
    }
}

// A large range is sorted by several threads at once: the order, ties
// included, must still be exactly the one-thread comparer sort's, also
// where only the places are wanted.
TEST(SortProcedures, RankSortOfALargeListSplitAmongThreadsKeepsTheOrder) {
    std::mt19937 rng(11);
    // Date spreads of 7, 5000 and 1 << 30 over 300000 records run from almost all ties to almost
    // none.
    for (const uint32_t dates : {7u, 5000u, 1u << 30}) {
        TFileList list(300000);
        std::vector<uint32_t> ranks;
        for (TFileInfoType& f : list) {
            f.FileDate = static_cast<int32_t>(rng() % dates);
            ranks.push_back(static_cast<uint32_t>(f.FileDate) ^ 0x80000000u);
        }
        for (const bool reverse : {false, true}) {
            TSortList expected = IdentityKeys(list.size());
            TSortList actual = expected;
            YieldCounter observer;
            SortSortList(list, expected, {}, 0, HighOf(expected), CompareByDate, reverse, observer);
            SortSortListByRank(ranks, actual, 0, HighOf(actual), reverse);
            // PlacesByRank gives only the record indices in sorted order, with no keys, and must
            // match the keys' Index order row by row.
            const std::vector<int32_t> places = PlacesByRank(ranks, reverse);
            ASSERT_EQ(places.size(), list.size());
            for (size_t i = 0; i < list.size(); ++i) {
                ASSERT_EQ(actual[i].Index, expected[i].Index) << dates << " dates, row " << i;
                ASSERT_EQ(places[i], expected[i].Index) << dates << " dates, row " << i;
            }
        }
    }
}

// Large lists are collated by several threads: the ranks must still be one
// order, checked where it can break (between neighbours in rank order).
TEST(SortProcedures, RanksOfALargeListFollowTheCollator) {
    std::mt19937 rng(11);
    // Pieces that differ by case, accent or script, so that neighbours in rank order often collate
    // close together.
    const char* parts[] = {"IMG_", "img_", "Été ", "ete ", "照片", "\xFF", "Doc ", "doc ", "ß", "ss"};
    std::vector<std::string> texts(150000);
    for (std::string& t : texts)
        t = std::string(parts[rng() % 10]) + std::to_string(rng() % 5000) + parts[rng() % 10];
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    const std::vector<uint32_t> ranks = TextRanks(views);
    std::vector<size_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Orders indices by rank alone; only consecutive pairs are then checked against the collator.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ranks[a] < ranks[b]; });
    for (size_t k = 1; k < order.size(); ++k) {
        const std::string& a = texts[order[k - 1]];
        const std::string& b = texts[order[k]];
        // Equal ranks must collate equal, and a higher rank strictly after, so
        // CompareTextIgnoreCase must return exactly 0 or -1 here.
        const int expected = ranks[order[k - 1]] == ranks[order[k]] ? 0 : -1;
        ASSERT_EQ(platform::CompareTextIgnoreCase(a, b), expected) << a << " / " << b;
    }
}

// Folders in the drive tree come as a file manager lists them: numbers in
// names by their value, letter case aside, and the same order whatever order
// the file system gave.
TEST(SortProcedures, FolderNamesSortAsAFileManagerListsThem) {
    // The order to reproduce: the dot name first, 9 before 10 before 100 by value, A before a
    // where only case differs, img1, Img2 and img10 by number, and img10 before img10b.
    const std::vector<std::string> expected = {
        ".hidden", "9",    "10",   "100",   "A",      "a",           "a 1",         "b",
        "bad\xff", "img1", "Img2", "img10", "img10b", "photos 2019", "photos 2020", "Z"};
    std::vector<std::string> names = expected;
    std::mt19937 random(7);
    // Five shuffles with a fixed seed: the result must not depend on input order, so even
    // case-only ties like A and a need a fixed tiebreak.
    for (int round = 0; round < 5; ++round) {
        std::shuffle(names.begin(), names.end(), random);
        quorvel::platform::SortNamesNaturally(names);
        EXPECT_EQ(names, expected);
    }
}
