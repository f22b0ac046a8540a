// The folder walk on real trees: masks and filters, the order of PathList and
// ScanList, protected folders, stops, depth, and what the walk must never
// collect or enter (links, FIFOs, pseudo file systems, trashes, a folder or
// file twice).

#include "RecordingObserver.h"
#include "engine/Walk.h"
#include "platform/Directory.h"
#include "platform/FileSystem.h"
#include "support/FaultySystemCalls.h"
#include "support/ScopedEnv.h"
#include "support/TestTree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvel;
using quorvel::test::BindMount;
using quorvel::test::FolderChain;
using quorvel::test::MakeDir;
using quorvel::test::PseudoRandomBytes;
using quorvel::test::RecordingObserver;
using quorvel::test::ScopedEnv;
using quorvel::test::TempDir;
using quorvel::test::WriteFile;
using quorvel::test::WriteFileSize;

namespace {

// One search's walk over chosen folders.
// The walk's three switches, the folder lists left empty.
TWalkOptions Switches(bool excludeZero, bool protectSysFiles, bool protectSysFolders) {
    TWalkOptions options;
    options.ExcludeZero = excludeZero;
    options.ProtectSysFiles = protectSysFiles;
    options.ProtectSysFolders = protectSysFolders;
    return options;
}

struct Walk {
    TSearchState state;
    std::atomic<bool> stopped{false};
    RecordingObserver observer;
    TWalkOptions options = Switches(false, false, false);

    Walk() {
        observer.stopped = &stopped;
        state.MaskList = {"*.*"};
    }

    Walk& Run(const std::vector<std::string>& folders) {
        Walker walker(state, options, stopped, observer);
        for (const std::string& f : folders)
            walker.SearchDirectory(f);
        return *this;
    }

    // Full paths in ScanList order, with `root` cut off the front.
    std::vector<std::string> Files(const std::string& root) const {
        std::vector<std::string> out;
        for (const TFileInfoType& f : state.ScanList) {
            std::string p = state.FullPath(f);
            out.push_back(p.compare(0, root.size(), root) == 0 ? p.substr(root.size()) : p);
        }
        return out;
    }
    std::set<std::string> FileSet(const std::string& root) const {
        auto v = Files(root);
        return {v.begin(), v.end()};
    }
    std::vector<std::string> Paths(const std::string& root) const {
        std::vector<std::string> out;
        for (const std::string& p : state.PathList)
            out.push_back(p.compare(0, root.size(), root) == 0 ? p.substr(root.size()) : p);
        return out;
    }
};

// Names of a folder in the order the file system lists them.
std::vector<std::string> ListingOrder(const std::string& folder) {
    platform::Directory dir;
    std::vector<std::string> names;
    if (dir.Open(folder, true) && dir.ReadEntries())
        for (size_t i = 0; i < dir.Count(); ++i)
            names.emplace_back(dir.Name(i));
    return names;
}

void Link(const std::string& target, const std::string& at) {
    ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
}

} // namespace

TEST(MatchesMask, WindowsWildcardRules) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    const Case cases[] = {
        {"report.txt", "*.*", true},
        {"README", "*.*", true}, // no dot, still everything
        {".bashrc", "*.*", true},
        {"a", "*", true},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {".txt", "?.txt", false}, // "?" is exactly one character
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"Photo.JPG", "*.jpg", true}, // letters without case
        {"photo.jpg", "PHOTO.*", true},
        {"photo", "photo.*", true}, // ".*" may stand for no extension
        {"photo.jpg.bak", "*.jpg", false},
        {"a.b.c", "*.c", true},
        {"aXbXc", "a*b*c", true},
        {"aXbX", "a*b*c", false},
        {"abcabd", "*abd", true}, // needs the star to back-track
        {"", "*", true},
        {"x", "", false},
        {"caf\xe9.txt", "*.TXT", true},                        // bytes that are not UTF-8 pass through
        {"\xc3\x89T\xc3\x89.txt", "\xc3\xa9t\xc3\xa9*", true}, // "ÉTÉ.txt" vs "été*": case beyond ASCII
        {"\xce\xa9MEGA", "\xcf\x89mega", true},                // Greek "ΩMEGA" vs "ωmega"
        {"\xe2\x84\xaa.bin", "k.*", true},                     // the Kelvin sign folds to "k"
        {"gro\xc3\x9f", "GROSS", false},                       // "ß" is one character, not "ss"
        {"\xc3\xa9.txt", "?.txt", true},                       // "?" takes "é" whole, two bytes
        {"\xe4\xb8\xad.txt", "*.*", true},                     // "中.txt": no letter case at all
        {"bad\xff\xfe", "*", true},                            // not UTF-8 at all
        {"bad\xff\xfe", "BAD\xff\xfe", true},                  // its own bytes, letters folded
        {"caf\xc9", "CAF\xe9", false}, // Latin-1 "É"/"é" are bytes here, not letters
        {"x\xe2\x84", "X??", true},    // a cut-off sequence counts byte by byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " vs " << c.mask;
}

TEST(Walk, FiltersAndMasks) {
    TempDir t;
    WriteFileSize(t / "a.txt", 10);
    WriteFileSize(t / "b.TXT", 10);
    WriteFileSize(t / "noext", 10);
    WriteFileSize(t / "empty.txt", 0);
    WriteFileSize(t / "s1023.bin", 1023);
    WriteFileSize(t / "s1024.bin", 1024);
    WriteFileSize(t / "s1025.bin", 1025);
    WriteFileSize(t / "LIB.DLL", 10);
    WriteFileSize(t / "drv.a.sys", 10);
    WriteFileSize(t / "x.ocx.txt", 10);
    WriteFileSize(t / "plain.drv", 10);
    WriteFileSize(t / "drv", 10);

    struct Case {
        const char* what;
        std::vector<std::string> masks;
        TWalkOptions options;
        int64_t min, max;
        std::set<std::string> expected;
    };
    const std::set<std::string> all = {"a.txt",     "b.TXT",     "noext",     "empty.txt",
                                       "s1023.bin", "s1024.bin", "s1025.bin", "LIB.DLL",
                                       "drv.a.sys", "x.ocx.txt", "plain.drv", "drv"};
    const TWalkOptions none = Switches(false, false, false);
    const Case cases[] = {
        {"everything", {"*.*"}, none, 0, -1, all},
        {"same mask twice", {"*.txt", "*.txt"}, none, 0, -1, {"a.txt", "b.TXT", "empty.txt", "x.ocx.txt"}},
        {"two masks, one file", {"a*", "*.txt"}, none, 0, -1, {"a.txt", "b.TXT", "empty.txt", "x.ocx.txt"}},
        {"question mark", {"?.txt"}, none, 0, -1, {"a.txt", "b.TXT"}},
        {"case", {"*.TXT"}, none, 0, -1, {"a.txt", "b.TXT", "empty.txt", "x.ocx.txt"}},
        {"exactly 1024", {"*.*"}, none, 1024, 1024, {"s1024.bin"}},
        {"minimum only", {"*.bin"}, none, 1024, -1, {"s1024.bin", "s1025.bin"}},
        {"zero-byte", {"*.txt"}, Switches(true, false, false), 0, -1, {"a.txt", "b.TXT", "x.ocx.txt"}},
        {"zero-byte kept when off", {"empty*"}, none, 0, -1, {"empty.txt"}},
        {"protected extensions",
         {"*.*"},
         Switches(false, true, false),
         0,
         -1,
         {"a.txt", "b.TXT", "noext", "empty.txt", "s1023.bin", "s1024.bin", "s1025.bin", "x.ocx.txt", "drv"}},
        {"no masks", {}, none, 0, -1, {}},
        {"mask matching nothing", {"*.none"}, none, 0, -1, {}},
    };
    for (const Case& c : cases) {
        Walk w;
        w.state.MaskList = c.masks;
        w.options = c.options;
        w.state.MinSize = c.min;
        w.state.MaxSize = c.max;
        w.Run({t.path()});
        auto files = w.Files(t.path());
        EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), c.expected) << c.what;
        EXPECT_EQ(files.size(), c.expected.size()) << c.what << ": a file was collected twice";
        EXPECT_EQ(w.state.PathList.size(), c.expected.empty() ? 0u : 1u) << c.what;
    }
}

TEST(Walk, FilesComeMaskByMaskInListingOrder) {
    TempDir t;
    for (const char* n : {"q.b", "w.a", "e.b", "r.a", "t.b", "y.a", "u.c"})
        WriteFileSize(t / n, 5);
    Walk w;
    w.state.MaskList = {"*.b", "*.a", "*.*"};
    w.Run({t.path()});

    std::vector<std::string> expected;
    const auto listing = ListingOrder(t.path());
    for (const char* ext : {".b", ".a", ".c"})
        for (const std::string& n : listing)
            if (n.size() > 2 && n.substr(n.size() - 2) == ext) expected.push_back(n);
    EXPECT_EQ(w.Files(t.path()), expected);
}

// The walk keeps its files in pieces and hands them over whole, in order,
// across the pieces' seams.
TEST(Walk, ManyFilesComeWholeAndInListingOrder) {
    TempDir t;
    constexpr int Files = 16384 * 2 + 7;
    for (int i = 0; i < Files; ++i) {
        const int fd = ::open((t / ("f" + std::to_string(i))).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    MakeDir(t / "z"); // visited, with a yield, once the files are kept
    Walk w;
    int32_t countedAtLastYield = 0;
    w.observer.onYield = [&](int) { countedAtLastYield = w.state.ScanHigh() + 1 + w.state.WalkedFiles; };
    w.Run({t.path()});
    std::vector<std::string> expected = ListingOrder(t.path());
    expected.erase(std::find(expected.begin(), expected.end(), "z"));
    EXPECT_EQ(w.Files(t.path()), expected);
    EXPECT_EQ(w.state.WalkedFiles, 0);
    EXPECT_EQ(countedAtLastYield, Files); // what the status line shows
}

TEST(Walk, RecordsWhatTheFileSystemSays) {
    TempDir t;
    WriteFileSize(t / "ro.bin", 3);
    WriteFileSize(t / ".hidden", 4);
    WriteFile(t / "caf\xe9.txt", "not utf-8 name");
    ASSERT_EQ(::chmod((t / "ro.bin").c_str(), 0444), 0);
    const std::time_t when = 1700000000; // 2023, inside the DOS range
    const struct timespec times[2] = {{when, 0}, {when, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (t / "ro.bin").c_str(), times, 0), 0);

    Walk w;
    w.Run({t.path()});
    EXPECT_EQ(w.state.PathRootLengths, std::vector<uint32_t>{uint32_t(w.state.PathList[0].size())});
    ASSERT_EQ(w.state.ScanList.size(), 3u);
    ASSERT_EQ(w.Paths(""), std::vector<std::string>{t.path()});
    for (const TFileInfoType& f : w.state.ScanList) {
        EXPECT_EQ(f.DirIndex, 0);
        EXPECT_EQ(f.Crc, 0u);
        EXPECT_EQ(f.Group, 0);
        EXPECT_FALSE(f.Checked || f.Deleted || f.Candidate);
        struct stat st {};
        ASSERT_EQ(::lstat(w.state.FullPath(f).c_str(), &st), 0) << f.Name;
        EXPECT_EQ(f.Device(), static_cast<uint64_t>(st.st_dev)) << f.Name;
        EXPECT_EQ(f.Inode, static_cast<uint64_t>(st.st_ino)) << f.Name;
        // To the nanosecond: what tells a rewrite with the old date put back.
        EXPECT_EQ(f.ModifyNs, platform::NanosecondsOf(st.st_mtim)) << f.Name;
        EXPECT_EQ(f.ChangeNs, platform::NanosecondsOf(st.st_ctim)) << f.Name;
        if (f.Name == "ro.bin") {
            EXPECT_EQ(f.ModifyNs, when * 1000000000 + 123456789);
            EXPECT_EQ(f.Attributes, faReadOnly);
            EXPECT_EQ(f.Size, 3);
            EXPECT_EQ(f.FileDate, platform::DosDateTimeFromTime(when));
            EXPECT_NE(f.FileDate, 0);
        } else if (f.Name == ".hidden") {
            EXPECT_EQ(f.Attributes, faHidden);
        } else {
            EXPECT_EQ(f.Name, "caf\xe9.txt");
            EXPECT_EQ(f.Size, 14);
            EXPECT_TRUE(platform::FilePresent(w.state.FullPath(f)));
        }
    }
}

TEST(Walk, SparseFourGibibyteFileIsNotZeroByte) {
    TempDir t;
    WriteFile(t / "big", "");
    ASSERT_EQ(::truncate((t / "big").c_str(), int64_t{4} << 30), 0);
    Walk w;
    w.options.ExcludeZero = true;
    w.Run({t.path()});
    ASSERT_EQ(w.state.ScanList.size(), 1u);
    EXPECT_EQ(w.state.ScanList[0].Size, int64_t{4} << 30);
}

TEST(Walk, PathListHoldsFoldersWithKeptFilesInPreOrder) {
    TempDir t;
    // filtered/ holds only a zero-byte file; its sub-folder holds a kept one.
    MakeDir(t / "filtered");
    WriteFileSize(t / "filtered/zero", 0);
    MakeDir(t / "filtered/sub");
    WriteFileSize(t / "filtered/sub/k", 1);
    for (const char* d : {"d1", "d2", "d3", "d4"}) {
        MakeDir(t / d);
        WriteFileSize(t / (std::string(d) + "/f"), 1);
        MakeDir(t / (std::string(d) + "/inner"));
        WriteFileSize(t / (std::string(d) + "/inner/g"), 1);
    }
    WriteFileSize(t / "top", 1);

    Walk w;
    w.options.ExcludeZero = true;
    w.Run({t.path()});

    // Expected: the root's files, then each sub-folder's subtree whole, in
    // the order the root lists them.
    std::vector<std::string> expected = {""};
    for (const std::string& n : ListingOrder(t.path())) {
        if (n == "filtered")
            expected.push_back("filtered/sub/");
        else if (n != "top")
            expected.insert(expected.end(), {n + "/", n + "/inner/"});
    }
    EXPECT_EQ(w.Paths(t.path()), expected);

    // ScanList follows PathList: DirIndex never goes back.
    for (size_t i = 1; i < w.state.ScanList.size(); ++i)
        EXPECT_LE(w.state.ScanList[i - 1].DirIndex, w.state.ScanList[i].DirIndex);
    EXPECT_EQ(w.state.ScanList.size(), 10u);
    EXPECT_EQ(w.FileSet(t.path()).count("filtered/zero"), 0u);
}

TEST(Walk, ProtectedFoldersOnWholeComponents) {
    TempDir t;
    for (const char* d : {"usr", "usr/deep", "usrlocal", "other"})
        MakeDir(t / d);
    WriteFileSize(t / "usr/f", 1);
    WriteFileSize(t / "usr/deep/f", 1);
    WriteFileSize(t / "usrlocal/g", 1);
    WriteFileSize(t / "other/h", 1);
    Link(t / "usr/deep", t / "other/into-usr");

    struct Case {
        const char* what;
        std::vector<std::string> systemFolders;
        bool protect;
        std::string chosen;
        std::set<std::string> expected;
    };
    const std::set<std::string> all = {"usr/f", "usr/deep/f", "usrlocal/g", "other/h"};
    const Case cases[] = {
        {"protected", {t / "usr/"}, true, t.path(), {"usrlocal/g", "other/h"}},
        {"without trailing separator", {t / "usr"}, true, t.path(), {"usrlocal/g", "other/h"}},
        {"switch off", {t / "usr/"}, false, t.path(), all},
        {"empty text protects nothing", {""}, true, t.path(), all},
        {"chosen inside", {t / "usr/"}, true, t / "usr/deep/", {}},
        {"reached through ..", {t / "usr/"}, true, t / "usrlocal/../usr/", {}},
        {"reached through a link", {t / "usr/"}, true, t / "other/into-usr/", {}},
    };
    for (const Case& c : cases) {
        Walk w;
        w.state.SystemFolders = c.systemFolders;
        w.options.ProtectSysFolders = c.protect;
        w.Run({c.chosen});
        EXPECT_EQ(w.FileSet(t.path()), c.expected) << c.what;
    }
}

TEST(Walk, StopEndsTheWalkAtOnce) {
    TempDir t;
    for (int i = 0; i < 20; ++i) {
        const std::string d = t / ("d" + std::to_string(i));
        MakeDir(d);
        for (int j = 0; j < 5; ++j)
            WriteFileSize(d + "/f" + std::to_string(j), 1);
    }
    for (int stopAt : {1, 2, 3, 8, 15}) {
        Walk w;
        size_t keptAtStop = 0;
        int yieldsAtStop = 0;
        w.observer.stopAtYield = stopAt;
        w.observer.onYield = [&](int n) {
            if (n == stopAt) {
                keptAtStop = w.state.ScanList.size() + static_cast<size_t>(w.state.WalkedFiles);
                yieldsAtStop = n;
            }
        };
        w.Run({t.path()});
        EXPECT_TRUE(w.stopped);
        EXPECT_EQ(w.observer.yields, yieldsAtStop) << "yielded after the stop, stop at " << stopAt;
        // The one file whose folder was just recorded is still added, so that
        // PathList never names a folder without a file.
        EXPECT_LE(w.state.ScanList.size(), keptAtStop + 1) << stopAt;
        EXPECT_LT(w.state.ScanList.size(), 100u);
        for (int32_t i = 0; i <= w.state.PathHigh(); ++i)
            EXPECT_TRUE(std::any_of(w.state.ScanList.begin(), w.state.ScanList.end(),
                                    [&](const TFileInfoType& f) { return f.DirIndex == i; }));
    }
}

TEST(Walk, OneYieldPerFolderAndOnePerRecordedFolder) {
    TempDir t;
    MakeDir(t / "a");
    MakeDir(t / "b");
    WriteFileSize(t / "a/x", 1);
    WriteFileSize(t / "a/y", 1);
    Walk w;
    w.Run({t.path()});
    // Three visits (root, a, b) and one recorded folder (a).
    EXPECT_EQ(w.observer.yields, 4);
}

TEST(Walk, LinksInsideChosenFoldersAreNotFollowed) {
    TempDir t;
    TempDir outside;
    MakeDir(t / "a");
    MakeDir(t / "b");
    WriteFileSize(t / "b/real", 1);
    Link("../b", t / "a/to-b");        // reaches b, which the walk covers anyway
    Link(outside.path(), t / "a/ext"); // reaches a tree only the link leads to
    WriteFileSize(outside / "o", 1);
    Link(t / "b/real", t / "file-link"); // a link to a file is never collected
    Link("/", t / "a/to-root");

    Walk w;
    w.Run({t.path()});
    EXPECT_EQ(w.Files(t.path()), std::vector<std::string>{"b/real"});
    EXPECT_EQ(w.Paths(t.path()), std::vector<std::string>{"b/"});

    // A chosen folder that is itself a link is searched at its target, under
    // the name it was chosen by.
    Walk chosen;
    chosen.Run({t / "a/ext"});
    EXPECT_EQ(chosen.Files(t.path()), std::vector<std::string>{"a/ext/o"});
}

// A folder swapped for a link after its parent was listed, and one swapped
// while a folder below it is still to be entered: the link is followed in
// neither case, so nothing from outside is collected, and the folder below is
// still the one that was listed. Each folder holds one sub-folder, so the
// visits yield in a known order: the root 1, b 2, b/c 3.
TEST(Walk, FolderSwappedForALinkMidWalkIsNotFollowed) {
    struct Case {
        int swapAt;
        bool listedFileFound;
    };
    for (const Case c : {Case{2, false}, Case{3, true}}) {
        TempDir t, outside;
        MakeDir(t / "b");
        MakeDir(t / "b/c");
        WriteFileSize(t / "b/c/f", 1);
        MakeDir(outside / "c");
        WriteFileSize(outside / "c/o", 1);
        WriteFileSize(outside / "o", 1);
        Walk w;
        bool swapped = false;
        w.observer.onYield = [&](int n) {
            if (n != c.swapAt) return;
            swapped = ::rename((t / "b").c_str(), (t / "b-moved").c_str()) == 0 &&
                      ::symlink(outside.path().c_str(), (t / "b").c_str()) == 0;
        };
        w.Run({t.path()});
        ASSERT_TRUE(swapped) << c.swapAt;
        struct stat listed {};
        ASSERT_EQ(::stat((t / "b-moved/c/f").c_str(), &listed), 0);
        std::vector<uint64_t> inodes;
        for (const TFileInfoType& f : w.state.ScanList)
            inodes.push_back(f.Inode);
        EXPECT_EQ(inodes, c.listedFileFound ? std::vector<uint64_t>{static_cast<uint64_t>(listed.st_ino)}
                                            : std::vector<uint64_t>{})
            << "swapped at yield " << c.swapAt;
    }
}

TEST(Walk, FolderReachedAgainThroughALinkIsWalkedOnce) {
    TempDir t;
    MakeDir(t / "a");
    MakeDir(t / "a/b");
    WriteFileSize(t / "a/b/f", 1);
    Link("..", t / "a/b/up");
    Link(".", t / "a/self");
    Link(t.path(), t / "a/b/root");
    Link("loop2", t / "loop1"); // a link cycle that resolves to nothing
    Link("loop1", t / "loop2");

    // Chosen folders that name a/ through links again.
    Walk w;
    w.Run({t / "a/", t / "a/b/up/", t / "a/self", t / "loop1"});
    EXPECT_EQ(w.Files(t.path()), std::vector<std::string>{"a/b/f"});
}

// A copy sent to the trash earlier is no duplicate of the live file: the
// home trash met inside a chosen folder is not searched, however
// $XDG_DATA_HOME names it, but a trash chosen (or a folder inside it) is.
TEST(Walk, HomeTrashIsSearchedOnlyWhenChosen) {
    TempDir t;
    for (const char* d : {"home", "home/.local", "home/.local/share", "home/.local/share/Trash",
                          "home/.local/share/Trash/files", "home/Trash", "home/.Trash-1000"})
        MakeDir(t / d);
    WriteFileSize(t / "home/live", 1);
    WriteFileSize(t / "home/.local/share/Trash/files/live", 1);
    WriteFileSize(t / "home/Trash/not-a-trash", 1);
    WriteFileSize(t / "home/.Trash-1000/not-at-a-volume-top", 1);
    Link(t / "home/.local/share", t / "data-link");

    const std::string trash = "home/.local/share/Trash/";
    const std::set<std::string> outside = {"home/live", "home/Trash/not-a-trash",
                                           "home/.Trash-1000/not-at-a-volume-top"};
    std::set<std::string> everything = outside;
    everything.insert(trash + "files/live");
    struct Case {
        const char* what;
        std::string dataHome;
        std::vector<std::string> chosen;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        {"met inside", t / "home/.local/share", {t / "home/"}, outside},
        {"data home through a link", t / "data-link", {t / "home/"}, outside},
        {"data home elsewhere", t / "nowhere", {t / "home/"}, everything},
        {"chosen", t / "home/.local/share", {t / trash}, {trash + "files/live"}},
        {"chosen inside", t / "home/.local/share", {t / (trash + "files")}, {trash + "files/live"}},
        {"chosen after its parent", t / "home/.local/share", {t / "home/", t / trash}, everything},
    };
    for (const Case& c : cases) {
        const ScopedEnv env("XDG_DATA_HOME", c.dataHome);
        Walk w;
        w.Run(c.chosen);
        EXPECT_EQ(w.FileSet(t.path()), c.expected) << c.what;
    }
}

// At the top folder of a volume (here a bind mount, same device) .Trash-$uid
// and the shared .Trash are trashes; below the top they are folders.
TEST(Walk, VolumeTrashesAreSkippedOnlyAtAVolumeTop) {
    if (::geteuid() != 0) GTEST_SKIP() << "a volume top needs a bind mount, which needs root";
    TempDir t;
    MakeDir(t / "vol");
    const BindMount volume(t / "vol", t / "vol");
    if (!volume.Mounted()) GTEST_SKIP() << "cannot bind-mount here: " << volume.Error();
    for (const char* d : {".Trash-1000", ".Trash-1000/files", ".Trash", ".Trash/1000", ".Trash/1000/files",
                          ".Trash-abc", "sub", "sub/.Trash-1000"})
        MakeDir(t / "vol/" + d);
    for (const char* f :
         {"live", ".Trash-1000/files/live", ".Trash/1000/files/live", ".Trash-abc/f", "sub/.Trash-1000/f"})
        WriteFileSize(t / "vol/" + f, 1);
    const std::set<std::string> searched = {"vol/live", "vol/.Trash-abc/f", "vol/sub/.Trash-1000/f"};

    for (const std::string& chosen : {t.path(), t / "vol/"}) {
        Walk w;
        w.Run({chosen});
        EXPECT_EQ(w.FileSet(t.path()), searched) << chosen;
    }
    Walk chosen;
    chosen.Run({t / "vol/.Trash-1000/", t / "vol/.Trash/"});
    EXPECT_EQ(chosen.FileSet(t.path()),
              (std::set<std::string>{"vol/.Trash-1000/files/live", "vol/.Trash/1000/files/live"}));
}

TEST(Walk, HardLinkedFileIsCollectedOnce) {
    TempDir t;
    MakeDir(t / "one");
    MakeDir(t / "two");
    WriteFileSize(t / "one/f", 10);
    ASSERT_EQ(::link((t / "one/f").c_str(), (t / "two/g").c_str()), 0);
    ASSERT_EQ(::link((t / "one/f").c_str(), (t / "two/h").c_str()), 0);

    Walk w;
    w.Run({t / "one/", t / "two/"});
    EXPECT_EQ(w.Files(t.path()), std::vector<std::string>{"one/f"});
    // The second folder kept nothing, so it is not recorded either.
    EXPECT_EQ(w.Paths(t.path()), std::vector<std::string>{"one/"});
}

TEST(Walk, FileAndFolderSeenAgainThroughBindMountsAreCollectedOnce) {
    if (::geteuid() != 0) GTEST_SKIP() << "bind mounts need root";
    TempDir t;
    MakeDir(t / "real");
    WriteFileSize(t / "real/f", 10);
    WriteFileSize(t / "file", 10, 'y');
    WriteFile(t / "file-again", "");
    MakeDir(t / "folder-again");
    const BindMount file(t / "file", t / "file-again");
    if (!file.Mounted()) GTEST_SKIP() << "cannot bind-mount here: " << file.Error();
    const BindMount folder(t / "real", t / "folder-again");
    ASSERT_TRUE(folder.Mounted()) << folder.Error();

    Walk w;
    w.Run({t.path()});
    const auto files = w.FileSet(t.path());
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(files.count("file") + files.count("file-again"), 1u);
    EXPECT_EQ(files.count("real/f") + files.count("folder-again/f"), 1u);
}

TEST(Walk, FoldersDeeperThanPathMaxAreEntered) {
    TempDir t;
    FolderChain chain(t.path());
    const std::string name(200, 'd');
    const std::string twin = PseudoRandomBytes(3000, 1);
    chain.Enter(name);
    chain.Write("top", twin);
    for (int level = 1; level < 40; ++level)
        chain.Enter(name);
    chain.Write("deep1", twin);
    chain.Write("deep2", twin);
    const std::string deep = chain.path();
    ASSERT_GT(deep.size(), 8000u);

    // The deep part is abbreviated, so that a failure stays readable.
    auto shown = [&](std::string p) {
        if (p.compare(0, deep.size(), deep) == 0) return "<deep>/" + p.substr(deep.size());
        return p.compare(0, t.path().size(), t.path()) == 0 ? p.substr(t.path().size()) : p;
    };
    Walk w;
    w.Run({t.path()});
    std::set<std::string> files;
    for (const TFileInfoType& f : w.state.ScanList)
        files.insert(shown(w.state.FullPath(f)));
    EXPECT_EQ(files, (std::set<std::string>{name + "/top", "<deep>/deep1", "<deep>/deep2"}));
    std::vector<std::string> paths;
    for (const std::string& p : w.state.PathList)
        paths.push_back(shown(p));
    EXPECT_EQ(paths, (std::vector<std::string>{name + "/", "<deep>/"}));

    // Chosen at that depth, where the folder's real path cannot be resolved.
    Walk chosen;
    chosen.options.ProtectSysFolders = true;
    chosen.state.SystemFolders = {"/usr/"};
    chosen.Run({deep});
    EXPECT_EQ(chosen.FileSet(deep), (std::set<std::string>{"deep1", "deep2"}));
}

TEST(Walk, SpecialFilesAreNotCollectedAndNotOpened) {
    TempDir t;
    WriteFileSize(t / "regular", 1);
    ASSERT_EQ(::mkfifo((t / "pipe").c_str(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = t / "sock";
    ASSERT_LT(sockPath.size(), sizeof(addr.sun_path));
    std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);

    // Any open of the FIFO would show here (and a blocking one would hang).
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (t / "pipe").c_str(), IN_OPEN | IN_ACCESS), 0);

    Walk w;
    w.state.MaskList = {"*"};
    w.Run({t.path()});
    EXPECT_EQ(w.Files(t.path()), std::vector<std::string>{"regular"});

    char buffer[4096];
    EXPECT_LT(::read(watch, buffer, sizeof buffer), 0) << "the FIFO was opened";
    ::close(watch);
    ::close(sock);
}

TEST(Walk, KernelPseudoFileSystemsAreNeverEntered) {
    TempDir t;
    WriteFileSize(t / "mine", 1);
    std::vector<std::string> chosen = {t.path(), "/proc/self/", "/sys/kernel/"};
    // Chosen under another name, through a link.
    for (const char* target : {"/proc", "/sys", "/dev", "/dev/pts"}) {
        if (!platform::FolderExists(target)) continue;
        chosen.push_back(t / (std::string("to") + (std::strrchr(target, '/') + 1)));
        Link(target, chosen.back());
    }

    Walk w;
    w.state.MaskList = {"*"};
    w.Run(chosen);
    EXPECT_EQ(w.Files(t.path()), std::vector<std::string>{"mine"});
    EXPECT_EQ(w.Paths(""), std::vector<std::string>{t.path()});
}

TEST(Walk, TmpfsIsNotMistakenForDevtmpfs) {
    if (!platform::FolderExists("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    char tmpl[] = "/dev/shm/quorvel-test-XXXXXX";
    if (!::mkdtemp(tmpl)) GTEST_SKIP() << "cannot write /dev/shm";
    const std::string dir = std::string(tmpl) + "/";
    WriteFileSize(dir + "f", 1);
    Walk w;
    w.Run({dir});
    EXPECT_EQ(w.Files(dir), std::vector<std::string>{"f"});
    ::unlink((dir + "f").c_str());
    ::rmdir(tmpl);
}

// A folder whose listing fails (EIO from the disk, through the seam) yields
// what was read before the fault, here nothing; the walk goes on with the
// others.
TEST(Walk, AFolderWhoseListingFailsIsPassedOver) {
    TempDir t;
    MakeDir(t / "bad");
    WriteFileSize(t / "bad/lost", 1);
    MakeDir(t / "good");
    WriteFileSize(t / "good/seen", 1);
    platform::FaultySystemCalls calls(
        {platform::Fault(platform::SystemCall::List, EIO, 1, 0, platform::PathContains("/bad"))});
    Walk w;
    {
        platform::ScopedSystemCalls scope(calls);
        w.Run({t.path()});
    }
    EXPECT_GT(calls.Struck(), 0);
    EXPECT_EQ(w.Files(t.path()), std::vector<std::string>{"good/seen"});
}

TEST(Walk, UnreadableFolderIsSkippedSilently) {
    TempDir t;
    MakeDir(t / "locked");
    WriteFileSize(t / "locked/hidden", 1);
    MakeDir(t / "open");
    WriteFileSize(t / "open/seen", 1);
    ASSERT_EQ(::chmod((t / "locked").c_str(), 0), 0);
    ASSERT_EQ(::chmod(t.path().c_str(), 0755), 0);

    // Root reads every folder, so the walk runs as "nobody" in a child.
    auto walkSeesOnlyOpen = [&]() {
        Walk w;
        w.Run({t.path()});
        return w.Files(t.path()) == std::vector<std::string>{"open/seen"};
    };
    if (::geteuid() != 0) {
        EXPECT_TRUE(walkSeesOnlyOpen());
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(walkSeesOnlyOpen() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2 = could not drop privileges, 1 = wrong files";
}

TEST(Walk, EmptyFolderTextMeansTheCurrentFolder) {
    TempDir t;
    WriteFileSize(t / "here", 1);
    const std::string before = platform::GetDriveFolder(0);
    ASSERT_TRUE(platform::SetCurrentFolder(t.path()));
    Walk w;
    w.Run({""});
    ASSERT_TRUE(platform::SetCurrentFolder(before));
    EXPECT_EQ(w.Files(t.path()), std::vector<std::string>{"here"});
}

TEST(Walk, ChosenFolderWithoutSeparatorAndMissingFolder) {
    TempDir t;
    WriteFileSize(t / "f", 1);
    Walk w;
    const std::string noSeparator = t.path().substr(0, t.path().size() - 1);
    w.Run({t / "missing", noSeparator, t / "f"});
    EXPECT_EQ(w.Paths(""), std::vector<std::string>{t.path()});
    EXPECT_EQ(w.Files(t.path()), std::vector<std::string>{"f"});
}

// The listing threads list folders ahead, and below them, in whatever order
// the threads happen to take them; the walk must come out exactly as on one thread: the
// same files in the same order, each hard link given to the name met first,
// the same folders recorded, reference and excluded folders alike. A wide
// and deep tree gives the interleavings room, and each case runs repeatedly.
TEST(WalkThreads, ListingThreadsListExactlyAsOne) {
    TempDir t;
    MakeDir(t / "ref");
    WriteFileSize(t / "ref/r", 7);
    for (int a = 0; a < 12; ++a) {
        const std::string da = "a" + std::to_string(a);
        MakeDir(t / da);
        WriteFileSize(t / da + "/top.txt", a + 1);
        for (int b = 0; b < 6; ++b) {
            const std::string db = da + "/b" + std::to_string(b);
            MakeDir(t / db);
            MakeDir(t / db + "/skip");
            WriteFileSize(t / db + "/skip/hidden.txt", 5);
            for (int c = 0; c < 3; ++c) {
                const std::string dc = db + "/c" + std::to_string(c);
                MakeDir(t / dc);
                WriteFileSize(t / dc + "/f.txt", 1 + (a + b + c) % 4);
                WriteFileSize(t / dc + "/g.bin", 0);
                // A hard link into the next top folder: which name it keeps
                // depends on which one the walk meets first.
                const std::string next = "a" + std::to_string((a + 1) % 12);
                MakeDir(t / next);
                ASSERT_EQ(::link((t / dc + "/f.txt").c_str(),
                                 (t / next + "/l" + std::to_string(a * 18 + b * 3 + c)).c_str()),
                          0);
            }
        }
    }

    struct Case {
        const char* name;
        std::vector<std::string> masks;
        bool excludeZero;
        std::vector<std::string> excludedNames;
        std::vector<std::string> referenceFolders;
        std::vector<platform::Fault> faults; // every matching call, on whichever thread
    };
    using platform::Fault;
    using platform::PathContains;
    using platform::SystemCall;
    const Case cases[] = {
        {"every file", {"*.*"}, false, {}, {}, {}},
        {"two masks, zero-byte files left out", {"*.bin", "*.txt"}, true, {}, {}, {}},
        {"an excluded name and a reference folder", {"*"}, false, {"skip"}, {t / "ref"}, {}},
        {"folders that cannot be listed, entered or examined",
         {"*.*"},
         false,
         {},
         {},
         {Fault(SystemCall::List, EIO, 1, 0, PathContains("/a3/b1")),
          Fault(SystemCall::Open, EACCES, 1, 0, PathContains("/a5/b4")),
          Fault(SystemCall::Status, EIO, 1, 0, PathContains("/a7/b2/c1/"))}},
    };
    for (const Case& c : cases) {
        platform::FaultySystemCalls calls(c.faults);
        platform::ScopedSystemCalls scope(calls);
        auto walk = [&](int threads, Walk& w) {
            w.state.MaskList = c.masks;
            w.options.ExcludeZero = c.excludeZero;
            w.options.ExcludedNames = c.excludedNames;
            w.options.ReferenceFolders = c.referenceFolders;
            w.options.Threads = threads;
            w.Run({t.path()});
        };
        Walk one;
        walk(1, one);
        ASSERT_GT(one.state.ScanList.size(), 100u) << c.name;
        EXPECT_EQ(calls.Struck() > 0, !c.faults.empty()) << c.name;
        for (int round = 0; round < 10; ++round) {
            const int threads = 2 + round % 4;
            Walk two;
            walk(threads, two);
            EXPECT_EQ(two.Files(t.path()), one.Files(t.path())) << c.name << ", threads " << threads;
            EXPECT_EQ(two.Paths(t.path()), one.Paths(t.path())) << c.name << ", threads " << threads;
            EXPECT_EQ(two.state.PathReference, one.state.PathReference) << c.name << ", threads " << threads;
            for (size_t i = 0; i < one.state.ScanList.size() && i < two.state.ScanList.size(); ++i)
                EXPECT_EQ(two.state.ScanList[i].DirIndex, one.state.ScanList[i].DirIndex)
                    << c.name << ", threads " << threads;
        }
    }
}
