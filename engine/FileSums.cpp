/*
 * Reads a file for its checksums and fails unless exactly the expected byte count arrives.
 * ReadSmallFile takes a one-block file in one request with a byte to spare. FoldToEnd streams a
 * larger file through the running CRC-32 and the strong hash.
 */
#include "engine/FileSums.h"

#include "engine/Crc32.h"

namespace quorvel {

bool ReadSmallFile(platform::FileReader& file, int64_t size, unsigned char* to) {
    const size_t want = static_cast<size_t>(size) + 1;
    int64_t n = file.ReadOnce(to, want);
    // Example: with size 100, ReadOnce returns 40 and Read asks for 61 more; if 61 come back, the
    // file grew and n becomes 101, which fails the check.
    if (n > 0 && n < size) {
        // Interrupted part-way: finish the usual way.
        const int64_t more = file.Read(to + n, want - static_cast<size_t>(n));
        // A failed second read makes n -1, so it can never equal size.
        n = more < 0 ? -1 : n + more;
    }
    return n == size;
}

bool FoldToEnd(platform::FileReader& file, int64_t total, int64_t expectedSize, unsigned char* buffer,
               size_t count, uint32_t& running, StrongHasher& hasher, const std::atomic<bool>& stopped,
               SearchObserver& observer) {
    for (;;) {
        const int64_t n = file.Read(buffer, count);
        if (n < 0) return false;
        running = UpdateCrc32(buffer, static_cast<size_t>(n), running);
        hasher.Update(buffer, static_cast<size_t>(n));
        total += n;
        observer.Yield();
        if (stopped.load(std::memory_order_relaxed) || total > expectedSize) return false;
        // A short count means the end of the file was reached.
        if (static_cast<size_t>(n) < count) return total == expectedSize;
    }
}

} // namespace quorvel
