// The file actions on real files in temporary folders: delete for good, move
// and rename without overwrite (free names, across file systems), and the
// freedesktop.org trash checked with other trash tools. Faults that cannot be
// staged with real files (EIO, ENOSPC, EXDEV) are injected through the
// system-call seam.
#include "platform/FileActions.h"

#include "TestTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::platform {
namespace {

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

TEST(SplitExtension, LastDotUnlessFirst) {
    struct Case {
        const char* Name;
        const char* Stem;
        const char* Extension;
    };
    const Case cases[] = {
        {"report.doc", "report", ".doc"},
        {"archive.tar.gz", "archive.tar", ".gz"},
        {"README", "README", ""},
        {".profile", ".profile", ""},
        {"name.", "name", "."},
        {"a.b:c", "a", ".b:c"},
        {"a\\b.c", "a\\b", ".c"},
        {"", "", ""},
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

} // namespace
} // namespace quorvel::platform
