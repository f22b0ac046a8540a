// Faults injected into the system calls under the commands (the platform's
// seam): the user sees the command's box with the system's error code, the
// file is whole at its old place and stays marked, no partial copy is left,
// and the loop goes on with the next file.
#include "ActionFixture.h"
#include "actions/loops/FileActionCommands.h"
#include "support/FaultySystemCalls.h"

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;
using platform::Fault;
using platform::FaultySystemCalls;
using platform::PathContains;
using platform::SystemCall;

namespace {

// Every entry of a folder, hidden ones included.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

using FaultTest = ActionFixture;

} // namespace

TEST_F(FaultTest, AFailedFileIsToldKeptWholeAndMarked) {
    using TCommand = int32_t (*)(TSearchState&, TGlobalState&, FileActionObserver&, RunJournals*);
    const auto first = PathContains("/a.bin");
    const Fault exdev{SystemCall::Rename, EXDEV, 1, 1, first};
    struct Case {
        const char* What;
        TCommand Run;
        uint8_t Accepted;
        std::vector<Fault> Faults;
        std::string Box; // after "Cannot "
        int32_t Done;
        std::vector<std::string> Left; // in the files' folder afterwards
    };
    const std::vector<std::string> onlyFailed = {"a.bin"};
    const std::vector<std::string> both = {"a.bin", "b.bin"};
    const Case cases[] = {
        {"trash: EIO renaming into the trash",
         DeleteSelected,
         1,
         {{SystemCall::Rename, EIO, 1, 1, first}},
         "delete file \"a.bin\"\n\rError code: 5",
         1,
         onlyFailed},
        // The second fault keeps the test away from the machine's own volume trash.
        {"trash: EACCES on the trash folder",
         DeleteSelected,
         1,
         {{SystemCall::MakeFolder, EACCES, 1, 0, PathContains("/Trash")},
          {SystemCall::MakeFolder, EACCES, 1, 0, PathContains("/.Trash")}},
         "delete file \"a.bin\"\n\rNo trash can take this file: the trash at \"" + data +
             "/Trash\" could not be used.\n\rError code: 13",
         0,
         both},
        {"permanent: EACCES removing",
         DeleteSelected,
         2,
         {{SystemCall::Unlink, EACCES, 1, 1, first}},
         "delete file \"a.bin\"\n\rError code: 13",
         1,
         onlyFailed},
        // The copy reads a file's data in 1 MiB blocks and no more: this
        // 300 KiB file takes one read (the copy once read on to an empty
        // read at its end, and the fault struck that second read).
        {"move: EIO reading during a copy across file systems",
         MoveSelected,
         1,
         {exdev, {SystemCall::Read, EIO, 1, 1, first}},
         "move file \"a.bin\"\n\rError code: 5",
         1,
         onlyFailed},
        {"move: ENOSPC at the flush of the copy",
         MoveSelected,
         1,
         {exdev, {SystemCall::Sync, ENOSPC, 1}},
         "move file \"a.bin\"\n\rError code: 28",
         1,
         onlyFailed},
        {"move: EIO setting an extended attribute of the copy",
         MoveSelected,
         1,
         {exdev, {SystemCall::SetAttribute, EIO, 1, 1}},
         "move file \"a.bin\"\n\rError code: 5",
         1,
         onlyFailed},
        {"rename: EACCES",
         RenameSelected,
         2,
         {{SystemCall::Rename, EACCES, 1, 1, first}},
         "rename file \"a.bin\"\n\rError code: 13",
         1,
         {"a.bin", "x_b.bin"}},
    };
    const std::string target = root / "target/";
    MakeDir(target);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        state = {};
        observer.boxes.clear();
        const std::string folder = root / (std::to_string(&c - cases) + "/");
        const std::string content = PseudoRandomBytes(300 * 1024 + 7, 1);
        MakeDir(folder);
        WriteFile(folder + "a.bin", content);
        // An extended attribute of the user's, for the copy to keep.
        if (::setxattr((folder + "a.bin").c_str(), "user.origin", "a", 1, 0) != 0 &&
            c.Faults.back().Call == SystemCall::SetAttribute) {
            ADD_FAILURE() << "skipped: " << folder << " takes no user extended attributes";
            continue;
        }
        const int32_t failed = Record(folder, "a.bin");
        const int32_t other = Add(folder, "b.bin", content);
        Answer(c.Accepted, target, "x_");

        FaultySystemCalls calls(c.Faults);
        {
            const platform::ScopedSystemCalls scope(calls);
            EXPECT_EQ(c.Run(state, globals, observer, nullptr), c.Done);
        }
        EXPECT_GE(calls.Struck(), 1);
        ASSERT_GE(observer.boxes.size(), 2u);
        // The folder's line follows the file's.
        const size_t firstLine = c.Box.find("\n\r");
        EXPECT_EQ(observer.boxes[0],
                  (TBox{TBox::Abortable, "Cannot " + c.Box.substr(0, firstLine) + "\n\rin folder \"" +
                                             folder + "\"" + c.Box.substr(firstLine)}));
        EXPECT_EQ(observer.boxes.back().kind, TBox::Information);
        EXPECT_TRUE(observer.boxes.back().text.starts_with(std::to_string(c.Done) + " of 2 files"));

        EXPECT_EQ(ReadWhole(folder + "a.bin"), content);
        EXPECT_TRUE(At(failed).Checked);
        EXPECT_FALSE(At(failed).Deleted);
        EXPECT_EQ(At(other).Deleted, c.Done == 1);
        // Only b.bin may have arrived in the target folder, and nothing half-made.
        for (const std::string& name : Names(target))
            EXPECT_EQ(name.find("a.bin"), std::string::npos) << name;
        for (const std::string& name : Names(data + "/Trash/files"))
            EXPECT_EQ(name.find("a.bin"), std::string::npos) << name;
        EXPECT_EQ(Names(folder), c.Left);
        for (const std::string& name : Names(target))
            ::unlink((target + name).c_str());
    }
}

// A file written while a move copies it across file systems (a writer in the
// seam's read hook rewrites a block of it, size unchanged) is not moved: the
// box says it changed since the search, it stays marked at its place as the
// writer left it, and the target folder holds nothing, not even a hidden
// partial copy.
TEST_F(FaultTest, AFileWrittenWhileItIsCopiedIsToldChangedAndKept) {
    const std::string folder = root / "files/";
    const std::string target = root / "target/";
    MakeDir(target);
    const std::string content = PseudoRandomBytes(3 * 1024 * 1024 + 7, 1);
    const int32_t record = Add(folder, "a.bin", content);
    Add(root / "kept/", "a.bin", content, false); // its twin, not marked
    Answer(1, target);
    std::string rewritten = content;
    rewritten.replace(2 * 1024 * 1024, 5, "fresh");

    FaultySystemCalls calls({{SystemCall::Rename, EXDEV, 1, 1, PathContains("/a.bin")}});
    calls.AddHook(
        SystemCall::Read,
        [&](int nth) {
            if (nth != 1) return;
            // Past the tick of a coarse file system clock, so that the write
            // moves the change time there too.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const int fd = ::open((folder + "a.bin").c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::pwrite(fd, "fresh", 5, 2 * 1024 * 1024), 5);
            ::close(fd);
        },
        PathContains("/a.bin"));
    {
        const platform::ScopedSystemCalls scope(calls);
        EXPECT_EQ(MoveSelected(state, globals, observer), 0);
    }
    ASSERT_GE(observer.boxes.size(), 2u);
    EXPECT_EQ(observer.boxes[0],
              (TBox{TBox::Abortable, "Cannot move file \"a.bin\"\n\rin folder \"" + folder + "\"\n\r" +
                                         std::string(kChangedSinceSearch)}));
    EXPECT_TRUE(observer.boxes.back().text.starts_with("0 of 1 files"));
    EXPECT_TRUE(ReadWhole(folder + "a.bin") == rewritten) << "the file is not as the writer left it";
    EXPECT_TRUE(At(record).Checked);
    EXPECT_FALSE(At(record).Deleted);
    EXPECT_EQ(Names(target), std::vector<std::string>{});
    EXPECT_EQ(Names(folder), std::vector<std::string>{"a.bin"});
}
