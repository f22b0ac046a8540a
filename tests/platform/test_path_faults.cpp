// The path helpers reach the kernel through the seam: a fault injected there
// is what the caller sees, with nothing written where it should not be.
#include "platform/LongPath.h"
#include "platform/TrashFolders.h"
#include "platform/WholeFile.h"
#include "support/FaultySystemCalls.h"
#include "support/TestTree.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;
using platform::Fault;
using platform::FaultySystemCalls;
using platform::ScopedSystemCalls;
using platform::SystemCall;

namespace {

bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

TEST(PathFaults, WholeFileWriteReportsTheSeamsError) {
    struct Case {
        const char* what;
        Fault fault;
        bool leavesFile;
    };
    const Case cases[] = {
        {"open refused", Fault(SystemCall::Open, EACCES), false},
        {"disk full on write", Fault(SystemCall::Write, ENOSPC), true},
        {"disk full at close", Fault(SystemCall::Close, EDQUOT), true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir / "list.txt";
        FaultySystemCalls calls({c.fault});
        {
            ScopedSystemCalls use(calls);
            EXPECT_EQ(platform::WriteWholeFile(path, "groups\n"), c.fault.Error) << c.what;
        }
        EXPECT_EQ(Exists(path), c.leavesFile) << c.what;
    }
}

TEST(PathFaults, LongPathOpensEveryPieceThroughTheSeam) {
    TempDir dir;
    // Deeper than one openat can name, so the path is opened piece by piece.
    std::string path = dir.path();
    const std::string name(200, 'd');
    int at = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (path.size() <= PATH_MAX + 200) {
        ASSERT_EQ(::mkdirat(at, name.c_str(), 0700), 0) << path.size();
        const int next = ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = next;
        ASSERT_GE(at, 0);
        path += name + '/';
    }
    ::close(at);
    const int whole = platform::OpenLongPath(AT_FDCWD, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(whole, 0);
    ::close(whole);
    for (const int nth : {1, 2}) {
        FaultySystemCalls calls({Fault(SystemCall::Open, EIO, nth)});
        ScopedSystemCalls use(calls);
        errno = 0;
        EXPECT_EQ(platform::OpenLongPath(AT_FDCWD, path, O_PATH | O_DIRECTORY | O_CLOEXEC), -1) << nth;
        EXPECT_EQ(errno, EIO) << nth;
    }
}

TEST(PathFaults, AFolderTheWalkCannotOpenIsNotReached) {
    TempDir dir;
    ASSERT_EQ(::mkdirat(AT_FDCWD, (dir / "a").c_str(), 0700), 0);
    ASSERT_EQ(::mkdirat(AT_FDCWD, (dir / "a/b").c_str(), 0700), 0);
    const platform::TrashFolders trash;
    EXPECT_TRUE(trash.WalkReaches(dir.path(), dir / "a/b/"));
    FaultySystemCalls calls({Fault(SystemCall::Open, EACCES, 2)});
    ScopedSystemCalls use(calls);
    EXPECT_FALSE(trash.WalkReaches(dir.path(), dir / "a/b/"));
}

} // namespace
