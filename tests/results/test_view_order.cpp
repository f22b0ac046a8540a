#include "results/rules/ListOrderCache.h"
#include "results/rules/SelectionRules.h"
#include "results/rules/ViewOrder.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace quorvel;

namespace {

// Groups in list order, largest size first, as a search leaves them.
TSearchState ListOf(const std::vector<std::pair<int32_t, const char*>>& groupAndName) {
    TSearchState s;
    s.PathList = {"/x/"};
    for (const auto& [group, name] : groupAndName) {
        TFileInfoType& f = s.DupList.emplace_back();
        f.Group = group;
        f.Name = name;
        f.Size = 1000 - group;
        f.FileDate = 100 + static_cast<int32_t>(s.DupList.size());
    }
    s.DupCount = static_cast<int32_t>(s.DupList.size());
    ResetViewList(s);
    return s;
}

std::vector<int32_t> Indices(const TSearchState& s) {
    std::vector<int32_t> out;
    for (const TSortEntry& e : s.ViewList)
        out.push_back(e.Index);
    return out;
}

std::vector<int32_t> Bands(const TSearchState& s) {
    std::vector<int32_t> out;
    for (const TSortEntry& e : s.ViewList)
        out.push_back(e.Band);
    return out;
}

} // namespace

TEST(ViewOrder, GroupAndSizeAreListOrderOrItsExactReverse) {
    TSearchState s = ListOf({{1, "b"}, {1, "a"}, {1, "c"}, {2, "e"}, {2, "d"}});
    SortView(s, ListColGroup, false);
    EXPECT_EQ(Indices(s), (std::vector<int32_t>{4, 3, 2, 1, 0}));
    EXPECT_EQ(Bands(s), (std::vector<int32_t>{2, 2, 1, 1, 1}));
    SortView(s, ListColSize, false);
    EXPECT_EQ(Indices(s), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    SortView(s, ListColSize, true);
    EXPECT_EQ(Indices(s), (std::vector<int32_t>{4, 3, 2, 1, 0}));
    SortView(s, ListColGroup, true);
    EXPECT_EQ(Indices(s), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Bands(s), (std::vector<int32_t>{1, 1, 1, 2, 2}));
}

TEST(ViewOrder, BandsFollowTheGroupsInTheOrderShown) {
    // By name: a(1) b(1) c(2) d(1) e(2): the two files of group 1 at the top
    // share a band, the others each start a new one.
    TSearchState s = ListOf({{1, "a"}, {1, "b"}, {1, "d"}, {2, "c"}, {2, "e"}});
    SortView(s, ListColName, true);
    EXPECT_EQ(Indices(s), (std::vector<int32_t>{0, 1, 3, 2, 4}));
    EXPECT_EQ(Bands(s), (std::vector<int32_t>{1, 1, 2, 3, 4}));
    SortView(s, ListColDate, false);
    EXPECT_EQ(Indices(s), (std::vector<int32_t>{4, 3, 2, 1, 0}));
    EXPECT_EQ(Bands(s), (std::vector<int32_t>{1, 1, 2, 2, 2}));
    EXPECT_EQ(RowOfRecord(s, 2), 2);
    EXPECT_EQ(RowOfRecord(s, 7), -1);
}

TEST(ViewOrder, AnEmptyListStaysEmpty) {
    TSearchState s;
    for (int column = 0; column < ListColumnCount; ++column) {
        SortView(s, column, true);
        EXPECT_TRUE(s.ViewList.empty());
    }
}

// Every column both ways, from the cache and sorted afresh: rows and bands.
static void ExpectCacheSortsAsSortView(ListOrderCache& cache, TSearchState& s, const char* when) {
    for (int column = 0; column < ListColumnCount; ++column)
        for (const bool ascending : {true, false}) {
            TSearchState fresh = s;
            SortView(fresh, column, ascending);
            cache.SortView(s, column, ascending);
            EXPECT_EQ(Indices(s), Indices(fresh))
                << when << ", column " << column << ", ascending " << ascending;
            EXPECT_EQ(Bands(s), Bands(fresh)) << when << ", column " << column << ", ascending " << ascending;
        }
    // The filter's names, made last (carried over by a removal), are those of the list now.
    const FoldedNames* folded = nullptr;
    for (int wait = 0; wait < 1000 && !(folded = cache.Folded(s)); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(folded, nullptr) << when;
    std::string bytes;
    std::vector<size_t> ends;
    for (const TFileInfoType& file : s.DupList) {
        bytes += file.Name.view();
        ends.push_back(bytes.size());
    }
    const FoldedNames made = FoldNames(bytes, ends);
    EXPECT_EQ(folded->Bytes, made.Bytes) << when;
    EXPECT_EQ(folded->Ends, made.Ends) << when;
    EXPECT_EQ(folded->Others, made.Others) << when;
    EXPECT_EQ(folded->OtherText, made.OtherText) << when;
}

// Three folders and two dates over the records: ties in every column.
static void SpreadOverFolders(TSearchState& s) {
    s.PathList = {"/x/", "/Y/", "/é/"};
    for (size_t i = 0; i < s.DupList.size(); ++i) {
        s.DupList[i].DirIndex = static_cast<int32_t>(i % 3);
        s.DupList[i].FileDate = static_cast<int32_t>(i % 2);
    }
}

TEST(ListOrderCache, SortsAsSortViewAndNeverInAnOrderOfAnotherList) {
    TSearchState s = ListOf({{1, "b"}, {1, "Ä"}, {1, "a"}, {2, "B"}, {2, "c"}, {2, "a"}, {3, "a"}, {3, "é"}});
    SpreadOverFolders(s);
    ListOrderCache cache;
    cache.Prepare(s);
    ExpectCacheSortsAsSortView(cache, s, "prepared");

    // Each change the list announces, made while the orders are being made:
    // a rename in place, a compacted list, names that trade places, a record
    // moved to another folder, a folder renamed, a new date.
    const std::vector<std::pair<const char*, std::function<void(TSearchState&)>>> changes = {
        {"renamed", [](TSearchState& t) { t.DupList[0].Name = "z"; }},
        {"compacted",
         [](TSearchState& t) {
             t.DupList.erase(t.DupList.begin() + 1);
             t.DupCount = static_cast<int32_t>(t.DupList.size());
         }},
        {"names traded", [](TSearchState& t) { std::swap(t.DupList[0].Name, t.DupList[4].Name); }},
        {"moved", [](TSearchState& t) { t.DupList[2].DirIndex = 2; }},
        {"folder renamed", [](TSearchState& t) { t.PathList[0] = "/zz/"; }},
        {"redated", [](TSearchState& t) { t.DupList[3].FileDate = -5; }},
    };
    for (const auto& [what, change] : changes) {
        cache.Prepare(s);
        change(s);
        s.ListChanged();
        ResetViewList(s);
        ExpectCacheSortsAsSortView(cache, s, what);
    }
}

TEST(ListOrderCache, FollowsTheRemovalOfDeletedFiles) {
    // Group 2 loses one of its two files and so goes whole; "B" in group 1 goes.
    const auto removal = [](TSearchState& t) {
        t.DupList[1].Deleted = true;
        t.DupList[4].Deleted = true;
    };
    // Orders ready for the list before; orders of a list renamed since (stale).
    for (const bool stale : {false, true}) {
        TSearchState s =
            ListOf({{1, "b"}, {1, "B"}, {1, "a"}, {2, "c"}, {2, "d"}, {3, "é"}, {3, "e"}, {3, "A"}});
        SpreadOverFolders(s);
        ListOrderCache cache;
        cache.Prepare(s);
        if (stale) {
            s.DupList[2].Name = "zzz";
            s.ListChanged();
        }
        removal(s);
        const uint64_t before = s.ListGeneration;
        std::vector<int32_t> kept;
        ASSERT_TRUE(RemoveDeletedFiles(s, &kept));
        EXPECT_NE(s.ListGeneration, before);
        EXPECT_EQ(kept, (std::vector<int32_t>{0, 2, 5, 6, 7}));
        cache.FollowRemoval(before, kept, s);
        ExpectCacheSortsAsSortView(cache, s, stale ? "stale" : "ready");
        // A second removal carries over what the first carried.
        s.DupList[0].Deleted = true;
        const uint64_t second = s.ListGeneration;
        ASSERT_TRUE(RemoveDeletedFiles(s, &kept));
        cache.FollowRemoval(second, kept, s);
        ExpectCacheSortsAsSortView(cache, s, "second removal");
    }
}
