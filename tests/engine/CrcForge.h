// Contents that share a CRC-32 with others, for tests of what the search
// does when the checksum alone would call different files equal.
#pragma once

#include "engine/Crc32.h"
#include "support/TestTree.h"

#include <string>

namespace quorvel::test {

// `text` changed so that its CRC-32 stays the same: XOR with a pattern whose
// plain polynomial remainder is 0 (a message followed by its own remainder).
inline std::string SameCrcOtherBytes(const std::string& text, size_t at) {
    std::string pattern = PseudoRandomBytes(60, 99);
    const uint32_t rest = UpdateCrc32Table(pattern.data(), pattern.size(), 0);
    for (int k = 0; k < 4; ++k)
        pattern.push_back(static_cast<char>(rest >> (8 * k)));
    std::string out = text;
    for (size_t i = 0; i < pattern.size(); ++i)
        out[at + i] = static_cast<char>(out[at + i] ^ pattern[i]);
    return out;
}

} // namespace quorvel::test
