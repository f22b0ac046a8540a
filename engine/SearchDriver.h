// One search from the press of Start to the finished list: size bounds,
// refusals, masks, the chosen folders, the walk, the size sort, the grouping,
// and the outcome texts. The window and the CLI both call SearchStart with
// what their controls hold; neither re-implements a rule of the search.
#pragma once

#include "engine/DuplicateTypes.h"
#include "engine/Grouping.h"
#include "engine/SearchObserver.h"
#include "platform/FileSystem.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// A size bound as the window holds it: check box, edit text, unit index
// (0 = "B", 1 = "KB", 2 = "MB"; 3 = "GB", which only the command line offers).
struct TSizeBound {
    bool Checked = false;
    std::string Text = "0";
    int UnitIndex = 1;
};

// The switches and folder lists the walk reads.
struct TWalkOptions {
    bool ExcludeZero = true;
    bool ProtectSysFiles = true;
    bool ProtectSysFolders = true;
    // Folders whose files, and those of every folder below, are searched and
    // listed but never marked: the originals. Known by identity, so any path
    // to them counts.
    std::vector<std::string> ReferenceFolders;
    // Folders the walk never enters, by path (known by identity) and by name
    // (the masks' wildcards, matched against a folder's own name). A chosen
    // folder is searched all the same: the user asked for it.
    std::vector<std::string> ExcludedFolders;
    std::vector<std::string> ExcludedNames;
    // Threads that list folders: beyond the walk's own, the others list and
    // examine the folders the walk comes to next, down the tree; 1 walks on
    // the search's thread alone. Either way the files come out in the same
    // order. Four listing a cold tree keep the device busy; on a warm one
    // they mostly wait for the processor, which costs little.
    int Threads = 5;
};

// How one typed exclusion is read, alike in the window and in quorvel-cli:
// with a path separator in it, it names a folder; otherwise it is a pattern
// for folder names.
inline bool IsExclusionPath(std::string_view entry) {
    return entry.find(platform::PathSeparator) != std::string_view::npos;
}

struct TSearchRequest {
    TSizeBound Min;
    TSizeBound Max;
    std::string MaskText = "*.*";     // masks separated by "|"
    std::vector<std::string> Folders; // the folder list, top to bottom
    TWalkOptions Walk;
    bool CompareMode = false; // true = byte by byte
    // Threads reading ahead of the comparison, 0 to MostReadWorkers; tests
    // ask for 0 to check the search's thread reading every run itself.
    int ReadWorkers = MostReadWorkers;
    // Checksums remembered between searches (CRC mode only); none when null.
    ChecksumMemory* Memory = nullptr;
};

enum class TSearchOutcome { Refused, Finished, Interrupted };

// Runs one complete search on `state`. `stopped` must be false on entry (the
// Start button sets it); a Yield() may set it true to stop the search. On
// return `stopped` is true again, as after PrepareToStop.
TSearchOutcome SearchStart(TSearchState& state, std::atomic<bool>& stopped, const TSearchRequest& request,
                           SearchObserver& observer);

// The statistics panels as the end of a search writes them, and as removing
// deleted files from the list rewrites them: "groups + extra copies" (the
// group count is the last record's group; "0 + 0" below two records) and
// "originals + duplicates" as sizes.
std::string DuplicateTotalsText(const TSearchState& state);
std::string DiskUsingText(const TSearchState& state);

// Status panel texts, for the timer that runs while the search yields.
std::string FormatElapsed(int64_t milliseconds);
std::string StatusTimerText(const TSearchState& state);

// A size bound turned into bytes: the text read as a decimal number with the
// locale's decimal separator, times the unit, truncated. An unconvertible
// text gives `fallback` (0 for the minimum, -1 for the maximum).
int64_t SizeBoundBytes(const TSizeBound& bound, const LocaleFormat& format, int64_t fallback);

// The message texts of the search, exactly as the window shows them.
namespace SearchTexts {
inline constexpr const char* MinAboveMax = "Min File Size is bigger than Max File Size. Please, fix this.";
inline constexpr const char* NoFolders = "Please, add one or more directories to search.";
inline constexpr const char* NoMasks = "Please, add one or more file masks.";
inline constexpr const char* StatusCleaning = " Status: Cleaning previous results";
inline constexpr const char* StatusWaiting = " Status: Waiting";
inline constexpr const char* StatusPrepare = " Status: Prepare filelist..";
inline constexpr const char* StatusInterrupted = " Status: Search interrupted.";
inline constexpr const char* StatusFinished = " Status: Search finished.";
} // namespace SearchTexts

} // namespace quorvel
