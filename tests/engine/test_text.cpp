/*
 * Checks the engine's text helpers and the platform's UTF-8 byte escaping against fixed tables of
 * inputs and expected outputs. Every expectation streams its input, so a failing case names
 * itself. The size and count cases show how a LocaleFormat's separators change the output.
 */
#include "engine/TextHelpers.h"
#include "platform/TextCompare.h"

#include <gtest/gtest.h>

using namespace quorvel;

// The split is at the last bar, so "a|b | *.txt" keeps "a|b" as its description. Both sides are
// trimmed. An entry without a bar is all mask, with an empty description.
TEST(TextHelpers, MaskEntriesSplitAtTheLastBar) {
    struct Case {
        const char* entry;
        const char* mask;
        const char* description;
    } cases[] = {
        {"Any File | *.*", "*.*", "Any File"},
        {"  *.jpg  ", "*.jpg", ""},
        {"a|b | *.txt", "*.txt", "a|b"},
        {"Pictures |", "", ""},
        {"|*.png", "*.png", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractMask(c.entry), c.mask) << c.entry;
        EXPECT_EQ(ExtractDescription(c.entry), c.description) << c.entry;
    }
}

TEST(TextHelpers, ValidFileNames) {
    // Each bad name puts one reserved character, or a colon, between ordinary letters, so only
    // that character can cause the rejection.
    EXPECT_FALSE(IsValidFileName(""));
    for (const char* bad : {"a\"b", "a<b", "a>b", "a|b", "a*b", "a/b", "a\\b", "a?b", "c:x"})
        EXPECT_FALSE(IsValidFileName(bad)) << bad;
    EXPECT_TRUE(IsValidFileName("photo.jpg"));
    // Non-ASCII letters, spaces and parentheses are all accepted.
    EXPECT_TRUE(IsValidFileName("照片 (2).jpg"));
}

TEST(TextHelpers, IntArrContains) {
    // An empty list contains nothing, not even 0.
    EXPECT_FALSE(IntArrContains({}, 0));
    EXPECT_TRUE(IntArrContains({3, 1, 4}, 4));
    EXPECT_FALSE(IntArrContains({3, 1, 4}, 2));
}

// The unit changes at each power of 1024, and the decimals grow with the unit. One byte short of
// the next unit stays in the lower one, so 1073741823 shows as "1024.00 MB".
TEST(TextHelpers, SizeToStrUnitsAndThresholds) {
    const LocaleFormat dot;
    struct Case {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},           {1023, "1023 B"},           {1024, "1 KB"},           {1048575, "1024 KB"},
        {1048576, "1.00 MB"}, {1073741823, "1024.00 MB"}, {1073741824, "1.000 GB"}, {5368709120, "5.000 GB"},
        {-5, "-5 B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SizeToStr(c.bytes, dot), c.text) << c.bytes;

    LocaleFormat comma;
    comma.DecimalSeparator = ",";
    // 1572864 is 1.5 × 1048576, so the MB case with a "," separator reads "1,50 MB".
    EXPECT_EQ(SizeToStr(1572864, comma), "1,50 MB");
}

TEST(TextHelpers, CountsAreGroupedByThousands) {
    // A default LocaleFormat groups with ",", and a minus sign stays ahead of the groups.
    LocaleFormat format;
    EXPECT_EQ(FormatCount(0, format), "0");
    EXPECT_EQ(FormatCount(999, format), "999");
    EXPECT_EQ(FormatCount(1000, format), "1,000");
    EXPECT_EQ(FormatCount(1234567, format), "1,234,567");
    EXPECT_EQ(FormatCount(-1234, format), "-1,234");
    format.ThousandSeparator = ".";
    EXPECT_EQ(FormatCount(550000, format), "550.000");
}

TEST(TextHelpers, TrimmedRemovesControlCharactersAndSpaces) {
    // Control bytes such as \x01 are trimmed like spaces at either end, while inner spaces stay.
    EXPECT_EQ(Trimmed(" \t\r\n x y \x01"), "x y");
    EXPECT_EQ(Trimmed("   "), "");
}

// Names in another encoding are shown with their bytes escaped, one escape a
// byte, and the result is always well-formed UTF-8; well-formed text, a
// backslash included, passes unchanged.
TEST(TextEscapes, IllFormedUtf8BytesAreEscapedOneByOne) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"plain.txt", "plain.txt"},
        {"\xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"not utf8 \xFF\xFE.bin", "not utf8 \\xFF\\xFE.bin"},
        {"\xE9t\xE9", "\\xE9t\\xE9"},                                   // Latin-1
        {"cut \xC3", "cut \\xC3"},                                      // a sequence cut off at the end
        {"\xE2\x82 then \xE2\x82\xAC", "\\xE2\\x82 then \xE2\x82\xAC"}, // cut off before a whole one
        {"\xC0\xAF", "\\xC0\\xAF"},                                     // overlong "/"
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                            // a UTF-16 surrogate
        {"\x80", "\\x80"},                                              // a lone continuation byte
        {"a\\xFF", "a\\xFF"},                                           // already the text of an escape
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string shown = platform::Utf8WithByteEscapes(c.text);
        EXPECT_EQ(shown, c.shown) << c.text;
        // Every result, escaped or unchanged, must itself be valid UTF-8.
        EXPECT_TRUE(platform::IsValidUtf8(shown)) << c.text;
    }
}
