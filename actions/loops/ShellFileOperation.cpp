#include "actions/loops/ShellFileOperation.h"

#include "platform/FileActions.h"
#include "platform/FileSystem.h"

#include <cerrno>

namespace quorvel {
namespace {

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind(platform::PathSeparator);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int TrashFile(const platform::TListedFile& source, std::string& placed, platform::FreeNameMemo* memo,
              platform::TTrashFailure* trashFailure) {
    return platform::MoveToTrash(source, memo, trashFailure, &placed);
}

int DeleteFileForGood(const platform::TListedFile& source) {
    return platform::RemoveFile(source);
}

int MoveFileInto(const platform::TListedFile& source, const std::string& folder, std::string& placed,
                 platform::FreeNameMemo* memo) {
    // An empty folder would land the file in the process's current folder.
    if (folder.empty()) return EINVAL;
    std::string into = folder;
    if (into.back() != platform::PathSeparator) into.push_back(platform::PathSeparator);
    return platform::MoveWithoutOverwrite(source, into + NameOf(source.Path), placed, memo);
}

int RenameFile(const platform::TListedFile& source, const std::string& target, std::string& placed,
               platform::FreeNameMemo* memo) {
    if (target.empty()) return EINVAL;
    return platform::MoveWithoutOverwrite(source, target, placed, memo);
}

} // namespace quorvel
