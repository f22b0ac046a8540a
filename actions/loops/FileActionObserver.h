// How the file actions reach whoever runs them (the window, a test): the
// command's dialog, the message boxes of the loops and the redraw of the list.
// Every method has a default that answers as a user who does nothing would:
// no dialog answer (the command is cancelled), OK to an error, No to a
// question, Cancel to the last-copy question. All calls arrive on the thread that runs the command.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

enum class TActionDialog { Delete, Move, Rename };

// The answers to the question asked before a delete would leave a group with
// no copy of its content.
enum class TLastCopyAnswer { DeleteAnyway, SkipThoseGroups, Cancel };

class FileActionObserver {
  public:
    virtual ~FileActionObserver() = default;

    // Shows the command's dialog modally. The dialog leaves its answer in the
    // global state (DialogAccepted, DialogPath, RenameAffix); DialogAccepted
    // left at 0 cancels the command.
    virtual void ShowDialog(TActionDialog /*dialog*/) {}

    // An error box of a per-file loop with OK and Abort: true for Abort, which
    // ends the loop. OK, or closing the box, goes on with the next file.
    virtual bool AskAbort(const std::string& /*message*/) { return false; }
    // An error box with OK only.
    virtual void ShowError(const std::string& /*message*/) {}
    // An information box with OK (the reports).
    virtual void ShowInformation(const std::string& /*message*/) {}
    // A question with Yes and No: true for Yes.
    virtual bool AskConfirmation(const std::string& /*message*/) { return false; }

    // A delete would leave some groups without a copy: asked once, before
    // anything is deleted. `canSkip` false offers no SkipThoseGroups (one
    // file's delete has nothing else to go on with).
    virtual TLastCopyAnswer AskLastCopies(const std::string& /*message*/, bool /*canSkip*/) {
        return TLastCopyAnswer::Cancel;
    }

    // The loop is at the `current`th of `total` marked files: a window shows
    // it and repaints now and then, so a long command never looks hung.
    virtual void ShowProgress(int32_t /*current*/, int32_t /*total*/) {}

    // Marks or deleted flags may have changed: redraw the list and recount
    // the marked files.
    virtual void RefreshList() {}
};

} // namespace quorvel
