// One whole search through SearchStart, as the engine tests run it: the
// search state, the stop flag, a recording observer and the request, and the
// groups found, as full paths or relative to the first chosen folder.
#pragma once

#include "RecordingObserver.h"
#include "engine/SearchDriver.h"

#include <atomic>
#include <set>
#include <string>
#include <vector>

namespace quorvel::test {

using Group = std::set<std::string>;
using Groups = std::vector<Group>; // in list order

struct Search {
    TSearchState state;
    std::atomic<bool> stopped{false};
    RecordingObserver observer;
    TSearchRequest request;
    TSearchOutcome outcome{};

    // Every test names the read workers: each table runs with and without them.
    explicit Search(int workers) {
        observer.stopped = &stopped;
        request.ReadWorkers = workers;
    }
    Search(const std::string& folder, bool byteByByte, int workers) : Search(workers) {
        request.Folders = {folder};
        request.CompareMode = byteByByte;
    }
    Search& Run() {
        stopped = false;
        outcome = SearchStart(state, stopped, request, observer);
        return *this;
    }
    // Groups as sets of full paths, in list order.
    test::Groups PathGroups() const { return Found({}); }
    // Groups of paths relative to the first chosen folder (whole paths for
    // files outside it).
    test::Groups Found() const {
        return Found(request.Folders.empty() ? std::string() : request.Folders.front());
    }
    // The groups in no particular order, for trees whose listing order the
    // test does not control.
    std::set<Group> FoundSet() const {
        const test::Groups g = Found();
        return {g.begin(), g.end()};
    }

  private:
    test::Groups Found(const std::string& root) const {
        test::Groups groups;
        for (const TFileInfoType& f : state.DupList) {
            if (static_cast<int32_t>(groups.size()) < f.Group) groups.emplace_back();
            const std::string path = state.FullPath(f);
            groups.back().insert(
                !root.empty() && path.compare(0, root.size(), root) == 0 ? path.substr(root.size()) : path);
        }
        return groups;
    }
};

} // namespace quorvel::test
