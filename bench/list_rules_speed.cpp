// Times what the results list does to a list of a million rows besides
// sorting: one mark by click, a Shift range over every row, the selected
// panel's count, and each selection rule, on the list bench/BenchList.h
// builds. Each figure is the median of several runs; the list is put back
// (marks cleared, or a fresh copy for the removal) between runs, untimed.
//
//   list_rules_speed [ROWS] [RUNS]      (default 1000000 rows, 5 runs)
#include "bench/BenchList.h"
#include "results/rules/ListMarks.h"
#include "results/rules/SelectionRules.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

int runs = 5;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// `prepare` runs untimed before each timed `work`.
void Time(const char* what, const std::function<void()>& prepare, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(bench::Seconds(start) * 1000);
    }
    std::printf("%-50s %9.4f ms  (min %.4f, max %.4f)\n", what, Median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
}

void ClearMarks(TSearchState& s) {
    for (TFileInfoType& f : s.DupList)
        f.Checked = false;
}

} // namespace

int main(int argc, char** argv) {
    const int32_t rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    if (argc > 2) runs = std::max(1, std::atoi(argv[2]));
    TSearchState s = bench::BenchList(rows);
    // A folder above two thirds of the listed folders, so that the subfolder
    // rule qualifies most records (no record lies in it itself).
    s.PathList.push_back("/home/alex/Pictures/");
    const int32_t pictures = s.PathHigh();
    const int32_t someFolder = s.DupList[s.DupList.size() / 2].DirIndex;
    std::printf("rows: %zu, groups: %d, folders: %zu, runs: %d\n", s.DupList.size(),
                s.DupList.empty() ? 0 : s.DupList.back().Group, s.PathList.size(), runs);

    const auto none = [] {};
    const auto unmarked = [&] {
        ClearMarks(s);
        s.AnchorRow = -1;
    };
    // A third of the records marked, spread over the list, as after a rule.
    const auto someMarked = [&] {
        ClearMarks(s);
        for (size_t i = 0; i < s.DupList.size(); i += 3)
            s.DupList[i].Checked = true;
    };

    Time("ToggleMark (one row)", none, [&] { ToggleMark(s, rows / 2); });
    Time("MarkRange (row 0 to the last row)", unmarked, [&] { MarkRange(s, rows - 1); });
    Time("SelectedStatsText", someMarked, [&] { (void)SelectedStatsText(s); });
    Time("SelectDuplicates", someMarked, [&] { SelectDuplicates(s); });
    Time("DeselectAll", someMarked, [&] { DeselectAll(s); });
    Time("SelectAllInFolder", someMarked, [&] { SelectAllInFolder(s, someFolder); });
    Time("SelectAllInSubdirectories (a record's folder)", someMarked,
         [&] { SelectAllInSubdirectories(s, someFolder); });
    Time("SelectAllInSubdirectories (/home/alex/Pictures/)", someMarked,
         [&] { SelectAllInSubdirectories(s, pictures); });
    Time("LeaveOnlyOldest", someMarked, [&] { LeaveOnlyOldest(s); });
    Time("LeaveOnlyNewest", someMarked, [&] { LeaveOnlyNewest(s); });

    // One record in ten deleted: some groups lose a file, some leave.
    ClearMarks(s);
    for (size_t i = 0; i < s.DupList.size(); i += 10)
        s.DupList[i].Deleted = true;
    const TSearchState withDeleted = s;
    Time(
        "RemoveDeletedFiles (one record in ten deleted)", [&] { s = withDeleted; },
        [&] { RemoveDeletedFiles(s); });
    std::printf("after removal: rows: %zu, groups: %d\n", s.DupList.size(),
                s.DupList.empty() ? 0 : s.DupList.back().Group);
    return 0;
}
