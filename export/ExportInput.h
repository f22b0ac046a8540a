// What the list writers are given: the search state, the statistics and folder
// texts as the window shows them, the moment of the export, and the names and
// formats of the user's regional settings. The writers read no clock and no
// locale of their own, so a test can fix every input.
#pragma once

#include "engine/DuplicateTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// A local wall-clock moment.
struct TExportClock {
    int Year = 2000;
    int Month = 1; // 1..12
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

struct TExportLocale {
    std::array<std::string, 12> MonthNames; // full names, January first
    std::array<std::string, 7> DayNames;    // full names, Monday first
    // The locale's long time format, seconds included, no time zone.
    std::function<std::string(const TExportClock&)> TimeText;
    // The results list's date cell for a packed DOS date-time; nullopt when
    // the value is not a valid date and time.
    std::function<std::optional<std::string>(int32_t fileDate)> FileDateText;
};

struct TExportInput {
    std::string DuplicateText;        // the duplicates-count panel, unchanged
    std::vector<std::string> Folders; // entries of the folder list, native bytes
    TExportClock Now;
};

} // namespace quorvel
