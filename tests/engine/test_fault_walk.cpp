// Faults the walk meets, through the whole search: folders that cannot be
// read or change under the walk, loops of links and of mounts, files that are
// no regular files, kernel file systems, depth, and names of every awkward
// kind. Every case runs in a child with an alarm, so a hang or a crash fails
// the case; what is listed must be exactly the true groups of regular files
// the user could reach, nothing twice and nothing from outside.
#include "FaultSearch.h"
#include "platform/FileSystem.h"
#include "support/TestTree.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const std::string A = PseudoRandomBytes(70000, 1); // above one block: first-block step too
const std::string B = PseudoRandomBytes(900, 2);

// Runs the search over `folder` in a child, in both modes, and compares the
// groups (in any order) with `expected`.
void ExpectGroups(int workers, const std::string& folder, const std::set<Group>& expected,
                  ChildLimits limits = {}, const std::function<void(FaultSearch&)>& prepare = {}) {
    for (bool byteByByte : {false, true}) {
        const int code = InChild(limits, [&] {
            FaultSearch search(folder, byteByByte, workers);
            if (prepare) prepare(search);
            search.Run();
            if (search.outcome != TSearchOutcome::Finished) return 2;
            return search.FoundSet() == expected ? 0 : 1;
        });
        EXPECT_EQ(code, 0) << "byte by byte " << byteByByte
                           << " (1: other groups, 2: not finished, 90: no child limits, -1: hung or crashed)";
    }
}

// Removes a chain of `levels` folders named `name` below `root` from the
// bottom up, holding two descriptors at a time (the tree helpers hold one per
// level, more than the open-file limit allows at this depth).
void RemoveChain(const std::string& root, const char* name, int levels) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < levels - 1 && fd >= 0; ++level) {
        const int next = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    for (int level = 0; level < levels && fd >= 0; ++level) {
        RemoveTreeAt(fd, name); // holds only files by now
        const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = parent;
    }
    if (fd >= 0) ::close(fd);
}

// A temporary folder on tmpfs where there is one (/dev/shm), else in /tmp:
// ext4 takes seconds to remove a chain of 4,096 folders, tmpfs no time.
class ScratchFolder {
  public:
    ScratchFolder() {
        for (const char* base : {"/dev/shm/", "/tmp/"}) {
            std::string name = std::string(base) + "quorvel-test-XXXXXX";
            if (::mkdtemp(name.data())) {
                path_ = name + "/";
                return;
            }
        }
        throw std::runtime_error("cannot make a temporary folder");
    }
    ~ScratchFolder() { RemoveTreeAt(AT_FDCWD, path_.c_str()); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + relative; }

  private:
    std::string path_;
};

class WalkFaults : public BothReadings {};

} // namespace

// A folder and a file the user may not read: their copies are not listed,
// their twins elsewhere still are. Root reads everything, so the search runs
// as "nobody" then.
TEST_P(WalkFaults, UnreadableFolderAndFile) {
    TempDir t;
    ASSERT_EQ(::chmod(t.path().c_str(), 0755), 0);
    MakeDir(t / "locked");
    MakeDir(t / "open");
    WriteFile(t / "locked/a3", A);
    WriteFile(t / "open/a1", A);
    WriteFile(t / "open/a2", A);
    WriteFile(t / "b1", B);
    WriteFile(t / "b2", B);
    WriteFile(t / "b3", B);
    ASSERT_EQ(::chmod((t / "locked").c_str(), 0), 0);
    ASSERT_EQ(::chmod((t / "b2").c_str(), 0), 0);
    ExpectGroups(Workers(), t.path(), {{"open/a1", "open/a2"}, {"b1", "b3"}}, {.AsNobody = true});
}

// Folders the root listed change before the walk enters them: one is gone,
// one became a link to a folder outside (with twins in it), one a link to
// "/", one a plain file. The walk enters none of them and lists only what
// was really inside the chosen folder.
TEST_P(WalkFaults, FoldersRemovedOrReplacedByLinksMidWalk) {
    for (bool byteByByte : {false, true}) {
        TempDir t, outside;
        WriteFile(t / "r", A);
        for (const char* d : {"s1", "s2", "s3", "s4", "s5"}) {
            MakeDir(t / d);
            WriteFile(t / d + "/f", A);
        }
        WriteFile(outside / "o1", A);
        WriteFile(outside / "o2", A);
        const int code = InChild({}, [&] {
            FaultSearch search(t.path(), byteByByte, Workers());
            bool changed = false;
            search.observer.onYield = [&](int) {
                // The root's listing is read and its first file kept; its
                // sub-folders are still to come.
                if (changed || search.state.PathList.size() != 1) return;
                changed = true;
                for (const char* d : {"s1", "s2", "s3", "s5"})
                    RemoveTreeAt(AT_FDCWD, (t / d).c_str());
                if (::symlink(outside.path().c_str(), (t / "s2").c_str()) != 0 ||
                    ::symlink("/", (t / "s5").c_str()) != 0)
                    std::abort();
                WriteFile(t / "s3", A);
            };
            search.Run();
            if (!changed) return 3;
            return search.outcome == TSearchOutcome::Finished &&
                           search.FoundSet() == std::set<Group>{{"r", "s4/f"}}
                       ? 0
                       : 1;
        });
        EXPECT_EQ(code, 0) << "byte by byte " << byteByByte
                           << " (1: other groups, 3: no change made, -1: crashed)";
    }
}

// Links that loop (to a parent, to itself, to each other, to the chosen
// folder) and, as root, the chosen folder bind-mounted (recursively) inside
// itself: every file is reached once, by its first name.
TEST_P(WalkFaults, SymlinkLoopsAndABindMountLoop) {
    TempDir t;
    MakeDir(t / "a");
    MakeDir(t / "a/b");
    MakeDir(t / "a/mnt");
    WriteFile(t / "a/b/f", A);
    WriteFile(t / "g", A);
    WriteFile(t / "h1", B);
    WriteFile(t / "a/h2", B);
    ASSERT_EQ(::symlink("..", (t / "a/b/up").c_str()), 0);
    ASSERT_EQ(::symlink(".", (t / "a/self").c_str()), 0);
    ASSERT_EQ(::symlink("loop2", (t / "loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", (t / "loop2").c_str()), 0);
    ASSERT_EQ(::symlink(t.path().c_str(), (t / "a/b/root").c_str()), 0);
    const std::set<Group> expected = {{"a/b/f", "g"}, {"h1", "a/h2"}};
    ExpectGroups(Workers(), t.path(), expected);

    if (::geteuid() != 0) GTEST_SKIP() << "the bind-mount loop needs root";
    const BindMount loop(t.path(), t / "a/mnt", true);
    if (!loop.Mounted()) GTEST_SKIP() << "cannot bind-mount here: " << loop.Error();
    ASSERT_TRUE(platform::FolderExists(t / "a/mnt/a/b"));
    ExpectGroups(Workers(), t.path(), expected);
    // Chosen through the mount as well: still one copy of each file.
    ExpectGroups(Workers(), t.path(), expected, {},
                 [&](FaultSearch& s) { s.request.Folders.push_back(t / "a/mnt/"); });
}

// A FIFO, a socket, character devices that never end (/dev/zero,
// /dev/urandom) or are always empty (/dev/null), and a link to one of them,
// all matching the mask: the search ends promptly and lists only the
// regular files.
TEST_P(WalkFaults, FifoSocketAndDeviceNodes) {
    TempDir t;
    WriteFile(t / "a1.bin", A);
    WriteFile(t / "a2.bin", A);
    ASSERT_EQ(::mkfifo((t / "fifo.bin").c_str(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = t / "sock.bin";
    ASSERT_LT(sockPath.size(), sizeof(addr.sun_path));
    sockPath.copy(addr.sun_path, sockPath.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(::symlink("/dev/zero", (t / "link.bin").c_str()), 0);
    bool devices = true;
    for (const auto& [name, minor] : {std::pair{"zero.bin", 5}, {"urandom.bin", 9}, {"null.bin", 3}})
        devices = devices && ::mknod((t / name).c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
    for (const char* mask : {"*.bin", "*"})
        ExpectGroups(Workers(), t.path(), {{"a1.bin", "a2.bin"}}, {.Seconds = 30},
                     [&](FaultSearch& s) { s.request.MaskText = mask; });
    ::close(sock);
    if (!devices) GTEST_SKIP() << "device nodes could not be made here (" << std::strerror(errno) << ")";
}

// /proc (and /sys) chosen as folders, system folders not protected: the
// kernel's files are not entered, the search ends at once with nothing.
TEST_P(WalkFaults, ProcChosenAsAFolder) {
    for (const char* folder : {"/proc", "/proc/", "/proc/self/", "/sys"}) {
        const int code = InChild({.Seconds = 20}, [&] {
            FaultSearch search(folder, true, Workers());
            search.request.MaskText = "*";
            search.Run();
            return search.outcome == TSearchOutcome::Finished && search.state.TotalFilesText == "0" &&
                           search.observer.outcome.find("Duplicates Found: 0") != std::string::npos
                       ? 0
                       : 1;
        });
        EXPECT_EQ(code, 0) << folder << " (1: files were collected, -1: hung or crashed)";
    }
}

// A chain of 4,096 folders, so that the deepest paths run to more than 8,000
// bytes, twice PATH_MAX: twins at the top, the middle and the bottom are one
// group, chosen from the top or from the bottom.
TEST_P(WalkFaults, FolderChain4096DeepWithPathsBeyondPathMax) {
    constexpr int Depth = 4096;
    ScratchFolder t;
    std::string middle, bottom;
    {
        FolderChain chain(t.path());
        chain.Write("top", A);
        for (int level = 1; level <= Depth; ++level) {
            chain.Enter("d");
            if (level == Depth / 2) {
                chain.Write("mid", A);
                middle = chain.path().substr(t.path().size()) + "mid";
            }
        }
        chain.Write("bottom", A);
        chain.Write("other", B);
        bottom = chain.path();
    }
    ASSERT_GT(bottom.size(), 2u * 4096);
    WriteFile(t / "b", B); // the twin of "other", outside the bottom folder
    // One mode only: the depth is what is tried here, the reading is that
    // of any file.
    const std::string below = bottom.substr(t.path().size());
    const std::set<Group> expected = {{"top", middle, below + "bottom"}, {"b", below + "other"}};
    const int code = InChild({}, [&] {
        FaultSearch whole(t.path(), true, Workers());
        if (whole.Run().FoundSet() != expected) return 1;
        // Chosen at the bottom, the folder can only be reached in pieces;
        // its file has no twin below it.
        FaultSearch chosen(bottom, true, Workers());
        return chosen.Run().Found().empty() && chosen.state.TotalFilesText == "2" ? 0 : 2;
    });
    EXPECT_EQ(code, 0) << "1: other groups from the top, 2: wrong files from the bottom, -1: hung or crashed";
    RemoveChain(t.path(), "d", Depth);
}

// A chain deeper than the process may hold descriptors (a limit of 32), with
// twins in folders beside the chain at every level, made before and after the
// chain's next folder (tmpfs lists in the order made or its reverse, so one
// of them comes after it): the walk goes on past the limit and, back up,
// enters the folders it had to let go again. Every pair is found.
TEST_P(WalkFaults, ChainDeeperThanTheOpenFileLimit) {
    constexpr int Depth = 300;
    ScratchFolder t;
    std::set<Group> expected;
    {
        int fd = ::open(t.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string at;
        for (int level = 0; level < Depth && fd >= 0; ++level) {
            for (const char* name : {"s1", "d", "s2"})
                ASSERT_EQ(::mkdirat(fd, name, 0755), 0);
            const std::string twin = PseudoRandomBytes(500, 10 + level);
            for (const char* side : {"s1", "s2"}) {
                const int file =
                    ::openat(fd, (std::string(side) + "/f").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                ASSERT_GE(file, 0);
                ASSERT_EQ(::write(file, twin.data(), twin.size()), static_cast<ssize_t>(twin.size()));
                ::close(file);
            }
            expected.insert({at + "s1/f", at + "s2/f"});
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            at += "d/";
        }
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // Folders listed ahead of the walk must never take the descriptors its
    // trail needs, however the threads' timing falls: several searches.
    const int code = InChild({.Seconds = 60, .OpenFiles = 32}, [&] {
        for (int round = 0; round < 8; ++round) {
            FaultSearch search(t.path(), false, Workers());
            if (search.Run().FoundSet() != expected) return 1;
        }
        return 0;
    });
    EXPECT_EQ(code, 0) << "1: other groups, 90: no child limits, -1: hung or crashed";
}

// Names with a line feed, a carriage return, a tab, a backslash, leading
// dashes, bytes that are not UTF-8, a lone UTF-8 lead byte, 255 bytes, and
// glob characters, in folders named as awkwardly: found, grouped, and kept
// byte for byte.
TEST_P(WalkFaults, AwkwardNames) {
    TempDir t;
    const std::vector<std::string> folders = {"", "sub\nfolder/", "-d/", "bad\xff\xfe/",
                                              std::string(255, 'F') + "/"};
    const std::vector<std::string> names = {"new\nline", "car\rriage", "tab\there", "back\\slash",
                                            "-leading",  "-",          "--",        "bad\xff\xfeutf8",
                                            "\xc3",      "*?[a]",      " blank ",   std::string(255, 'n')};
    Group all;
    for (const std::string& folder : folders) {
        if (!folder.empty()) MakeDir(t / folder);
        for (const std::string& name : names) {
            WriteFile(t / (folder + name), B);
            all.insert(folder + name);
        }
    }
    ExpectGroups(Workers(), t.path(), {all});
    // The listed paths name the very files, byte for byte.
    FaultSearch search(t.path(), false, Workers());
    search.Run();
    for (const TFileInfoType& f : search.state.DupList)
        EXPECT_TRUE(platform::FilePresent(search.state.FullPath(f))) << search.state.FullPath(f);
}

INSTANTIATE_TEST_SUITE_P(, WalkFaults, BothReadingCounts(), ReadingName);
