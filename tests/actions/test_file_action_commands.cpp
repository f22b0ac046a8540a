// The delete, move and rename commands on real files: what happens to each
// file and record, and the exact boxes the user sees.
#include "ActionFixture.h"
#include "actions/loops/FileActionCommands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using DeleteTest = ActionFixture;
using MoveTest = ActionFixture;
using RenameTest = ActionFixture;
using DeleteThisFileTest = ActionFixture;

// Builds the Information box that each command shows as its closing report, so the expected box
// lists stay short.
const TBox Info(const std::string& text) {
    return {TBox::Information, text};
}

using TCommand = int32_t (*)(TSearchState&, TGlobalState&, FileActionObserver&, RunJournals*);

// One command under test: its name for SCOPED_TRACE, the function that runs it, and the dialog it
// must show once it gets that far.
struct TCommandCase {
    const char* name;
    TCommand run;
    TActionDialog dialog;
};

// All three commands share the TCommand signature, so the first test runs the same steps over each
// of them in turn.
const TCommandCase kCommands[] = {
    {"delete", DeleteSelected, TActionDialog::Delete},
    {"move", MoveSelected, TActionDialog::Move},
    {"rename", RenameSelected, TActionDialog::Rename},
};

} // namespace

// One record, no mark, or a cancelled dialog: no file is touched and no box
// shows; only a shown dialog counts the marks first.
TEST_F(ActionFixture, NothingHappensWithoutTwoRecordsAMarkOrAnAnswer) {
    // Each pass resets the state and the recorded dialogs, but not the boxes or the refresh count,
    // so the checks at the end also prove that no earlier pass showed a box or redrew the list.
    for (const TCommandCase& command : kCommands) {
        SCOPED_TRACE(command.name);
        state = {};
        observer.dialogs.clear();
        // The answer is set before the runs that must stop early, so an empty dialog list means
        // the command returned before asking, not that a cancel was given.
        Answer(1, files, "_x_");
        // A single record: the command returns 0 and never shows its dialog.
        Add(files, "a.txt", "aaa");
        EXPECT_EQ(command.run(state, globals, observer, nullptr), 0);
        EXPECT_TRUE(observer.dialogs.empty());

        // There are now two records, but neither is marked (b.txt is added unmarked and a.txt is
        // unmarked by hand), so the result is again 0 with no dialog.
        Add(files, "b.txt", "aaa", false);
        state.DupList[0].Checked = false;
        EXPECT_EQ(command.run(state, globals, observer, nullptr), 0);
        EXPECT_TRUE(observer.dialogs.empty());

        state.DupList[0].Checked = true;
        // With no answer set, ShowDialog writes the dialog down but leaves DialogAccepted
        // untouched, which stands for a cancel.
        observer.dialogAnswer = nullptr; // Cancel, or the close box
        EXPECT_EQ(command.run(state, globals, observer, nullptr), 0);
        ASSERT_EQ(observer.dialogs.size(), 1u);
        EXPECT_EQ(observer.dialogs[0], command.dialog);
        // The marks are counted before the dialog shows (only a.txt is marked, so 1), even though
        // the dialog is then cancelled.
        EXPECT_EQ(globals.ActionFileCount, 1);
        EXPECT_TRUE(observer.boxes.empty());
        EXPECT_EQ(observer.refreshes, 0);
        EXPECT_TRUE(At(0).Checked);
        EXPECT_EQ(ReadWhole(files + "a.txt"), "aaa");
        EXPECT_EQ(ReadWhole(files + "b.txt"), "aaa");
    }
}

// Answer 1 picks the trash, which the fixture places under data through XDG_DATA_HOME. The name
// with a space and a percent sign checks that the trashed file keeps its own name.
TEST_F(DeleteTest, ToTheTrashMarksTheRecordsDeleted) {
    const int32_t a = Add(files, "a.txt", "same");
    const int32_t b = Add(files, "b c%.txt", "same");
    const int32_t kept = Add(files, "c.txt", "same", false);
    Answer(1);
    // The count and the report cover only the two marked records; the unmarked c.txt is neither
    // counted nor touched.
    EXPECT_EQ(DeleteSelected(state, globals, observer), 2);
    EXPECT_EQ(observer.boxes, std::vector<TBox>{Info("2 of 2 files was deleted.")});
    EXPECT_EQ(observer.refreshes, 1);
    for (int32_t r : {a, b}) {
        EXPECT_FALSE(Exists(files + At(r).Name));
        EXPECT_TRUE(At(r).Deleted);
        EXPECT_FALSE(At(r).Checked);
        // The trash holds the file under its old name with its content intact.
        EXPECT_EQ(ReadWhole(data + "/Trash/files/" + At(r).Name), "same");
    }
    EXPECT_FALSE(At(kept).Deleted);
    EXPECT_EQ(ReadWhole(files + "c.txt"), "same");
}

// For good, a read-only file included (its mode untouched); one file still
// reads "files".
TEST_F(DeleteTest, PermanentlyEvenAReadOnlyFile) {
    // The mode is set before Record, so Record reads it and sets faReadOnly, which the next line
    // confirms.
    WriteFile(files + "a.txt", "same");
    ASSERT_EQ(::chmod((files + "a.txt").c_str(), 0444), 0);
    const int32_t a = Record(files, "a.txt");
    EXPECT_EQ(At(a).Attributes, faReadOnly);
    Add(files, "b.txt", "same", false);
    // Answer 2 deletes for good: the file is gone and no copy reaches the trash.
    Answer(2);
    EXPECT_EQ(DeleteSelected(state, globals, observer), 1);
    EXPECT_EQ(observer.boxes, std::vector<TBox>{Info("1 of 1 files was deleted.")});
    EXPECT_FALSE(Exists(files + "a.txt"));
    EXPECT_TRUE(At(a).Deleted);
    EXPECT_FALSE(Exists(data + "/Trash/files/a.txt"));
}

// A file removed outside the program: OK goes on, the record stays marked and
// the report counts only what went.
TEST_F(DeleteTest, AMissingFileIsToldAndStaysMarked) {
    // Both ways run, 1 for the trash and 2 for good, each in its own sub-folder so the passes
    // never share files.
    for (const uint8_t way : {uint8_t{1}, uint8_t{2}}) {
        SCOPED_TRACE(way == 1 ? "trash" : "permanent");
        state = {};
        observer.boxes.clear();
        const std::string folder = files + std::to_string(way) + "/";
        Add(folder, "a.txt", "x");
        const int32_t gone = Add(folder, "b.txt", "x");
        Add(folder, "c.txt", "x");
        // Removing b.txt after it was recorded leaves a marked record whose file is gone.
        ASSERT_EQ(::unlink((folder + "b.txt").c_str()), 0);
        Answer(way);
        // abortAt is 0, so the Abortable box is answered OK and the loop goes on; the result is 2
        // done out of 3 marked.
        EXPECT_EQ(DeleteSelected(state, globals, observer), 2);
        EXPECT_EQ(observer.boxes,
                  (std::vector<TBox>{
                      {TBox::Abortable, "Cannot find file \"b.txt\"\n\rin folder \"" + folder + "\""},
                      Info("2 of 3 files was deleted.")}));
        EXPECT_TRUE(At(gone).Checked);
        EXPECT_FALSE(At(gone).Deleted);
        EXPECT_FALSE(Exists(folder + "a.txt"));
        EXPECT_FALSE(Exists(folder + "c.txt"));
    }
}

// A file written, touched or replaced after the search may no longer be a
// duplicate: it is never deleted, either way.
TEST_F(DeleteTest, AFileChangedSinceTheSearchIsKept) {
    // Each case names the change for the trace, applies it to a.txt after it was recorded, and
    // gives the content expected to be left there.
    struct Change {
        const char* name;
        std::function<void(const std::string&)> apply;
        std::string after;
    };
    const std::vector<Change> changes = {
        {"grown", [](const std::string& p) { WriteFile(p, "original+new"); }, "original+new"},
        {"touched",
         [](const std::string& p) {
             struct stat st {};
             ::stat(p.c_str(), &st);
             // Moves the modification time an hour ahead and keeps the content and size, so only
             // the recorded time shows the change.
             const utimbuf times{st.st_atime, st.st_mtime + 3600};
             ::utime(p.c_str(), &times);
         },
         "original"},
        {"replaced",
         [](const std::string& p) {
             struct stat st {};
             ::stat(p.c_str(), &st);
             // Writes a file of the same size with the old file's times and renames it over the
             // original, so size and modification time still match; only the inode and change time
             // that Record stored can tell it apart.
             WriteFile(p + ".new", "ORIGINAL");
             const utimbuf times{st.st_atime, st.st_mtime};
             ::utime((p + ".new").c_str(), &times);
             ::rename((p + ".new").c_str(), p.c_str());
         },
         "ORIGINAL"},
    };
    for (const Change& change : changes) {
        for (const uint8_t way : {uint8_t{1}, uint8_t{2}}) {
            SCOPED_TRACE(std::string(change.name) + (way == 1 ? " trash" : " permanent"));
            state = {};
            observer.boxes.clear();
            const std::string folder = files + change.name + std::to_string(way) + "/";
            const int32_t changed = Add(folder, "a.txt", "original");
            Add(folder, "b.txt", "original");
            change.apply(folder + "a.txt");
            Answer(way);
            // Only b.txt goes; a.txt raises the changed-since-the-search box and keeps its
            // content, its mark and its row.
            EXPECT_EQ(DeleteSelected(state, globals, observer), 1);
            EXPECT_EQ(
                observer.boxes,
                (std::vector<TBox>{{TBox::Abortable, "Cannot delete file \"a.txt\"\n\rin folder \"" + folder +
                                                         "\"\n\rThe file has changed since the search."},
                                   Info("1 of 2 files was deleted.")}));
            EXPECT_EQ(ReadWhole(folder + "a.txt"), change.after);
            EXPECT_TRUE(At(changed).Checked);
            EXPECT_FALSE(At(changed).Deleted);
            EXPECT_FALSE(Exists(folder + "b.txt"));
        }
    }
}

// Abort on the second of several errors: later files are not tried, and the
// report counts the files done before it.
TEST_F(DeleteTest, AbortEndsTheLoopAndStillReports) {
    // Five marked files, two of which (2 and 4) are then removed, give two errors in the loop.
    for (const char* name : {"1", "2", "3", "4", "5"})
        Add(files, name, "x");
    ::unlink((files + "2").c_str());
    ::unlink((files + "4").c_str());
    // The second Abortable box, the one for file 4, answers Abort, so file 5 is never tried.
    observer.abortAt = 2;
    Answer(1);
    // Files 1 and 3 were done before the abort; the report still shows and the list is refreshed
    // once.
    EXPECT_EQ(DeleteSelected(state, globals, observer), 2);
    EXPECT_EQ(observer.boxes,
              (std::vector<TBox>{{TBox::Abortable, "Cannot find file \"2\"\n\rin folder \"" + files + "\""},
                                 {TBox::Abortable, "Cannot find file \"4\"\n\rin folder \"" + files + "\""},
                                 Info("2 of 5 files was deleted.")}));
    EXPECT_EQ(observer.refreshes, 1);
    EXPECT_TRUE(Exists(files + "5"));
    // Record 4 is file "5", which was never tried and so stays marked.
    EXPECT_TRUE(At(4).Checked);
    EXPECT_TRUE(At(0).Deleted && At(2).Deleted);
}

// Two marked files of one name go into one folder: the second under a free
// name; a file already there is never overwritten.
TEST_F(MoveTest, SameNamesIntoOneFolderNeverOverwrite) {
    // The target already holds a photo.jpg, and the unmarked third copy must stay where it is.
    const std::string target = root / "target";
    MakeDir(target);
    WriteFile(target + "/photo.jpg", "already there");
    const int32_t first = Add(files + "one/", "photo.jpg", "first");
    const int32_t second = Add(files + "two/", "photo.jpg", "second");
    Add(files + "three/", "photo.jpg", "third", false);
    Answer(1, target);
    EXPECT_EQ(MoveSelected(state, globals, observer), 2);
    EXPECT_EQ(observer.boxes, std::vector<TBox>{Info("2 of 2 files were moved to specified folder.")});
    EXPECT_EQ(ReadWhole(target + "/photo.jpg"), "already there");
    // photo.jpg is taken, so the first file gets " (2)" before the extension and the second then
    // gets " (3)"; the numbering starts at 2.
    EXPECT_EQ(ReadWhole(target + "/photo (2).jpg"), "first");
    EXPECT_EQ(ReadWhole(target + "/photo (3).jpg"), "second");
    EXPECT_FALSE(Exists(files + "one/photo.jpg"));
    EXPECT_FALSE(Exists(files + "two/photo.jpg"));
    EXPECT_EQ(ReadWhole(files + "three/photo.jpg"), "third");
    // Moved records are marked Deleted and unmarked, but keep their old Name.
    for (int32_t r : {first, second}) {
        EXPECT_TRUE(At(r).Deleted);
        EXPECT_FALSE(At(r).Checked);
        EXPECT_EQ(At(r).Name, "photo.jpg");
    }
}

// A target that is no folder moves nothing: one box, no report, no redraw.
TEST_F(MoveTest, AFolderThatIsNotThereIsRefused) {
    Add(files, "a.txt", "x");
    Add(files, "b.txt", "x");
    // A missing path, a path that is a file and an empty string are each refused the same way.
    for (const std::string& target : {root / "missing", files + "a.txt", std::string()}) {
        SCOPED_TRACE(target);
        observer.boxes.clear();
        Answer(1, target);
        // A refused target returns -1, shows a single Error box with no report, and leaves every
        // mark and file as it was.
        EXPECT_EQ(MoveSelected(state, globals, observer), -1);
        EXPECT_EQ(observer.boxes,
                  (std::vector<TBox>{{TBox::Error, "Directory \"" + target + "\" is not exist."}}));
        EXPECT_EQ(observer.refreshes, 0);
        EXPECT_TRUE(At(0).Checked && At(1).Checked);
        EXPECT_TRUE(Exists(files + "a.txt") && Exists(files + "b.txt"));
    }
}

// Into the folder a file already lies in: it stays where it is, under its
// own name, and its row is not struck out.
TEST_F(MoveTest, IntoItsOwnFolderTheFileStaysListed) {
    // own already lies in the target folder; other has the same name in another folder.
    const int32_t own = Add(files, "a.txt", "x");
    const int32_t other = Add(root / "other/", "a.txt", "y");
    Answer(1, files);
    EXPECT_EQ(MoveSelected(state, globals, observer), 2);
    EXPECT_EQ(observer.boxes, std::vector<TBox>{Info("2 of 2 files were moved to specified folder.")});
    EXPECT_EQ(ReadWhole(files + "a.txt"), "x");
    // a.txt is still taken by own, so the moved file becomes "a (2).txt".
    EXPECT_EQ(ReadWhole(files + "a (2).txt"), "y");
    // own is unmarked but not Deleted, so its row is not struck out; other, which moved, is struck
    // out.
    EXPECT_FALSE(At(own).Checked);
    EXPECT_FALSE(At(own).Deleted);
    EXPECT_TRUE(At(other).Deleted);
}

// a.txt is removed after it was recorded: one Abortable box, then a report of 1 of 2.
TEST_F(MoveTest, AMissingFileIsToldAndStaysMarked) {
    const std::string target = root / "target/";
    MakeDir(target);
    const int32_t gone = Add(files, "a.txt", "x");
    Add(files, "b.txt", "x");
    ::unlink((files + "a.txt").c_str());
    Answer(1, target);
    EXPECT_EQ(MoveSelected(state, globals, observer), 1);
    EXPECT_EQ(
        observer.boxes,
        (std::vector<TBox>{{TBox::Abortable, "Cannot find file \"a.txt\"\n\rin folder \"" + files + "\""},
                           Info("1 of 2 files were moved to specified folder.")}));
    EXPECT_TRUE(At(gone).Checked);
    EXPECT_EQ(ReadWhole(target + "b.txt"), "x");
}

// Prefix puts the affix before the whole name. Postfix puts it before the last dot, or at the end
// when the only dot is the first character or there is no dot; a trailing dot still counts, so
// "name." becomes "name_Duplicate_.".
TEST(RenamedNameTest, PrefixAndPostfix) {
    const struct {
        const char* name;
        const char* prefixed;
        const char* postfixed;
    } cases[] = {
        {"report.doc", "_Duplicate_report.doc", "report_Duplicate_.doc"},
        {"archive.tar.gz", "_Duplicate_archive.tar.gz", "archive.tar_Duplicate_.gz"},
        {"README", "_Duplicate_README", "README_Duplicate_"},
        {".profile", "_Duplicate_.profile", ".profile_Duplicate_"},
        {"name.", "_Duplicate_name.", "name_Duplicate_."},
        // Backslash and colon are ordinary name characters here.
        {"a.b:c", "_Duplicate_a.b:c", "a_Duplicate_.b:c"},
        {"a.b\\c", "_Duplicate_a.b\\c", "a_Duplicate_.b\\c"},
        {"\xff\xfe.bin", "_Duplicate_\xff\xfe.bin", "\xff\xfe_Duplicate_.bin"},
    };
    for (const auto& c : cases) {
        // The third argument chooses the way: false for prefix, true for postfix.
        EXPECT_EQ(RenamedName(c.name, "_Duplicate_", false), c.prefixed);
        EXPECT_EQ(RenamedName(c.name, "_Duplicate_", true), c.postfixed);
    }
}

// The rename on real files, both ways; the list keeps the old names.
TEST_F(RenameTest, PrefixAndPostfixOnRealFiles) {
    // Each file gets its own name as content, so every renamed file can be matched to the name it
    // came from.
    const std::vector<std::string> names = {"report.doc", "archive.tar.gz", "README",
                                            ".profile",   "name.",          "a.b:c"};
    for (const bool postfix : {false, true}) {
        SCOPED_TRACE(postfix ? "postfix" : "prefix");
        state = {};
        observer.boxes.clear();
        const std::string folder = files + (postfix ? "post/" : "pre/");
        for (const std::string& name : names)
            Add(folder, name, name);
        // Here 1 means postfix and 2 means prefix; the path stays empty and the affix is the third
        // argument.
        Answer(postfix ? 1 : 2, {}, "_Duplicate_");
        EXPECT_EQ(RenameSelected(state, globals, observer), 6);
        EXPECT_EQ(observer.boxes, std::vector<TBox>{Info("6 of 6 files were renamed.")});
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(ReadWhole(folder + RenamedName(names[i], "_Duplicate_", postfix)), names[i]);
            EXPECT_FALSE(Exists(folder + names[i]));
            // Renamed records are marked Deleted but keep their old Name, so the list shows the
            // names found by the search.
            EXPECT_TRUE(state.DupList[i].Deleted);
            EXPECT_EQ(state.DupList[i].Name, names[i]);
        }
    }
}

// A new name already taken: the file gets a free name, the other file stays.
TEST_F(RenameTest, ATakenNameIsNeverOverwritten) {
    // report_x_.doc exists before the rename, so report.doc becomes "report_x_ (2).doc": the
    // number goes after the affix, before the extension.
    Add(files, "report.doc", "mine");
    Add(files, "copy.doc", "mine", false);
    WriteFile(files + "report_x_.doc", "someone else's");
    Answer(1, {}, "_x_");
    EXPECT_EQ(RenameSelected(state, globals, observer), 1);
    EXPECT_EQ(observer.boxes, std::vector<TBox>{Info("1 of 1 files were renamed.")});
    EXPECT_EQ(ReadWhole(files + "report_x_.doc"), "someone else's");
    EXPECT_EQ(ReadWhole(files + "report_x_ (2).doc"), "mine");
    EXPECT_TRUE(At(0).Deleted);
}

// Answer 2 with "p_" prefixes, so the marked a.txt becomes p_a.txt.
TEST_F(RenameTest, AMissingFileIsToldAndStaysMarked) {
    Add(files, "a.txt", "x");
    const int32_t gone = Add(files, "b.txt", "x");
    ::unlink((files + "b.txt").c_str());
    Answer(2, {}, "p_");
    EXPECT_EQ(RenameSelected(state, globals, observer), 1);
    EXPECT_EQ(
        observer.boxes,
        (std::vector<TBox>{{TBox::Abortable, "Cannot find file \"b.txt\"\n\rin folder \"" + files + "\""},
                           Info("1 of 2 files were renamed.")}));
    EXPECT_TRUE(At(gone).Checked);
    EXPECT_TRUE(Exists(files + "p_a.txt"));
}

// DeleteThisFile asks one Question for a single record, and each call refreshes the list.
TEST_F(DeleteThisFileTest, AsksThenTrashesAndTells) {
    const int32_t a = Add(files, "a.txt", "x");
    Add(files, "b.txt", "x", false);
    globals.DialogAccepted = 2; // whatever the delete dialog was left on: the trash

    // No: the result is false, the file stays and the list is still refreshed once.
    observer.answerYes = false;
    EXPECT_FALSE(DeleteThisFile(state, a, observer));
    EXPECT_EQ(observer.boxes,
              (std::vector<TBox>{{TBox::Question, "Do you really want to delete \"a.txt\""}}));
    EXPECT_EQ(observer.refreshes, 1);
    EXPECT_TRUE(Exists(files + "a.txt"));

    observer.answerYes = true;
    observer.boxes.clear();
    // Yes: the file goes to the trash and an Information box follows; the record is marked Deleted
    // and unmarked.
    EXPECT_TRUE(DeleteThisFile(state, a, observer));
    EXPECT_EQ(observer.boxes, (std::vector<TBox>{{TBox::Question, "Do you really want to delete \"a.txt\""},
                                                 Info("File \"a.txt\" deleted successfully\n\r")}));
    EXPECT_TRUE(At(a).Deleted);
    EXPECT_FALSE(At(a).Checked);
    EXPECT_EQ(ReadWhole(data + "/Trash/files/a.txt"), "x");

    // A deleted record, or no row: no question, but the list is refreshed.
    observer.boxes.clear();
    EXPECT_FALSE(DeleteThisFile(state, a, observer));
    EXPECT_FALSE(DeleteThisFile(state, -1, observer));
    EXPECT_TRUE(observer.boxes.empty());
    // Four refreshes in all: one after No, one after Yes, and one each for the already deleted
    // record and for row -1.
    EXPECT_EQ(observer.refreshes, 4);
}

// Here a missing or changed file is told in an Error box with OK only, not in the Abortable box
// that the loops show.
TEST_F(DeleteThisFileTest, MissingOrChangedFilesAreToldWithOkOnly) {
    const int32_t gone = Add(files, "a.txt", "x");
    const int32_t changed = Add(files, "b.txt", "x");
    ::unlink((files + "a.txt").c_str());
    // b.txt grows from one byte to two, so its size no longer matches the record and it is kept.
    WriteFile(files + "b.txt", "xy");
    EXPECT_FALSE(DeleteThisFile(state, gone, observer));
    EXPECT_FALSE(DeleteThisFile(state, changed, observer));
    EXPECT_EQ(observer.boxes,
              (std::vector<TBox>{{TBox::Question, "Do you really want to delete \"a.txt\""},
                                 {TBox::Error, "Cannot find file \"a.txt\"\n\rin folder \"" + files + "\""},
                                 {TBox::Question, "Do you really want to delete \"b.txt\""},
                                 {TBox::Error, "Cannot delete file \"b.txt\"\n\rin folder \"" + files +
                                                   "\"\n\rThe file has changed since the search."}}));
    EXPECT_TRUE(At(gone).Checked && At(changed).Checked);
    EXPECT_EQ(ReadWhole(files + "b.txt"), "xy");
}
