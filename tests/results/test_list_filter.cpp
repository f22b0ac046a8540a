#include "results/rules/ListFilter.h"
#include "results/rules/ListMarks.h"
#include "results/rules/SelectionRules.h"
#include "results/rules/ViewOrder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

// Four groups in list order: each has one file that only a name, a folder or
// a letter case (ASCII, accented, Greek, Kelvin sign) can find.
TSearchState Fixture() {
    TSearchState s;
    s.PathList = {"/home/u/Photos/", "/home/u/Été/", "/srv/ΣΟΦΙΑ/", "/mnt/\xff\xfe raw/"};
    const struct {
        const char* name;
        int32_t dir;
        int32_t group;
    } files[] = {
        {"IMG_0001.JPG", 0, 1},
        {"copy.jpg", 3, 1}, // 0 1
        {"Report.pdf", 1, 2},
        {"report (2).pdf", 1, 2}, // 2 3
        {"notes.txt", 2, 3},
        {"Straße.txt", 3, 3}, // 4 5
        {"\xe2\x84\xaa"
         "elvin.dat",
         3, 4},
        {"old\xe9.dat", 3, 4}, // 6 7 (Kelvin sign; Latin-1 byte)
    };
    for (const auto& f : files) {
        TFileInfoType& r = s.DupList.emplace_back();
        r.Name = f.name;
        r.DirIndex = f.dir;
        r.Group = f.group;
        r.Size = 100 - f.group;
    }
    s.DupCount = static_cast<int32_t>(s.DupList.size());
    ResetViewList(s);
    return s;
}

// The groups shown, each once, in list order.
std::vector<int32_t> Shown(const TSearchState& s, const std::vector<uint8_t>& records) {
    std::vector<int32_t> out;
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i] && (out.empty() || out.back() != s.DupList[i].Group))
            out.push_back(s.DupList[i].Group);
    return out;
}

FoldedNames Folded(const TSearchState& s) {
    std::string bytes;
    std::vector<size_t> ends;
    for (const TFileInfoType& file : s.DupList) {
        bytes += file.Name.view();
        ends.push_back(bytes.size());
    }
    return FoldNames(bytes, ends);
}

std::vector<int32_t> Records(const TSortList& view) {
    std::vector<int32_t> out;
    for (const TSortEntry& e : view)
        out.push_back(e.Index);
    return out;
}

std::vector<int32_t> Bands(const TSortList& view) {
    std::vector<int32_t> out;
    for (const TSortEntry& e : view)
        out.push_back(e.Band);
    return out;
}

} // namespace

TEST(ListFilter, GroupsWithANameOrFolderContainingTheText) {
    const TSearchState s = Fixture();
    const struct {
        const char* text;
        std::vector<int32_t> groups;
    } cases[] = {
        {"", {1, 2, 3, 4}},      // no text: everything
        {"img_", {1}},           // a name, another case
        {"photos", {1}},         // a folder only
        {"/home/u/", {1, 2}},    // a folder's path, separators and all
        {"REPORT (2)", {2}},     // a name with blanks
        {"été", {2}},            // accented folder, typed in lower case
        {"ÉTÉ", {2}},            // and in upper case
        {"σοφια", {3}},          // Greek folder folded
        {"STRASSE", {}},         // simple folding keeps ß one letter
        {"straße", {3}},         //
        {"kelvin", {4}},         // the Kelvin sign folds to an ASCII k
        {"\xe2\x84\xaa", {4}},   // and the sign finds it back
        {"old\xe9", {4}},        // a byte that is no UTF-8 finds itself
        {"\xff\xfe", {1, 3, 4}}, // so does a folder named in another encoding
        {".dat", {4}},           //
        {"*.pdf", {}},           // no wildcards: the text is literal
        {"zebra", {}},           // no match
        {"notes.txt.bak", {}},   // longer than any name
    };
    // The names prepared once give the same, and so do those carried over
    // to the records a removal keeps (the first of group 1, groups 2 and 4).
    TSearchState smaller = s;
    const std::vector<int32_t> kept{0, 2, 3, 6, 7};
    smaller.DupList.clear();
    for (const int32_t record : kept)
        smaller.DupList.push_back(s.DupList[static_cast<size_t>(record)]);
    const FoldedNames folded = Folded(s);
    const FoldedNames picked = PickFoldedNames(folded, kept);
    for (const auto& c : cases) {
        EXPECT_EQ(Shown(s, RecordsShown(s, c.text)), c.groups) << c.text;
        EXPECT_EQ(RecordsShown(s, c.text, nullptr, &folded), RecordsShown(s, c.text)) << c.text;
        EXPECT_EQ(RecordsShown(smaller, c.text, nullptr, &picked), RecordsShown(smaller, c.text)) << c.text;
    }
    EXPECT_EQ(picked.Bytes, Folded(smaller).Bytes);
    EXPECT_EQ(picked.Others, Folded(smaller).Others);
    EXPECT_EQ(picked.OtherText, Folded(smaller).OtherText);
}

TEST(ListFilter, NarrowedRowsKeepTheirOrderAndNeighboursDifferInColour) {
    TSearchState s = Fixture();
    // Groups 1 and 3 would both be odd bands side by side.
    std::vector<uint8_t> records{1, 1, 0, 0, 1, 1, 0, 0};
    TSortList out;
    NarrowView(s, s.ViewList, records, out);
    EXPECT_EQ(Records(out), (std::vector<int32_t>{0, 1, 4, 5}));
    EXPECT_EQ(Bands(out), (std::vector<int32_t>{1, 1, 2, 2}));

    // In another column's order a group's rows need not stand together.
    SortView(s, ListColName, true);
    NarrowView(s, s.ViewList, records, out);
    std::vector<int32_t> expected;
    for (const TSortEntry& e : s.ViewList)
        if (s.DupList[static_cast<size_t>(e.Index)].Group % 2) expected.push_back(e.Index);
    EXPECT_EQ(Records(out), expected);
    for (size_t r = 1; r < out.size(); ++r) {
        const bool sameGroup = s.DupList[static_cast<size_t>(out[r].Index)].Group ==
                               s.DupList[static_cast<size_t>(out[r - 1].Index)].Group;
        EXPECT_EQ(out[r].Band == out[r - 1].Band, sameGroup) << r;
    }
}

TEST(ListFilter, TextChangesNarrowFromTheWholeOrderAndGiveItBack) {
    TSearchState s = Fixture();
    const TSortList whole = s.ViewList;
    ListFilter filter;
    filter.Apply(s); // no text: nothing kept, nothing hidden
    EXPECT_FALSE(filter.Active());
    EXPECT_EQ(Records(s.ViewList), Records(whole));

    s.AnchorRow = 3; // record 3, group 2
    filter.SetText(s, "report");
    EXPECT_EQ(Records(s.ViewList), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(s.AnchorRow, 1);
    // A longer text narrows the rows shown; the anchor stays with its record.
    filter.SetText(s, "report (");
    EXPECT_EQ(Records(s.ViewList), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(s.AnchorRow, 1);
    filter.SetText(s, "report (2).pdfx");
    EXPECT_TRUE(s.ViewList.empty());
    filter.SetText(s, "report");
    EXPECT_EQ(Records(s.ViewList), (std::vector<int32_t>{2, 3}));
    // A wider text starts again from the whole list, not from the rows shown.
    filter.SetText(s, "dat");
    EXPECT_EQ(Records(s.ViewList), (std::vector<int32_t>{6, 7}));
    EXPECT_EQ(s.AnchorRow, -1); // its record is hidden

    // A reader of ViewList may see it whole for a while.
    filter.SwapFullView(s);
    EXPECT_EQ(Records(s.ViewList), Records(whole));
    filter.SwapFullView(s);
    EXPECT_EQ(Records(s.ViewList), (std::vector<int32_t>{6, 7}));

    // Removing deleted rows rebuilds ViewList whole: Apply narrows it again.
    s.DupList[0].Deleted = true;
    s.DupList[1].Deleted = true;
    ASSERT_TRUE(RemoveDeletedFiles(s));
    filter.Apply(s);
    EXPECT_EQ(Records(s.ViewList), (std::vector<int32_t>{4, 5}));

    filter.SetText(s, "");
    EXPECT_EQ(Records(s.ViewList), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Bands(s.ViewList), (std::vector<int32_t>{1, 1, 2, 2, 3, 3}));
}

TEST(ListFilter, RulesAndMarksStillReachHiddenRows) {
    TSearchState s = Fixture();
    ListFilter filter;
    filter.SetText(s, "photos");
    ASSERT_EQ(Records(s.ViewList), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(SelectDuplicates(s));
    int64_t marked = 0;
    for (const TFileInfoType& f : s.DupList)
        marked += f.Checked ? 1 : 0;
    EXPECT_EQ(marked, 4); // one in each group, shown or not
    EXPECT_EQ(MarkedTotals(s).Count, 4);
    // A Shift range runs over the rows shown only.
    EXPECT_TRUE(DeselectAll(s));
    s.AnchorRow = -1;
    EXPECT_EQ(MarkRange(s, 1), 2);
    EXPECT_EQ(MarkedTotals(s).Count, 2);
}

// A long list: every group with the text is found whole, and the marked
// totals, added up by several threads in shares, stay exact.
TEST(ListFilter, ALongListFindsWholeGroupsAndKeepsExactMarkedTotals) {
    TSearchState s;
    s.PathList = {"/a/"};
    // Groups of 1 to 7 files; one name in a thousand holds the text.
    for (int32_t group = 1; s.DupList.size() < 250000; ++group)
        for (int32_t k = 0; k <= group % 7; ++k) {
            TFileInfoType& r = s.DupList.emplace_back();
            const size_t i = s.DupList.size();
            r.Name = (i % 1000 == 999 ? "Needle " : "hay ") + std::to_string(i);
            r.Group = group;
            r.Size = group;
            r.Checked = i % 3 == 0;
        }
    std::vector<uint8_t> expected(s.DupList.size());
    TMarkedTotals marked;
    for (size_t first = 0; first < s.DupList.size();) {
        size_t end = first;
        bool hit = false;
        for (; end < s.DupList.size() && s.DupList[end].Group == s.DupList[first].Group; ++end) {
            hit = hit || s.DupList[end].Name.view().starts_with("Needle");
            marked.Count += s.DupList[end].Checked ? 1 : 0;
            marked.Size += s.DupList[end].Checked ? s.DupList[end].Size : 0;
        }
        std::fill(expected.begin() + static_cast<std::ptrdiff_t>(first),
                  expected.begin() + static_cast<std::ptrdiff_t>(end), uint8_t{hit});
        first = end;
    }
    EXPECT_EQ(RecordsShown(s, "neEDLE"), expected);
    EXPECT_EQ(MarkedTotals(s).Count, marked.Count);
    EXPECT_EQ(MarkedTotals(s).Size, marked.Size);
}
