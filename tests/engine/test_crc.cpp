/*
 * Checks the engine's CRC-32 routines against fixed check values and against a bit-at-a-time
 * reference, across lengths, alignments, start values and chained blocks. Crc32Of returns a
 * finished checksum, while UpdateCrc32Table and UpdateCrc32 take and return a running register:
 * the caller starts it at 0xFFFFFFFF and inverts it at the end.
 */
#include "engine/Crc32.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

// Bit at a time, straight from the polynomial: the reference the tables must match.
uint32_t BitwiseCrc32(const unsigned char* p, size_t n, uint32_t crc) {
    // Reflected form: each byte is XORed into the low bits and shifted out one bit at a time.
    // There is no inversion at entry or exit, so this follows the same register convention as the
    // table routines.
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

} // namespace

TEST(Crc32, KnownValues) {
    const struct {
        std::string text;
        uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(32, '\0'), 0x190A55ADu},
        {std::string(32, '\xFF'), 0xFF6CAB0Bu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Crc32Of(c.text.data(), c.text.size()), c.crc) << "length " << c.text.size();
        // For the empty string the register stays 0xFFFFFFFF, and inverting it gives the expected
        // 0.
        EXPECT_EQ(~UpdateCrc32Table(c.text.data(), c.text.size(), 0xFFFFFFFFu), c.crc);
    }
}

TEST(Crc32, TableMatchesBitwiseAtEveryLengthAndAlignment) {
    std::mt19937 rng(12345);
    std::vector<unsigned char> data(4096 + 64);
    for (auto& b : data)
        b = static_cast<unsigned char>(rng());
    // Offsets 0–15 with every length 0–299 give each routine every short tail at each start
    // alignment. Random start values check that a register can be continued from any state, not
    // only the initial one.
    for (size_t offset = 0; offset < 16; ++offset) {
        for (size_t length = 0; length < 300; ++length) {
            const uint32_t start = static_cast<uint32_t>(rng());
            const uint32_t expected = BitwiseCrc32(data.data() + offset, length, start);
            ASSERT_EQ(UpdateCrc32Table(data.data() + offset, length, start), expected)
                << "offset " << offset << " length " << length;
            ASSERT_EQ(UpdateCrc32(data.data() + offset, length, start), expected)
                << "offset " << offset << " length " << length;
        }
    }
    // The buffer is 4096+64 bytes, so offset (under 64) plus length (under 4096) stays in bounds.
    for (int round = 0; round < 200; ++round) {
        const size_t offset = rng() % 64;
        const size_t length = rng() % 4096;
        ASSERT_EQ(UpdateCrc32(data.data() + offset, length, 0xFFFFFFFFu),
                  BitwiseCrc32(data.data() + offset, length, 0xFFFFFFFFu));
    }
}

TEST(Crc32, PiecewiseEqualsWhole) {
    // Blocks of the odd read size must chain to the checksum of the whole.
    std::mt19937 rng(7);
    std::vector<unsigned char> data(3 * 65521 + 17);
    for (auto& b : data)
        b = static_cast<unsigned char>(rng());
    uint32_t running = 0xFFFFFFFFu;
    // With 3*65521+17 bytes, the min gives three full blocks and then a 17-byte tail.
    for (size_t at = 0; at < data.size(); at += 65521)
        running = UpdateCrc32(data.data() + at, std::min<size_t>(65521, data.size() - at), running);
    EXPECT_EQ(~running, Crc32Of(data.data(), data.size()));
    EXPECT_EQ(~running, ~BitwiseCrc32(data.data(), data.size(), 0xFFFFFFFFu));
}
