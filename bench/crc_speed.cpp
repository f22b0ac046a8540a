// Throughput of the CRC-32 routines on a buffer that stays in cache (the
// 65521-byte block the comparison reads) and on one that does not (64 MiB).
// Build and run with bench/crc_speed.sh.
#include "engine/Crc32.h"
#include "engine/Crc32Clmul.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

using namespace quorvel;

namespace {

// Returns the best rate of five rounds. Each round feeds the buffer in whole pieces of `piece`
// bytes, chaining the CRC, until at least 2^30 bytes have passed. A tail shorter than a piece is
// never fed or counted. Example: 64 MiB in 1 MiB pieces is 64 calls per pass and 16 passes per
// round.
double GigabytesPerSecond(uint32_t (*update)(const void*, size_t, uint32_t),
                          const std::vector<unsigned char>& data, size_t piece, uint32_t& sink) {
    using Clock = std::chrono::steady_clock;
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        size_t bytes = 0;
        uint32_t crc = 0xFFFFFFFFu;
        while (bytes < (size_t{1} << 30)) {
            for (size_t at = 0; at + piece <= data.size(); at += piece)
                crc = update(data.data() + at, piece, crc);
            bytes += data.size() / piece * piece;
        }
        // Folding each result into `sink` keeps the CRC work from going unused.
        sink ^= crc;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (bytes / seconds / 1e9 > best) best = bytes / seconds / 1e9;
    }
    return best;
}

} // namespace

int main() {
    std::mt19937_64 gen(1);
    std::vector<unsigned char> big(64u << 20);
    for (auto& b : big)
        b = static_cast<unsigned char>(gen());
    // The in-cache buffer is the first 65521 bytes of the same random data, and each call gets the
    // whole block as one piece.
    const std::vector<unsigned char> block(big.begin(), big.begin() + 65521);
    struct Row {
        const char* name;
        bool available;
        uint32_t (*update)(const void*, size_t, uint32_t);
    };
    // A routine the processor lacks is listed but not timed. The table routine and the dispatched
    // one are always timed.
    const Row rows[] = {{"table (slicing-by-8)", true, UpdateCrc32Table},
                        {"pclmul (SSE4.1)", HasCrc32Pclmul(), UpdateCrc32Pclmul},
                        {"vpclmul (AVX-512)", HasCrc32Vpclmul(), UpdateCrc32Vpclmul},
                        {"UpdateCrc32 (dispatched)", true, UpdateCrc32}};
    uint32_t sink = 0;
    std::printf("| routine | 65521-byte block, GB/s | 64 MiB in 1 MiB pieces, GB/s |\n|---|---|---|\n");
    for (const Row& r : rows) {
        if (!r.available) {
            std::printf("| %s | not on this processor | |\n", r.name);
            continue;
        }
        const double hot = GigabytesPerSecond(r.update, block, block.size(), sink);
        const double cold = GigabytesPerSecond(r.update, big, size_t{1} << 20, sink);
        std::printf("| %s | %.1f | %.1f |\n", r.name, hot, cold);
    }
    // The exit status depends on `sink`, so the CRCs are used. It is 1 only when the combined
    // value equals this constant.
    return sink == 0x12345678u ? 1 : 0;
}
