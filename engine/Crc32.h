// CRC-32 of ISO-HDLC / IEEE 802.3: reflected polynomial 0xEDB88320, initial
// value 0xFFFFFFFF, final NOT ("123456789" gives 0xCBF43926).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel {

// Folds `count` bytes into a running value (no initial value, no final NOT):
// start with 0xFFFFFFFF and NOT the end result.
uint32_t UpdateCrc32(const void* buffer, size_t count, uint32_t crc);

// The table-driven version, always available; UpdateCrc32 may pick a faster
// one at run time with bit-identical results.
uint32_t UpdateCrc32Table(const void* buffer, size_t count, uint32_t crc);

// CRC-32 of a whole buffer (initial value and final NOT applied).
inline uint32_t Crc32Of(const void* buffer, size_t count) {
    return ~UpdateCrc32(buffer, count, 0xFFFFFFFFu);
}

} // namespace quorvel
