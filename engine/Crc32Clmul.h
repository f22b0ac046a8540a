// CRC-32 by carry-less multiplication: the same checksum as
// UpdateCrc32Table, bit for bit, at several times its speed on processors
// that have PCLMULQDQ (SSE4.1) or VPCLMULQDQ (AVX-512).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel {

using Crc32ClmulFunc = uint32_t (*)(const void* buffer, size_t count, uint32_t crc);

// The fastest carry-less routine this processor runs, or nullptr when it has
// none (then the table version is the one to use).
Crc32ClmulFunc Crc32ClmulRoutine();

// Each routine below may only be called when its Has... function is true.
// Same contract as UpdateCrc32: running value in, running value out.
bool HasCrc32Pclmul();
bool HasCrc32Vpclmul();
uint32_t UpdateCrc32Pclmul(const void* buffer, size_t count, uint32_t crc);
uint32_t UpdateCrc32Vpclmul(const void* buffer, size_t count, uint32_t crc);

} // namespace quorvel
