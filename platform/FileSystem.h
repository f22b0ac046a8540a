// What the operating system tells about files and folders, and the process's
// current folder and clock. POSIX now; nothing outside platform/ calls the OS.
// No function here throws: failures come back as -1, false or an errno value.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace quorvel::platform {

inline constexpr char PathSeparator = '/';

// True when the path names a folder (links followed).
bool FolderExists(const std::string& path);

// Last-write time in local time as a DOS date-time (date word high, time word
// low); -1 when nothing is found, the path names a folder, or the time lies
// outside what a DOS date can hold.
int32_t FileDateOf(const std::string& path);
bool FilePresent(const std::string& path);

// Packs a time stamp as a local DOS date-time; 0 when it cannot be converted.
int32_t DosDateTimeFromTime(std::time_t time);

// Sets the read-only bit (faReadOnly clears the owner write permission,
// otherwise it is set); 0 on success, otherwise the errno value.
int SetAttributes(const std::string& path, uint32_t attributes);

// The process's current folder, with a trailing separator; empty on failure.
// `drive` has no meaning here and must be 0.
std::string GetDriveFolder(int drive);
bool SetCurrentFolder(const std::string& folder);

// Milliseconds of a steady clock, and a plain sleep.
int64_t TickCount();
void Delay(int milliseconds);

// The folders the protect-folders switch keeps a search out of, each ending
// with the separator.
std::vector<std::string> SystemFolders();

} // namespace quorvel::platform
