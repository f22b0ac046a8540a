// Reading a regular file's contents for the comparison: opened read-only,
// close-on-exec, non-blocking (so a FIFO that slipped in can never hang the
// search), without following a link in the last component, and without
// updating its access time where allowed. A file is opened as the walk saw
// it: when the name now leads to another file (another device and inode, a
// link, another size), it does not open, so bytes of something else never
// count for the file that is listed.
#pragma once

#include "platform/Directory.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::platform {

struct WholeRead;

class FileReader {
  public:
    FileReader() = default;
    ~FileReader() { Close(); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&& other) noexcept;

    // Opens the regular file `path` (of any length) if it is still the file
    // `identity` of `size` bytes; an identity with Inode 0 is not checked.
    // Retries after raising the open-file limit when the process has run out
    // of handles. False on failure; a file that is not the expected one fails
    // with ESTALE.
    bool Open(const std::string& path, const FileIdentity& identity, int64_t size);
    // As Open for the entry `name` of the folder open as `folder`.
    bool OpenAt(int folder, const char* name, const FileIdentity& identity, int64_t size);
    // errno of the last failed Open, 0 after a success: lets a caller tell
    // "out of handles" (EMFILE, ENFILE) from "unreadable".
    int OpenError() const { return openError_; }
    bool OutOfHandles() const { return openError_ == EMFILE || openError_ == ENFILE; }
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    // Reads up to `count` bytes, retrying short reads until `count` bytes or
    // the end of the file; returns the bytes read (0 at the end) or -1 on error.
    int64_t Read(void* buffer, size_t count);

    // Reads up to `count` bytes at `offset` without moving the read
    // position, retrying short reads as Read does.
    int64_t ReadAt(void* buffer, size_t count, int64_t offset);

    // Moves the read position to `offset` bytes from the start; false on error.
    bool Seek(int64_t offset);

    // One read of up to `count` bytes, repeated only when interrupted; a
    // regular file returns fewer bytes only at its end. -1 on error.
    int64_t ReadOnce(void* buffer, size_t count);

    // The first `count` bytes, or as many as memory holds already, in one
    // call that does not wait for the device: for bytes not in memory it
    // starts the device reading and returns -1 with EAGAIN (or fewer bytes
    // than the file has). The read position stays. Where the kernel cannot
    // read this way, -1 with EOPNOTSUPP.
    int64_t ReadStartIfCached(void* buffer, size_t count);

    // Hints for the kernel's read-ahead.
    void AdviseSequential();
    void AdviseRandom();
    // Starts reading [offset, offset + length) in the background.
    void AdviseWillNeed(int64_t offset, int64_t length);

  private:
    friend void ReadWholeFiles(WholeRead* files, size_t count);
    int64_t ReadFully(void* buffer, size_t count, int64_t offset);
    int64_t ReadOnceAt(void* buffer, size_t count, int64_t offset);

    int fd_ = -1;
    int openError_ = 0;
};

// A file of one block or less, read whole beside others (ReadWholeFiles).
struct WholeRead {
    int Folder = -1; // the folder Path starts from (AT_FDCWD: the working folder)
    const char* Path = nullptr;
    FileIdentity Identity; // Inode 0: not checked
    int64_t Size = 0;
    unsigned char* To = nullptr; // room for Size + 1 bytes
    // 0 when exactly Size bytes were read from the file Identity names;
    // otherwise as FileReader::OpenError tells (EMFILE, ENFILE: out of
    // handles), or the read's errno.
    int Error = 0;
};

// Opens, checks, reads and closes the files as FileReader::OpenAt and a
// read of Size + 1 bytes do, with the opens, the reads and the closes of
// up to 32 files each made as one batch (SystemCalls::RunBatch). Out of
// handles, a file is given up with EMFILE or ENFILE; raising the limit and
// trying again is the caller's.
void ReadWholeFiles(WholeRead* files, size_t count);

// Where a file is opened from: a held folder and the rest of its path.
struct OpenPlace {
    int Folder = -1;
    std::string Path;
};

// Files opened relative to their folder, which is opened once on first use,
// instead of resolving the folder's whole path for every file. At most
// `limit` folders are held open (the caller's share of the open-file limit):
// with more folders than that, the shallowest ones are held, and a file in
// another folder is opened by the rest of its path from its nearest held
// ancestor, a component or two instead of the whole path.
// Open may be called from several threads at once.
class FolderHandles {
  public:
    // `folders` end with the separator.
    FolderHandles(std::vector<std::string> folders, size_t limit);
    ~FolderHandles();
    FolderHandles(const FolderHandles&) = delete;
    FolderHandles& operator=(const FolderHandles&) = delete;

    // As file.Open(Path(index, name), identity, size).
    bool Open(FileReader& file, size_t index, const std::string& name, const FileIdentity& identity,
              int64_t size);
    std::string Path(size_t index, const std::string& name) const { return folders_[index] + name; }
    // Where Open would open the file from; false when only Open can (a
    // path too long for one call).
    bool Place(size_t index, const std::string& name, OpenPlace& place);
    // The folder a file of folder `index` is opened from (itself when held),
    // or -1 when none is held above it: then the file is opened by its path.
    int32_t Anchor(size_t index) const {
        return anchors_.empty() ? static_cast<int32_t>(index) : anchors_[index];
    }

  private:
    static constexpr int Unopened = -2;
    static constexpr int NotHeld = -1;

    int Handle(size_t index);

    std::vector<std::string> folders_;
    std::unique_ptr<std::atomic<int>[]> handles_;
    std::vector<int32_t> anchors_; // empty when every folder may be held
};

// Raises the soft limit of open files to the hard limit (once, at start).
void RaiseOpenFileLimit();

// How many more files the process may open now: the soft limit less the
// descriptors already open. Large (but finite) when there is no limit.
int64_t SpareFileHandles();

} // namespace quorvel::platform
