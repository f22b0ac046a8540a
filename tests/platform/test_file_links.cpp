// Replacing a duplicate by a link to its kept copy: each kind on the
// smallest tree, what each file system refuses, files changed since the
// search, and a fault at every step. After any failure the marked file is
// whole at its path and no temporary name is left beside it.
#include "platform/FileLinks.h"
#include "platform/FileStamp.h"
#include "support/FaultySystemCalls.h"
#include "support/TestTree.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace quorvel;
using namespace quorvel::platform;
using test::MakeDir;
using test::TempDir;
using test::WriteFile;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return in ? out.str() : "<missing>";
}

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

struct stat Lstat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// A file as the search recorded it: its path, chosen folder and stamp.
struct Listed {
    std::string Path;
    size_t RootLength;
    TFileStamp Stamp;
    explicit Listed(const std::string& path, size_t rootLength) : Path(path), RootLength(rootLength) {
        EXPECT_TRUE(ReadFileStamp(path, Stamp)) << path;
    }
    TListedFile File() const { return {Path, RootLength, &Stamp}; }
};

// A file system mounted on an existing folder for the object's lifetime:
// a tmpfs, or a btrfs made on a loop image. Only root can mount one.
class Volume {
  public:
    static Volume Tmpfs(const std::string& where) {
        Volume v(where);
        v.mounted_ = ::geteuid() == 0 && ::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=8m") == 0;
        return v;
    }
    static Volume Btrfs(const std::string& where, const std::string& image) {
        Volume v(where);
        if (::geteuid() != 0) return v;
        const std::string make = "truncate -s 120M '" + image + "' && mkfs.btrfs -q '" + image +
                                 "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + where + "'";
        v.mounted_ = std::system(make.c_str()) == 0;
        return v;
    }
    Volume(Volume&& other) noexcept : where_(other.where_), mounted_(std::exchange(other.mounted_, false)) {}
    ~Volume() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

  private:
    explicit Volume(std::string where) : where_(std::move(where)) {}
    std::string where_;
    bool mounted_ = false;
};

// Two copies of one content in `folder`: the kept "keep.bin", the marked "dup.bin".
struct Pair {
    std::string folder;
    Listed kept;
    Listed marked;
    Pair(const std::string& f, size_t rootLength, const std::string& content = "same content\n")
        : folder(f), kept((WriteFile(f + "keep.bin", content), f + "keep.bin"), rootLength),
          marked((WriteFile(f + "dup.bin", content), ::chmod((f + "dup.bin").c_str(), 0640), f + "dup.bin"),
                 rootLength) {}
    // The marked file is still itself, whole, and nothing else is there.
    void ExpectUntouched(const std::string& content = "same content\n") const {
        const struct stat st = Lstat(marked.Path);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_ino, marked.Stamp.Identity.Inode);
        EXPECT_EQ(ReadAll(marked.Path), content);
        EXPECT_EQ(Names(folder), (std::vector<std::string>{"dup.bin", "keep.bin"}));
    }
};

} // namespace

TEST(ReplaceWithLink, HardAndSymbolicLinksTakeThePlaceOfTheFile) {
    TempDir dir;
    {
        const Pair pair(dir.path(), dir.path().size());
        ASSERT_EQ(ReplaceWithLink(pair.marked.File(), pair.kept.File(), TLinkKind::Hard), 0);
        EXPECT_EQ(Lstat(pair.marked.Path).st_ino, pair.kept.Stamp.Identity.Inode);
        EXPECT_EQ(Lstat(pair.kept.Path).st_nlink, 2u);
        EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dup.bin", "keep.bin"}));
    }
    ASSERT_EQ(::unlink((dir / "dup.bin").c_str()), 0);
    {
        const Pair pair(dir.path(), dir.path().size());
        ASSERT_EQ(ReplaceWithLink(pair.marked.File(), pair.kept.File(), TLinkKind::Symbolic, "keep.bin"), 0);
        EXPECT_TRUE(S_ISLNK(Lstat(pair.marked.Path).st_mode));
        char target[64] = {};
        ASSERT_GT(::readlink(pair.marked.Path.c_str(), target, sizeof target - 1), 0);
        EXPECT_STREQ(target, "keep.bin");
        EXPECT_EQ(ReadAll(pair.marked.Path), "same content\n");
        EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dup.bin", "keep.bin"}));
    }
}

// A clone where the file system can (btrfs): a file of its own with the
// marked file's mode and times, its blocks shared. Where it cannot, an error
// and nothing changed: never a silent change of kind.
TEST(ReplaceWithLink, ACloneOnlyWhereTheFileSystemClones) {
    TempDir dir;
    {
        const Pair pair(dir.path(), dir.path().size());
        const int error = ReplaceWithLink(pair.marked.File(), pair.kept.File(), TLinkKind::Clone);
        if (error == 0)
            GTEST_SKIP() << "the temporary folder's file system clones: the refusal is not seen here";
        EXPECT_TRUE(error == EOPNOTSUPP || error == EXDEV || error == EINVAL) << error;
        pair.ExpectUntouched();
    }
    MakeDir(dir / "btrfs");
    const Volume volume = Volume::Btrfs(dir / "btrfs", dir / "btrfs.img");
    if (!volume.Mounted()) GTEST_SKIP() << "needs root and mkfs.btrfs (btrfs-progs) for a btrfs loop image";
    const std::string folder = dir / "btrfs/";
    const Pair pair(folder, folder.size(), std::string(200000, 'c'));
    const struct stat before = Lstat(pair.marked.Path);
    ASSERT_EQ(ReplaceWithLink(pair.marked.File(), pair.kept.File(), TLinkKind::Clone), 0);
    const struct stat after = Lstat(pair.marked.Path);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_NE(after.st_ino, pair.kept.Stamp.Identity.Inode);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(ReadAll(pair.marked.Path), std::string(200000, 'c'));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"dup.bin", "keep.bin"}));
    // A change to one never reaches the other.
    WriteFile(pair.marked.Path, "changed");
    EXPECT_EQ(ReadAll(pair.kept.Path), std::string(200000, 'c'));
}

TEST(ReplaceWithLink, AHardLinkCannotCrossFileSystems) {
    TempDir dir;
    MakeDir(dir / "other");
    const Volume volume = Volume::Tmpfs(dir / "other");
    if (!volume.Mounted()) GTEST_SKIP() << "needs root to mount a tmpfs";
    WriteFile(dir / "other/keep.bin", "same content\n");
    const Listed kept(dir / "other/keep.bin", dir.path().size());
    WriteFile(dir / "dup.bin", "same content\n");
    const Listed marked(dir / "dup.bin", dir.path().size());
    EXPECT_EQ(ReplaceWithLink(marked.File(), kept.File(), TLinkKind::Hard), EXDEV);
    EXPECT_EQ(ReadAll(marked.Path), "same content\n");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dup.bin", "other"}));
}

// Either file written since the search (same size, old date put back): no
// replacement. The marked one written while its link is made (after every
// check, just before the exchange): undone.
TEST(ReplaceWithLink, FilesChangedSinceTheSearchAreLeftAlone) {
    const auto rewrite = [](const std::string& path, const char* content) {
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        WriteFile(path, content);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    for (TLinkKind kind : {TLinkKind::Hard, TLinkKind::Symbolic}) {
        for (int which : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " " + std::to_string(which));
            TempDir dir;
            const Pair pair(dir.path(), dir.path().size());
            FaultySystemCalls calls;
            if (which == 0) rewrite(pair.kept.Path, "other conten\n");
            if (which == 1) rewrite(pair.marked.Path, "other conten\n");
            if (which == 2)
                calls.AddHook(SystemCall::Rename, [&](int nth) {
                    if (nth == 1) WriteFile(pair.marked.Path, "other conten\n");
                });
            ScopedSystemCalls scope(calls);
            EXPECT_EQ(ReplaceWithLink(pair.marked.File(), pair.kept.File(), kind, "keep.bin"), ESTALE);
            const struct stat st = Lstat(pair.marked.Path);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_ino, pair.marked.Stamp.Identity.Inode);
            EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dup.bin", "keep.bin"}));
        }
    }
}

// A fault at every step: the marked file is whole at its path, nothing left.
TEST(ReplaceWithLink, AFaultAtAnyStepLosesNothing) {
    const struct {
        SystemCall call;
        int nth;
    } steps[] = {
        {SystemCall::Open, 1}, {SystemCall::Open, 2},   {SystemCall::Status, 1}, {SystemCall::Status, 3},
        {SystemCall::Link, 1}, {SystemCall::Rename, 1}, {SystemCall::Status, 5}, {SystemCall::Unlink, 1},
    };
    for (TLinkKind kind : {TLinkKind::Hard, TLinkKind::Symbolic}) {
        for (const auto& step : steps) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " call " +
                         std::to_string(static_cast<int>(step.call)) + " #" + std::to_string(step.nth));
            TempDir dir;
            const Pair pair(dir.path(), dir.path().size());
            FaultySystemCalls calls({Fault(step.call, EIO, step.nth)});
            {
                ScopedSystemCalls scope(calls);
                EXPECT_NE(ReplaceWithLink(pair.marked.File(), pair.kept.File(), kind, "keep.bin"), 0);
            }
            if (calls.Struck() == 0) continue; // this kind never makes that call
            pair.ExpectUntouched();
        }
    }
}
