// The file operations of the delete, move and rename commands, on one file
// each: they never ask, never show progress and never overwrite a file. The
// source is reached and checked as platform::TListedFile says (ESTALE: it is
// not the file the search saw). Each returns 0 or the system's error code; on
// failure the file is whole at its old place. `placed` receives where the
// file ended up; `memo` carries the free names over a command.
#pragma once

#include "platform/FileActions.h"

#include <string>

namespace quorvel {

// Sends `source` to the trash; when no trash can take the file the call
// fails, it never deletes the file for good. `placed` is in the trash's
// files/ folder; `trashFailure` tells when the trash itself failed.
int TrashFile(const platform::TListedFile& source, std::string& placed, platform::FreeNameMemo* memo,
              platform::TTrashFailure* trashFailure);

// Deletes `source` for good (a read-only file too, its mode untouched).
int DeleteFileForGood(const platform::TListedFile& source);

// Moves `source` into `folder` under its own name, or the next free name
// beside it; a move into the folder it already lies in leaves it there
// (`placed` is `source` itself).
int MoveFileInto(const platform::TListedFile& source, const std::string& folder, std::string& placed,
                 platform::FreeNameMemo* memo);

// Gives `source` the full path `target`, or the next free name beside it.
int RenameFile(const platform::TListedFile& source, const std::string& target, std::string& placed,
               platform::FreeNameMemo* memo);

} // namespace quorvel
