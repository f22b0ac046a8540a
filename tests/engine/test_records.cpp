// The record's packed fields: the file name kept in 16 bytes and the device
// kept as an index, both exactly what was put in.

#include "engine/DuplicateTypes.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>

using namespace quorvel;

namespace {

// Lengths around the 15 bytes kept inside the name itself.
std::string Text(size_t length, char first) {
    std::string text(length, first);
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(first + static_cast<char>(i % 7));
    return text;
}

} // namespace

TEST(FileName, HoldsEveryLengthExactly) {
    for (size_t length : {0u, 1u, 14u, 15u, 16u, 255u}) {
        const std::string text = Text(length, 'a');
        const TFileName name(text);
        EXPECT_EQ(name.size(), length);
        EXPECT_EQ(name, text);
        EXPECT_EQ(name.c_str()[length], '\0') << length;
        EXPECT_EQ(std::string(name), text);

        TFileName copy = name;
        copy.assign("x");
        EXPECT_EQ(name, text) << "a copy is independent, " << length;
        TFileName moved = std::move(copy);
        EXPECT_EQ(moved, "x");
        EXPECT_TRUE(copy.empty()); // NOLINT(bugprone-use-after-move): moved-from is empty
    }
    // Bytes that are not UTF-8, and a NUL inside.
    const std::string raw("caf\xe9\0-\xff", 7);
    EXPECT_EQ(TFileName(raw).view(), raw);
}

TEST(FileName, TakesAPieceOfItself) {
    for (size_t from : {4u, 15u, 40u}) {
        for (size_t to : {3u, 15u, 20u}) {
            if (to > from) continue;
            TFileName name(Text(from, 'k'));
            const std::string expected = Text(from, 'k').substr(from - to);
            name.assign(name.view().substr(from - to));
            EXPECT_EQ(name, expected) << from << " to " << to;
        }
    }
    TFileName name(Text(30, 'k'));
    const std::string before(name);
    name = name;
    EXPECT_EQ(name, before);
}

TEST(DeviceSlots, EveryDeviceNumberComesBackExactly) {
    const uint64_t devices[] = {0, 1, 2, 0x800000001ull, 0xffffffffull, UINT64_MAX, 1};
    for (uint64_t device : devices) {
        TFileInfoType f;
        f.SetDevice(device);
        const TFileInfoType copy = f;
        EXPECT_EQ(f.Device(), device);
        EXPECT_EQ(copy.Device(), device);
    }
    EXPECT_EQ(TFileInfoType().Device(), 0u);
    EXPECT_EQ(DeviceSlotOf(2), DeviceSlotOf(2));
    EXPECT_NE(DeviceSlotOf(2), DeviceSlotOf(0x200000002ull));
}
