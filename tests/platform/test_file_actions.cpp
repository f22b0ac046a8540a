// The file actions on real files in temporary folders: delete for good, move
// and rename without overwrite (free names, across file systems), and the
// freedesktop.org trash checked with other trash tools. Faults that cannot be
// staged with real files (EIO, ENOSPC, EXDEV) are injected through the
// system-call seam.
#include "platform/FileActions.h"
#include "platform/FileReader.h"
#include "support/FaultySystemCalls.h"
#include "support/ScopedEnv.h"
#include "support/TestTree.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quorvel::platform {
namespace {

using test::PercentDecoded;
using test::ScopedEnv;
using test::TempDir;
using test::WriteFile;

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct stat StatusOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A tmpfs of `size` mounted on an existing folder for the object's lifetime;
// only root can mount one.
class Tmpfs {
  public:
    Tmpfs(const std::string& where, const std::string& size) : where_(where) {
        mounted_ =
            ::geteuid() == 0 && ::mount("tmpfs", where.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~Tmpfs() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;
    bool Mounted() const { return mounted_; }

  private:
    std::string where_;
    bool mounted_ = false;
};

// Runs a shell command (bounded in time) and returns what it printed.
std::string RunCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(("timeout 60 " + command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

bool HaveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Single quotes for the shell (the paths given to it are the tests' own).
std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

TEST(SplitExtension, LastDotUnlessFirst) {
    struct Case {
        const char* Name;
        const char* Stem;
        const char* Extension;
    };
    const Case cases[] = {
        {"report.doc", "report", ".doc"}, {"archive.tar.gz", "archive.tar", ".gz"},
        {"README", "README", ""},         {".profile", ".profile", ""},
        {"name.", "name", "."},           {"a.b:c", "a", ".b:c"},
        {"a\\b.c", "a\\b", ".c"},         {"", "", ""},
    };
    for (const Case& c : cases) {
        const TNameParts parts = SplitExtension(c.Name);
        EXPECT_EQ(parts.Stem, c.Stem) << c.Name;
        EXPECT_EQ(parts.Extension, c.Extension) << c.Name;
    }
}

TEST(RemoveFile, RemovesFilesButNeverFolders) {
    TempDir dir;
    WriteFile(dir / "a file", "x");
    ASSERT_EQ(::chmod((dir / "a file").c_str(), 0444), 0);
    EXPECT_EQ(RemoveFile(dir / "a file"), 0);
    EXPECT_FALSE(Exists(dir / "a file"));
    EXPECT_EQ(RemoveFile(dir / "a file"), ENOENT);
    test::MakeDir(dir / "folder");
    EXPECT_EQ(RemoveFile(dir / "folder"), EISDIR);
    EXPECT_TRUE(Exists(dir / "folder"));
}

TEST(MoveWithoutOverwrite, TakenNamesGetTheNextFreeName) {
    TempDir dir;
    test::MakeDir(dir / "to");
    WriteFile(dir / "to/report.doc", "old");
    WriteFile(dir / "to/report (2).doc", "old 2");
    WriteFile(dir / "report.doc", "new");
    WriteFile(dir / "README", "readme");
    WriteFile(dir / "to/README", "other");

    std::string placed;
    EXPECT_EQ(MoveWithoutOverwrite(dir / "report.doc", dir / "to/report.doc", placed), 0);
    EXPECT_EQ(placed, dir / "to/report (3).doc");
    EXPECT_EQ(ReadAll(dir / "to/report (3).doc"), "new");
    EXPECT_EQ(ReadAll(dir / "to/report.doc"), "old");
    EXPECT_EQ(ReadAll(dir / "to/report (2).doc"), "old 2");
    EXPECT_FALSE(Exists(dir / "report.doc"));

    EXPECT_EQ(MoveWithoutOverwrite(dir / "README", dir / "to/README", placed), 0);
    EXPECT_EQ(placed, dir / "to/README (2)");
    EXPECT_EQ(ReadAll(dir / "to/README"), "other");

    // A rename in place: the free name is found in the same folder.
    WriteFile(dir / "_Duplicate_a.txt", "taken");
    WriteFile(dir / "a.txt", "a");
    EXPECT_EQ(MoveWithoutOverwrite(dir / "a.txt", dir / "_Duplicate_a.txt", placed), 0);
    EXPECT_EQ(placed, dir / "_Duplicate_a (2).txt");
    EXPECT_EQ(ReadAll(dir / "_Duplicate_a.txt"), "taken");
}

TEST(MoveWithoutOverwrite, FailuresLeaveTheSourceInPlace) {
    TempDir dir;
    WriteFile(dir / "a", "a");
    std::string placed = "unchanged";
    EXPECT_EQ(MoveWithoutOverwrite(dir / "missing", dir / "b", placed), ENOENT);
    EXPECT_EQ(MoveWithoutOverwrite(dir / "a", dir / "no folder/a", placed), ENOENT);
    EXPECT_EQ(placed, "unchanged");
    EXPECT_EQ(ReadAll(dir / "a"), "a");

    // Onto its own place: nothing moves and nothing is renamed.
    EXPECT_EQ(MoveWithoutOverwrite(dir / "a", dir / "./a", placed), 0);
    EXPECT_EQ(placed, dir / "a");
    EXPECT_EQ(ReadAll(dir / "a"), "a");

    test::MakeDir(dir / "folder");
    EXPECT_EQ(MoveWithoutOverwrite(dir / "folder", dir / "folder2", placed), EISDIR);
    EXPECT_TRUE(Exists(dir / "folder"));
}

// The value of the extended attribute `name` of `path`, or nullopt when it
// has none (or the file system none at all).
std::optional<std::string> Attribute(const std::string& path, const char* name) {
    std::string value(65536, '\0');
    const ssize_t n = ::lgetxattr(path.c_str(), name, value.data(), value.size());
    if (n < 0) return std::nullopt;
    value.resize(static_cast<size_t>(n));
    return value;
}

// A source file with its own content, permissions and times, to check that a
// move across file systems keeps all three; and, when asked and its file
// system allows, an extended attribute of the user's.
struct Source {
    static constexpr const char* AttributeName = "user.quorvel.origin";
    static constexpr const char* AttributeValue = "kept across";

    std::string Path;
    std::string Content;
    bool HasAttribute = false;

    Source(const std::string& path, size_t size, bool attribute = false)
        : Path(path), Content(test::PseudoRandomBytes(size, 7)) {
        WriteFile(path, Content);
        EXPECT_EQ(::chmod(path.c_str(), 0640), 0);
        if (attribute)
            HasAttribute =
                ::setxattr(path.c_str(), AttributeName, AttributeValue, std::strlen(AttributeValue), 0) == 0;
        const struct timespec times[2] = {{1500000000, 123456789}, {1400000000, 987654321}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // The file at `path` is this source, content, mode and times, and its
    // attribute unless `attributeLost`.
    void ExpectAt(const std::string& path, bool attributeLost = false) const {
        EXPECT_EQ(ReadAll(path), Content) << path;
        const struct stat st = StatusOf(path);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_mtim.tv_sec, 1400000000);
        EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
        if (HasAttribute && !attributeLost) {
            EXPECT_EQ(Attribute(path, AttributeName), AttributeValue) << path;
        }
        if (attributeLost) {
            EXPECT_EQ(Attribute(path, AttributeName), std::nullopt) << path;
        }
    }
};

// The seam with faults, as on a file system without unnamed files: every
// O_TMPFILE open fails as such a file system fails it.
class WithoutUnnamedFiles : public FaultySystemCalls {
  public:
    using FaultySystemCalls::FaultySystemCalls;
    int OpenAt(int folder, const char* path, int flags, mode_t mode) override {
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return FaultySystemCalls::OpenAt(folder, path, flags, mode);
    }
};

TEST(MoveWithoutOverwrite, AcrossFileSystemsKeepsContentTimesAndPermissions) {
    TempDir dir;
    test::MakeDir(dir / "volume");
    const Tmpfs volume(dir / "volume", "16m");
    if (!volume.Mounted()) GTEST_SKIP() << "needs root to mount a tmpfs";
    const Source source(dir / "data.bin", 3 * 1024 * 1024 + 17);
    WriteFile(dir / "volume/data.bin", "taken");

    std::string placed;
    ASSERT_EQ(MoveWithoutOverwrite(source.Path, dir / "volume/data.bin", placed), 0);
    EXPECT_EQ(placed, dir / "volume/data (2).bin");
    source.ExpectAt(placed);
    EXPECT_FALSE(Exists(source.Path));
    EXPECT_EQ(ReadAll(dir / "volume/data.bin"), "taken");
    EXPECT_EQ(Names(dir / "volume"), (std::vector<std::string>{"data (2).bin", "data.bin"}));

    // And back again, onto a free name.
    ASSERT_EQ(MoveWithoutOverwrite(placed, dir / "back.bin", placed), 0);
    source.ExpectAt(dir / "back.bin");
}

TEST(MoveWithoutOverwrite, FullTargetLeavesTheSourceWholeAndNoPartialFile) {
    TempDir dir;
    test::MakeDir(dir / "volume");
    const Tmpfs volume(dir / "volume", "256k");
    if (!volume.Mounted()) GTEST_SKIP() << "needs root to mount a tmpfs";
    const Source source(dir / "big.bin", 2 * 1024 * 1024);

    std::string placed = "unchanged";
    EXPECT_EQ(MoveWithoutOverwrite(source.Path, dir / "volume/big.bin", placed), ENOSPC);
    EXPECT_EQ(placed, "unchanged");
    source.ExpectAt(source.Path);
    EXPECT_TRUE(Names(dir / "volume").empty());
}

// Faults injected into a move whose rename reports another file system, so
// that the copy runs on any machine: after each, the file is whole at exactly
// one place and no partial copy is left, named or hidden.
TEST(MoveWithoutOverwrite, FaultsInACopyAcrossFileSystemsLoseNothing) {
    const auto source = PathContains("/from/");
    const Fault exdev{SystemCall::Rename, EXDEV, 1};
    struct Case {
        const char* What;
        std::vector<Fault> Faults;
        int Error;
        bool TargetTaken = false;
        const char* Placed = nullptr; // name in to/ when moved
        bool NoUnnamedFiles = false;  // the target's file system has no O_TMPFILE
        bool NeedsAttribute = false;  // the source must have an extended attribute
        bool AttributeLost = false;   // the target refused it, and the move went on
    };
    const Case cases[] = {
        {"EIO halfway through the copy", {exdev, {SystemCall::Read, EIO, 2, 1, source}}, EIO},
        {"ENOSPC at a write", {exdev, {SystemCall::Write, ENOSPC, 2}}, ENOSPC},
        {"ENOSPC at the flush of the copy", {exdev, {SystemCall::Sync, ENOSPC, 1}}, ENOSPC},
        {"EIO at the flush of the folder", {exdev, {SystemCall::Sync, EIO, 2}}, EIO},
        {"times cannot be kept", {exdev, {SystemCall::ChangeTimes, EPERM}}, EPERM},
        {"the source cannot be removed", {exdev, {SystemCall::Unlink, EACCES, 1, 1, source}}, EACCES},
        // The unnamed copy is given its name with a link (the named partial
        // file of a file system without O_TMPFILE with a rename, below).
        {"the final link fails", {exdev, {SystemCall::Link, EIO, 1}}, EIO},
        {"EXDEV then a clash at the final name", {exdev}, 0, true, "data (2).bin"},
        {"short writes and interruptions",
         {exdev,
          {SystemCall::Write, 0, 1, 0, nullptr, 4093},
          {SystemCall::Write, EINTR, 3},
          {SystemCall::Read, EINTR, 2}},
         0,
         false,
         "data.bin"},
        {.What = "without O_TMPFILE: the final rename fails",
         .Faults = {exdev, {SystemCall::Rename, EIO, 2}},
         .Error = EIO,
         .NoUnnamedFiles = true},
        {.What = "without O_TMPFILE: a clash at the final name",
         .Faults = {exdev},
         .Error = 0,
         .TargetTaken = true,
         .Placed = "data (2).bin",
         .NoUnnamedFiles = true},
        {.What = "without SEEK_DATA: every byte is copied",
         .Faults = {exdev, {SystemCall::Seek, EINVAL, 1, 1, source}},
         .Error = 0,
         .Placed = "data.bin"},
        {"EIO looking for the end of the data", {exdev, {SystemCall::Seek, EIO, 2, 1, source}}, EIO},
        {"EIO giving the copy its size", {exdev, {SystemCall::Truncate, EIO}}, EIO},
        {"EIO listing the attributes", {exdev, {SystemCall::ListAttributes, EIO}}, EIO},
        {.What = "EIO reading an attribute",
         .Faults = {exdev, {SystemCall::GetAttribute, EIO}},
         .Error = EIO,
         .NeedsAttribute = true},
        {.What = "EIO setting an attribute",
         .Faults = {exdev, {SystemCall::SetAttribute, EIO}},
         .Error = EIO,
         .NeedsAttribute = true},
        {.What = "a target without extended attributes",
         .Faults = {exdev, {SystemCall::SetAttribute, EOPNOTSUPP, 1, 0}},
         .Error = 0,
         .Placed = "data.bin",
         .NeedsAttribute = true,
         .AttributeLost = true},
        {.What = "an attribute the user may not set",
         .Faults = {exdev, {SystemCall::SetAttribute, EPERM, 1, 0}},
         .Error = 0,
         .Placed = "data.bin",
         .NeedsAttribute = true,
         .AttributeLost = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempDir dir;
        test::MakeDir(dir / "from");
        test::MakeDir(dir / "to");
        const Source file(dir / "from/data.bin", 3 * 1024 * 1024 + 5, true);
        if (c.NeedsAttribute && !file.HasAttribute) {
            ADD_FAILURE() << "skipped: " << dir.path() << " takes no user extended attributes";
            continue;
        }
        if (c.TargetTaken) WriteFile(dir / "to/data.bin", "taken");

        const std::unique_ptr<FaultySystemCalls> calls = c.NoUnnamedFiles
                                                             ? std::make_unique<WithoutUnnamedFiles>(c.Faults)
                                                             : std::make_unique<FaultySystemCalls>(c.Faults);
        std::string placed = "unchanged";
        int error;
        {
            const ScopedSystemCalls scope(*calls);
            error = MoveWithoutOverwrite(file.Path, dir / "to/data.bin", placed);
        }
        EXPECT_EQ(error, c.Error);
        EXPECT_GE(calls->Struck(), static_cast<int>(c.Faults.size()));
        std::vector<std::string> expected;
        if (c.TargetTaken) {
            expected.push_back("data.bin");
            EXPECT_EQ(ReadAll(dir / "to/data.bin"), "taken");
        }
        if (c.Placed) {
            EXPECT_EQ(placed, dir / "to/" + c.Placed);
            file.ExpectAt(placed, c.AttributeLost);
            EXPECT_FALSE(Exists(file.Path));
            expected.push_back(c.Placed);
        } else {
            EXPECT_EQ(placed, "unchanged");
            file.ExpectAt(file.Path);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Names(dir / "to"), expected);
        EXPECT_EQ(Names(dir / "from"),
                  c.Placed ? std::vector<std::string>{} : std::vector<std::string>{"data.bin"});
    }
}

// A writer that changes the source while it is copied (through the seam's
// read hook: same size, other bytes) gives no torn copy: the move fails with
// ESTALE, the source stays at its place as the writer left it, and the
// target holds nothing. The same when the record's stamp is not given (the
// file is then compared with itself as it was opened), and when the write
// comes after the last read, just before the copy is named (the check by name
// before the source is removed catches it).
TEST(MoveWithoutOverwrite, AFileWrittenWhileItIsCopiedIsNotMoved) {
    struct Case {
        const char* What;
        bool WithStamp;
        SystemCall WriteAt; // the hook's call
        int Nth;
        bool CopyNamed; // the copy had been given its name before the check
    };
    const Case cases[] = {
        {"during the copy, record's stamp given", true, SystemCall::Read, 2, false},
        {"during the copy, no stamp given", false, SystemCall::Read, 2, false},
        {"after the last read", true, SystemCall::Link, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempDir dir;
        test::MakeDir(dir / "from");
        test::MakeDir(dir / "to");
        const Source file(dir / "from/data.bin", 3 * 1024 * 1024 + 5);
        TFileStamp stamp;
        ASSERT_TRUE(ReadFileStamp(file.Path, stamp));
        // A block of other bytes in the middle: same size, other content.
        std::string rewritten = file.Content;
        const std::string block = test::PseudoRandomBytes(4096, 99);
        rewritten.replace(1024 * 1024 + 100, block.size(), block);

        FaultySystemCalls calls({{SystemCall::Rename, EXDEV, 1}});
        calls.AddHook(
            c.WriteAt,
            [&](int nth) {
                if (nth != c.Nth) return;
                // Past the tick of a coarse file system clock, so that the
                // write moves the change time there too.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const int fd = ::open(file.Path.c_str(), O_WRONLY | O_CLOEXEC);
                ASSERT_GE(fd, 0);
                EXPECT_EQ(::pwrite(fd, block.data(), block.size(), 1024 * 1024 + 100),
                          static_cast<ssize_t>(block.size()));
                ::close(fd);
            },
            c.WriteAt == SystemCall::Read ? PathContains("/from/") : Fault::PathTest{});
        std::string placed = "unchanged";
        int error;
        {
            const ScopedSystemCalls scope(calls);
            error = MoveWithoutOverwrite(TListedFile{file.Path, 0, c.WithStamp ? &stamp : nullptr},
                                         dir / "to/data.bin", placed);
        }
        EXPECT_EQ(error, ESTALE);
        EXPECT_EQ(placed, "unchanged");
        EXPECT_EQ(calls.Made(SystemCall::Link) > 0, c.CopyNamed);
        EXPECT_EQ(StatusOf(file.Path).st_size, static_cast<off_t>(file.Content.size()));
        EXPECT_TRUE(ReadAll(file.Path) == rewritten) << "the source is not as the writer left it";
        EXPECT_EQ(Names(dir / "to"), std::vector<std::string>{});
        EXPECT_EQ(Names(dir / "from"), std::vector<std::string>{"data.bin"});
    }
}

// The raw value of a POSIX access ACL (as system.posix_acl_access holds it):
// owner rw, the user `uid` r, group r, mask r, others nothing.
std::string AccessAcl(uint32_t uid) {
    std::string acl;
    auto put16 = [&](uint16_t v) { acl.append(reinterpret_cast<const char*>(&v), 2); };
    auto put32 = [&](uint32_t v) { acl.append(reinterpret_cast<const char*>(&v), 4); };
    put32(2); // version
    const uint32_t undefined = 0xffffffff;
    put16(0x01), put16(6), put32(undefined); // ACL_USER_OBJ
    put16(0x02), put16(4), put32(uid);       // ACL_USER
    put16(0x04), put16(4), put32(undefined); // ACL_GROUP_OBJ
    put16(0x10), put16(4), put32(undefined); // ACL_MASK
    put16(0x20), put16(0), put32(undefined); // ACL_OTHER
    return acl;
}

// The user's extended attributes and the POSIX ACL go with the file from a
// tmpfs to another file system and back. tmpfs has user attributes since
// Linux 6.6; without them the test says so and is skipped.
TEST(MoveWithoutOverwrite, AcrossFileSystemsKeepsExtendedAttributesAndAcls) {
    TempDir dir;
    test::MakeDir(dir / "volume");
    test::MakeDir(dir / "out");
    const Tmpfs volume(dir / "volume", "16m");
    if (!volume.Mounted()) GTEST_SKIP() << "needs root to mount a tmpfs";
    const Source source(dir / "volume/data.bin", 100 * 1024 + 3, true);
    if (!source.HasAttribute)
        GTEST_SKIP() << "this kernel's tmpfs takes no user extended attributes (Linux 6.6 has them)";
    ASSERT_EQ(::setxattr(source.Path.c_str(), "user.second", "", 0, 0), 0);
    const std::string acl = AccessAcl(4242);
    const bool withAcl =
        ::setxattr(source.Path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    if (!withAcl)
        std::printf("note: this tmpfs takes no POSIX ACL (%s); only the user attributes are checked\n",
                    std::strerror(errno));
    const auto acls = [&](const std::string& path) {
        if (!withAcl) return;
        EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl) << path;
        EXPECT_EQ(StatusOf(path).st_mode & 07777, 0640u);
    };
    acls(source.Path);

    std::string placed;
    ASSERT_EQ(MoveWithoutOverwrite(source.Path, dir / "out/data.bin", placed), 0);
    EXPECT_EQ(placed, dir / "out/data.bin");
    source.ExpectAt(placed);
    EXPECT_EQ(Attribute(placed, "user.second"), "");
    acls(placed);
    EXPECT_FALSE(Exists(source.Path));

    ASSERT_EQ(MoveWithoutOverwrite(placed, dir / "volume/back.bin", placed), 0);
    source.ExpectAt(dir / "volume/back.bin");
    EXPECT_EQ(Attribute(dir / "volume/back.bin", "user.second"), "");
    acls(dir / "volume/back.bin");
}

// A sparse file of 1 GiB with a few blocks of data moves across file systems
// onto a tmpfs of 64 MiB: only the data is written, the copy's holes stay
// holes, and every byte reads as before.
TEST(MoveWithoutOverwrite, AcrossFileSystemsASparseFileStaysSparse) {
    TempDir dir;
    test::MakeDir(dir / "volume");
    const Tmpfs volume(dir / "volume", "64m");
    if (!volume.Mounted()) GTEST_SKIP() << "needs root to mount a tmpfs";
    const off_t size = off_t{1} << 30;
    const std::string block = test::PseudoRandomBytes(64 * 1024, 3);
    const off_t blocks[] = {0, 300 * 1024 * 1024 + 12345, size - static_cast<off_t>(block.size())};
    const std::string path = dir / "sparse.bin";
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        for (const off_t at : blocks)
            ASSERT_EQ(::pwrite(fd, block.data(), block.size(), at), static_cast<ssize_t>(block.size()));
        ::close(fd);
    }
    ASSERT_LT(StatusOf(path).st_blocks * 512, 16 * 1024 * 1024)
        << "the test's own file system keeps no holes";

    std::string placed;
    ASSERT_EQ(MoveWithoutOverwrite(path, dir / "volume/sparse.bin", placed), 0);
    EXPECT_FALSE(Exists(path));
    const struct stat st = StatusOf(placed);
    EXPECT_EQ(st.st_size, size);
    EXPECT_LE(st.st_blocks * 512, 1024 * 1024) << "the copy is not sparse";

    // Every byte: the blocks where they were, zeros elsewhere.
    const int fd = ::open(placed.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const size_t chunk = 1024 * 1024;
    std::string expected(chunk, '\0');
    std::string got(chunk, '\0');
    int differing = 0;
    for (off_t at = 0; at < size; at += static_cast<off_t>(chunk)) {
        std::fill(expected.begin(), expected.end(), '\0');
        for (const off_t b : blocks) {
            const off_t from = std::max(b, at);
            const off_t to = std::min(b + static_cast<off_t>(block.size()), at + static_cast<off_t>(chunk));
            if (from < to)
                expected.replace(static_cast<size_t>(from - at), static_cast<size_t>(to - from), block,
                                 static_cast<size_t>(from - b), static_cast<size_t>(to - from));
        }
        ASSERT_EQ(::pread(fd, got.data(), chunk, at), static_cast<ssize_t>(chunk));
        if (got != expected) ++differing;
    }
    ::close(fd);
    EXPECT_EQ(differing, 0) << "MiB that differ";
}

// A move killed with SIGKILL halfway through its copy (a forked child kills
// itself from the seam's read hook once 3 MiB are in the copy) leaves no file
// at all in the target folder: the copy had no name yet (O_TMPFILE).
TEST(MoveWithoutOverwrite, AMoveKilledMidCopyLeavesNothingInTheTarget) {
    TempDir dir;
    test::MakeDir(dir / "from");
    test::MakeDir(dir / "to");
    {
        const int probe = ::open((dir / "to").c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (probe < 0)
            GTEST_SKIP() << "the file system of " << dir.path()
                         << " has no O_TMPFILE: " << std::strerror(errno);
        ::close(probe);
    }
    const Source file(dir / "from/data.bin", 8 * 1024 * 1024 + 3);
    const std::string target = dir / "to/";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FaultySystemCalls calls({{SystemCall::Rename, EXDEV, 1}});
        calls.AddHook(
            SystemCall::Read,
            [&](int nth) {
                if (nth != 4) return;
                // The copy under way: an unnamed file in the target folder
                // holding the first 3 MiB.
                for (int fd = 3; fd < 64; ++fd) {
                    char link[4096];
                    const ssize_t n =
                        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link);
                    struct stat st {};
                    if (n > 0 && std::string(link, static_cast<size_t>(n)).starts_with(target) &&
                        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 3 * 1024 * 1024)
                        ::raise(SIGKILL);
                }
                ::_exit(3);
            },
            PathContains("/from/"));
        const ScopedSystemCalls scope(calls);
        std::string placed;
        MoveWithoutOverwrite(file.Path, target + "data.bin", placed);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not killed mid-copy; exit code "
                                     << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(Names(target), std::vector<std::string>{});
    file.ExpectAt(file.Path);
}

// File systems without RENAME_NOREPLACE take the name through a hard link,
// which refuses a taken name as well.
TEST(MoveWithoutOverwrite, WithoutNoReplaceAHardLinkTakesTheName) {
    TempDir dir;
    WriteFile(dir / "a", "a");
    WriteFile(dir / "b", "b");
    FaultySystemCalls calls({{SystemCall::Rename, EINVAL, 1, 0}});
    const ScopedSystemCalls scope(calls);
    std::string placed;
    EXPECT_EQ(MoveWithoutOverwrite(dir / "a", dir / "b", placed), 0);
    EXPECT_EQ(placed, dir / "b (2)");
    EXPECT_EQ(ReadAll(dir / "b"), "b");
    EXPECT_EQ(ReadAll(dir / "b (2)"), "a");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"b", "b (2)"}));
}

TEST(FileReader, ReadsPassThroughTheSeam) {
    TempDir dir;
    const std::string content = test::PseudoRandomBytes(100000, 3);
    WriteFile(dir / "f", content);
    struct stat st = StatusOf(dir / "f");
    const FileIdentity identity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};

    FaultySystemCalls calls({{SystemCall::Read, EINTR, 1}, {SystemCall::Read, EIO, 3}});
    const ScopedSystemCalls scope(calls);
    FileReader reader;
    ASSERT_TRUE(reader.Open(dir / "f", identity, static_cast<int64_t>(content.size())));
    std::string buffer(50000, '\0');
    EXPECT_EQ(reader.Read(buffer.data(), buffer.size()), 50000); // interrupted once, then read
    EXPECT_EQ(buffer, content.substr(0, 50000));
    EXPECT_EQ(reader.ReadAt(buffer.data(), buffer.size(), 50000), -1); // the third read fails
    EXPECT_EQ(errno, EIO);

    FaultySystemCalls refusing({{SystemCall::Open, EACCES, 1, 0}});
    const ScopedSystemCalls refused(refusing);
    EXPECT_FALSE(reader.Open(dir / "f", identity, static_cast<int64_t>(content.size())));
    EXPECT_EQ(reader.OpenError(), EACCES);
}

// ---- Trash ------------------------------------------------------------------

// A trash in a temporary $XDG_DATA_HOME, and the files trashed into it.
class TrashTest : public ::testing::Test {
  protected:
    TrashTest() : data_("XDG_DATA_HOME", home_ / "data") {}

    std::string Trash() const { return home_ / "data/Trash/"; }
    std::string Files() const { return home_.path(); }

    // The lines of the .trashinfo `name` in `trash`, checked for its form.
    static std::string InfoPath(const std::string& trash, const std::string& name) {
        const std::string text = ReadAll(trash + "info/" + name + ".trashinfo");
        static const std::regex form("\\[Trash Info\\]\nPath=([A-Za-z0-9/_.!~*'()%-]+)\n"
                                     "DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
        std::smatch match;
        EXPECT_TRUE(std::regex_match(text, match, form)) << text;
        return match.size() > 1 ? PercentDecoded(match[1]) : std::string();
    }

    // trash-restore is interactive: it lists what was trashed below a folder
    // and reads the number of the file to restore.
    static void RestoreWithTrashCli(const std::string& folder, const std::string& shown) {
        const std::string listing = RunCommand("trash-restore " + Quoted(folder) + " </dev/null");
        std::istringstream lines(listing);
        std::string line;
        int index = -1;
        while (std::getline(lines, line))
            if (line.size() >= shown.size() &&
                line.compare(line.size() - shown.size(), shown.size(), shown) == 0)
                index = std::stoi(line);
        ASSERT_GE(index, 0) << listing;
        RunCommand("echo " + std::to_string(index) + " | trash-restore " + Quoted(folder));
    }

    TempDir home_;
    ScopedEnv data_;
};

// What trash-cli shows for a path: it decodes UTF-8, with U+FFFD for a byte
// that does not belong to a valid sequence.
std::string AsTrashCliShows(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const size_t length = c < 0x80                ? 1
                              : c >= 0xC2 && c < 0xE0 ? 2
                              : c >= 0xE0 && c < 0xF0 ? 3
                              : c >= 0xF0 && c < 0xF5 ? 4
                                                      : 0;
        bool valid = length > 0 && i + length <= bytes.size();
        for (size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (valid) {
            out.append(bytes, i, length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

// What `gio trash --list` shows for a path: bytes above ASCII as \xNN.
std::string AsGioShows(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
    return out;
}

TEST_F(TrashTest, RoundTripThroughOtherTrashTools) {
    if (!HaveTool("trash-list") || !HaveTool("trash-restore")) GTEST_SKIP() << "trash-cli is not installed";
    struct Case {
        const char* What;
        std::string Name;
        bool TrashCliRestores;
    };
    const Case cases[] = {
        {"plain", "report.doc", true},
        {"spaces and percent signs", "a 100% sure %41 copy #1?.txt", true},
        {"not UTF-8", std::string("caf\xE9 \xFF\xFE.bin"), false},
        {"UTF-8", "\xE6\x96\x87\xE4\xBB\xB6 (1).txt", true},
    };
    const auto content = [](const Case& c) { return test::PseudoRandomBytes(1000, 5) + c.Name; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = Files() + c.Name;
        WriteFile(path, content(c));
        ASSERT_EQ(MoveToTrash(path), 0);
        EXPECT_FALSE(Exists(path));
        EXPECT_EQ(ReadAll(Trash() + "files/" + c.Name), content(c));
        EXPECT_EQ(InfoPath(Trash(), c.Name), path);
    }

    const std::string listed = RunCommand("trash-list");
    const bool haveGio = HaveTool("gio") && HaveTool("dbus-run-session");
    const std::string gioListed =
        haveGio ? RunCommand("dbus-run-session -- gio trash --list") : std::string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = Files() + c.Name;
        EXPECT_NE(listed.find(" " + AsTrashCliShows(path) + "\n"), std::string::npos) << listed;
        if (haveGio) {
            EXPECT_NE(gioListed.find("\t" + AsGioShows(path) + "\n"), std::string::npos) << gioListed;
        }

        if (c.TrashCliRestores) {
            RestoreWithTrashCli(Files(), path);
        } else {
            // trash-cli would restore it under the decoded name; the bytes of
            // Path bring it back exactly.
            ASSERT_EQ(::rename((Trash() + "files/" + c.Name).c_str(), path.c_str()), 0);
            ASSERT_EQ(::unlink((Trash() + "info/" + c.Name + ".trashinfo").c_str()), 0);
        }
        EXPECT_EQ(ReadAll(path), content(c));
    }
    if (!haveGio) std::printf("gio or dbus-run-session missing: the listing by gio was not checked\n");
    EXPECT_TRUE(Names(Trash() + "files").empty());
    EXPECT_TRUE(Names(Trash() + "info").empty());
}

TEST_F(TrashTest, SameNamesFromTwoFoldersKeepBoth) {
    test::MakeDir(Files() + "one");
    test::MakeDir(Files() + "two");
    WriteFile(Files() + "one/a.txt", "one");
    WriteFile(Files() + "two/a.txt", "two");
    // A leftover in files/ without its .trashinfo holds a name too.
    test::MakeDir(home_ / "data");
    test::MakeDir(Trash());
    test::MakeDir(Trash() + "files");
    WriteFile(Trash() + "files/a (3).txt", "leftover");

    ASSERT_EQ(MoveToTrash(Files() + "one/a.txt"), 0);
    ASSERT_EQ(MoveToTrash(Files() + "two/a.txt"), 0);
    ASSERT_EQ(MoveToTrash(Files() + "a.txt"), ENOENT);
    WriteFile(Files() + "a.txt", "three");
    ASSERT_EQ(MoveToTrash(Files() + "a.txt"), 0);
    EXPECT_EQ(ReadAll(Trash() + "files/a.txt"), "one");
    EXPECT_EQ(ReadAll(Trash() + "files/a (2).txt"), "two");
    EXPECT_EQ(ReadAll(Trash() + "files/a (3).txt"), "leftover");
    EXPECT_EQ(ReadAll(Trash() + "files/a (4).txt"), "three");
    EXPECT_EQ(InfoPath(Trash(), "a (2).txt"), Files() + "two/a.txt");
    EXPECT_EQ(InfoPath(Trash(), "a (4).txt"), Files() + "a.txt");
    EXPECT_EQ(Names(Trash() + "info"),
              (std::vector<std::string>{"a (2).txt.trashinfo", "a (4).txt.trashinfo", "a.txt.trashinfo"}));
    struct stat st = StatusOf(Trash() + "info");
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TrashTest, LongNameIsShortenedInTheTrashOnly) {
    const std::string name = std::string(200, 'x') + "\xC3\xA9" + std::string(49, 'y') + ".txt";
    ASSERT_EQ(name.size(), 256u - 1); // the longest name a file may have
    WriteFile(Files() + name, "long");
    ASSERT_EQ(MoveToTrash(Files() + name), 0);
    const std::vector<std::string> trashed = Names(Trash() + "files");
    ASSERT_EQ(trashed.size(), 1u);
    EXPECT_LE(trashed[0].size() + 10, 255u);
    EXPECT_EQ(trashed[0].substr(trashed[0].size() - 4), ".txt");
    EXPECT_EQ(InfoPath(Trash(), trashed[0]), Files() + name);
}

// A trash that cannot take the file makes the call fail, and the file stays.
TEST_F(TrashTest, NoTrashNoDelete) {
    WriteFile(Files() + "keep.txt", "keep");
    test::MakeDir(home_ / "data");
    WriteFile(home_ / "data/Trash", "a file where the trash would be");
    EXPECT_EQ(MoveToTrash(Files() + "keep.txt"), ENOTDIR);
    EXPECT_EQ(ReadAll(Files() + "keep.txt"), "keep");
    ASSERT_EQ(::unlink((home_ / "data/Trash").c_str()), 0);

    if (::geteuid() != 0) {
        test::MakeDir(Trash());
        test::MakeDir(Trash() + "files");
        test::MakeDir(Trash() + "info");
        ASSERT_EQ(::chmod((Trash() + "info").c_str(), 0500), 0);
        EXPECT_EQ(MoveToTrash(Files() + "keep.txt"), EACCES);
        EXPECT_EQ(ReadAll(Files() + "keep.txt"), "keep");
        ASSERT_EQ(::chmod((Trash() + "info").c_str(), 0700), 0);
    }

    // What permissions cannot stage for root, the seam does.
    const auto trash = PathContains("/Trash");
    // Keeps a test from reaching the trash of the machine's own volume.
    const Fault noVolumeTrash{SystemCall::MakeFolder, EACCES, 1, 0, PathContains("/.Trash")};
    struct Case {
        const char* What;
        std::vector<Fault> Faults;
        int Error;
    };
    const Case cases[] = {
        {"EACCES creating the trash", {{SystemCall::MakeFolder, EACCES, 1, 0, trash}}, EACCES},
        {"EACCES on the info folder", {{SystemCall::Open, EACCES, 1, 0, PathContains("/info/")}}, EACCES},
        {"ENOSPC writing the .trashinfo", {{SystemCall::Write, ENOSPC, 1}}, ENOSPC},
        {"EIO renaming into the trash", {{SystemCall::Rename, EIO, 1}}, EIO},
        // Another mount of the same device: its volume's trash is tried next.
        {"EXDEV renaming into the trash", {{SystemCall::Rename, EXDEV, 1, 0}, noVolumeTrash}, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        FaultySystemCalls calls(c.Faults);
        int error;
        {
            const ScopedSystemCalls scope(calls);
            error = MoveToTrash(Files() + "keep.txt");
        }
        EXPECT_EQ(error, c.Error);
        EXPECT_GE(calls.Struck(), static_cast<int>(c.Faults.size()));
        EXPECT_EQ(ReadAll(Files() + "keep.txt"), "keep");
        EXPECT_TRUE(Names(Trash() + "info").empty());
        EXPECT_TRUE(Names(Trash() + "files").empty());
    }
}

// Files of another file system go to the trash at the top of their volume.
TEST_F(TrashTest, OtherFileSystemUsesTheVolumeTrash) {
    test::MakeDir(home_ / "volume");
    const Tmpfs volume(home_ / "volume", "4m");
    if (!volume.Mounted()) GTEST_SKIP() << "needs root to mount a tmpfs";
    const std::string top = home_ / "volume";
    const std::string uid = std::to_string(::getuid());
    test::MakeDir(top + "/sub dir");
    WriteFile(top + "/sub dir/v 1%.txt", "volume");

    ASSERT_EQ(MoveToTrash(top + "/sub dir/v 1%.txt"), 0);
    const std::string trash = top + "/.Trash-" + uid + "/";
    EXPECT_EQ(ReadAll(trash + "files/v 1%.txt"), "volume");
    EXPECT_EQ(InfoPath(trash, "v 1%.txt"), "sub dir/v 1%.txt");
    EXPECT_EQ(StatusOf(trash).st_mode & 07777, 0700u);
    EXPECT_FALSE(Exists(Trash()));
    if (HaveTool("trash-list")) {
        EXPECT_NE(RunCommand("trash-list").find(" " + top + "/sub dir/v 1%.txt\n"), std::string::npos)
            << RunCommand("trash-list");
        RestoreWithTrashCli(top, top + "/sub dir/v 1%.txt");
        EXPECT_EQ(ReadAll(top + "/sub dir/v 1%.txt"), "volume");
    }

    // A shared .Trash with the sticky bit is used; a link or a folder without
    // the bit is not trusted.
    ASSERT_EQ(::symlink("/tmp", (top + "/.Trash").c_str()), 0);
    WriteFile(top + "/w", "w");
    ASSERT_EQ(MoveToTrash(top + "/w"), 0);
    EXPECT_TRUE(Exists(trash + "files/w"));
    ASSERT_EQ(::unlink((top + "/.Trash").c_str()), 0);
    test::MakeDir(top + "/.Trash");
    ASSERT_EQ(::chmod((top + "/.Trash").c_str(), 01777), 0);
    WriteFile(top + "/s", "s");
    ASSERT_EQ(MoveToTrash(top + "/s"), 0);
    EXPECT_EQ(ReadAll(top + "/.Trash/" + uid + "/files/s"), "s");
    EXPECT_EQ(InfoPath(top + "/.Trash/" + uid + "/", "s"), "s");

    // A .Trash-$uid that is a link is refused, and nothing is deleted.
    ASSERT_EQ(::chmod((top + "/.Trash").c_str(), 0777), 0);
    test::RemoveTreeAt(AT_FDCWD, trash.c_str());
    ASSERT_EQ(::symlink(Trash().c_str(), (top + "/.Trash-" + uid).c_str()), 0);
    WriteFile(top + "/x", "x");
    EXPECT_NE(MoveToTrash(top + "/x"), 0);
    EXPECT_EQ(ReadAll(top + "/x"), "x");
}

} // namespace
} // namespace quorvel::platform
