// CRC-32 (reflected polynomial 0xEDB88320) by slicing-by-8: eight 256-entry
// tables, where table k holds the CRC of a byte followed by k zero bytes, let
// the loop fold eight input bytes per step with eight independent look-ups
// instead of eight dependent ones. Row 0 is the classic byte-at-a-time table,
// which handles the unaligned head and the tail.
#include "engine/Crc32.h"

#include "engine/Crc32Clmul.h"

#include <array>
#include <bit>
#include <cstring>

namespace quorvel {

namespace {

using Crc32Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Crc32Tables MakeTables() {
    Crc32Tables t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n) {
        for (size_t k = 1; k < 8; ++k)
            t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFFu];
    }
    return t;
}

constexpr Crc32Tables Tables = MakeTables();

inline uint32_t FoldByte(uint32_t crc, unsigned char b) {
    return Tables[0][(crc ^ b) & 0xFFu] ^ (crc >> 8);
}

using Crc32Routine = uint32_t (*)(const void* buffer, size_t count, uint32_t crc);

// The one place where a faster routine would be chosen for this processor;
// every routine must give the table version's results bit for bit.
Crc32Routine PickCrc32Routine() {
    if (Crc32Routine clmul = Crc32ClmulRoutine()) return clmul;
    return UpdateCrc32Table;
}

} // namespace

uint32_t UpdateCrc32Table(const void* buffer, size_t count, uint32_t crc) {
    const auto* p = static_cast<const unsigned char*>(buffer);
    if constexpr (std::endian::native == std::endian::little) {
        while (count > 0 && (reinterpret_cast<uintptr_t>(p) & 7u) != 0) {
            crc = FoldByte(crc, *p++);
            --count;
        }
        while (count >= 8) {
            uint32_t lo = 0;
            uint32_t hi = 0;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + 4, 4);
            lo ^= crc;
            crc = Tables[7][lo & 0xFFu] ^ Tables[6][(lo >> 8) & 0xFFu] ^ Tables[5][(lo >> 16) & 0xFFu] ^
                  Tables[4][lo >> 24] ^ Tables[3][hi & 0xFFu] ^ Tables[2][(hi >> 8) & 0xFFu] ^
                  Tables[1][(hi >> 16) & 0xFFu] ^ Tables[0][hi >> 24];
            p += 8;
            count -= 8;
        }
    }
    while (count > 0) {
        crc = FoldByte(crc, *p++);
        --count;
    }
    return crc;
}

uint32_t UpdateCrc32(const void* buffer, size_t count, uint32_t crc) {
    static const Crc32Routine routine = PickCrc32Routine();
    return routine(buffer, count, crc);
}

} // namespace quorvel
