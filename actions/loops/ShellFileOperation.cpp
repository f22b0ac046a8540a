/*
 * Runs one file operation through the platform file actions: a delete goes to the trash, a move
 * appends the source's own name to the target folder, and a rename uses the target as the full new
 * path. Any other operation, or a move or rename with an empty target, falls to the default branch
 * and fails with EINVAL. On success the final path goes to `placed`; on failure the code goes to
 * errno.
 */
#include "actions/loops/ShellFileOperation.h"

#include "platform/FileActions.h"
#include "platform/FileSystem.h"

#include <cerrno>

namespace quorvel {
namespace {

// The text after the last separator, or the whole path when it has none; a path ending in a
// separator gives an empty name.
std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind(platform::PathSeparator);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool ShellFileOperation(const platform::TListedFile& source, const std::string& target, int operation,
                        std::string* placed, platform::FreeNameMemo* memo,
                        platform::TTrashFailure* trashFailure) {
    int code = EINVAL;
    std::string ended;
    // An empty target would land the file in the process's current folder.
    if (operation != FO_DELETE && target.empty()) operation = 0;
    switch (operation) {
    case FO_DELETE:
        code = platform::MoveToTrash(source, memo, trashFailure, &ended);
        break;
    case FO_MOVE: {
        std::string into = target;
        // Example: target "/a/b" becomes "/a/b/", so a source at "/x/f.txt" is moved to
        // "/a/b/f.txt".
        if (!into.empty() && into.back() != platform::PathSeparator) into.push_back(platform::PathSeparator);
        code = platform::MoveWithoutOverwrite(source, into + NameOf(source.Path), ended, memo);
        break;
    }
    case FO_RENAME:
        code = platform::MoveWithoutOverwrite(source, target, ended, memo);
        break;
    default:
        break;
    }
    if (code == 0) {
        if (placed) *placed = ended;
        return true;
    }
    errno = code;
    return false;
}

} // namespace quorvel
