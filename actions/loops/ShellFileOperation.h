// The file operation that sends a file to the trash, moves it or renames it,
// for the delete, move and rename commands (a delete for good is
// platform::RemoveFile), on one file: it never asks, never shows progress and
// never overwrites a file.
#pragma once

#include "platform/FileActions.h"

#include <string>

namespace quorvel {

inline constexpr int FO_MOVE = 1;
inline constexpr int FO_DELETE = 3;
inline constexpr int FO_RENAME = 4;

// FO_DELETE sends `source` to the trash (`target` is ignored; when no trash
// can take the file the call fails, it never deletes the file for good).
// FO_MOVE moves `source` into the folder `target` under its own name; FO_RENAME
// gives it the full path `target`. When the target name is taken, the file gets
// the next free name beside it. Returns true on success; on failure errno
// holds the system's error code and the file is whole at its old place.
// `placed`, when given, receives where the file ended up (in the trash's
// files/ folder for a delete; `source` itself for a move into the folder it
// is already in). The source
// is reached and checked as platform::TListedFile says (ESTALE: it is not
// the file the search saw). `memo` carries the free names over a command;
// `trashFailure` tells when the trash itself failed.
bool ShellFileOperation(const platform::TListedFile& source, const std::string& target, int operation,
                        std::string* placed = nullptr, platform::FreeNameMemo* memo = nullptr,
                        platform::TTrashFailure* trashFailure = nullptr);

} // namespace quorvel
