// What the fault tests share: one whole search over a chosen folder, with as
// many read workers as the test's reading asks, and its groups as names; and
// a forked child with an alarm (and, when asked, a lowered open-file limit or
// the identity of "nobody"), so that a hang or a crash fails the one test
// instead of the whole run.
#pragma once

#include "ReadWorkers.h"
#include "RecordingObserver.h"
#include "engine/SearchDriver.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <grp.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quorvel::test {

using Group = std::set<std::string>;
using Groups = std::vector<Group>; // in list order

struct FaultSearch {
    TSearchState state;
    std::atomic<bool> stopped{false};
    RecordingObserver observer;
    TSearchRequest request;
    TSearchOutcome outcome{};

    FaultSearch(const std::string& folder, bool byteByByte, int workers) {
        observer.stopped = &stopped;
        request.Folders = {folder};
        request.CompareMode = byteByByte;
        request.ReadWorkers = workers;
        request.Walk.ExcludeZero = false;
        request.Walk.ProtectSysFiles = false;
        request.Walk.ProtectSysFolders = false;
    }
    FaultSearch& Run() {
        stopped = false;
        outcome = SearchStart(state, stopped, request, observer);
        return *this;
    }
    // Groups of paths relative to the first chosen folder (whole paths for
    // files outside it).
    Groups Found() const {
        Groups groups;
        const std::string& root = request.Folders.front();
        for (const TFileInfoType& f : state.DupList) {
            if (static_cast<int32_t>(groups.size()) < f.Group) groups.emplace_back();
            const std::string path = state.FullPath(f);
            groups.back().insert(path.compare(0, root.size(), root) == 0 ? path.substr(root.size()) : path);
        }
        return groups;
    }
    // The groups in no particular order, for trees whose listing order the
    // test does not control.
    std::set<Group> FoundSet() const {
        const Groups g = Found();
        return {g.begin(), g.end()};
    }
};

struct ChildLimits {
    unsigned Seconds = 60; // the alarm: a hang ends as a signal
    rlim_t OpenFiles = 0;  // soft and hard limit; 0 leaves it
    bool AsNobody = false; // drop root's privileges first (permissions bind)
};

// Runs `body` in a forked child and returns its exit code; -1 when a signal
// ended it (the alarm included), 90 when the limits could not be set.
inline int InChild(const ChildLimits& limits, const std::function<int()>& body,
                   struct rusage* usage = nullptr) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return -2;
    if (child == 0) {
        ::alarm(limits.Seconds);
        if (limits.OpenFiles != 0) {
            const struct rlimit limit { limits.OpenFiles, limits.OpenFiles };
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(90);
        }
        if (limits.AsNobody && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(90);
        std::fflush(nullptr);
        ::_exit(body());
    }
    int status = 0;
    struct rusage ignored {};
    if (::wait4(child, &status, 0, usage ? usage : &ignored) != child) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace quorvel::test
