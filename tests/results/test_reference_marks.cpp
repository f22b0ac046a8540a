// Files in a reference folder are never marked, whichever way a mark comes:
// a click, a Shift range, the rules; the rules keep them as the copy.
#include "results/rules/ListMarks.h"
#include "results/rules/SelectionRules.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

// Folder 0 "/data/", folder 1 "/ref/" (a reference folder), folder 2
// "/data/sub/". Each record: group, folder, date; all unmarked.
struct Rec {
    int32_t Group;
    int32_t Dir;
    int32_t Date;
};

TSearchState ListOf(const std::vector<Rec>& recs) {
    TSearchState s;
    s.PathList = {"/data/", "/ref/", "/data/sub/"};
    s.PathReference = {0, 1, 0};
    for (size_t i = 0; i < recs.size(); ++i) {
        TFileInfoType& f = s.DupList.emplace_back();
        f.Name = "f" + std::to_string(i);
        f.Group = recs[i].Group;
        f.DirIndex = recs[i].Dir;
        f.FileDate = recs[i].Date;
        f.Size = 100;
        s.ViewList.push_back(TSortEntry{static_cast<int32_t>(i), f.Group});
    }
    s.DupCount = static_cast<int32_t>(recs.size());
    return s;
}

std::string Marks(const TSearchState& s) {
    std::string out;
    for (const TFileInfoType& f : s.DupList)
        out += f.Checked ? 'x' : '.';
    return out;
}

} // namespace

TEST(ReferenceMarks, NoWayOfMarkingMarksAReferenceFile) {
    // Group 1: data, ref (newest), data/sub (oldest); group 2: ref, ref, data;
    // group 3: data, data/sub (no reference).
    const std::vector<Rec> recs = {{1, 0, 20}, {1, 1, 30}, {1, 2, 10}, {2, 1, 5},
                                   {2, 1, 6},  {2, 0, 7},  {3, 0, 1},  {3, 2, 2}};
    const struct {
        const char* way;
        std::function<void(TSearchState&)> mark;
        const char* marks;
    } cases[] = {
        {"click on every row",
         [](TSearchState& s) {
             for (int32_t row = 0; row < 8; ++row)
                 ToggleMark(s, row);
         },
         "x.x..xxx"},
        {"Shift range over every row",
         [](TSearchState& s) {
             s.AnchorRow = 0;
             MarkRange(s, 7);
         },
         "x.x..xxx"},
        {"select duplicates", [](TSearchState& s) { SelectDuplicates(s); }, "x.x..x.x"},
        {"leave only the oldest", [](TSearchState& s) { LeaveOnlyOldest(s); }, "x.x..x.x"},
        {"leave only the newest", [](TSearchState& s) { LeaveOnlyNewest(s); }, "x.x..xx."},
        {"all in the reference folder", [](TSearchState& s) { SelectAllInFolder(s, 1); }, "........"},
        // Group 3 has no reference file: its first file stays, as always.
        {"all in /data/ and below", [](TSearchState& s) { SelectAllInSubdirectories(s, 0); }, "x.x..x.x"},
    };
    for (const auto& c : cases) {
        TSearchState s = ListOf(recs);
        c.mark(s);
        EXPECT_EQ(Marks(s), c.marks) << c.way;
    }
    // A click never toggles a reference file, and says so.
    TSearchState s = ListOf(recs);
    EXPECT_FALSE(ToggleMark(s, 1));
    EXPECT_TRUE(ToggleMark(s, 0));
}
