// A search result as the results list sees it, for the list benchmarks:
// records with realistic names (camera files, documents, copies, Chinese and
// accented names) in 20,000 folders, in groups of 2 to 4 of one size, with
// ViewList in list order as a search leaves it. The same seed gives the same
// list every time.
#pragma once

#include "engine/DuplicateTypes.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <string>

namespace quorvel::bench {

inline constexpr int32_t BenchFolders = 20000;

inline std::string BenchName(std::mt19937& rng, int32_t i) {
    static const char* stems[] = {"IMG_",  "DSC",  "Document ", "Rechnung-", "照片",
                                  "报告 ", "été-", "Scan ",     "holiday ",  "Backup of "};
    static const char* exts[] = {".jpg", ".JPG", ".pdf", ".docx", ".png", ".mp3", ".txt", ".zip"};
    std::string name = stems[rng() % 10];
    name += std::to_string(1000 + rng() % 90000);
    if (i % 7 == 0) name += " (" + std::to_string(2 + rng() % 3) + ")";
    return name + exts[rng() % 8];
}

// Folders: "/home/alex/Pictures/folder N/" and "/home/alex/Documents/folder N/".
inline TSearchState BenchList(int32_t rows) {
    std::mt19937 rng(20261213);
    TSearchState s;
    for (int32_t f = 0; f < BenchFolders; ++f)
        s.PathList.push_back("/home/alex/" + std::string(f % 3 ? "Pictures/" : "Documents/") + "folder " +
                             std::to_string(f) + "/");
    s.DupList.reserve(static_cast<size_t>(rows));
    int32_t group = 0;
    while (static_cast<int32_t>(s.DupList.size()) < rows) {
        ++group;
        const int32_t copies = 2 + static_cast<int32_t>(rng() % 3);
        const std::string name = BenchName(rng, group);
        const int64_t size = 1000 + static_cast<int64_t>(rng() % 5000000);
        for (int32_t c = 0; c < copies && static_cast<int32_t>(s.DupList.size()) < rows; ++c) {
            TFileInfoType& f = s.DupList.emplace_back();
            f.Name = c % 2 ? BenchName(rng, group) : name;
            f.Size = size;
            f.DirIndex = static_cast<int32_t>(rng() % BenchFolders);
            f.FileDate = static_cast<int32_t>((45u << 25) | (rng() % (1u << 25)));
            f.Group = group;
        }
    }
    s.DupCount = static_cast<int32_t>(s.DupList.size());
    s.ViewList.resize(s.DupList.size());
    for (size_t i = 0; i < s.DupList.size(); ++i)
        s.ViewList[i] = TSortEntry{static_cast<int32_t>(i), s.DupList[i].Group};
    return s;
}

inline double Seconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace quorvel::bench
