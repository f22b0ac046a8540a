// Which folders are trashes: the walk's test for a sub-folder it meets, the
// top of a volume, and whether a resolved path lies in a trash's files/.

#include "platform/TrashFolders.h"
#include "support/ScopedEnv.h"
#include "support/TestTree.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using platform::FileIdentity;
using quorvel::test::BindMount;
using quorvel::test::MakeDir;
using quorvel::test::ScopedEnv;
using quorvel::test::TempDir;
using quorvel::test::WriteFile;

namespace {

// Uses stat, which follows links, so a path through a symlink gives its target's device and inode;
// a failed stat gives an empty FileIdentity.
FileIdentity IdentityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool VolumeTop(const std::string& folder) {
    // O_PATH needs no read permission on the folder, and O_DIRECTORY makes the open fail on
    // anything else; a failed open counts as no volume top.
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool top = platform::IsVolumeTop(fd);
    ::close(fd);
    return top;
}

// The temporary folder's resolved path, without the closing separator.
std::string Resolved(const TempDir& t) {
    // With a null buffer realpath allocates the result, freed below; if it fails the path stays
    // empty.
    char* real = ::realpath(t.path().c_str(), nullptr);
    std::string path = real ? real : "";
    std::free(real);
    return path;
}

} // namespace

TEST(TrashFolders, VolumeTrashesByNameOnlyAtAVolumeTop) {
    TempDir t;
    const platform::TrashFolders trash;
    const FileIdentity ordinary = IdentityOf(t.path());
    struct Case {
        const char* name;
        bool trashName;
    };
    // Only ".Trash" itself or ".Trash-" followed by digits alone passes: no digits, a letter, a
    // sign, another letter case, a missing dash or a trailing blank all fail.
    const Case cases[] = {
        {".Trash", true}, // the shared trash, whole
        {".Trash-1000", true}, {".Trash-0", true},      {".Trash-4294967294", true}, {".Trash-", false},
        {".Trash-10a", false}, {".Trash-+1", false},    {".trash-1000", false},      {".Trash1000", false},
        {"Trash", false},      {".Trash-1000 ", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::IsVolumeTrashName(c.name), c.trashName) << c.name;
        // The expectation leaves the identity out: at a volume top the name decides, and away from
        // one nothing here is a trash.
        for (bool atTop : {false, true})
            EXPECT_EQ(trash.IsTrash(c.name, ordinary, atTop), c.trashName && atTop)
                << c.name << " at top " << atTop;
    }
}

// The home trash is known by its folder's identity, whatever it is called
// where the walk meets it and however $XDG_DATA_HOME reaches it.
TEST(TrashFolders, HomeTrashByIdentity) {
    TempDir t;
    MakeDir(t / "data");
    MakeDir(t / "data/Trash");
    MakeDir(t / "Trash");
    ASSERT_EQ(::symlink((t / "data").c_str(), (t / "data-link").c_str()), 0);
    const FileIdentity home = IdentityOf(t / "data/Trash");
    const FileIdentity other = IdentityOf(t / "Trash");

    // The data home reached directly, through a symlink, and with a closing separator must all
    // lead to the same trash identity.
    for (const std::string& data : {t / "data", t / "data-link", t / "data/"}) {
        const ScopedEnv env("XDG_DATA_HOME", data);
        const platform::TrashFolders trash;
        EXPECT_TRUE(trash.IsTrash("Trash", home, false)) << data;
        EXPECT_TRUE(trash.IsTrash("another-name", home, false)) << data;
        // A folder named Trash with another identity is not the home trash, since away from a
        // volume top the name alone decides nothing.
        EXPECT_FALSE(trash.IsTrash("Trash", other, false)) << data;
    }
    // No home trash yet: nothing is one by identity.
    const ScopedEnv env("XDG_DATA_HOME", t / "nowhere");
    EXPECT_FALSE(platform::TrashFolders().IsTrash("Trash", home, false));
}

TEST(TrashFolders, VolumeTop) {
    TempDir t;
    MakeDir(t / "sub");
    EXPECT_TRUE(VolumeTop("/"));
    EXPECT_FALSE(VolumeTop(t / "sub"));
    // /proc is only a mount of its own when procfs is there, which /proc/self reveals.
    if (::access("/proc/self", F_OK) == 0) {
        EXPECT_TRUE(VolumeTop("/proc"));
    }
    if (::geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
    // Bind-mounting sub onto itself makes it a mount point while its device stays that of its
    // parent.
    const BindMount volume(t / "sub", t / "sub");
    if (!volume.Mounted()) GTEST_SKIP() << "cannot bind-mount here: " << volume.Error();
    MakeDir(t / "sub/inner");
    // Same device as its parent: only the mount tells.
    EXPECT_TRUE(VolumeTop(t / "sub"));
    EXPECT_FALSE(VolumeTop(t / "sub/inner"));
}

TEST(TrashFolders, InsideTrashFiles) {
    TempDir t;
    // The expected paths are built on the resolved folder, since InsideTrashFiles is given
    // resolved paths and the temporary folder may lie under a symlink.
    const std::string root = Resolved(t);
    for (const char* d : {"data", "data/Trash", "data/Trash/files", "data/Trash/files/sub", "data/Trash/info",
                          ".Trash-1000", ".Trash-1000/files", "vol"})
        MakeDir(t / d);
    WriteFile(t / "data/Trash/files/a", "a");
    ASSERT_EQ(::symlink((t / "data").c_str(), (t / "data-link").c_str()), 0);

    struct Case {
        std::string path;
        bool inside;
    };
    // Only paths strictly below files/ count, so files itself, info/ and the trash folder's own
    // entries are outside.
    const std::string home = root + "/data/Trash/";
    const Case homeCases[] = {
        {home + "files/a", true},
        {home + "files/sub/deeper/b", true},
        {home + "files", false}, // files/ itself
        {home + "info/a.trashinfo", false},
        {home + "a", false},
        {root + "/data/files/a", false},
        {root + "/.Trash-1000/files/a", false}, // not at a volume top
        {"relative/Trash/files/a", false},
    };
    // The data home given through a symlink must give the same answers as the direct path.
    for (const std::string& data : {t / "data", t / "data-link"}) {
        const ScopedEnv env("XDG_DATA_HOME", data);
        for (const Case& c : homeCases)
            EXPECT_EQ(platform::InsideTrashFiles(c.path), c.inside) << c.path << " with data home " << data;
    }

    if (::geteuid() != 0) GTEST_SKIP() << "a volume top needs a bind mount, which needs root";
    const BindMount volume(t / "vol", t / "vol");
    if (!volume.Mounted()) GTEST_SKIP() << "cannot bind-mount here: " << volume.Error();
    // At the volume top ".Trash" holds a folder per user number with files/ inside, while
    // ".Trash-1000" holds files/ directly; ".Trash/files", ".Trash-x" and a ".Trash-1000" below
    // the top are no trash.
    for (const char* d : {"vol/.Trash-1000", "vol/.Trash-1000/files", "vol/.Trash", "vol/.Trash/1000",
                          "vol/.Trash/1000/files", "vol/.Trash/files", "vol/sub", "vol/sub/.Trash-1000",
                          "vol/sub/.Trash-1000/files", "vol/.Trash-x", "vol/.Trash-x/files"})
        MakeDir(t / d);
    const std::string vol = root + "/vol/";
    const Case volumeCases[] = {
        {vol + ".Trash-1000/files/a", true}, {vol + ".Trash-1000/files/d/a", true},
        {vol + ".Trash/1000/files/a", true}, {vol + ".Trash-1000/info/a.trashinfo", false},
        {vol + ".Trash/files/a", false},     {vol + "sub/.Trash-1000/files/a", false},
        {vol + ".Trash-x/files/a", false},
    };
    // Only files/ of a per-user trash at the top of the bind mount counts; info/ beside it stays
    // outside.
    for (const Case& c : volumeCases)
        EXPECT_EQ(platform::InsideTrashFiles(c.path), c.inside) << c.path;
}
