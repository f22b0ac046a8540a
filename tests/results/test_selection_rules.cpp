#include "engine/SearchDriver.h"
#include "engine/SortProcedures.h"
#include "results/rules/SelectionRules.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

// One record of a test list. Marks are written per record in list order:
// "x" marked, "." unmarked, "d" deleted (and unmarked), "!" deleted yet marked.
struct Rec {
    int32_t Group;
    int32_t Dir = 0;
    int32_t Date = 0;
    char Mark = '.';
    int64_t Size = 100;
};

TSearchState ListOf(const std::vector<Rec>& recs, TStringArr paths = {"/a/", "/b/"}) {
    TSearchState s;
    s.PathList = std::move(paths);
    for (size_t i = 0; i < recs.size(); ++i) {
        TFileInfoType& f = s.DupList.emplace_back();
        f.Name = "f" + std::to_string(i);
        f.Group = recs[i].Group;
        f.DirIndex = recs[i].Dir;
        f.FileDate = recs[i].Date;
        f.Size = recs[i].Size;
        f.Checked = recs[i].Mark == 'x';
        f.Deleted = recs[i].Mark == 'd';
        s.ViewList.push_back(TSortEntry{static_cast<int32_t>(i), f.Group});
    }
    s.DupCount = static_cast<int32_t>(recs.size());
    return s;
}

std::string Marks(const TSearchState& s) {
    std::string out;
    for (const TFileInfoType& f : s.DupList)
        out += f.Deleted ? (f.Checked ? '!' : 'd') : (f.Checked ? 'x' : '.');
    return out;
}

using Rule = std::function<bool(TSearchState&)>;

Rule InFolder(int32_t dir) {
    return [dir](TSearchState& s) { return SelectAllInFolder(s, dir); };
}
Rule InSubfolders(int32_t dir) {
    return [dir](TSearchState& s) { return SelectAllInSubdirectories(s, dir); };
}

} // namespace

// Two records are enough to select or clear marks and to drop deleted files;
// the folder and date rules need three and leave the list untouched.
TEST(SelectionRules, GuardsOnShortLists) {
    const struct {
        const char* rule;
        Rule run;
        bool ran;
        const char* marks;
    } cases[] = {
        {"select duplicates", SelectDuplicates, true, ".x"},
        {"deselect all", DeselectAll, true, ".."},
        {"folder", InFolder(0), false, "x."},
        {"subfolders", InSubfolders(0), false, "x."},
        {"oldest", LeaveOnlyOldest, false, "x."},
        {"newest", LeaveOnlyNewest, false, "x."},
        {"remove deleted", [](TSearchState& s) { return RemoveDeletedFiles(s); }, true, "x."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TSearchState pair = ListOf({{1, 0, 5, 'x'}, {1, 0, 9}});
        EXPECT_EQ(c.run(pair), c.ran);
        EXPECT_EQ(Marks(pair), c.marks);

        TSearchState one = ListOf({{1, 0, 5, 'x'}});
        EXPECT_FALSE(c.run(one));
        EXPECT_EQ(Marks(one), "x");
        TSearchState none;
        EXPECT_FALSE(c.run(none));
    }
}

TEST(SelectionRules, SelectDuplicatesKeepsFirstExistingFileOfEachGroup) {
    TSearchState s = ListOf(
        {{1, 0, 0, 'd'}, {1, 0, 0, 'x'}, {1}, {1, 0, 0, 'd'}, {1}, {2, 0, 0, 'x'}, {2}, {3}, {3, 0, 0, 'd'}});
    EXPECT_TRUE(SelectDuplicates(s));
    EXPECT_EQ(Marks(s), "d.xdx.x.d");
}

// Groups: equal dates; the oldest deleted; a single existing file left;
// earlier marks in every group are replaced.
TEST(SelectionRules, LeaveOnlyOldestOrNewest) {
    const std::vector<Rec> recs = {{1, 0, 7, 'x'}, {1, 0, 7},      {2, 0, 30},      {2, 0, 10, 'x'},
                                   {2, 0, 10},     {3, 0, 5, 'd'}, {3, 0, 20, 'x'}, {3, 0, 10},
                                   {4, 0, 1, 'd'}, {4, 0, 9, 'x'}};
    TSearchState oldest = ListOf(recs);
    EXPECT_TRUE(LeaveOnlyOldest(oldest));
    EXPECT_EQ(Marks(oldest), ".x"
                             "x.x"
                             "dx."
                             "d.");

    TSearchState newest = ListOf(recs);
    EXPECT_TRUE(LeaveOnlyNewest(newest));
    EXPECT_EQ(Marks(newest), ".x"
                             ".xx"
                             "d.x"
                             "d.");
}

// In a group longer than 16 the file kept among equal dates is the one the
// date sort leaves first, which need not be the first in list order.
TEST(SelectionRules, EqualDatesInALongGroupFollowTheDateSort) {
    // The oldest date, 5, first at record 1; the newest, 50, first at record 2.
    std::vector<Rec> recs;
    for (int32_t i = 0; i < 40; ++i)
        recs.push_back({1, 0, i % 3 == 1 ? 5 : i % 3 == 2 ? 50 : 9 + i});
    for (bool newest : {false, true}) {
        TSearchState s = ListOf(recs);
        TSortList keys(s.ViewList);
        SearchObserver quiet;
        SortSortList(s.DupList, keys, {}, 0, 39, CompareByDate, newest, quiet);
        ASSERT_NE(keys[0].Index, newest ? 2 : 1) << "the case no longer tells the sort from a scan";
        std::string expected(40, 'x');
        expected[static_cast<size_t>(keys[0].Index)] = '.';

        EXPECT_TRUE(newest ? LeaveOnlyNewest(s) : LeaveOnlyOldest(s));
        EXPECT_EQ(Marks(s), expected) << (newest ? "newest" : "oldest");
    }
}

TEST(SelectionRules, SelectAllInFolder) {
    // Folder 0 = "/a/". Groups: all in the folder; an earlier mark elsewhere;
    // a deleted file in the folder; no file in the folder; only the folder's
    // file exists.
    TSearchState s = ListOf({{1, 0},
                             {1, 0},
                             {1, 0},
                             {2, 1, 0, 'x'},
                             {2, 0},
                             {2, 1},
                             {3, 0},
                             {3, 0, 0, 'd'},
                             {3, 1},
                             {4, 1, 0, 'x'},
                             {4, 1},
                             {5, 0},
                             {5, 1, 0, 'd'}});
    EXPECT_TRUE(SelectAllInFolder(s, 0));
    const std::string once = ".xx"
                             "xx."
                             "xd."
                             "x."
                             ".d";
    EXPECT_EQ(Marks(s), once);
    EXPECT_TRUE(SelectAllInFolder(s, 0));
    EXPECT_EQ(Marks(s), once);
}

TEST(SelectionRules, SubfoldersByWholePathComponents) {
    const TStringArr paths = {"/a/", "/a/b/", "/ab/", "/b/a/", "/A/b/", "/a/b/c/"};
    const std::vector<Rec> recs = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 2}, {2, 3}, {2, 4}};
    const struct {
        int32_t folder;
        const char* marks;
    } cases[] = {
        {0, "xx...x"
            "..."},
        {1, ".x...x"
            "..."},
        {2, "..x..."
            "x.."},
        {3, "...x.."
            ".x."},
        {4, "....x."
            "..x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(paths[static_cast<size_t>(c.folder)]);
        TSearchState s = ListOf(recs, paths);
        EXPECT_TRUE(SelectAllInSubdirectories(s, c.folder));
        EXPECT_EQ(Marks(s), c.marks);
    }
    // A group whose every file lies below the folder keeps its first one.
    TSearchState all = ListOf({{1, 0}, {1, 1}, {1, 5}, {2, 2}, {2, 3}}, paths);
    EXPECT_TRUE(SelectAllInSubdirectories(all, 0));
    EXPECT_EQ(Marks(all), ".xx..");
    EXPECT_FALSE(SelectAllInSubdirectories(all, 6));
}

TEST(SelectionRules, RemoveDeletedFiles) {
    // Group 1 (two, one deleted) leaves whole; group 2 (three, one deleted)
    // becomes group 1; group 3 becomes group 2 with its mark.
    TSearchState s = ListOf({{1, 0, 0, '.', 5000},
                             {1, 0, 0, 'd', 5000},
                             {2, 0, 0, '.', 3 << 20},
                             {2, 0, 0, 'd', 3 << 20},
                             {2, 1, 0, '.', 3 << 20},
                             {3, 0, 0, '.', 1 << 20},
                             {3, 1, 0, 'x', 1 << 20},
                             {3, 0, 0, '.', 1 << 20}});
    for (size_t i = 0; i < s.ViewList.size(); ++i)
        s.ViewList[i] = TSortEntry{7 - static_cast<int32_t>(i), 1};
    s.AnchorRow = 5;

    EXPECT_TRUE(RemoveDeletedFiles(s));
    std::vector<std::string> names;
    std::vector<int32_t> groups;
    for (const TFileInfoType& f : s.DupList) {
        names.push_back(f.Name);
        groups.push_back(f.Group);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"f2", "f4", "f5", "f6", "f7"}));
    EXPECT_EQ(groups, (std::vector<int32_t>{1, 1, 2, 2, 2}));
    EXPECT_EQ(Marks(s), "...x.");
    EXPECT_EQ(s.DupCount, 5);
    EXPECT_TRUE(s.ScanList.empty());
    EXPECT_EQ(s.AnchorRow, 5);
    ASSERT_EQ(s.ViewList.size(), 5u);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(s.ViewList[static_cast<size_t>(i)].Index, i);
        EXPECT_EQ(s.ViewList[static_cast<size_t>(i)].Band, groups[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(s.OriginalsSize, (3 << 20) + (1 << 20));
    EXPECT_EQ(s.DuplicatesSize, (3 << 20) + 2 * (1 << 20));
    EXPECT_EQ(DuplicateTotalsText(s), "2 + 3");
    EXPECT_EQ(DiskUsingText(s), "4.00 MB + 5.00 MB");

    // Every group leaving empties the list, and the panels read zero.
    TSearchState gone = ListOf({{1, 0, 0, 'd', 5000}, {1, 0, 0, '.', 5000}});
    EXPECT_TRUE(RemoveDeletedFiles(gone));
    EXPECT_EQ(gone.DupHigh(), -1);
    EXPECT_TRUE(gone.ViewList.empty());
    EXPECT_EQ(DuplicateTotalsText(gone), "0 + 0");
    EXPECT_EQ(DiskUsingText(gone), "0 B + 0 B");
}
