// What a hostile user can do between the search and a command: write a file
// in place without a trace in its size or date, swap a folder for a link,
// keep hard links elsewhere, or pile up thousands of files of one name. None
// of it may lose a file or act on one the search did not compare.
#include "ActionFixture.h"
#include "actions/loops/FileActionCommands.h"
#include "support/FaultySystemCalls.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;
using platform::Fault;
using platform::FaultySystemCalls;
using platform::PathContains;
using platform::SystemCall;

namespace {

using TCommand = int32_t (*)(TSearchState&, TGlobalState&, FileActionObserver&, RunJournals*);

struct TCommandCase {
    const char* Verb;
    TCommand Run;
    uint8_t Accepted;
};

// Every way a marked file can leave its place.
const TCommandCase kCommands[] = {
    {"delete", DeleteSelected, 1}, // to the trash
    {"delete", DeleteSelected, 2}, // for good
    {"move", MoveSelected, 1},
    {"rename", RenameSelected, 1},
};

struct SafetyTest : ActionFixture {
    const std::string target = root / "target/";

    void SetUp() override {
        ActionFixture::SetUp();
        MakeDir(target);
    }
    void Run(const TCommandCase& command) {
        Answer(command.Accepted, target, "_old");
        command.Run(state, globals, observer, nullptr);
    }
    std::string Listed(int32_t record) const { return state.FullPath(At(record)); }
};

// Rewrites the file in place with other bytes of the same length, then puts
// its modification time back, as `touch -r` does.
void RewriteKeepingSizeAndTime(const std::string& path, const std::string& content) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    WriteFile(path, content);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string ChangedBox(std::string_view verb, const std::string& name, const std::string& folder) {
    return "Cannot " + std::string(verb) + " file \"" + name + "\"\n\rin folder \"" + folder + "\"\n\r" +
           std::string(kChangedSinceSearch);
}

} // namespace

// Same size, the old modification time put back: only the change time tells,
// and it is enough to keep the file, marked, by every command.
TEST_F(SafetyTest, AFileRewrittenWithItsOldSizeAndDateIsNeverActedOn) {
    for (const TCommandCase& command : kCommands) {
        SCOPED_TRACE(std::string(command.Verb) + " " + std::to_string(command.Accepted));
        state = {};
        observer.boxes.clear();
        const int32_t changed = Add(files, "report.odt", "old text");
        Add(files, "copy.odt", "old text", false);
        RewriteKeepingSizeAndTime(Listed(changed), "new text");

        Run(command);
        EXPECT_EQ(ReadWhole(files + "report.odt"), "new text");
        EXPECT_TRUE(At(changed).Checked);
        EXPECT_FALSE(At(changed).Deleted);
        ASSERT_GE(observer.boxes.size(), 1u);
        EXPECT_EQ(observer.boxes[0], (TBox{TBox::Abortable, ChangedBox(command.Verb, "report.odt", files)}));
        EXPECT_FALSE(Exists(target + "report.odt"));
        EXPECT_FALSE(Exists(files + "report_old.odt"));
    }
}

// The check is made again by the action itself, in the folder it acts in: a
// file rewritten after the loop's own look (here: when the trash's folders
// are made) is still kept.
TEST_F(SafetyTest, TheActionChecksAgainJustBeforeItActs) {
    const int32_t changed = Add(files, "late.txt", "before");
    Add(files, "twin.txt", "before", false);
    const std::string path = Listed(changed);
    struct LateWriter : platform::PosixSystemCalls {
        std::string path;
        bool written = false;
        int MakeFolderAt(int folder, const char* name, mode_t mode) override {
            if (!written) {
                written = true;
                RewriteKeepingSizeAndTime(path, "after!");
            }
            return PosixSystemCalls::MakeFolderAt(folder, name, mode);
        }
    } calls;
    calls.path = path;
    platform::ScopedSystemCalls scope(calls);
    Run(kCommands[0]);
    ASSERT_TRUE(calls.written);
    EXPECT_EQ(ReadWhole(path), "after!");
    EXPECT_TRUE(At(changed).Checked);
    ASSERT_GE(observer.boxes.size(), 1u);
    EXPECT_EQ(observer.boxes[0], (TBox{TBox::Abortable, ChangedBox("delete", "late.txt", files)}));
}

// Unlinking needs no write permission on the file: its mode, shared by every
// hard link of it, stays as it was, also when the delete fails.
TEST_F(SafetyTest, APermanentDeleteNeverChangesTheMode) {
    const std::string outside = root / "elsewhere.txt";
    WriteFile(files + "readonly.txt", "same");
    ASSERT_EQ(::chmod((files + "readonly.txt").c_str(), 0444), 0);
    ASSERT_EQ(::link((files + "readonly.txt").c_str(), outside.c_str()), 0);
    const int32_t marked = Record(files, "readonly.txt");
    Add(files, "twin.txt", "same", false);

    {
        FaultySystemCalls calls({{SystemCall::Unlink, EACCES, 1, 1, PathContains("readonly")}});
        platform::ScopedSystemCalls scope(calls);
        Run(kCommands[1]);
    }
    struct stat st {};
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_TRUE(Exists(Listed(marked)));
    EXPECT_TRUE(At(marked).Checked);

    Run(kCommands[1]);
    EXPECT_FALSE(Exists(Listed(marked)));
    EXPECT_TRUE(At(marked).Deleted);
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// A folder below the chosen one swapped for a link after the search: no
// command follows it, so a name outside the chosen folders (here a hard link
// of the very same file, which passes every identity check) is never touched.
TEST_F(SafetyTest, AFolderSwappedForALinkIsNeverFollowed) {
    const std::string outside = root / "outside/";
    for (const TCommandCase& command : kCommands) {
        SCOPED_TRACE(std::string(command.Verb) + " " + std::to_string(command.Accepted));
        state = {};
        observer.boxes.clear();
        ::system(("rm -rf '" + files + "b' '" + outside + "'").c_str());
        MakeDir(outside);
        const int32_t marked = Add(files + "b/", "f.bin", "content");
        Add(files, "twin.bin", "content", false);
        ASSERT_EQ(::link((files + "b/f.bin").c_str(), (outside + "f.bin").c_str()), 0);
        ASSERT_EQ(::rename((files + "b").c_str(), (root / "moved-away").c_str()), 0);
        ASSERT_EQ(::symlink(outside.c_str(), (files + "b").c_str()), 0);

        Run(command);
        EXPECT_EQ(ReadWhole(outside + "f.bin"), "content");
        EXPECT_TRUE(Exists(outside + "f.bin"));
        EXPECT_FALSE(Exists(outside + "f_old.bin"));
        EXPECT_FALSE(Exists(target + "f.bin"));
        EXPECT_TRUE(At(marked).Checked);
        ASSERT_GE(observer.boxes.size(), 1u);
        EXPECT_EQ(observer.boxes[0].kind, TBox::Abortable);
        ::system(("rm -rf '" + root / "moved-away" + "'").c_str());
        ::unlink((files + "b").c_str());
    }
}

// The chosen folder itself may be a link: the user asked for it.
TEST_F(SafetyTest, AChosenFolderThatIsALinkIsFollowed) {
    const std::string real = root / "real/";
    const std::string chosen = root / "chosen";
    MakeDir(real);
    MakeDir(real + "sub/");
    ASSERT_EQ(::symlink(real.c_str(), chosen.c_str()), 0);
    const int32_t marked = Add(chosen + "/sub/", "a.txt", "x");
    Add(chosen + "/sub/", "b.txt", "x", false);
    state.PathRootLengths[0] = static_cast<uint32_t>(chosen.size() + 1);
    Run(kCommands[1]);
    EXPECT_FALSE(Exists(real + "sub/a.txt"));
    EXPECT_TRUE(At(marked).Deleted);
}

// Error boxes name the folder, so one of many files of the same name can be
// found; a trash that cannot be used is named instead of "Error code: 1".
TEST_F(SafetyTest, ErrorBoxesSayWhichFileAndWhichTrash) {
    const int32_t marked = Add(files, "LICENSE", "text");
    Add(files + "other/", "LICENSE", "text", false);
    // The home trash cannot be made: a file holds its name.
    WriteFile(data + "/Trash", "not a folder");
    Run(kCommands[0]);
    EXPECT_TRUE(At(marked).Checked);
    ASSERT_GE(observer.boxes.size(), 1u);
    EXPECT_EQ(
        observer.boxes[0],
        (TBox{TBox::Abortable, "Cannot delete file \"LICENSE\"\n\rin folder \"" + files +
                                   "\"\n\rNo trash can take this file: the trash at \"" + data +
                                   "/Trash\" could not be used.\n\rError code: " + std::to_string(ENOTDIR)}));
}

// Free names are taken on from the last one of the command: many files of one
// name cost a few renames each, not one more for every file before them.
TEST_F(SafetyTest, ManyFilesOfOneNameTakeFreeNamesInLinearTime) {
    constexpr int Count = 60;
    for (const TCommandCase& command : {kCommands[0], kCommands[2]}) {
        SCOPED_TRACE(command.Verb);
        state = {};
        observer.boxes.clear();
        for (int i = 0; i < Count; ++i)
            Add(files + std::to_string(i) + "/", "LICENSE", "same");
        FaultySystemCalls calls;
        {
            platform::ScopedSystemCalls scope(calls);
            Run(command);
        }
        ASSERT_EQ(observer.boxes.size(), 1u) << observer.boxes[0];
        EXPECT_EQ(observer.boxes[0].text.substr(0, 9), "60 of 60 ");
        // Without the memory of the last number: Count * (Count + 1) / 2.
        EXPECT_LE(calls.Made(SystemCall::Rename), 2 * Count);
    }
    EXPECT_TRUE(Exists(target + "LICENSE"));
    EXPECT_TRUE(Exists(target + "LICENSE (60)"));
    EXPECT_TRUE(Exists(data + "/Trash/files/LICENSE (60)"));
}

// A file in a trash already is never trashed again: its .trashinfo would
// point at nothing and the trash could no longer restore it.
TEST_F(SafetyTest, AFileInTheTrashIsNotTrashedAgain) {
    const std::string trashFiles = data + "/Trash/files/";
    MakeDir(data + "/Trash/");
    MakeDir(trashFiles);
    MakeDir(data + "/Trash/info/");
    WriteFile(data + "/Trash/info/report.odt.trashinfo", "[Trash Info]\nPath=/home/u/report.odt\n");
    const int32_t trashed = Add(trashFiles, "report.odt", "text");
    Add(files, "report.odt", "text", false);
    Run(kCommands[0]);
    EXPECT_EQ(ReadWhole(trashFiles + "report.odt"), "text");
    EXPECT_TRUE(Exists(data + "/Trash/info/report.odt.trashinfo"));
    EXPECT_FALSE(Exists(trashFiles + "report (2).odt"));
    EXPECT_TRUE(At(trashed).Checked);
    ASSERT_EQ(observer.boxes.size(), 2u);
    EXPECT_EQ(observer.boxes[0],
              (TBox{TBox::Abortable, "Cannot delete file \"report.odt\"\n\rin folder \"" + trashFiles +
                                         "\"\n\r" + std::string(kAlreadyInTrashReason)}));
}

// Before a delete takes the last copy of a content, one question. A copy
// counts only when it is unmarked and still exactly as the search saw it at
// its place, looked at now: (a) the unmarked copy removed, rewritten or
// swapped for a link after the search, (b) every file of a group marked.
TEST_F(SafetyTest, ADeleteThatWouldTakeTheLastCopyAsksFirst) {
    const auto removed = [](const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); };
    const auto rewritten = [](const std::string& path) { RewriteKeepingSizeAndTime(path, "other!"); };
    const auto linked = [this](const std::string& path) {
        ASSERT_EQ(::rename(path.c_str(), (root / "elsewhere").c_str()), 0);
        ASSERT_EQ(::symlink((root / "elsewhere").c_str(), path.c_str()), 0);
    };
    const auto marked = [](const std::string&) {};
    const struct {
        const char* What;
        std::function<void(const std::string&)> KeeperGoes;
        bool KeeperMarked;
    } cases[] = {
        {"keeper removed", removed, false},
        {"keeper rewritten", rewritten, false},
        {"keeper swapped for a link", linked, false},
        {"every file marked", marked, true},
    };
    for (const auto& c : cases) {
        for (const uint8_t accepted : {uint8_t{1}, uint8_t{2}}) {
            for (TLastCopyAnswer answer :
                 {TLastCopyAnswer::Cancel, TLastCopyAnswer::SkipThoseGroups, TLastCopyAnswer::DeleteAnyway}) {
                SCOPED_TRACE(std::string(c.What) + ", delete " + std::to_string(accepted) + ", answer " +
                             std::to_string(static_cast<int>(answer)));
                for (const std::string& path : {files, data + "/Trash", root / "elsewhere"})
                    std::filesystem::remove_all(path);
                MakeDir(files);
                state = {};
                observer.boxes.clear();
                observer.lastCopyQuestions.clear();
                observer.lastCopyAnswer = answer;
                // Group 1 loses its keeper; group 2 keeps one and is deleted whatever the answer.
                const int32_t last = Add(files + "a/", "only.txt", "same!!");
                const int32_t keeper = Add(files + "b/", "only.txt", "same!!", c.KeeperMarked);
                const int32_t safe = Add(files + "a/", "safe.txt", "twin");
                state.DupList[static_cast<size_t>(safe)].Group = 2;
                state.DupList[static_cast<size_t>(Add(files + "b/", "safe.txt", "twin", false))].Group = 2;
                c.KeeperGoes(Listed(keeper));

                Answer(accepted);
                DeleteSelected(state, globals, observer);
                ASSERT_EQ(observer.lastCopyQuestions.size(), 1u);
                EXPECT_EQ(observer.lastCopyQuestions[0].first,
                          "The delete would leave 1 group without any copy: every file of it that is still "
                          "unchanged at its place is marked or deleted.\n\rFor example: \"" +
                              Listed(last) + "\"");
                EXPECT_TRUE(observer.lastCopyQuestions[0].second);
                const bool lastGoes = answer == TLastCopyAnswer::DeleteAnyway;
                EXPECT_EQ(Exists(Listed(last)), !lastGoes);
                EXPECT_EQ(At(last).Checked, !lastGoes);
                EXPECT_EQ(Exists(Listed(safe)), answer == TLastCopyAnswer::Cancel);
                if (answer == TLastCopyAnswer::Cancel) {
                    EXPECT_TRUE(observer.boxes.empty()); // no report: nothing was done
                } else {
                    ASSERT_FALSE(observer.boxes.empty());
                    EXPECT_EQ(observer.boxes.back().text.substr(0, 7),
                              (lastGoes ? (c.KeeperMarked ? "3 of 3 " : "2 of 2 ")
                                        : (c.KeeperMarked ? "1 of 3 " : "1 of 2 ")));
                }
            }
        }
    }
}

// One file's delete asks the same, without the choice to skip, and only when
// it would take the last copy.
TEST_F(SafetyTest, DeleteThisFileAsksBeforeTakingTheLastCopy) {
    const int32_t one = Add(files, "one.txt", "same", false);
    const int32_t two = Add(files, "two.txt", "same", true);
    for (TLastCopyAnswer answer : {TLastCopyAnswer::Cancel, TLastCopyAnswer::DeleteAnyway}) {
        observer.lastCopyAnswer = answer;
        observer.lastCopyQuestions.clear();
        // The other copy is marked: deleting this one would leave none unmarked.
        EXPECT_EQ(DeleteThisFile(state, one, observer), answer == TLastCopyAnswer::DeleteAnyway);
        ASSERT_EQ(observer.lastCopyQuestions.size(), 1u);
        EXPECT_FALSE(observer.lastCopyQuestions[0].second);
        EXPECT_NE(observer.lastCopyQuestions[0].first.find(Listed(one)), std::string::npos);
    }
    EXPECT_FALSE(Exists(Listed(one)));
    EXPECT_TRUE(Exists(Listed(two)));

    // With an unmarked copy left there is nothing to ask.
    const int32_t three = Add(files, "three.txt", "same", false);
    observer.lastCopyQuestions.clear();
    EXPECT_TRUE(DeleteThisFile(state, two, observer));
    EXPECT_TRUE(observer.lastCopyQuestions.empty());
    EXPECT_TRUE(Exists(Listed(three)));
}

// A move or rename keeps the content: no question, even with every file marked.
TEST_F(SafetyTest, MovesAndRenamesNeedNoLastCopyQuestion) {
    for (const TCommandCase& command : {kCommands[2], kCommands[3]}) {
        state = {};
        Add(files, command.Verb + std::string(".a"), "same");
        Add(files, command.Verb + std::string(".b"), "same");
        Run(command);
        EXPECT_TRUE(observer.lastCopyQuestions.empty()) << command.Verb;
        EXPECT_EQ(observer.boxes.back().text.substr(0, 7), "2 of 2 ") << command.Verb;
    }
}

// A NUL or another control character pasted into the rename affix or the
// move target would cut the text at the system call: renamed without its
// extension, moved into the wrong folder. Both are refused before any file.
TEST_F(SafetyTest, ControlCharactersInAnAffixOrATargetAreRefused) {
    const int32_t file = Add(files, "holiday.jpg", "photo");
    Add(files, "copy.jpg", "photo", false);
    MakeDir(root / "Backup/");
    for (const std::string& affix :
         {std::string("_old\0copy", 9), std::string("_old\tcopy"), std::string("_\x7F")}) {
        observer.boxes.clear();
        Answer(1, {}, affix);
        EXPECT_EQ(RenameSelected(state, globals, observer), -1);
        EXPECT_EQ(observer.boxes, (std::vector<TBox>{{TBox::Error, std::string(kNotAcceptableInNames)}}));
    }
    const std::string folder = std::string(root / "Backup") + std::string("\0/2024", 6);
    observer.boxes.clear();
    Answer(1, folder);
    EXPECT_EQ(MoveSelected(state, globals, observer), -1);
    EXPECT_EQ(observer.boxes,
              (std::vector<TBox>{{TBox::Error, "Directory \"" + folder + "\" is not exist."}}));
    EXPECT_TRUE(At(file).Checked);
    EXPECT_EQ(ReadWhole(files + "holiday.jpg"), "photo");
    EXPECT_FALSE(Exists(files + "holiday_old.jpg"));
    EXPECT_FALSE(Exists(root / "Backup/holiday.jpg"));
}
