// What the undo journal needs of the file system: the state folder, a file
// that only grows and is flushed when asked, the lock that tells a running
// program's journals from those of a run that ended without closing, and
// finding a file by its identity after a crash left its new name unknown.
// Every call goes through platform/SystemCalls.
#pragma once

#include "platform/FileStamp.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace quorvel::platform {

// $XDG_STATE_HOME/Quorvel when XDG_STATE_HOME is absolute, else
// $HOME/.local/state/Quorvel; empty when no home is known. Not created.
std::string JournalFolder();

// Creates `folder` and its missing ancestors (mode 0700). 0 or the errno.
int MakeJournalFolder(const std::string& folder);

// A file created new (never an existing one) and only appended to.
class AppendOnlyFile {
  public:
    AppendOnlyFile() = default;
    ~AppendOnlyFile() { Close(); }
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    // Creates `path` exclusively (mode 0600) and flushes its folder, so the
    // name survives a crash. 0 or the errno.
    int Create(const std::string& path);
    // Appends all of `text`; with `sync`, flushes it to the disk before
    // returning. 0 or the errno.
    int Append(std::string_view text, bool sync);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// The names in `folder` (not "." and ".."); empty when it cannot be listed.
std::vector<std::string> FolderNames(const std::string& folder);

// An exclusive lock held on the file `path` (created when missing) for the
// object's life: the mark of a running program.
class HeldLock {
  public:
    HeldLock() = default;
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    // 0 or the errno (EWOULDBLOCK: another holds it).
    int Take(const std::string& path);
    void Release();

  private:
    int fd_ = -1;
};

// True when a live process holds the lock of `path` (HeldLock).
bool LockHeld(const std::string& path);

// Mode and times of an entry, which a link replacement takes and its undo
// gives back, beside the stamp.
struct TFileTraits {
    TFileStamp Stamp;
    uint32_t Mode = 0;
    int64_t AccessNs = 0;
    bool Regular = false;
};

// The traits of the entry `path`, a link not followed. false when nothing is there.
bool ReadFileTraits(const std::string& path, TFileTraits& traits);

// The name of the entry of `folder` whose (device, inode) is `identity`, a
// link not followed; empty when there is none.
std::string FindByIdentity(const std::string& folder, const FileIdentity& identity);

} // namespace quorvel::platform
