// Replacing a duplicate by a link to the copy that is kept, so its space
// comes back and its path keeps working. Never a moment without a file at
// the path: the link is made under a free temporary name beside the file,
// then exchanged with it in one step (renameat2 RENAME_EXCHANGE), and only
// when what came out is exactly the file that was checked is it removed.
// Every step goes through platform/SystemCalls.
#pragma once

#include "platform/FileActions.h"

#include <cstdint>
#include <string>

namespace quorvel::platform {

enum class TLinkKind : uint8_t {
    Clone = 0,    // shares the blocks, stays a file of its own (btrfs, XFS, bcachefs)
    Hard = 1,     // one file under two names
    Symbolic = 2, // a name that points at the kept copy's path
};

// Replaces `marked` by a link of `kind` to `kept`, both reached and checked
// as TListedFile says. A clone takes the marked file's mode, owner (where
// allowed) and times. `symbolicText` is the text of a symbolic link (relative
// to the marked file's folder or absolute); the other kinds ignore it.
// 0 or the errno: ESTALE when either file is not the one the search saw
// (also when the marked one changed during the replacement, which is then
// undone), EXDEV for a hard link across file systems, EOPNOTSUPP (or EXDEV,
// EINVAL) for a clone the file system cannot make. On any failure the marked
// file is whole at its path and no temporary name is left.
int ReplaceWithLink(const TListedFile& marked, const TListedFile& kept, TLinkKind kind,
                    const std::string& symbolicText = {});

// Takes a link replacement back: the path `linked` becomes a separate file
// again, a clone of `kept` where the file system can, else a copy, with
// `mode` and the access and modification times given. `kept` must still be
// exactly `keptStamp`'s file with its size and modification time (else
// ESTALE: its content is no longer the one replaced). The separate file is
// made and flushed under a temporary name, then exchanged in one step with
// what is at `linked` when that is the link `link` names (the link then goes);
// when something else is there, or nothing, the file takes the first free
// name for `linked` and nothing is replaced. `placed` receives its path.
// 0 or the errno; on failure no temporary name is left and `linked` is as it was.
int SeparateFromLink(const std::string& linked, const FileIdentity& link, const std::string& kept,
                     const TFileStamp& keptStamp, mode_t mode, int64_t accessNs, int64_t modifyNs,
                     std::string& placed);

} // namespace quorvel::platform
