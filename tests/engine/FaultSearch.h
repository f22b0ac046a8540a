// What the fault tests share: one whole search over a chosen folder, with as
// many read workers as the test's reading asks, and its groups as names; and
// a forked child with an alarm (and, when asked, a lowered open-file limit or
// the identity of "nobody"), so that a hang or a crash fails the one test
// instead of the whole run.
#pragma once

#include "ReadWorkers.h"
#include "RecordingObserver.h"
#include "SearchHarness.h"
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

// A search over one folder that also takes zero-byte files, system folders
// and system file names: the fault trees hold all of them.
struct FaultSearch : Search {
    FaultSearch(const std::string& folder, bool byteByByte, int workers)
        : Search(folder, byteByByte, workers) {
        request.Walk.ExcludeZero = false;
        request.Walk.ProtectSysFiles = false;
        request.Walk.ProtectSysFolders = false;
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
