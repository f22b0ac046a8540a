// The journals of this run of the program, newest last, and those that runs
// which ended without closing left behind.
//
// Every journal lives in the journal folder as <run>-<n>.journal, beside the
// file <run>.lock that the run holds locked while it lives. A journal whose
// run lock nobody holds belongs to a run that ended without closing (killed,
// crashed, the machine went down): those are offered at the next start. A
// run that closes cleanly removes its journals and its lock.
//
// Threading: the thread that runs the file commands.
#pragma once

#include "actions/journal/ActionJournal.h"
#include "platform/JournalFile.h"

#include <memory>
#include <string>
#include <vector>

namespace quorvel {

class RunJournals {
  public:
    // One command of this run, as Undo sees it.
    struct TCommand {
        std::string Path; // empty: no journal (a delete for good)
        TJournalAction Action = TJournalAction::Move;
        int32_t Done = 0;       // files it acted on
        bool Permanent = false; // deleted for good: nothing to take back
        bool Undone = false;
    };

    // `folder` empty: platform::JournalFolder().
    explicit RunJournals(std::string folder = {});
    ~RunJournals();
    RunJournals(const RunJournals&) = delete;
    RunJournals& operator=(const RunJournals&) = delete;

    // A new journal for a command of `count` files, begun; null when none
    // can be written (the folder cannot be made, the disk is full), and the
    // command is then not journalled. The run lock is taken on first use.
    JournalWriter* Begin(TJournalAction action, int32_t count);
    // The command begun last ended, having acted on `done` files.
    void Finish(int32_t done);
    // A delete for good of `done` files: in the history, never undone.
    void AddPermanent(int32_t done);

    std::vector<TCommand>& Commands() { return commands_; }
    const std::string& Folder() const { return folder_; }

    // The program closes cleanly: this run's journals and its lock go.
    void CloseRun();

    // Journals in `folder` of runs that hold no lock, oldest first.
    static std::vector<std::string> LeftBehind(const std::string& folder);
    // Removes a journal that was dealt with, and its run's lock when it was
    // that run's last journal.
    static void Forget(const std::string& journal);

  private:
    std::string folder_;
    std::string run_;
    platform::HeldLock lock_;
    bool locked_ = false;
    std::unique_ptr<JournalWriter> writer_;
    std::vector<TCommand> commands_;
};

} // namespace quorvel
