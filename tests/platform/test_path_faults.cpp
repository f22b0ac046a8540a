// The path helpers reach the kernel through the seam: a fault injected there
// is what the caller sees, with nothing written where it should not be.
#include "platform/Directory.h"
#include "platform/ItemProperties.h"
#include "platform/LongPath.h"
#include "platform/SettingsStorage.h"
#include "platform/TrashFolders.h"
#include "platform/WholeFile.h"
#include "support/FaultySystemCalls.h"
#include "support/TestTree.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;
using platform::Fault;
using platform::FaultySystemCalls;
using platform::PathContains;
using platform::ScopedSystemCalls;
using platform::SystemCall;

namespace {

// This uses lstat, so a link counts as present even when its target is not; it calls the kernel
// directly, not through the seam.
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
    // A refused open must leave no file, while a write or close that fails comes after the file
    // was created, and the test expects that file to remain.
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
            // The seam is in effect only inside this block, so the check below sees the real file
            // system.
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
    // Each level is made and opened relative to the one above, since the whole path soon grows
    // past what mkdir or open accepts; with 200-character names plus a separator, the loop stops
    // once the path exceeds PATH_MAX by 200.
    while (path.size() <= PATH_MAX + 200) {
        ASSERT_EQ(::mkdirat(at, name.c_str(), 0700), 0) << path.size();
        const int next = ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = next;
        ASSERT_GE(at, 0);
        path += name + '/';
    }
    ::close(at);
    // Without a fault the long path opens, so the failures below come from the injected fault
    // alone.
    const int whole = platform::OpenLongPath(AT_FDCWD, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(whole, 0);
    ::close(whole);
    // Failing the first open and then the second shows that later pieces, not only the first, go
    // through the seam.
    for (const int nth : {1, 2}) {
        FaultySystemCalls calls({Fault(SystemCall::Open, EIO, nth)});
        ScopedSystemCalls use(calls);
        // errno is cleared so a value left from earlier cannot pass the check.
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
    // The second open the seam sees is refused; the walk must then answer false instead of
    // reporting the folder reached.
    FaultySystemCalls calls({Fault(SystemCall::Open, EACCES, 2)});
    ScopedSystemCalls use(calls);
    EXPECT_FALSE(trash.WalkReaches(dir.path(), dir / "a/b/"));
}

// The questions the walk and the settings ask the kernel: each answers as
// without a fault, and as a failed call when the seam fails the one call.
TEST(PathFaults, KernelQuestionsAreAskedThroughTheSeam) {
    TempDir dir;
    ASSERT_EQ(::mkdirat(AT_FDCWD, (dir / "real").c_str(), 0700), 0);
    ASSERT_EQ(::symlinkat((dir / "real").c_str(), AT_FDCWD, (dir / "link").c_str()), 0);
    const auto pseudo = [] {
        platform::Directory proc;
        return proc.Open("/proc", true) && proc.OnKernelPseudoFileSystem();
    };
    const auto volumeTop = [] {
        const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        const bool top = platform::IsVolumeTop(root);
        ::close(root);
        return top;
    };
    struct Case {
        const char* what;
        Fault fault;
        std::function<bool()> answers; // true without the fault, false with it
    };
    // Each helper is paired with the one kind of call it is expected to ask the kernel.
    const Case cases[] = {
        {"writable folder", Fault(SystemCall::Access, EROFS),
         [&] { return platform::FolderWritable(dir.path()); }},
        {"the program's folder", Fault(SystemCall::ReadLink, EIO),
         [] { return !platform::ExecutableFolder().empty(); }},
        {"a chosen folder's real path", Fault(SystemCall::ReadLink, EIO),
         [&] { return platform::RealFolderPath(dir / "link") == dir / "real/"; }},
        {"a kernel file system", Fault(SystemCall::FileSystem, EIO), pseudo},
        {"the top of a volume", Fault(SystemCall::StatusX, EIO), volumeTop},
        {"an item's properties", Fault(SystemCall::Status, EACCES),
         [&] {
             platform::TItemProperties properties;
             return platform::ReadItemProperties(dir / "real", properties) == 0;
         }},
    };
    // First comes the answer without a fault, then the answer under the seam: a false answer and a
    // struck count of one show the fault was reached and its failure reported.
    for (const Case& c : cases) {
        EXPECT_TRUE(c.answers()) << c.what;
        FaultySystemCalls calls({c.fault});
        ScopedSystemCalls use(calls);
        EXPECT_FALSE(c.answers()) << c.what;
        EXPECT_EQ(calls.Struck(), 1) << c.what;
    }
}

// devtmpfs calls itself tmpfs; only the mount table tells them apart, and
// a table that cannot be read makes no folder a kernel one.
TEST(PathFaults, AnUnreadableMountTableMakesNoFolderAKernelOne) {
    platform::Directory dev;
    if (!dev.Open("/dev", true) || !dev.OnKernelPseudoFileSystem())
        GTEST_SKIP() << "/dev is no devtmpfs here";
    // Only a read of a file whose path contains mountinfo is failed.
    FaultySystemCalls calls({Fault(SystemCall::Read, EIO, 1, 0, PathContains("mountinfo"))});
    ScopedSystemCalls use(calls);
    // The same object must now answer false, so its earlier answer is not reused once the table
    // cannot be read.
    EXPECT_FALSE(dev.OnKernelPseudoFileSystem());
    EXPECT_GE(calls.Struck(), 1);
}

} // namespace
