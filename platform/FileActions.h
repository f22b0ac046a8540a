// What the file actions do to a file: send it to the trash, delete it for
// good, and give it a new path without ever overwriting another file. Every
// call returns 0 on success or the errno that stopped it, so the caller can
// show "Error code: N"; a failed call leaves the file whole at its old place.
// Paths are native bytes and never pass through a shell.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::platform {

// The freedesktop.org Trash of the file's own file system: the home trash
// ($XDG_DATA_HOME/Trash) for files on its file system, otherwise the volume's
// $topdir/.Trash/$uid or $topdir/.Trash-$uid. When no trash can take the file
// the call fails; it never deletes the file outright instead. A link is
// trashed itself, not its target.
int MoveToTrash(const std::string& path);

// Deletes the file for good (not a folder).
int RemoveFile(const std::string& path);

// Moves or renames `source` to `target` (a full path). When `target` is
// taken, the file gets the next free name "stem (2).ext", "stem (3).ext" ...
// in the same folder. Across file systems the file is copied whole (content,
// modification time, permissions) and flushed under a hidden temporary name in
// the target folder, given its final name without overwrite, and only then is
// the source removed; a failed copy leaves no partial file behind. `placed`
// receives the path the file ended at (unchanged on failure). A folder is
// refused (EISDIR); a target that is the source's own place leaves the file
// where it is and succeeds.
int MoveWithoutOverwrite(const std::string& source, const std::string& target, std::string& placed);

// A name split for the postfix rule and for free names: the extension starts
// at the last dot, unless that dot is the first character (".bashrc" has no
// extension). Backslash and colon are ordinary name characters.
struct TNameParts {
    std::string_view Stem;
    std::string_view Extension; // with its dot, or empty
};
TNameParts SplitExtension(std::string_view name);

} // namespace quorvel::platform
