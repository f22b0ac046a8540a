// File collection: walks the chosen folders and appends every file that
// passes the filters to ScanList, recording each folder that holds a kept
// file once in PathList, depth-first and pre-order.
#pragma once

#include "engine/DuplicateTypes.h"
#include "engine/SearchDriver.h"
#include "engine/SearchObserver.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace quorvel {

// Windows wildcard rules: "*" any run, "?" one character, "*.*" matches every
// name (also names without a dot). Letter case counts for nothing, in any
// script (Unicode simple case folding of UTF-8); a byte that is not part of
// well-formed UTF-8 is one character that equals only itself.
bool MatchesMask(std::string_view name, std::string_view mask);

// One search's walk. Remembers the folders and files it has seen across the
// chosen folders, so that no folder is visited twice and no file (hard link,
// bind mount) is collected twice. Symbolic links inside a chosen folder are
// not followed.
class Walker {
  public:
    Walker(TSearchState& state, const TWalkOptions& options, const std::atomic<bool>& stopped,
           SearchObserver& observer);
    ~Walker();
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    // An empty folder text stands for the current folder; a separator is
    // appended when missing.
    void SearchDirectory(const std::string& folder);

    // Moves the files found into ScanList; done at the latest when the
    // walker goes. Throws std::bad_alloc when ScanList cannot hold them.
    void Finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quorvel
