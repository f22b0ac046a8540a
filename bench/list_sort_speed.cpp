// Times the results list's column sorts on a list of a million rows, over the
// list bench/BenchList.h builds (realistic names in 20,000 folders, groups of
// 2 to 4): SortView as a header click runs it, against the SortSortList call
// with the text comparers it stands for, and checks that both leave the very
// same rows and bands. Wall and processor seconds: the processor time counts
// every thread, so it shows the work even on a busy machine.
//
//   list_sort_speed [ROWS]      (default 1000000)
#include "bench/BenchList.h"
#include "engine/SearchObserver.h"
#include "engine/SortProcedures.h"
#include "results/rules/ViewOrder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace quorvel;
using quorvel::bench::Seconds;

namespace {

struct Clock {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t processor = std::clock();
    void Print(const char* what) const {
        std::printf("%-28s %6.3f s  (processor %6.3f s)\n", what, Seconds(wall),
                    static_cast<double>(std::clock() - processor) / CLOCKS_PER_SEC);
    }
};

bool SameRows(const TSortList& a, const TSortList& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Index != b[i].Index || a[i].Band != b[i].Band) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int32_t rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    TSearchState s = bench::BenchList(rows);
    std::printf("rows: %zu, groups: %d\n", s.DupList.size(), s.DupList.empty() ? 0 : s.DupList.back().Group);

    SearchObserver quiet;
    const struct {
        const char* column;
        int listColumn;
        TCompareFunc compare;
    } columns[] = {{"name", ListColName, CompareByName},
                   {"folder", ListColPath, CompareByPath},
                   {"date", ListColDate, CompareByDate}};
    bool same = true;
    for (const auto& c : columns) {
        for (bool ascending : {true, false}) {
            char what[64];
            std::snprintf(what, sizeof what, "%s %s, SortView", c.column,
                          ascending ? "ascending" : "descending");
            const Clock fast;
            SortView(s, c.listColumn, ascending);
            fast.Print(what);
            const TSortList byRank = s.ViewList;

            std::snprintf(what, sizeof what, "%s %s, comparer", c.column,
                          ascending ? "ascending" : "descending");
            ResetViewList(s);
            const Clock slow;
            SortSortList(s.DupList, s.ViewList, s.PathList, 0, s.DupHigh(), c.compare, !ascending, quiet);
            RenumberBands(s.ViewList);
            slow.Print(what);
            same = same && SameRows(byRank, s.ViewList);
        }
    }
    for (const int column : {ListColGroup, ListColSize})
        for (bool ascending : {true, false}) {
            const Clock fill;
            SortView(s, column, ascending);
            fill.Print(column == ListColGroup ? (ascending ? "group ascending" : "group descending")
                                              : (ascending ? "size ascending" : "size descending"));
        }
    std::printf("SortView and the comparers give the same rows: %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}
