// The whole search through SearchStart, on real trees: refusals, outcome
// texts, statistics, group order, stops, and the chosen-folder rule.

#include "ReadWorkers.h"
#include "RecordingObserver.h"
#include "SearchHarness.h"
#include "engine/Grouping.h"
#include "engine/SearchDriver.h"
#include "support/ScopedEnv.h"
#include "support/TestTree.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>

using namespace quorvel;
using quorvel::test::MakeDir;
using quorvel::test::PseudoRandomBytes;
using quorvel::test::RecordingObserver;
using quorvel::test::TempDir;
using quorvel::test::WriteFile;
using quorvel::test::WriteFileSize;

namespace {

// The line break used in the outcome text: a newline followed by a carriage return.
const std::string Br = "\n\r";

using test::Search;

// Each test runs once per reading count from BothReadingCounts, and Workers() supplies the count
// passed to the search.
class SearchDriver : public test::BothReadings {};

} // namespace

TEST_P(SearchDriver, RefusalsComeInOrderAndLeaveAnEmptyList) {
    TempDir dir;
    struct Case {
        bool minChecked;
        const char* min;
        bool maxChecked;
        const char* max;
        bool folders;
        const char* masks;
        const char* message;
    } cases[] = {
        {true, "2", true, "1", false, "", "Min File Size is bigger than Max File Size. Please, fix this."},
        {true, "1", true, "1", false, "", "Please, add one or more directories to search."},
        {false, "9", true, "1", false, "*.*", "Please, add one or more directories to search."},
        {false, "0", false, "0", true, " \t ", "Please, add one or more file masks."},
    };
    // The cases show the order of the checks. A minimum above the maximum is refused before
    // missing folders or masks are looked at. An unchecked minimum of 9 is ignored. Masks made
    // only of spaces and tabs count as none.
    for (const Case& c : cases) {
        Search s(Workers());
        // Filling DupList first shows that a refusal also clears earlier results, rather than
        // leaving them listed.
        s.state.DupList.resize(3); // a previous result
        // The third field scales the text by powers of 1024, as the size-bound cases below show.
        s.request.Min = {c.minChecked, c.min, 1};
        s.request.Max = {c.maxChecked, c.max, 1};
        if (c.folders) s.request.Folders = {dir.path()};
        s.request.MaskText = c.masks;
        s.Run();
        EXPECT_EQ(s.outcome, TSearchOutcome::Refused);
        EXPECT_EQ(s.observer.refusal, c.message);
        EXPECT_EQ(s.observer.status, " Status: Waiting");
        EXPECT_TRUE(s.state.DupList.empty());
        EXPECT_TRUE(s.stopped);
        // Previous results are cleared before the request is checked, so a refusal still reports
        // zero results and stops the timer.
        const std::vector<std::string> expected = {
            "PrepareToStart", "TimerOn",       "ClearResults", "Status: Status: Cleaning previous results",
            "Refusal",        "ShowResults:0", "TimerOff",     "Status: Status: Waiting",
            "PrepareToStop"};
        EXPECT_EQ(s.observer.events, expected);
    }
}

// Unit 0 is bytes, 1 is ×1024 and 2 is ×1024². For example, "1.5" in unit 1 gives 1536, and "2" in
// unit 2 gives 2097152. Text that cannot be parsed takes the fallback and scales it: "abc" with
// fallback -1 in unit 1 gives -1024. Fractions of a byte are cut off, so "0.9" in unit 0 gives 0.
// The decimal separator comes from the locale.
TEST(SearchDriverTexts, SizeBoundsFromTheControls) {
    LocaleFormat dot;
    LocaleFormat comma;
    comma.DecimalSeparator = ",";
    struct Case {
        TSizeBound bound;
        const LocaleFormat* format;
        int64_t fallback;
        int64_t bytes;
    } cases[] = {
        {{false, "5", 1}, &dot, 0, 0},       {{true, "", 1}, &dot, -1, -1},
        {{true, "5", 0}, &dot, 0, 5},        {{true, "5", 1}, &dot, 0, 5120},
        {{true, "2", 2}, &dot, 0, 2097152},  {{true, "1.5", 1}, &dot, 0, 1536},
        {{true, "1,5", 1}, &comma, 0, 1536}, {{true, "abc", 1}, &dot, -1, -1024},
        {{true, "abc", 1}, &dot, 0, 0},      {{true, "0.9", 0}, &dot, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SizeBoundBytes(c.bound, *c.format, c.fallback), c.bytes) << c.bound.Text;
}

// x and y share size and bytes. z has the same size but other bytes, so it is scanned and not
// listed.
TEST_P(SearchDriver, FindsTwinsAndReportsExactTexts) {
    TempDir dir;
    MakeDir(dir / "a");
    MakeDir(dir / "b");
    WriteFileSize(dir / "a/x.bin", 1000, 'a');
    WriteFileSize(dir / "b/y.bin", 1000, 'a');
    WriteFileSize(dir / "b/z.bin", 1000, 'b');
    Search s(Workers());
    s.request.Folders = {dir.path()};
    s.Run();
    EXPECT_EQ(s.outcome, TSearchOutcome::Finished);
    EXPECT_EQ(s.PathGroups(), (std::vector<std::set<std::string>>{{dir / "a/x.bin", dir / "b/y.bin"}}));
    // One file per group counts as the original and the rest as duplicates, so each side holds
    // 1000 bytes here.
    EXPECT_EQ(s.state.OriginalsSize, 1000);
    EXPECT_EQ(s.state.DuplicatesSize, 1000);
    EXPECT_EQ(s.observer.total, "3");
    EXPECT_EQ(s.observer.duplicates, "1 + 1");
    EXPECT_EQ(s.observer.diskUsing, "1000 B + 1000 B");
    EXPECT_EQ(s.observer.progress, 100);
    EXPECT_EQ(s.observer.status, " Status: Search finished.");
    EXPECT_EQ(s.observer.outcome, "Search finished." + std::string(36, ' ') + Br + Br + "Scanned: 3 files" +
                                      Br + "Found: 2 files" + Br + " including: " + Br +
                                      "    Original files: 1" + Br + "    Duplicate files: 1");
    // The view holds one row per listed file.
    ASSERT_EQ(s.state.ViewList.size(), 2u);
    EXPECT_EQ(s.state.ViewList[1].Index, 1);
    EXPECT_EQ(s.state.ViewList[1].Band, 1);
    // The scan list is emptied once the search ends, and the stopped flag is set even after a
    // normal finish.
    EXPECT_TRUE(s.state.ScanList.empty());
    EXPECT_TRUE(s.stopped);
}

TEST_P(SearchDriver, NothingFound) {
    TempDir dir;
    WriteFileSize(dir / "one", 10, 'a');
    Search s(Workers());
    s.request.Folders = {dir.path()};
    s.Run();
    EXPECT_TRUE(s.state.DupList.empty());
    EXPECT_EQ(s.observer.total, "1");
    EXPECT_EQ(s.observer.duplicates, "0 + 0");
    EXPECT_EQ(s.observer.diskUsing, "0 B + 0 B");
    EXPECT_EQ(s.observer.progress, 100);
    // With nothing found, the outcome drops the breakdown and ends with a different line.
    EXPECT_EQ(s.observer.outcome, "Search finished." + std::string(36, ' ') + Br + Br + "Scanned: 1 files" +
                                      Br + "Duplicates Found: 0 ");
}

// Both modes, both ways of reading.
class GroupingModes : public ::testing::TestWithParam<std::tuple<bool, int>> {
  protected:
    bool ByteByByte() const { return std::get<0>(GetParam()); }
    int Workers() const { return std::get<1>(GetParam()); }
};

// Twelve files are scanned: three big, tail, head, four in two pairs, and three empty. Listed are
// four groups, holding 4 originals and 2+1+1+2 duplicates.
TEST_P(GroupingModes, GroupsByFallingSizeZeroBytesLast) {
    TempDir dir;
    const std::string big = PseudoRandomBytes(200000, 1);
    WriteFile(dir / "big1", big);
    WriteFile(dir / "big2", big);
    WriteFile(dir / "big3", big);
    // Same first block, different tail: never listed.
    std::string tail = big;
    // Byte 150000 lies past the first 65521-byte block, so only the full comparison can separate
    // this file.
    tail[150000] ^= 1;
    WriteFile(dir / "tail", tail);
    // Different first block, same size: dropped by the first-block test.
    std::string head = big;
    head[10] ^= 1;
    WriteFile(dir / "head", head);
    // Exactly one block: two pairs of one size.
    WriteFile(dir / "p1a", PseudoRandomBytes(65521, 2));
    WriteFile(dir / "p1b", PseudoRandomBytes(65521, 2));
    WriteFile(dir / "p2a", PseudoRandomBytes(65521, 3));
    WriteFile(dir / "p2b", PseudoRandomBytes(65521, 3));
    WriteFile(dir / "empty1", "");
    WriteFile(dir / "empty2", "");
    WriteFile(dir / "empty3", "");

    Search s(Workers());
    s.request.Folders = {dir.path()};
    // Zero-byte files are excluded by default; this lets them form the last group.
    s.request.Walk.ExcludeZero = false;
    s.request.CompareMode = ByteByByte();
    s.Run();
    const auto groups = s.PathGroups();
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0], (std::set<std::string>{dir / "big1", dir / "big2", dir / "big3"}));
    const std::set<std::string> pair1{dir / "p1a", dir / "p1b"}, pair2{dir / "p2a", dir / "p2b"};
    EXPECT_TRUE((groups[1] == pair1 && groups[2] == pair2) || (groups[1] == pair2 && groups[2] == pair1));
    // The pair with the higher checksum or class comes first.
    EXPECT_GT(s.state.DupList[3].Crc, s.state.DupList[5].Crc);
    EXPECT_EQ(groups[3], (std::set<std::string>{dir / "empty1", dir / "empty2", dir / "empty3"}));
    // One original per group: 200000 + 65521 + 65521 + 0. The duplicates are the other two big
    // files, one of each pair, and two empty files.
    EXPECT_EQ(s.state.OriginalsSize, 200000 + 2 * 65521);
    EXPECT_EQ(s.state.DuplicatesSize, 2 * 200000 + 2 * 65521);
    EXPECT_EQ(s.observer.duplicates, "4 + 6");
    EXPECT_EQ(s.observer.total, "12");
}

// Calls FindDuplicates directly on a hand-built scan list, with no walk. Names are relative to
// PathList. The missing and gone files were never created, and grown's recorded size no longer
// matches the disk.
TEST_P(GroupingModes, UnreadableOrChangedFilesAreNeverListed) {
    TempDir dir;
    WriteFileSize(dir / "same1", 1000, 'a');
    WriteFileSize(dir / "same2", 1000, 'a');
    WriteFileSize(dir / "grown", 1500, 'a'); // was 1000 bytes at the walk
    TSearchState state;
    state.PathList = {dir.path()};
    auto add = [&](const std::string& name, int64_t size) {
        TFileInfoType f;
        f.Name = name;
        f.Size = size;
        state.ScanList.push_back(f);
    };
    add("missing1", 300000);
    add("missing2", 300000);
    add("gone1", 500);
    add("gone2", 500);
    add("same1", 1000);
    add("grown", 1000);
    add("same2", 1000);
    // Sorted by size, largest first, as the driver leaves it.
    std::stable_sort(state.ScanList.begin(), state.ScanList.end(),
                     [](const TFileInfoType& a, const TFileInfoType& b) { return a.Size > b.Size; });
    state.DupCount = 100;
    std::atomic<bool> stopped{false};
    RecordingObserver observer;
    FindDuplicates(state, ByteByByte(), Workers(), stopped, observer);
    ASSERT_EQ(state.DupList.size(), 2u);
    EXPECT_EQ(state.DupList[0].Name.view().substr(0, 4), "same");
    EXPECT_EQ(state.DupList[1].Name.view().substr(0, 4), "same");
}

namespace {

// Builds test names such as the comparison mode joined to the reading's name, because gtest names
// need to be unique and readable.
std::string ModeAndReading(const ::testing::TestParamInfo<std::tuple<bool, int>>& param) {
    return std::string(std::get<0>(param.param) ? "ByteByByte" : "Crc") + "_" +
           test::ReadingName({std::get<1>(param.param), param.index});
}

} // namespace

INSTANTIATE_TEST_SUITE_P(, GroupingModes, ::testing::Combine(::testing::Bool(), test::BothReadingCounts()),
                         ModeAndReading);

// Each file is found exactly once. If a nested or repeated folder were walked again, DupList would
// hold more than three entries.
TEST_P(SearchDriver, ChosenFoldersSkippedOnlyWhenNestedOrRepeated) {
    TempDir dir;
    MakeDir(dir / "a");
    MakeDir(dir / "a/sub");
    MakeDir(dir / "ab");
    MakeDir(dir / "x");
    MakeDir(dir / "x/a");
    WriteFileSize(dir / "a/sub/f", 100, 'q');
    WriteFileSize(dir / "ab/g", 100, 'q');
    WriteFileSize(dir / "x/a/h", 100, 'q');
    Search s(Workers());
    // "ab" merely extends "a"; "x/a" merely contains "a"; "a/sub" lies inside "a"; "a/" repeats "a".
    s.request.Folders = {dir / "a/sub", dir / "a", dir / "ab", dir / "x/a", dir / "a/"};
    s.Run();
    const auto groups = s.PathGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], (std::set<std::string>{dir / "a/sub/f", dir / "ab/g", dir / "x/a/h"}));
    EXPECT_EQ(s.state.DupList.size(), 3u);
}

// A total of 1 shows that the walk does not follow a link leading out of the chosen folders, so
// the outside twin is never scanned.
TEST_P(SearchDriver, TwinBehindALinkToAnOutsideFolderIsNotListed) {
    TempDir dir;
    TempDir outside;
    MakeDir(dir / "in");
    WriteFileSize(dir / "in/original", 100, 'q');
    WriteFileSize(outside / "twin", 100, 'q');
    ASSERT_EQ(::symlink(outside.path().c_str(), (dir / "in/outside").c_str()), 0);
    Search s(Workers());
    s.request.Folders = {dir.path()};
    s.Run();
    EXPECT_EQ(s.observer.total, "1");
    EXPECT_TRUE(s.state.DupList.empty());
}

// A chosen folder inside another is searched on its own where the other's
// walk does not reach it: behind a link, or inside a trash.
TEST_P(SearchDriver, ANestedChosenFolderTheWalkCannotReachIsSearched) {
    TempDir dir;
    TempDir outside;
    const std::string data = dir / "home/.local/share";
    // Pointing XDG_DATA_HOME into the tree places the trash under home, so the walk of home meets
    // it.
    test::ScopedEnv dataHome("XDG_DATA_HOME", data);
    MakeDir(dir / "home");
    MakeDir(dir / "home/.local");
    MakeDir(data);
    MakeDir(data + "/Trash");
    MakeDir(data + "/Trash/files");
    WriteFileSize(dir / "home/report", 100, 'r');
    WriteFileSize(data + "/Trash/files/report", 100, 'r');
    WriteFileSize(dir / "home/photo", 100, 'p');
    WriteFileSize(outside / "photo", 100, 'p');
    ASSERT_EQ(::symlink(outside.path().c_str(), (dir / "home/linked").c_str()), 0);
    Search s(Workers());
    // Listed paths keep the link's name, and the trash file is found through the chosen Trash
    // folder, not through home.
    s.request.Folders = {dir / "home", dir / "home/linked", data + "/Trash"};
    s.Run();
    const auto groups = s.PathGroups();
    EXPECT_EQ(std::set(groups.begin(), groups.end()),
              (std::set<std::set<std::string>>{{dir / "home/linked/photo", dir / "home/photo"},
                                               {data + "/Trash/files/report", dir / "home/report"}}));
}

TEST_P(SearchDriver, MissingChosenFolderIsPassedOver) {
    TempDir dir;
    WriteFileSize(dir / "f1", 10, 'a');
    WriteFileSize(dir / "f2", 10, 'a');
    Search s(Workers());
    // A chosen folder that does not exist is passed over without a refusal, and the rest of the
    // search runs.
    s.request.Folders = {dir / "nothing-here", dir.path()};
    s.Run();
    EXPECT_EQ(s.outcome, TSearchOutcome::Finished);
    EXPECT_EQ(s.state.DupList.size(), 2u);
}

TEST_P(SearchDriver, StopDuringTheWalkListsNothing) {
    TempDir dir;
    for (int i = 0; i < 5; ++i) {
        MakeDir(dir / ("d" + std::to_string(i)));
        WriteFileSize(dir / ("d" + std::to_string(i) + "/f"), 10, 'a');
    }
    Search s(Workers());
    s.request.Folders = {dir.path()};
    // The stop lands while the walk is still yielding, before any comparison, so nothing is
    // listed.
    s.observer.stopAtYield = 2;
    s.Run();
    EXPECT_EQ(s.outcome, TSearchOutcome::Interrupted);
    EXPECT_TRUE(s.state.DupList.empty());
    EXPECT_EQ(s.observer.status, " Status: Search interrupted.");
    EXPECT_EQ(s.observer.outcome, "Search interrupted." + std::string(22, ' '));
    EXPECT_TRUE(s.stopped);
}

TEST_P(SearchDriver, StopDuringTheComparisonKeepsEarlierGroups) {
    TempDir dir;
    // Six pairs of sizes 100 to 600 bytes. Groups come out by falling size, so a6/b6 is listed
    // first.
    for (int size = 1; size <= 6; ++size) {
        WriteFileSize(dir / ("a" + std::to_string(size)), size * 100, 'z');
        WriteFileSize(dir / ("b" + std::to_string(size)), size * 100, 'z');
    }
    Search s(Workers());
    s.request.Folders = {dir.path()};
    s.observer.onYield = [&](int) {
        // Stops once the comparison has listed at least two groups. At least 2 and fewer than 6
        // groups therefore survive.
        if (s.state.ComparePhase && s.state.DupList.size() >= 4) s.stopped = true;
    };
    s.Run();
    EXPECT_EQ(s.outcome, TSearchOutcome::Interrupted);
    const auto groups = s.PathGroups();
    ASSERT_GE(groups.size(), 2u);
    ASSERT_LT(groups.size(), 6u);
    EXPECT_EQ(groups[0], (std::set<std::string>{dir / "a6", dir / "b6"}));
    const size_t n = s.state.DupList.size();
    // An interrupted search reports "Selected" instead of "Found", and the counts of whatever
    // groups were kept.
    EXPECT_EQ(s.observer.outcome, "Search interrupted." + std::string(33, ' ') + Br + Br +
                                      "Scanned: " + s.observer.total + " files" + Br +
                                      "Selected: " + std::to_string(n) + " files" + Br + " including: " + Br +
                                      "    Original files: " + std::to_string(groups.size()) + Br +
                                      "    Duplicate files: " + std::to_string(n - groups.size()));
    // A second search after a stop starts from scratch.
    s.observer.onYield = nullptr;
    // The second run must not inherit the stopped flag or the partial lists; all six pairs are
    // found again.
    s.Run();
    EXPECT_EQ(s.outcome, TSearchOutcome::Finished);
    EXPECT_EQ(s.PathGroups().size(), 6u);
}

TEST(SearchDriverTexts, StatusTexts) {
    EXPECT_EQ(FormatElapsed(0), "00:00:00");
    // Milliseconds are cut off, not rounded: 999 ms adds nothing.
    EXPECT_EQ(FormatElapsed((3600 + 2 * 60 + 3) * 1000 + 999), "01:02:03");
    // 100 hours shows as 00, so the hour field wraps past 99.
    EXPECT_EQ(FormatElapsed((100 * 3600 + 5) * 1000), "00:00:05");
    TSearchState state;
    state.CurrentItem = "/home/u/Pictures";
    state.ScanList.resize(42);
    // While scanning, the status shows the current item and the number of files found so far,
    // which is the scan list's size.
    EXPECT_EQ(StatusTimerText(state), " Status: Scan \"/home/u/Pictures\"...  42 Files");
    state.ComparePhase = true;
    state.CompareFile = "/home/u/Pictures/a.jpg";
    EXPECT_EQ(StatusTimerText(state), " Status: Comparing \"/home/u/Pictures/a.jpg\"");
}

INSTANTIATE_TEST_SUITE_P(, SearchDriver, test::BothReadingCounts(), test::ReadingName);
