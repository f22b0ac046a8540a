// Time of a move across file systems of one large sparse file: a file of
// SIZE bytes holding a few data blocks, the rest holes (or, with --dense 1,
// data throughout), moved with MoveWithoutOverwrite from SOURCE_FOLDER to
// TARGET_FOLDER (which must be on another file system; bench/move_across.sh
// mounts two tmpfs for it).
//
//   move_across_speed SOURCE_FOLDER TARGET_FOLDER [--size MiB] [--runs N] [--dense 1]
//
// Prints each run's wall milliseconds, the copy's allocated size, and the median.
#include "platform/FileActions.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A file of `size` bytes with a 64 KiB block of data at its start, at three
// places inside and at its end, or data throughout when `dense`; false when
// it cannot be written.
bool WriteSource(const std::string& path, off_t size, bool dense) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::vector<char> block(64 * 1024);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>('a' + i % 26);
    bool ok = ::ftruncate(fd, size) == 0;
    for (off_t at = 0; dense && ok && at < size; at += static_cast<off_t>(block.size()))
        ok = ::pwrite(fd, block.data(), block.size(), at) == static_cast<ssize_t>(block.size());
    const off_t blocks[] = {0, size / 4, size / 2, size / 4 * 3 + 4096,
                            size - static_cast<off_t>(block.size())};
    for (const off_t at : blocks)
        ok = ok && ::pwrite(fd, block.data(), block.size(), at) == static_cast<ssize_t>(block.size());
    return ::close(fd) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(
            stderr,
            "usage: move_across_speed SOURCE_FOLDER TARGET_FOLDER [--size MiB] [--runs N] [--dense 1]\n");
        return 2;
    }
    const std::string from = std::string(argv[1]) + "/sparse.bin";
    const std::string to = std::string(argv[2]) + "/sparse.bin";
    off_t size = off_t{1024} << 20;
    int runs = 5;
    bool dense = false;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0) size = static_cast<off_t>(std::atoll(argv[i + 1])) << 20;
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--dense") == 0) dense = std::atoi(argv[i + 1]) != 0;
    }
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        ::unlink(to.c_str());
        if (!WriteSource(from, size, dense)) {
            std::perror(from.c_str());
            return 1;
        }
        std::string placed;
        const auto start = std::chrono::steady_clock::now();
        const int error = quorvel::platform::MoveWithoutOverwrite(from, to, placed);
        const double took =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (error != 0) {
            std::fprintf(stderr, "move failed: %s\n", std::strerror(error));
            return 1;
        }
        struct stat st {};
        ::stat(placed.c_str(), &st);
        std::printf("run %d: %.2f ms, copy %lld bytes, %lld KiB allocated\n", run + 1, took,
                    static_cast<long long>(st.st_size), static_cast<long long>(st.st_blocks) / 2);
        ms.push_back(took);
        ::unlink(placed.c_str());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("median %.2f ms (min %.2f, max %.2f) over %d runs\n", ms[ms.size() / 2], ms.front(),
                ms.back(), runs);
    return 0;
}
