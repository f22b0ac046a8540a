// The delete, move and rename commands of the results list, written once over
// the search state: count the marked records, ask the dialog, work through the
// marked records in DupList order, report, refresh. The window's handlers only
// wire the dialogs and the message boxes (through FileActionObserver).
//
// Every record whose file was dealt with goes from marked to deleted (Checked
// cleared, Deleted set) and keeps its old Name and DirIndex; every other
// record keeps its mark, so the command can be repeated on what is left. A
// deleted record is never marked. (A file moved into the folder it already
// lies in is still at its listed place: its record is only unmarked.)
//
// Errors: a file that is missing, or whose operation fails, is told in an
// OK/Abort box naming the record's Name and, on its own line, its folder and,
// for a failure, the system's error code; Abort ends the loop and the report
// still follows. A file that is not exactly the one the search saw (another
// file at its place, or the same file written since: size, identity,
// modification and change times to the nanosecond) is never deleted, moved
// or renamed: it may have stopped being a duplicate since the search. Each
// file's folder is reached from its chosen folder without following a link.
//
// Journal: given `journals`, every command but a delete for good writes a
// journal (actions/journal) that Undo reads: each file's step is appended
// and flushed before the file is acted on, and a file whose step cannot be
// written is not acted on (a crash would leave it where no journal tells).
//
// Threading: the thread that owns the search state; the observer hears the
// progress of every file.
#pragma once

#include "actions/journal/RunJournals.h"
#include "actions/loops/FileActionObserver.h"
#include "engine/DuplicateTypes.h"

#include <string>
#include <string_view>

namespace quorvel {

// Delete selected: DialogAccepted 1 sends the files to the trash, 2 deletes
// them for good (a read-only file too, its mode untouched), 3 replaces each
// by a link of LinkKind to the first file of its group, in list order, that
// is neither marked nor done and still exactly as the search saw it (a group
// without one keeps its marked files). A replaced record is unmarked and
// both Deleted and Linked: done, though a link is at its place. Returns the
// number of files deleted or replaced.
int32_t DeleteSelected(TSearchState& state, TGlobalState& globals, FileActionObserver& observer,
                       RunJournals* journals = nullptr);

// Move selected into the folder DialogPath; a folder that does not exist is
// refused before any file moves (returns -1, no report, no refresh). Returns
// the number of files moved.
int32_t MoveSelected(TSearchState& state, TGlobalState& globals, FileActionObserver& observer,
                     RunJournals* journals = nullptr);

// Rename selected in their own folders with RenameAffix, DialogAccepted 1 as
// a postfix, 2 as a prefix. Returns the number of files renamed.
int32_t RenameSelected(TSearchState& state, TGlobalState& globals, FileActionObserver& observer,
                       RunJournals* journals = nullptr);

// Delete this file: the record `record` (-1 = no row) after a yes/no
// question, always through the trash. The list is refreshed in every case.
// Returns true when the file went.
bool DeleteThisFile(TSearchState& state, int32_t record, FileActionObserver& observer,
                    RunJournals* journals = nullptr);

// The new name of the rename: affix + name as a prefix; as a postfix the
// affix goes before the extension, which starts at the last dot unless that
// dot is the name's first character ("archive.tar.gz" -> "archive.tar" +
// affix + ".gz", ".profile" -> ".profile" + affix).
std::string RenamedName(std::string_view name, std::string_view affix, bool postfix);

// The question of a dialog: "Do you really want to <verb> N file?" ("files?"
// for any other count). Inline, so that the dialogs need none of the commands.
inline std::string ActionCountQuestion(std::string_view verb, int32_t count) {
    std::string text = "Do you really want to ";
    text += verb;
    text += " " + std::to_string(count) + (count == 1 ? " file?" : " files?");
    return text;
}

// The refusal of a rename affix that is no part of a file name.
inline constexpr std::string_view kNotAcceptableInNames =
    "The following symbols are not acceptable in file names:\n\r  \\ / : * ? \" < > | ";

// Why a file was not replaced by a link.
inline constexpr std::string_view kNoCopyToLinkTo = "No unmarked copy of this file is left to link to.";
inline constexpr std::string_view kCannotClone = "This file system cannot clone files.";
inline constexpr std::string_view kCannotHardLink =
    "These files lie on different file systems: a hard link cannot join them.";

// What takes the place of the error code line when a file has changed since
// the search.
inline constexpr std::string_view kChangedSinceSearch = "The file has changed since the search.";
// ... and when the file lies in a trash already.
inline constexpr std::string_view kAlreadyInTrashReason =
    "The file is in the trash already; deleting it from there is left to the trash.";

} // namespace quorvel
