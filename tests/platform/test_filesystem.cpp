// The platform's file helpers and folder listing, on real files.

#include "platform/Directory.h"
#include "platform/FileReader.h"
#include "platform/FileSystem.h"
#include "support/TestTree.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel::platform;
using quorvel::test::MakeDir;
using quorvel::test::TempDir;
using quorvel::test::WriteFileSize;

namespace {

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The names the open folder lists.
std::set<std::string> Listed(Directory& dir) {
    std::set<std::string> names;
    if (dir.ReadEntries())
        for (size_t i = 0; i < dir.Count(); ++i)
            names.emplace(dir.Name(i));
    return names;
}

void SetTime(const std::string& path, std::time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace

TEST(FileSystem, DosDateTimeInLocalTime) {
    struct Case {
        int y, mo, d, h, mi, s;
        uint32_t expected; // 0 = cannot be held
    };
    const Case cases[] = {
        {2024, 2, 29, 13, 45, 59, ((44u << 9 | 2u << 5 | 29u) << 16) | (13u << 11 | 45u << 5 | 29u)},
        {1980, 1, 1, 0, 0, 0, (1u << 5 | 1u) << 16},
        {2107, 12, 31, 23, 59, 58, ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u)},
        {2044, 6, 1, 12, 0, 0, ((64u << 9 | 6u << 5 | 1u) << 16) | (12u << 11)}, // date word's top bit set
        {1979, 12, 31, 23, 59, 59, 0},
        {2108, 1, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::time_t t = LocalTime(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(static_cast<uint32_t>(DosDateTimeFromTime(t)), c.expected)
            << c.y << "-" << c.mo << "-" << c.d;
    }
}

TEST(FileSystem, FileDateAndPresence) {
    TempDir t;
    WriteFileSize(t / "file", 1);
    WriteFileSize(t / "old", 1);
    MakeDir(t / "folder");
    ASSERT_EQ(::symlink("nowhere", (t / "dangling").c_str()), 0);
    ASSERT_EQ(::symlink("folder", (t / "to-folder").c_str()), 0);
    const std::time_t when = LocalTime(2020, 5, 17, 8, 30, 10);
    SetTime(t / "file", when);
    SetTime(t / "old", 0); // 1970: no DOS date can hold it

    EXPECT_EQ(FileDateOf(t / "file"), DosDateTimeFromTime(when));
    EXPECT_TRUE(FilePresent(t / "file"));

    EXPECT_EQ(FileDateOf(t / "folder"), -1);
    EXPECT_FALSE(FilePresent(t / "folder"));
    EXPECT_EQ(FileDateOf(t / "to-folder"), -1);
    EXPECT_FALSE(FilePresent(t / "to-folder"));
    EXPECT_EQ(FileDateOf(t / "missing"), -1);
    EXPECT_FALSE(FilePresent(t / "missing"));
    EXPECT_FALSE(FilePresent(""));

    // The date cannot be given, but the file is there: a caller asking before
    // it writes must not be told the name is free.
    EXPECT_EQ(FileDateOf(t / "old"), -1);
    EXPECT_TRUE(FilePresent(t / "old"));
    EXPECT_TRUE(FilePresent(t / "dangling"));

    EXPECT_TRUE(FolderExists(t / "folder"));
    EXPECT_TRUE(FolderExists(t / "to-folder"));
    EXPECT_FALSE(FolderExists(t / "file"));
    EXPECT_FALSE(FolderExists(t / "missing"));
}

TEST(FileSystem, SetAttributesTogglesOwnerWrite) {
    TempDir t;
    WriteFileSize(t / "f", 1);
    ASSERT_EQ(::chmod((t / "f").c_str(), 0664), 0);
    auto mode = [&] {
        struct stat st {};
        ::stat((t / "f").c_str(), &st);
        return st.st_mode & 07777;
    };
    EXPECT_EQ(SetAttributes(t / "f", 0x01), 0);
    EXPECT_EQ(mode(), 0464u);
    EXPECT_EQ(SetAttributes(t / "f", 0x00), 0);
    EXPECT_EQ(mode(), 0664u);
    EXPECT_EQ(SetAttributes(t / "missing", 0x01), ENOENT);
}

TEST(FileSystem, CurrentFolderClockAndSystemFolders) {
    TempDir t;
    const std::string before = GetDriveFolder(0);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back(), '/');
    EXPECT_EQ(GetDriveFolder(1), "");

    ASSERT_TRUE(SetCurrentFolder(t.path()));
    EXPECT_EQ(GetDriveFolder(0), RealFolderPath(t.path()));
    EXPECT_FALSE(SetCurrentFolder(t / "missing"));
    ASSERT_TRUE(SetCurrentFolder(before));

    const int64_t start = TickCount();
    Delay(20);
    EXPECT_GE(TickCount() - start, 20);

    const auto folders = SystemFolders();
    EXPECT_FALSE(folders.empty());
    for (const std::string& f : folders)
        EXPECT_TRUE(f.size() > 1 && f.front() == '/' && f.back() == '/') << f;
    EXPECT_NE(std::find(folders.begin(), folders.end(), "/usr/"), folders.end());
}

TEST(Directory, ListsEveryEntryOnceAndTellsKinds) {
    TempDir t;
    WriteFileSize(t / "file", 3);
    MakeDir(t / "sub");
    ASSERT_EQ(::symlink("sub", (t / "link").c_str()), 0);
    ASSERT_EQ(::mkfifo((t / "pipe").c_str(), 0644), 0);

    Directory dir;
    ASSERT_TRUE(dir.Open(t.path(), false));
    ASSERT_TRUE(dir.ReadEntries());
    std::set<std::string> names;
    for (size_t i = 0; i < dir.Count(); ++i) {
        const std::string name(dir.Name(i));
        names.insert(name);
        EntryStatus own, target;
        ASSERT_TRUE(dir.StatEntry(i, own, false)) << name;
        ASSERT_TRUE(dir.StatEntry(i, target, true)) << name;
        const EntryKind listed = dir.ListedKind(i);
        EXPECT_TRUE(listed == EntryKind::Unknown || listed == own.Kind) << name;
        if (name == "file") {
            EXPECT_EQ(own.Kind, EntryKind::File);
            EXPECT_EQ(own.Size, 3);
        } else if (name == "sub") {
            EXPECT_EQ(own.Kind, EntryKind::Folder);
        } else if (name == "link") {
            EXPECT_EQ(own.Kind, EntryKind::Link);
            EXPECT_EQ(target.Kind, EntryKind::Folder);
        } else {
            EXPECT_EQ(own.Kind, EntryKind::Other);
        }
    }
    EXPECT_EQ(names, (std::set<std::string>{"file", "sub", "link", "pipe"}));

    // A link in the last component opens only when asked to, also when the
    // path ends with a separator, as every path the walk builds does.
    EXPECT_FALSE(dir.Open(t / "link", false));
    EXPECT_FALSE(dir.Open(t / "link/", false));
    EXPECT_FALSE(dir.Open(t / "link//", false));
    EXPECT_TRUE(dir.Open(t / "link", true));
    EXPECT_TRUE(dir.Open(t / "sub/", false));
    EXPECT_TRUE(dir.Open("/", false));
    EXPECT_FALSE(dir.Open(t / "file", true));
    EXPECT_FALSE(dir.Open(t / "pipe", true));
}

// Entering sub-folders relative to the trail, with room for two descriptors
// below the first folder: going back up to folders that were let go opens
// them again, and only when they are still the folders that were entered.
TEST(Directory, EntersRelativeToTheTrailAndReopensWhatItLetGo) {
    TempDir t;
    // a/b/c/d, and beside each of b, c, d a folder x holding a file that
    // names the folder x is in.
    for (const char* d : {"a", "a/b", "a/b/c", "a/b/c/d", "a/x", "a/b/x", "a/b/c/x"})
        MakeDir(t / d);
    for (const char* f : {"a/x/in-a", "a/b/x/in-b", "a/b/c/x/in-c"})
        WriteFileSize(t / f, 1);
    ASSERT_EQ(::symlink("b", (t / "a/link").c_str()), 0);
    WriteFileSize(t / "a/file", 1);

    auto down = [](Directory& dir, std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (!dir.Enter(name)) return false;
        return true;
    };
    Directory dir(2);
    ASSERT_TRUE(dir.Open(t.path(), false));
    ASSERT_TRUE(down(dir, {"a", "b", "c", "d"}));
    EXPECT_TRUE(Listed(dir).empty());
    dir.Leave(); // in c, still held
    ASSERT_TRUE(dir.Enter("x"));
    EXPECT_EQ(Listed(dir), std::set<std::string>{"in-c"});
    dir.Leave();
    dir.Leave(); // in b, let go when d was entered
    ASSERT_TRUE(dir.Enter("x"));
    EXPECT_EQ(Listed(dir), std::set<std::string>{"in-b"});
    dir.Leave();
    dir.Leave(); // in a
    EXPECT_FALSE(dir.Enter("link"));
    EXPECT_FALSE(dir.Enter("file"));
    EXPECT_FALSE(dir.Enter("missing"));
    ASSERT_TRUE(dir.Enter("x"));
    EXPECT_EQ(Listed(dir), std::set<std::string>{"in-a"});
    dir.Leave();
    dir.Leave();
    EXPECT_EQ(Listed(dir), (std::set<std::string>{"a"}));

    // A folder let go that is no longer the one entered: another folder, or
    // the same one reached through a link.
    struct Case {
        const char* what;
        std::function<void()> swap;
    };
    const Case cases[] = {
        {"another folder",
         [&] {
             ASSERT_EQ(::rename((t / "a").c_str(), (t / "old").c_str()), 0);
             MakeDir(t / "a");
             MakeDir(t / "a/b");
             MakeDir(t / "a/b/x");
         }},
        {"a link to itself",
         [&] {
             ASSERT_EQ(::rename((t / "a").c_str(), (t / "old").c_str()), 0);
             ASSERT_EQ(::symlink("old", (t / "a").c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(dir.Open(t.path(), false));
        ASSERT_TRUE(down(dir, {"a", "b", "c", "d"})) << c.what;
        c.swap();
        dir.Leave();
        dir.Leave(); // in b, reached again through a
        EXPECT_FALSE(dir.Enter("x")) << c.what;
        dir.Close();
        quorvel::test::RemoveTreeAt(AT_FDCWD, (t / "a").c_str());
        ASSERT_EQ(::rename((t / "old").c_str(), (t / "a").c_str()), 0);
    }
}

TEST(Directory, KnowsKernelPseudoFileSystems) {
    // What the mount table says of a few well-known places; the last mount on
    // a path is the one in effect. devtmpfs reports itself as tmpfs, so /dev
    // on most machines tells the two apart.
    std::map<std::string, std::string> types;
    std::ifstream mounts("/proc/self/mounts");
    std::string device, point, type, rest;
    while (mounts >> device >> point >> type && std::getline(mounts, rest))
        types[point] = type;
    if (types.empty()) GTEST_SKIP() << "no mount table";
    const std::set<std::string> pseudo = {"proc",    "sysfs",   "devtmpfs",   "devpts", "cgroup", "cgroup2",
                                          "debugfs", "tracefs", "securityfs", "pstore", "bpf",    "configfs",
                                          "fusectl", "mqueue",  "hugetlbfs",  "autofs"};
    int checked = 0;
    for (const char* folder : {"/proc", "/sys", "/dev", "/dev/pts", "/dev/shm", "/dev/mqueue", "/tmp", "/"}) {
        auto it = types.find(folder);
        Directory dir;
        if (it == types.end() || !dir.Open(folder, true)) continue;
        EXPECT_EQ(dir.OnKernelPseudoFileSystem(), pseudo.count(it->second) != 0)
            << folder << " " << it->second;
        ++checked;
    }
    EXPECT_GT(checked, 1);
}

// More folders than handles to hold: the shallowest are held, and a file
// deeper down is opened from its nearest held folder above, still checked
// to be the file that was sized; a folder with none held above it is opened
// by its path.
TEST(FolderHandles, FilesBeyondTheHeldFoldersOpenFromTheNearestHeldFolderAbove) {
    TempDir dir;
    TempDir elsewhere;
    const std::string top = dir.path(), a = top + "a/", b = a + "b/", c = b + "c/", x = top + "x/";
    for (const std::string& folder : {a, b, c, x})
        MakeDir(folder);
    const std::vector<std::string> folders = {c, a, b, x, elsewhere.path()};
    for (const std::string& folder : folders)
        WriteFileSize(folder + "f", static_cast<int64_t>(folder.size()));
    const auto identity = [&](size_t i) {
        struct stat st {};
        EXPECT_EQ(::stat((folders[i] + "f").c_str(), &st), 0);
        return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    };
    const auto size = [&](size_t i) { return static_cast<int64_t>(folders[i].size()); };

    for (size_t limit : {size_t{0}, size_t{3}, folders.size()}) {
        SCOPED_TRACE(limit);
        const int64_t spare = SpareFileHandles();
        {
            FolderHandles handles(folders, limit);
            if (limit == 3) {
                // elsewhere/, a/ and x/ are the shallowest; c/ and b/ open from a/.
                EXPECT_EQ(handles.Anchor(0), 1);
                EXPECT_EQ(handles.Anchor(1), 1);
                EXPECT_EQ(handles.Anchor(2), 1);
                EXPECT_EQ(handles.Anchor(3), 3);
                EXPECT_EQ(handles.Anchor(4), 4);
            }
            if (limit == 0) {
                for (size_t i = 0; i < folders.size(); ++i)
                    EXPECT_EQ(handles.Anchor(i), -1);
            }
            for (size_t i = 0; i < folders.size(); ++i) {
                FileReader file;
                ASSERT_TRUE(handles.Open(file, i, "f", identity(i), size(i))) << folders[i];
                std::string bytes(64, '\0');
                EXPECT_EQ(file.Read(bytes.data(), bytes.size()), size(i)) << folders[i];
                // Another file's identity, or another size: not the file the walk saw.
                FileReader other;
                EXPECT_FALSE(handles.Open(other, i, "f", identity((i + 1) % folders.size()), size(i)));
                EXPECT_EQ(other.OpenError(), ESTALE);
                EXPECT_FALSE(handles.Open(other, i, "f", identity(i), size(i) + 1));
                EXPECT_EQ(other.OpenError(), ESTALE);
            }
            EXPECT_LE(spare - SpareFileHandles(), static_cast<int64_t>(limit));
        }
        EXPECT_EQ(SpareFileHandles(), spare);
    }
}
