// The carry-less-multiply CRC-32 routines against the table version: they
// must agree bit for bit on every length and alignment, also when a checksum
// is continued across pieces, since the comparison continues a file's
// checksum from its first block.
#include "engine/Crc32.h"
#include "engine/Crc32Clmul.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace quorvel {
namespace {

struct Routine {
    const char* name;
    bool available;
    uint32_t (*update)(const void*, size_t, uint32_t);
};

std::vector<Routine> Routines() {
    return {{"pclmul", HasCrc32Pclmul(), UpdateCrc32Pclmul},
            {"vpclmul", HasCrc32Vpclmul(), UpdateCrc32Vpclmul},
            {"dispatched", true, UpdateCrc32}};
}

std::vector<unsigned char> RandomBytes(size_t n, uint32_t variant) {
    std::mt19937 gen(variant);
    std::vector<unsigned char> v(n);
    for (auto& b : v)
        b = static_cast<unsigned char>(gen());
    return v;
}

TEST(CrcClmul, KnownValues) {
    const std::string check = "123456789";
    std::vector<unsigned char> zeros(100000, 0);
    for (const Routine& r : Routines()) {
        if (!r.available) continue;
        SCOPED_TRACE(r.name);
        EXPECT_EQ(~r.update(check.data(), check.size(), 0xFFFFFFFFu), 0xCBF43926u);
        EXPECT_EQ(r.update(nullptr, 0, 0x12345678u), 0x12345678u);
        for (size_t n : {size_t{64}, size_t{65521}, zeros.size()})
            EXPECT_EQ(r.update(zeros.data(), n, 0xFFFFFFFFu), UpdateCrc32Table(zeros.data(), n, 0xFFFFFFFFu));
    }
}

// Every length around the thresholds where the routines change their path
// (16-byte lanes, 64-byte and 256-byte rounds, 512-byte minimum for AVX-512),
// at every alignment of a 64-byte line.
TEST(CrcClmul, EdgeLengthsAndAlignments) {
    const auto data = RandomBytes(4096 + 64, 1);
    for (const Routine& r : Routines()) {
        if (!r.available) continue;
        SCOPED_TRACE(r.name);
        for (size_t len = 0; len <= 1100; ++len) {
            for (size_t align = 0; align < 64; align += (len < 600 ? 1 : 13)) {
                const uint32_t want = UpdateCrc32Table(data.data() + align, len, 0xFFFFFFFFu);
                ASSERT_EQ(r.update(data.data() + align, len, 0xFFFFFFFFu), want)
                    << "len " << len << " align " << align;
            }
        }
    }
}

TEST(CrcClmul, RandomLengthsAlignmentsAndStartValues) {
    const auto data = RandomBytes(100000 + 64, 2);
    std::mt19937 gen(3);
    std::uniform_int_distribution<size_t> length(0, 100000);
    std::uniform_int_distribution<size_t> offset(0, 63);
    for (const Routine& r : Routines()) {
        if (!r.available) continue;
        SCOPED_TRACE(r.name);
        for (int i = 0; i < 300; ++i) {
            const size_t len = length(gen);
            const size_t at = offset(gen);
            const auto start = static_cast<uint32_t>(gen());
            ASSERT_EQ(r.update(data.data() + at, len, start), UpdateCrc32Table(data.data() + at, len, start))
                << "len " << len << " at " << at;
        }
    }
}

// A whole-file checksum continued from the first block's running value equals
// the checksum of the whole in one call, whatever the split.
TEST(CrcClmul, ContinuedAcrossPieces) {
    const auto data = RandomBytes(300000, 4);
    const uint32_t whole = UpdateCrc32Table(data.data(), data.size(), 0xFFFFFFFFu);
    for (const Routine& r : Routines()) {
        if (!r.available) continue;
        SCOPED_TRACE(r.name);
        for (size_t split :
             {size_t{1}, size_t{63}, size_t{65521}, size_t{65536}, size_t{131042}, size_t{299999}}) {
            const uint32_t first = r.update(data.data(), split, 0xFFFFFFFFu);
            EXPECT_EQ(r.update(data.data() + split, data.size() - split, first), whole) << "split " << split;
        }
    }
}

} // namespace
} // namespace quorvel
