// Times the results list's column sorts on a list of a million rows: the
// SortSortList calls a header click makes, by name, folder and date, over the
// list bench/BenchList.h builds (realistic names in 20,000 folders, groups of
// 2 to 4).
//
//   list_sort_speed [ROWS]      (default 1000000)
#include "bench/BenchList.h"
#include "engine/SearchObserver.h"
#include "engine/SortProcedures.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace quorvel;
using quorvel::bench::Seconds;

int main(int argc, char** argv) {
    const int32_t rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    TSearchState s = bench::BenchList(rows);
    std::printf("rows: %zu, groups: %d\n", s.DupList.size(), s.DupList.empty() ? 0 : s.DupList.back().Group);

    SearchObserver quiet;
    const struct {
        const char* column;
        TCompareFunc compare;
    } columns[] = {{"name", CompareByName}, {"folder", CompareByPath}, {"date", CompareByDate}};
    for (const auto& c : columns) {
        for (bool reverse : {false, true}) {
            const auto start = std::chrono::steady_clock::now();
            SortSortList(s.DupList, s.ViewList, s.PathList, 0, static_cast<int32_t>(s.ViewList.size()) - 1,
                         c.compare, reverse, quiet);
            std::printf("%-6s %-10s %6.2f s\n", c.column, reverse ? "descending" : "ascending", Seconds(start));
        }
    }
    return 0;
}
