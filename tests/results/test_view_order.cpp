#include "results/rules/ViewOrder.h"

#include "results/rules/NameRankCache.h"
#include "results/rules/SelectionRules.h"

#include <functional>

#include <gtest/gtest.h>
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

TEST(NameRankCache, SortsAsTheCollatorAndNeverByStaleRanks) {
    TSearchState s = ListOf({{1, "b"}, {1, "Ä"}, {1, "a"}, {2, "B"}, {2, "c"}, {2, "a"}});
    TSearchState fresh = s;
    SortView(fresh, ListColName, true);

    NameRankCache cache;
    cache.Prepare(s);
    SortView(s, ListColName, true, &cache.Ranks(s));
    EXPECT_EQ(Indices(s), Indices(fresh));
    EXPECT_EQ(Bands(s), Bands(fresh));

    // Names changed after the ranking began: by a rename in place, a compacted
    // list, and an order that keeps every name but moves two of them.
    const std::vector<std::function<void(TSearchState&)>> changes = {
        [](TSearchState& t) { t.DupList[0].Name = "z"; },
        [](TSearchState& t) {
            t.DupList.erase(t.DupList.begin() + 1);
            t.DupCount = static_cast<int32_t>(t.DupList.size());
        },
        [](TSearchState& t) { std::swap(t.DupList[0].Name, t.DupList[4].Name); },
        [](TSearchState& t) { std::swap(t.DupList[0].Name, t.DupList[4].Name); },
    };
    for (const auto& change : changes) {
        cache.Prepare(s);
        change(s);
        ResetViewList(s);
        fresh = s;
        SortView(fresh, ListColName, false);
        SortView(s, ListColName, false, &cache.Ranks(s));
        EXPECT_EQ(Indices(s), Indices(fresh));
        EXPECT_EQ(Bands(s), Bands(fresh));
    }
}

TEST(NameRankCache, RanksFollowTheRemovalOfDeletedFiles) {
    // Group 2 loses one of its two files and so goes whole; "B" in group 1 goes.
    const auto removal = [](TSearchState& t) {
        t.DupList[1].Deleted = true;
        t.DupList[4].Deleted = true;
    };
    // Ranks ready for the names before; ranks of names renamed since (stale).
    for (const bool stale : {false, true}) {
        TSearchState s = ListOf({{1, "b"}, {1, "B"}, {1, "a"}, {2, "c"}, {2, "d"}, {3, "é"}, {3, "e"}, {3, "A"}});
        NameRankCache cache;
        cache.Prepare(s);
        if (stale) s.DupList[2].Name = "zzz";
        removal(s);
        const NameFingerprint before = FingerprintOfNames(s);
        std::vector<int32_t> kept;
        ASSERT_TRUE(RemoveDeletedFiles(s, &kept));
        EXPECT_EQ(kept, (std::vector<int32_t>{0, 2, 5, 6, 7}));
        cache.FollowRemoval(before, kept, s);
        TSearchState fresh = s;
        SortView(fresh, ListColName, false);
        SortView(s, ListColName, false, &cache.Ranks(s));
        EXPECT_EQ(Indices(s), Indices(fresh)) << (stale ? "stale" : "ready");
    }
}
