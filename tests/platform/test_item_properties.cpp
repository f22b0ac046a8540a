// What the properties window reads of an entry: lstat's view, owner names,
// and the mode written as ls writes it.

#include "platform/ItemProperties.h"
#include "support/TestTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel::platform;
using quorvel::test::FolderChain;
using quorvel::test::TempDir;
using quorvel::test::WriteFile;

// Each mode is written as ls writes it: a set-uid or set-gid bit shows as s over an execute bit
// and as S without one, and the sticky bit as t or T the same way; the octal form keeps the four
// permission digits and drops the type.
TEST(ItemProperties, ModeAsLsWritesIt) {
    const struct {
        uint32_t Mode;
        const char* Text;
        const char* Octal;
    } cases[] = {
        {S_IFREG | 0644, "-rw-r--r--", "0644"},  {S_IFREG | 0, "----------", "0000"},
        {S_IFDIR | 0755, "drwxr-xr-x", "0755"},  {S_IFLNK | 0777, "lrwxrwxrwx", "0777"},
        {S_IFREG | 04755, "-rwsr-xr-x", "4755"}, {S_IFREG | 04644, "-rwSr--r--", "4644"},
        {S_IFDIR | 02775, "drwxrwsr-x", "2775"}, {S_IFDIR | 02765, "drwxrwSr-x", "2765"},
        {S_IFDIR | 01777, "drwxrwxrwt", "1777"}, {S_IFDIR | 01776, "drwxrwxrwT", "1776"},
        {S_IFIFO | 0600, "prw-------", "0600"},  {S_IFSOCK | 0600, "srw-------", "0600"},
        {S_IFCHR | 0620, "crw--w----", "0620"},  {S_IFBLK | 0660, "brw-rw----", "0660"},
    };
    // Both forms are checked for every case, and the octal string names the failing case in the
    // message.
    for (const auto& c : cases) {
        EXPECT_EQ(ModeText(c.Mode), c.Text) << c.Octal;
        EXPECT_EQ(ModeOctal(c.Mode), c.Octal);
    }
}

TEST(ItemProperties, AFileALinkAGoneFileAndAPathPastPathMax) {
    TempDir dir;
    // A name with a space and a byte above 0x7f, so reading the entry must not depend on the name
    // being printable text.
    const std::string file = dir / "a b\xff.bin";
    WriteFile(file, std::string(12345, 'x'));
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // Access and modify times are both set to one billion seconds, which ModifiedSeconds must
    // report unchanged.
    const struct timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    TItemProperties p;
    ASSERT_EQ(ReadItemProperties(file, p), 0);
    EXPECT_EQ(p.Mode, S_IFREG | 0640u);
    EXPECT_EQ(p.Size, 12345);
    EXPECT_EQ(p.ModifiedSeconds, 1'000'000'000);
    EXPECT_EQ(p.Owner, ::getuid());
    EXPECT_EQ(p.Group, ::getgid());
    EXPECT_FALSE(p.OwnerName.empty());
    EXPECT_FALSE(p.GroupName.empty());

    // The link itself, not its target.
    ASSERT_EQ(::symlink(file.c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(ReadItemProperties(dir / "link", p), 0);
    EXPECT_TRUE(S_ISLNK(p.Mode));
    // lstat sizes a symbolic link by the length of the text it holds, here the file's full path.
    EXPECT_EQ(p.Size, static_cast<int64_t>(file.size()));

    EXPECT_EQ(ReadItemProperties(dir / "gone", p), ENOENT);
    EXPECT_EQ(ReadItemProperties("", p), ENOENT);

    // Folders named by 200 'd' each are added until the path passes 5000 characters, beyond
    // Linux's PATH_MAX of 4096, so the read must work where one path call cannot name the file.
    FolderChain chain(dir.path());
    while (chain.path().size() < 5000)
        chain.Enter(std::string(200, 'd'));
    chain.Write("deep", "12345");
    ASSERT_EQ(ReadItemProperties(chain.path() + "deep", p), 0);
    EXPECT_EQ(p.Size, 5);
}
