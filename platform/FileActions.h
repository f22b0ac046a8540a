// What the file actions do to a file: send it to the trash, delete it for
// good, and give it a new path without ever overwriting another file. Every
// call returns 0 on success or the errno that stopped it, so the caller can
// show "Error code: N"; a failed call leaves the file whole at its old place.
// Paths are native bytes and never pass through a shell.
#pragma once

#include "platform/FileStamp.h"

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorvel::platform {

// A file of the results as the actions reach it. `Path` is its full path; its
// first `RootLength` bytes are the chosen folder it was found under, opened
// as the user gave it (links followed, as the walk did). Every folder below
// is opened one component at a time and never through a link, so a folder
// swapped for a link after the search leads nowhere (ELOOP or ENOTDIR). A
// RootLength of 0, or one that covers the whole folder, opens the folder as
// its text says.
//
// `Expected`, when given, is the file as the search saw it: the action fails
// with ESTALE, touching nothing, unless the name leads to exactly that file
// (SameFileUnchanged) when it is about to act.
struct TListedFile {
    std::string Path;
    size_t RootLength = 0;
    const TFileStamp* Expected = nullptr;
};

// Over one command, the last free number taken for each name in each folder,
// so that a thousand files of one name take a thousand tries, not half a
// million. A start only: a name is still taken by a call that refuses a
// taken name, so a stale number never overwrites anything.
class FreeNameMemo {
  public:
    int FirstToTry(const FileIdentity& folder, std::string_view name) const;
    void Taken(const FileIdentity& folder, std::string_view name, int n);

  private:
    static std::string Key(const FileIdentity& folder, std::string_view name);
    std::unordered_map<std::string, int> taken_;
};

// Why a trash could not take a file, beyond the errno: when the trash itself
// could not be found, made or written, `TrashFolder` names where it was
// looked for (empty when the failure was the file's own).
struct TTrashFailure {
    std::string TrashFolder;
};

// A file already inside a trash's files/ folder is never trashed again (its
// .trashinfo would point at nothing): MoveToTrash fails with this.
inline constexpr int kAlreadyInTrash = EALREADY;

// The freedesktop.org Trash of the file's own file system: the home trash
// ($XDG_DATA_HOME/Trash) for files on its file system, otherwise the volume's
// $topdir/.Trash/$uid or $topdir/.Trash-$uid. When no trash can take the file
// the call fails; it never deletes the file outright instead. A link is
// trashed itself, not its target. `placed` receives the file's path in the
// trash's files/ folder; its .trashinfo is the same name plus ".trashinfo"
// in the info/ folder beside it (TrashInfoOf).
int MoveToTrash(const TListedFile& file, FreeNameMemo* memo = nullptr, TTrashFailure* failure = nullptr,
                std::string* placed = nullptr);
// The .trashinfo of a file at `trashedPath` in a trash's files/ folder.
std::string TrashInfoOf(const std::string& trashedPath);
inline int MoveToTrash(const std::string& path) {
    return MoveToTrash(TListedFile{path});
}

// Deletes the file for good (not a folder). Its mode is left alone: Linux
// unlinks a read-only file, and a mode change would reach every hard link
// of it and outlive a failed delete.
int RemoveFile(const TListedFile& file);
inline int RemoveFile(const std::string& path) {
    return RemoveFile(TListedFile{path});
}

// Moves or renames `source` to `target` (a full path). When `target` is
// taken, the file gets the next free name "stem (2).ext", "stem (3).ext" ...
// in the same folder. Across file systems the file is copied whole (content
// with its holes kept, the user's extended attributes and the POSIX ACLs
// where the target can hold them, modification time, permissions) and
// flushed into an unnamed file in the target folder (O_TMPFILE; a hidden
// temporary name where the file system has none), given its final name
// without overwrite, and only then is the source removed; a failed copy
// leaves no partial file behind, and a killed one none where unnamed files
// exist. A source written while it is copied (any change of its stamp,
// SameFileUnchanged, after the copy or before its removal) fails with ESTALE
// and keeps the source. `placed` receives the path the file ended at
// (unchanged on failure). A folder is refused (EISDIR); a target that is the
// source's own place leaves the file where it is and succeeds.
// The target folder is opened as its text says (the user chose it); a target
// in the source's own folder reuses the source folder as it was reached.
int MoveWithoutOverwrite(const TListedFile& source, const std::string& target, std::string& placed,
                         FreeNameMemo* memo = nullptr);
inline int MoveWithoutOverwrite(const std::string& source, const std::string& target, std::string& placed) {
    return MoveWithoutOverwrite(TListedFile{source}, target, placed);
}

// A name split for the postfix rule and for free names: the extension starts
// at the last dot, unless that dot is the first character (".bashrc" has no
// extension). Backslash and colon are ordinary name characters.
struct TNameParts {
    std::string_view Stem;
    std::string_view Extension; // with its dot, or empty
};
TNameParts SplitExtension(std::string_view name);

} // namespace quorvel::platform
