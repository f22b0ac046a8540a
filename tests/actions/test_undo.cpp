// Undo last action over the journals the file commands write: each command
// taken back on the smallest tree, a taken old name, a trash another tool
// tidied, commands taken back newest first past a delete for good, faults
// injected while putting back, and runs killed at every step of a move.
#include "ActionFixture.h"
#include "actions/journal/ActionJournal.h"
#include "actions/journal/RunJournals.h"
#include "actions/loops/FileActionCommands.h"
#include "actions/loops/UndoCommands.h"
#include "support/FaultySystemCalls.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;
using platform::Fault;
using platform::FaultySystemCalls;
using platform::PathContains;
using platform::ScopedSystemCalls;
using platform::SystemCall;

namespace {

struct UndoTest : ActionFixture {
    const std::string stateHome = root / "state";
    const std::string journalFolder = stateHome + "/Quorvel";
    const std::string elsewhere = root / "elsewhere/";
    std::optional<RunJournals> journals;

    void SetUp() override {
        ActionFixture::SetUp();
        MakeDir(elsewhere);
        ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
        journals.emplace();
    }
    // A fresh tree for the next case of a table.
    void Restage() {
        TearDown();
        state = TSearchState();
        observer.boxes.clear();
        for (const std::string& folder : {files, data, stateHome, elsewhere})
            std::filesystem::remove_all(folder);
        SetUp();
    }
    // A command needs two rows: an unmarked one that stays.
    void AddBystander() { Add(files + "k/", "keep.txt", "a copy kept", false); }
    void TearDown() override {
        journals.reset();
        ::unsetenv("XDG_STATE_HOME");
        ActionFixture::TearDown();
    }

    struct stat Status(const std::string& path) const {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st;
    }
    std::vector<std::string> Names(const std::string& folder) const {
        std::vector<std::string> names = platform::FolderNames(folder);
        std::sort(names.begin(), names.end());
        return names;
    }
    int32_t Undo() {
        observer.boxes.clear();
        return UndoLastAction(state, *journals, observer);
    }
};

enum class Command { Trash, Move, Rename, HardLink, SymbolicLink, DeleteThisFile };

struct CommandCase {
    const char* name;
    Command command;
    const char* question;
};

} // namespace

// Every command, one marked file beside its kept copy: Undo asks once, puts
// the file back whole at its old name with its own content, mode and
// modification time, tidies what the command left (a .trashinfo, a link),
// and brings its row back to life unmarked.
TEST_F(UndoTest, EachCommandIsTakenBackOnTheSmallestTree) {
    const CommandCase cases[] = {
        {"trash", Command::Trash, "Undo the delete to the trash of 1 file?"},
        {"move", Command::Move, "Undo the move of 1 file?"},
        {"rename", Command::Rename, "Undo the rename of 1 file?"},
        {"hard link", Command::HardLink, "Undo the replacement by links of 1 file?"},
        {"symbolic link", Command::SymbolicLink, "Undo the replacement by links of 1 file?"},
        {"delete this file", Command::DeleteThisFile, "Undo the delete to the trash of 1 file?"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        Restage();
        Add(files + "a/", "keep.txt", "same bytes", false);
        const std::string path = files + "b/copy.txt";
        MakeDir(files + "b/");
        WriteFile(path, "same bytes");
        ::chmod(path.c_str(), 0640);
        const struct timespec times[2] = {{1000, 0}, {2000, 500}};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
        const int32_t b = Record(files + "b/", "copy.txt");

        switch (c.command) {
        case Command::Trash:
            Answer(1);
            EXPECT_EQ(DeleteSelected(state, globals, observer, &*journals), 1);
            break;
        case Command::Move:
            Answer(1, elsewhere);
            EXPECT_EQ(MoveSelected(state, globals, observer, &*journals), 1);
            break;
        case Command::Rename:
            Answer(1, {}, "-old");
            EXPECT_EQ(RenameSelected(state, globals, observer, &*journals), 1);
            break;
        case Command::HardLink:
        case Command::SymbolicLink:
            observer.dialogAnswer = [&c](TGlobalState& g) {
                g.DialogAccepted = 3;
                g.LinkKind = c.command == Command::HardLink ? 1 : 2;
            };
            EXPECT_EQ(DeleteSelected(state, globals, observer, &*journals), 1);
            break;
        case Command::DeleteThisFile:
            EXPECT_TRUE(DeleteThisFile(state, b, observer, &*journals));
            break;
        }
        EXPECT_TRUE(At(b).Deleted);

        EXPECT_EQ(Undo(), 1);
        ASSERT_FALSE(observer.boxes.empty());
        EXPECT_EQ(observer.boxes.front(), (TBox{TBox::Question, c.question}));
        EXPECT_EQ(observer.boxes.back(), (TBox{TBox::Information, "1 of 1 files were put back."}));
        EXPECT_EQ(ReadWhole(path), "same bytes");
        const struct stat st = Status(path);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_mtim.tv_sec, 2000);
        EXPECT_EQ(st.st_mtim.tv_nsec, 500);
        EXPECT_NE(st.st_ino, Status(files + "a/keep.txt").st_ino);            // a file of its own again
        EXPECT_EQ(Names(files + "b/"), std::vector<std::string>{"copy.txt"}); // no link or temporary left
        EXPECT_TRUE(Names(elsewhere).empty());
        EXPECT_TRUE(Names(data + "/Trash/files").empty());
        EXPECT_TRUE(Names(data + "/Trash/info").empty());
        EXPECT_FALSE(At(b).Deleted || At(b).Linked || At(b).Checked);
        EXPECT_EQ(At(b).Name, "copy.txt");
        // Nothing more to take back.
        EXPECT_EQ(Undo(), -1);
    }
}

// The old name was taken meanwhile: the file comes back beside it under a
// free name, the newcomer is untouched, and the report and the row say so.
TEST_F(UndoTest, ATakenOldNameGivesAFreeName) {
    AddBystander();
    const int32_t b = Add(files + "b/", "photo.jpg", "original");
    Answer(1, elsewhere);
    ASSERT_EQ(MoveSelected(state, globals, observer, &*journals), 1);
    WriteFile(files + "b/photo.jpg", "newcomer");
    const uint64_t generation = state.ListGeneration;

    EXPECT_EQ(Undo(), 1);
    EXPECT_EQ(ReadWhole(files + "b/photo.jpg"), "newcomer");
    EXPECT_EQ(ReadWhole(files + "b/photo (2).jpg"), "original");
    EXPECT_EQ(observer.boxes.back(),
              (TBox{TBox::Information,
                    "1 of 1 files were put back.\n\rTheir old names were taken, so these got free "
                    "names:\n\r\"" +
                        files + "b/photo.jpg\" -> \"photo (2).jpg\""}));
    EXPECT_EQ(At(b).Name, "photo (2).jpg");
    EXPECT_FALSE(At(b).Deleted);
    // The list's prepared orders know the name changed.
    EXPECT_NE(state.ListGeneration, generation);
}

// Another tool removed the .trashinfo: the journal still knows where the
// file went, and it comes back.
TEST_F(UndoTest, ATrashWhoseInfoFileWasRemovedStillGivesTheFileBack) {
    AddBystander();
    Add(files + "b/", "notes.txt", "text");
    Answer(1);
    ASSERT_EQ(DeleteSelected(state, globals, observer, &*journals), 1);
    ASSERT_EQ(Names(data + "/Trash/info"), std::vector<std::string>{"notes.txt.trashinfo"});
    ::unlink((data + "/Trash/info/notes.txt.trashinfo").c_str());

    EXPECT_EQ(Undo(), 1);
    EXPECT_EQ(ReadWhole(files + "b/notes.txt"), "text");
    EXPECT_TRUE(Names(data + "/Trash/files").empty());
}

// Commands come back newest first; a delete for good in between is passed
// over, and the question says so.
TEST_F(UndoTest, RepeatedUndoGoesBackNewestFirstPastADeleteForGood) {
    AddBystander();
    const int32_t moved = Add(files + "m/", "m.txt", "m");
    Answer(1, elsewhere);
    ASSERT_EQ(MoveSelected(state, globals, observer, &*journals), 1);
    const int32_t renamed = Add(files + "r/", "r.txt", "r");
    Answer(1, {}, "-x");
    ASSERT_EQ(RenameSelected(state, globals, observer, &*journals), 1);
    Add(files + "d/", "d.txt", "d");
    Answer(2);
    ASSERT_EQ(DeleteSelected(state, globals, observer, &*journals), 1);

    observer.answerYes = false;
    EXPECT_EQ(Undo(), -1);
    EXPECT_EQ(observer.boxes,
              (std::vector<TBox>{{TBox::Question, "Undo the rename of 1 file?\n\rThe later delete of 1 "
                                                  "file for good cannot be undone; it is skipped."}}));
    observer.answerYes = true;
    EXPECT_EQ(Undo(), 1);
    EXPECT_TRUE(Exists(files + "r/r.txt"));
    EXPECT_FALSE(At(renamed).Deleted);
    EXPECT_TRUE(At(moved).Deleted);
    EXPECT_EQ(Undo(), 1);
    EXPECT_EQ(observer.boxes.front(), (TBox{TBox::Question, "Undo the move of 1 file?"}));
    EXPECT_TRUE(Exists(files + "m/m.txt"));
    EXPECT_FALSE(At(moved).Deleted);
    EXPECT_EQ(Undo(), -1);
}

// Faults while putting back: the box the user sees, and the file whole at
// exactly one place.
TEST_F(UndoTest, FaultsWhilePuttingBackLeaveEveryFileWhole) {
    struct Case {
        const char* name;
        std::vector<Fault> faults;
        bool back;
        const char* reason; // the box's last line; empty: no box
    };
    const Case cases[] = {
        {"rename fails",
         {{SystemCall::Rename, EIO, 1, 0, PathContains("/elsewhere/")}},
         false,
         "Error code: 5"},
        {"across file systems", {{SystemCall::Rename, EXDEV, 1, 0, PathContains("/elsewhere/")}}, true, ""},
        {"copy across fails",
         {{SystemCall::Rename, EXDEV, 1, 0, PathContains("/elsewhere/")}, {SystemCall::Write, ENOSPC, 1, 0}},
         false,
         "Error code: 28"},
        {"folder cannot be opened",
         {{SystemCall::Open, EACCES, 1, 0, PathContains("/files/m")}},
         false,
         "Error code: 13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restage();
        AddBystander();
        Add(files + "m/", "m.txt", "content");
        Answer(1, elsewhere);
        ASSERT_EQ(MoveSelected(state, globals, observer, &*journals), 1);
        observer.boxes.clear();
        {
            FaultySystemCalls calls(c.faults);
            const ScopedSystemCalls scope(calls);
            observer.answerYes = true;
            UndoLastAction(state, *journals, observer);
        }
        const bool atOld = Exists(files + "m/m.txt"), atNew = Exists(elsewhere + "m.txt");
        EXPECT_NE(atOld, atNew) << "exactly one place";
        EXPECT_EQ(atOld, c.back);
        EXPECT_EQ(ReadWhole(c.back ? files + "m/m.txt" : elsewhere + "m.txt"), "content");
        EXPECT_EQ(Names(elsewhere).size(), c.back ? 0u : 1u); // nothing half-made
        if (*c.reason) {
            ASSERT_EQ(observer.boxes.size(), 3u);
            EXPECT_EQ(observer.boxes[1],
                      (TBox{TBox::Abortable, "Cannot put back file \"m.txt\"\n\rin folder \"" + files +
                                                 "m/\"\n\r" + c.reason}));
            EXPECT_EQ(observer.boxes[2], (TBox{TBox::Information, "0 of 1 files were put back."}));
        } else {
            EXPECT_EQ(observer.boxes.back(), (TBox{TBox::Information, "1 of 1 files were put back."}));
        }
    }
}

// A link replacement whose kept copy was written since cannot be taken
// back with the file's content: the link stays and the box says why.
TEST_F(UndoTest, ALinkWhoseKeptCopyChangedIsLeftAlone) {
    Add(files + "a/", "keep.txt", "same bytes", false);
    Add(files + "b/", "copy.txt", "same bytes");
    observer.dialogAnswer = [](TGlobalState& g) {
        g.DialogAccepted = 3;
        g.LinkKind = 2;
    };
    ASSERT_EQ(DeleteSelected(state, globals, observer, &*journals), 1);
    WriteFile(files + "a/keep.txt", "other bytes");
    EXPECT_EQ(Undo(), 0);
    EXPECT_EQ(observer.boxes[1].text, "Cannot put back file \"copy.txt\"\n\rin folder \"" + files +
                                          "b/\"\n\r" +
                                          "The copy it was linked to has changed since: its content is "
                                          "no longer the file's.");
    EXPECT_TRUE(S_ISLNK(Status(files + "b/copy.txt").st_mode));
    EXPECT_EQ(Names(files + "b/"), std::vector<std::string>{"copy.txt"});
}

namespace {

// Three files moved by a forked child that kills itself with SIGKILL at a
// chosen moment, found through the seam.
struct UndoCrashTest : UndoTest {
    static constexpr int kFiles = 3;

    void Stage() {
        Restage();
        for (int i = 0; i < kFiles; ++i)
            Add(files + "f/", "file" + std::to_string(i) + ".txt", "content " + std::to_string(i));
    }

    // Runs the move in a child that installs `calls`' hooks; true when the
    // child was killed.
    bool MoveKilled(const std::function<void(FaultySystemCalls&)>& arm) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            FaultySystemCalls calls;
            arm(calls);
            const ScopedSystemCalls scope(calls);
            RunJournals run;
            Answer(1, elsewhere);
            MoveSelected(state, globals, observer, &run);
            ::_exit(0);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Every file at exactly one of its two places, whole; `back`: all at the old one.
    void ExpectEachFileOnce(bool back) {
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "file" + std::to_string(i) + ".txt";
            const bool atOld = Exists(files + "f/" + name), atNew = Exists(elsewhere + name);
            EXPECT_NE(atOld, atNew) << name;
            EXPECT_EQ(ReadWhole(atOld ? files + "f/" + name : elsewhere + name),
                      "content " + std::to_string(i));
            if (back) {
                EXPECT_TRUE(atOld) << name;
            }
        }
    }

    // The start of the next run: the journal left behind is offered, and
    // taken back; it is gone afterwards.
    void UndoLeftBehind() {
        ASSERT_EQ(RunJournals::LeftBehind(journalFolder).size(), 1u);
        observer.boxes.clear();
        OfferLeftBehindUndo(journalFolder, observer);
        EXPECT_TRUE(RunJournals::LeftBehind(journalFolder).empty());
        ExpectEachFileOnce(true);
        EXPECT_TRUE(Names(elsewhere).empty());
    }
};

} // namespace

// Killed just before every write to the journal (so at every record
// boundary: before the header, before each step, before each done line,
// before the end), and just before each file's rename: each run leaves
// every file at one place, and the next start puts them all back.
TEST_F(UndoCrashTest, KilledAtEveryRecordBoundary) {
    int kills = 0;
    int movedBeforeUndo = 0;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE("journal write " + std::to_string(nth));
        Stage();
        const bool killed = MoveKilled([nth](FaultySystemCalls& calls) {
            calls.AddHook(
                SystemCall::Write,
                [nth](int n) {
                    if (n == nth) ::raise(SIGKILL);
                },
                PathContains(".journal"));
        });
        if (!killed) break;
        ++kills;
        ExpectEachFileOnce(false);
        movedBeforeUndo += static_cast<int>(Names(elsewhere).size());
        if (nth == 1) {
            // Killed before the header: an empty journal, nothing moved.
            OfferLeftBehindUndo(journalFolder, observer);
            ExpectEachFileOnce(true);
            continue;
        }
        UndoLeftBehind();
    }
    EXPECT_EQ(kills, 2 * kFiles + 2);
    // Killed before the done line of file k or later: k files were moved.
    EXPECT_EQ(movedBeforeUndo, (1 + 1 + 2 + 2 + 3 + 3));
    for (int nth = 1; nth <= kFiles; ++nth) {
        SCOPED_TRACE("rename " + std::to_string(nth));
        Stage();
        ASSERT_TRUE(MoveKilled([nth](FaultySystemCalls& calls) {
            calls.AddHook(SystemCall::Rename, [nth](int n) {
                if (n == nth) ::raise(SIGKILL);
            });
        }));
        ExpectEachFileOnce(false);
        UndoLeftBehind();
    }
}

// Killed in the middle of writing a record (the write passes 7 bytes, the
// next part kills): the torn line is dropped and nothing is lost.
TEST_F(UndoCrashTest, KilledInTheMiddleOfARecord) {
    for (int nth = 2; nth <= 2 * kFiles + 1; ++nth) {
        SCOPED_TRACE("journal write " + std::to_string(nth));
        Stage();
        ASSERT_TRUE(MoveKilled([nth](FaultySystemCalls& calls) {
            calls.Add(Fault(SystemCall::Write, 0, nth, 1, PathContains(".journal"), 7));
            calls.AddHook(
                SystemCall::Write,
                [nth](int n) {
                    if (n == nth + 1) ::raise(SIGKILL);
                },
                PathContains(".journal"));
        }));
        ExpectEachFileOnce(false);
        TJournal journal;
        std::string damage;
        ASSERT_EQ(ReadJournal(RunJournals::LeftBehind(journalFolder).front(), journal, damage), 0) << damage;
        EXPECT_TRUE(journal.TornTail);
        UndoLeftBehind();
    }
}

// A whole journal cut at every byte reads as its whole lines, never as
// damage; a byte changed inside it makes it damaged, and a damaged journal
// is reported at start and left in place, its files untouched.
TEST_F(UndoCrashTest, AJournalCutAnywhereReadsAsItsWholeLines) {
    Stage();
    Answer(1, elsewhere);
    ASSERT_EQ(MoveSelected(state, globals, observer, &*journals), kFiles);
    const std::string path = journals->Commands().front().Path;
    const std::string text = *ReadWhole(path);
    const std::string cut = root / "cut.journal";
    size_t lastSteps = 0;
    for (size_t length = 0; length <= text.size(); ++length) {
        WriteFile(cut, text.substr(0, length));
        TJournal journal;
        std::string damage;
        ASSERT_EQ(ReadJournal(cut, journal, damage), 0) << length << ": " << damage;
        EXPECT_GE(journal.Steps.size(), lastSteps);
        lastSteps = journal.Steps.size();
        EXPECT_EQ(journal.Ended, length == text.size());
    }
    EXPECT_EQ(lastSteps, static_cast<size_t>(kFiles));

    std::string flipped = text;
    flipped[text.find("step 2") + 10] ^= 1;
    WriteFile(cut, flipped);
    TJournal journal;
    std::string damage;
    EXPECT_EQ(ReadJournal(cut, journal, damage), EBADMSG);
    EXPECT_EQ(damage, "line 4 is damaged");

    // As an earlier run's journal: reported, left, not acted on.
    WriteFile(journalFolder + "/run1_1-1.journal", flipped);
    observer.boxes.clear();
    OfferLeftBehindUndo(journalFolder, observer);
    ASSERT_EQ(observer.boxes.size(), 1u);
    EXPECT_EQ(observer.boxes[0].kind, TBox::Error);
    EXPECT_TRUE(Exists(journalFolder + "/run1_1-1.journal"));
    EXPECT_EQ(Names(elsewhere).size(), static_cast<size_t>(kFiles));
}
