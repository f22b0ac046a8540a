// What the settings files need of the operating system: reading a whole file,
// replacing one atomically, and the folders a settings file may live in.
// No function here throws: failures come back as an errno value or false.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::platform {

// Reads the whole file into `contents`. 0 on success, ENOENT when nothing is
// there, EISDIR for a folder, EINVAL for anything else that is no regular
// file (a FIFO is opened without waiting for a writer), otherwise the errno
// value of the failed call.
int ReadWholeFile(const std::string& path, std::string& contents);

// Replaces the file with `contents` so that a reader sees either the old or
// the new text, never a mixture: the text goes to a new file in the same
// folder, is flushed to the disk, and is then renamed over the old one. An
// existing file keeps its permission bits; a symbolic link keeps pointing at
// the replaced file. 0 on success, otherwise the errno value; on failure the
// old file is untouched and no temporary file is left behind. A process
// killed while it saves leaves the old file whole and, where the file system
// makes files without a name (ext4, tmpfs, xfs, btrfs), nothing half-written:
// at most, killed between naming the new file and the rename, a whole copy
// under a temporary name beside it.
int ReplaceFileAtomically(const std::string& path, std::string_view contents);

// True when something that is not a folder exists at the path (links followed).
bool NonFolderPresent(const std::string& path);

// True when the process may create files in the folder.
bool FolderWritable(const std::string& folder);

// Creates the folder and any missing parents (permissions 0700 for the ones
// it creates). 0 on success or when it already exists, otherwise errno.
int CreateFolders(const std::string& folder);

// The folder of the running executable with a trailing separator; empty when
// it cannot be told.
std::string ExecutableFolder();

// The value of an environment variable; empty when unset.
std::string EnvironmentValue(const char* name);

} // namespace quorvel::platform
