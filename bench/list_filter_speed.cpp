// Times the filter over the results list on a million rows, keystroke by
// keystroke as a user types: each text's matching groups and ViewList
// narrowed to them (ListFilter::SetText), from the rows a search leaves and
// from rows sorted by name. Each figure is the median of several runs of the
// whole typed sequence, in wall time and in the process's CPU time (which a
// busy machine inflates less). The window's own share (the model reset and the
// paint) is in window_list_speed.
//
//   list_filter_speed [ROWS] [RUNS]      (default 1000000 rows, 5 runs)
#include "bench/BenchList.h"
#include "results/rules/ListFilter.h"
#include "results/rules/ViewOrder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int32_t rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    TSearchState s = bench::BenchList(rows);
    std::printf("rows: %zu, groups: %d, folders: %zu, runs: %d\n", s.DupList.size(),
                s.DupList.empty() ? 0 : s.DupList.back().Group, s.PathList.size(), runs);

    // Typed one key at a time, then erased: names (ASCII, accented, Chinese),
    // a folder, and a text nothing holds.
    const std::vector<std::string> typed = {"h",
                                            "ho",
                                            "hol",
                                            "holi",
                                            "holiday",
                                            "holiday 4",
                                            "holiday 42",
                                            "",
                                            "\xc3\x89",
                                            "\xc3\x89T",
                                            "\xc3\x89T\xc3\x89",
                                            "",
                                            "\xe7\x85\xa7",
                                            "\xe7\x85\xa7\xe7\x89\x87",
                                            "",
                                            "folder 1",
                                            "folder 12",
                                            "folder 123/",
                                            "",
                                            "x",
                                            "xq",
                                            "xqz",
                                            ""};
    for (const bool byName : {false, true}) {
        if (byName) SortView(s, ListColName, true);
        std::printf("%s\n", byName ? "rows sorted by name:" : "rows in list order:");
        std::vector<std::vector<double>> ms(typed.size());
        std::vector<std::vector<double>> cpu(typed.size());
        std::vector<size_t> shown(typed.size());
        for (int r = 0; r < runs; ++r) {
            ListFilter filter;
            for (size_t k = 0; k < typed.size(); ++k) {
                const auto start = std::chrono::steady_clock::now();
                const std::clock_t cpuStart = std::clock();
                filter.SetText(s, typed[k]);
                cpu[k].push_back(static_cast<double>(std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC);
                ms[k].push_back(bench::Seconds(start) * 1000);
                shown[k] = s.ViewList.size();
            }
        }
        for (size_t k = 0; k < typed.size(); ++k)
            std::printf("  \"%s\"%*s %9.2f ms  (max %.2f, CPU %.2f)  %9zu rows shown\n", typed[k].c_str(),
                        static_cast<int>(14 - std::min<size_t>(14, typed[k].size())), "", Median(ms[k]),
                        *std::max_element(ms[k].begin(), ms[k].end()), Median(cpu[k]), shown[k]);
    }
    return 0;
}
