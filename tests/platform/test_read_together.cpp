// Small files opened, read and closed in batches (ReadWholeFiles): each ends
// exactly as a FileReader opening and reading it alone would, through
// io_uring and one call at a time, under faults, and no descriptor stays open.
#include "platform/FileReader.h"
#include "platform/SystemCalls.h"
#include "support/FaultySystemCalls.h"
#include "support/TestTree.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace quorvel::platform;
using quorvel::test::MakeDir;
using quorvel::test::PseudoRandomBytes;
using quorvel::test::TempDir;
using quorvel::test::WriteFile;

namespace {

size_t OpenDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

FileIdentity IdentityOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

struct Expected {
    std::string name;
    int64_t size;      // as the search sized it
    int error;         // what ReadWholeFiles must report
    std::string bytes; // error 0: what must be read
};

// Reads `files` of `top` together; checks each against what it expects.
void ReadAndCheck(const std::string& top, const std::vector<Expected>& files,
                  const std::vector<FileIdentity>& identities) {
    std::vector<std::vector<unsigned char>> room(files.size());
    std::vector<WholeRead> reads(files.size());
    std::vector<std::string> paths(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        room[i].assign(static_cast<size_t>(files[i].size) + 1, 0);
        paths[i] = top + files[i].name;
        reads[i] = WholeRead{AT_FDCWD, paths[i].c_str(), identities[i], files[i].size, room[i].data()};
    }
    // The thread's ring, made at its first batch, stays for the next ones.
    ReadWholeFiles(reads.data(), 2);
    const size_t before = OpenDescriptors();
    ReadWholeFiles(reads.data(), reads.size());
    EXPECT_EQ(OpenDescriptors(), before);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        EXPECT_EQ(reads[i].Error, files[i].error);
        if (files[i].error == 0) {
            EXPECT_EQ(std::string(room[i].begin(), room[i].begin() + files[i].size), files[i].bytes);
        }
    }
}

} // namespace

TEST(ReadWholeFiles, EachFileEndsAsReadAlone) {
    TempDir dir;
    const std::string top = dir.path();
    std::vector<Expected> files;
    const auto file = [&](const std::string& name, size_t written, int64_t told, int error) {
        const std::string bytes = PseudoRandomBytes(written, static_cast<uint32_t>(files.size()));
        WriteFile(top + name, bytes);
        files.push_back({name, told, error, bytes});
    };
    for (const size_t size :
         {size_t{1}, size_t{4095}, size_t{4096}, size_t{8192}, size_t{12289}, size_t{65521}})
        file("whole " + std::to_string(size), size, static_cast<int64_t>(size), 0);
    file("grew since sized", 5000, 4000, ESTALE);
    file("shrank since sized", 5000, 6000, ESTALE);
    file("replaced by another file", 300, 300, ESTALE);
    files.push_back({"missing", 10, ENOENT, {}});
    ASSERT_EQ(::mkfifo((top + "a pipe").c_str(), 0600), 0);
    files.push_back({"a pipe", 10, EINVAL, {}});
    MakeDir(top + "a folder");
    files.push_back({"a folder", 10, EISDIR, {}});
    ASSERT_EQ(::symlink((top + "whole 1").c_str(), (top + "a link").c_str()), 0);
    files.push_back({"a link", 1, ESTALE, {}});
    // More than one batch holds.
    for (int i = 0; i < 40; ++i)
        file("many " + std::to_string(i), 100 + static_cast<size_t>(i), 100 + i, 0);

    std::vector<FileIdentity> identities;
    for (const Expected& f : files)
        identities.push_back(IdentityOf(top + f.name));
    identities[8] = IdentityOf(top + "whole 1"); // "replaced by another file"

    for (const bool rings : {true, false}) {
        SCOPED_TRACE(rings ? "io_uring" : "one call at a time");
        PosixSystemCalls calls(rings);
        ScopedSystemCalls scope(calls);
        ReadAndCheck(top, files, identities);
    }
}

// A fault in a batch strikes its own file only: a failed read or open leaves
// that file unread with the call's errno (out of handles told as such), a
// read of bytes not in memory yet is made again by one that waits, a file
// that grows between its check and its read is not taken as the file sized,
// and a close that fails still closes.
TEST(ReadWholeFiles, AFaultStrikesItsOwnFileOnly) {
    TempDir dir;
    const std::string top = dir.path();
    std::vector<Expected> files;
    std::vector<FileIdentity> identities;
    for (const char* name : {"plain", "read fails", "no handle", "not in memory", "grows", "close fails"}) {
        const std::string bytes = PseudoRandomBytes(3000, static_cast<uint32_t>(files.size()));
        WriteFile(top + name, bytes);
        files.push_back({name, 3000, 0, bytes});
        identities.push_back(IdentityOf(top + name));
    }
    files[1].error = EIO;
    files[2].error = EMFILE;
    files[4].error = ESTALE;
    FaultySystemCalls calls({Fault(SystemCall::Read, EIO, 1, 0, PathContains("/read fails")),
                             Fault(SystemCall::Open, EMFILE, 1, 0, PathContains("/no handle")),
                             Fault(SystemCall::Read, EAGAIN, 1, 1, PathContains("/not in memory")),
                             Fault(SystemCall::Close, EIO, 1, 0, PathContains("/close fails"))});
    calls.AddHook(
        SystemCall::Read,
        [&](int nth) {
            if (nth == 1) WriteFile(top + "grows", std::string(3001, 'g'));
        },
        PathContains("/grows"));
    ScopedSystemCalls scope(calls);
    ReadAndCheck(top, files, identities);
}
