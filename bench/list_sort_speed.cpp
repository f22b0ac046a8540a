// Times the results list's column sorts on a list of a million rows: the
// SortSortList calls a header click makes, by name, folder, date and group,
// over records built with realistic names (camera files, documents, copies,
// Chinese and accented names) in 20,000 folders, in groups of 2 to 4.
//
//   list_sort_speed [ROWS]      (default 1000000)
#include "engine/DuplicateTypes.h"
#include "engine/SearchObserver.h"
#include "engine/SortProcedures.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace quorvel;

namespace {

std::string NameFor(std::mt19937& rng, int32_t i) {
    static const char* stems[] = {"IMG_", "DSC", "Document ", "Rechnung-", "照片", "报告 ", "été-", "Scan ",
                                  "holiday ", "Backup of "};
    static const char* exts[] = {".jpg", ".JPG", ".pdf", ".docx", ".png", ".mp3", ".txt", ".zip"};
    std::string name = stems[rng() % 10];
    name += std::to_string(1000 + rng() % 90000);
    if (i % 7 == 0) name += " (" + std::to_string(2 + rng() % 3) + ")";
    return name + exts[rng() % 8];
}

double Seconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv) {
    const int32_t rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    std::mt19937 rng(20261213);
    TSearchState s;
    for (int32_t f = 0; f < 20000; ++f)
        s.PathList.push_back("/home/alex/" + std::string(f % 3 ? "Pictures/" : "Documents/") + "folder " +
                             std::to_string(f) + "/");
    s.DupList.reserve(static_cast<size_t>(rows));
    int32_t group = 0;
    while (static_cast<int32_t>(s.DupList.size()) < rows) {
        ++group;
        const int32_t copies = 2 + static_cast<int32_t>(rng() % 3);
        const std::string name = NameFor(rng, group);
        const int64_t size = 1000 + static_cast<int64_t>(rng() % 5000000);
        for (int32_t c = 0; c < copies && static_cast<int32_t>(s.DupList.size()) < rows; ++c) {
            TFileInfoType& f = s.DupList.emplace_back();
            f.Name = c % 2 ? NameFor(rng, group) : name;
            f.Size = size;
            f.DirIndex = static_cast<int32_t>(rng() % 20000);
            f.FileDate = static_cast<int32_t>((45u << 25) | (rng() % (1u << 25)));
            f.Group = group;
        }
    }
    s.ViewList.resize(s.DupList.size());
    for (size_t i = 0; i < s.DupList.size(); ++i)
        s.ViewList[i] = TSortEntry{static_cast<int32_t>(i), s.DupList[i].Group};
    std::printf("rows: %zu, groups: %d\n", s.DupList.size(), group);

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
