// Undo: the file commands of this run taken back, newest first, from their
// journals (actions/journal), and at start the journals of a run that ended
// without closing.
//
// Each journalled file is looked for where the journal says the action left
// it; a step the journal does not mark done (the run was killed around it)
// is looked for at its old place first, then by its identity where the
// action would have put it. A file found is put back by the file actions'
// own moves, which never overwrite: when its old name is taken it gets the
// next free name beside it ("name (2).ext") and the report says so. A file
// sent to the trash comes back and its .trashinfo goes; a file replaced by a
// link becomes a separate file again with the kept copy's content, mode and
// times. A file written since the action is put back all the same: it is the
// user's file. A journal that is damaged is reported and never acted on.
//
// Errors: an OK/Abort box per file that cannot be put back (Abort ends the
// loop); the report follows in every case. Threading: the thread that runs
// the file commands.
#pragma once

#include "actions/journal/ActionJournal.h"
#include "actions/journal/RunJournals.h"
#include "actions/loops/FileActionObserver.h"
#include "engine/DuplicateTypes.h"

#include <string>
#include <vector>

namespace quorvel {

// One file put back: from the journal's old place `From` to `Back` (From
// itself, or a free name beside it).
struct TPutBack {
    std::string From;
    std::string Back;
    TJournalStamp Before;
};

struct TUndoOutcome {
    int32_t Total = 0; // files the journal tells were acted on, or may have been
    std::vector<TPutBack> Files;
};

// Puts back every file of `journal`, newest first.
TUndoOutcome UndoJournal(const TJournal& journal, FileActionObserver& observer);

// The command Undo last action would take back: the newest of this run that
// acted on a file and was not taken back yet, past any delete for good;
// -1 when there is none.
int32_t UndoableCommand(RunJournals& journals);

// The question before Undo, and whether a delete for good is skipped.
std::string UndoQuestion(RunJournals& journals, int32_t command);

// Undo last action: asks once, puts the files back, reports "N of M files
// were put back.", and brings their rows back to life (not deleted, not
// linked, unmarked). Returns the number of files put back; -1 when there
// was nothing to undo or the user said No.
int32_t UndoLastAction(TSearchState& state, RunJournals& journals, FileActionObserver& observer);

// At start: offers to undo each journal in `folder` that a run which ended
// without closing left behind. A journal undone, or declined, goes; a
// damaged one is reported and stays.
void OfferLeftBehindUndo(const std::string& folder, FileActionObserver& observer);

} // namespace quorvel
