/*
 * Stateless text helpers: trimming and splitting of "description | mask" entries, checks on file
 * names, and number formatting and parsing. The number code goes through std::to_chars and
 * std::from_chars, which ignore the C locale, and swaps the caller's separator in for or out of
 * the '.' those functions use.
 */
#include "engine/TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace quorvel {

std::string Trimmed(std::string_view text) {
    // Any byte up to 32 counts as blank, so tabs, newlines and every control character go too; the
    // unsigned cast keeps bytes 128 to 255 from counting.
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

std::string ExtractMask(std::string_view entry) {
    // Searching from the end makes the mask everything after the last bar, so a description may
    // itself hold bars; with no bar the whole entry is the mask.
    const size_t bar = entry.rfind('|');
    if (bar == std::string_view::npos) return Trimmed(entry);
    return Trimmed(entry.substr(bar + 1));
}

std::string ExtractDescription(std::string_view entry) {
    const size_t bar = entry.rfind('|');
    // No bar, or a bar as the last character, gives an empty description; "Pictures | *.jpg" gives
    // "Pictures".
    if (bar == std::string_view::npos || bar + 1 == entry.size()) return {};
    return Trimmed(entry.substr(0, bar));
}

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool IsValidFileName(std::string_view name) {
    return !name.empty() && name.find_first_of("\"<>|*/\\?:") == std::string_view::npos &&
           !HasControlCharacter(name);
}

bool IntArrContains(const TIntArr& array, int32_t value) {
    return std::find(array.begin(), array.end(), value) != array.end();
}

namespace {

// Fixed-point text that ignores the C locale (the window sets it from the
// user's environment) and uses the separator the caller asked for.
std::string Fixed(double value, int decimals, const LocaleFormat& format) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // If the digits do not fit the buffer, the text is empty instead of partial.
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (const size_t dot = text.find('.'); dot != std::string::npos)
        text.replace(dot, 1, format.DecimalSeparator);
    return text;
}

} // namespace

std::string SizeToStr(int64_t bytes, const LocaleFormat& format) {
    const auto value = static_cast<double>(bytes);
    // Each unit starts at its exact power of two; 3145728 bytes gives "3.00 MB" with a '.'
    // separator.
    if (bytes >= 1073741824) return Fixed(value / 1073741824.0, 3, format) + " GB";
    if (bytes >= 1048576) return Fixed(value / 1048576.0, 2, format) + " MB";
    if (bytes >= 1024) return Fixed(value / 1024.0, 0, format) + " KB";
    return std::to_string(bytes) + " B";
}

std::string FormatCount(int64_t value, const LocaleFormat& format) {
    const bool negative = value < 0;
    // Through the unsigned magnitude so that the smallest int64 has a text too.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string text;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // A separator goes before each group of three digits counted from the right, never before
        // the first: "1234567" becomes "1,234,567" with ",".
        if (i > 0 && (n - i) % 3 == 0) text += format.ThousandSeparator;
        text += digits[i];
    }
    return negative ? "-" + text : text;
}

bool TextToNumber(std::string_view text, std::string_view decimalSeparator, double& value) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // Rebuild the text in the form from_chars reads, accepting only
    // [sign] digits [separator digits] [E [sign] digits].
    std::string plain;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') plain += '-';
        ++i;
    }
    size_t digits = 0;
    auto takeDigits = [&] {
        size_t n = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            plain += text[i++];
            ++n;
        }
        return n;
    };
    digits += takeDigits();
    // The whole separator must match, so it may be several bytes; an empty separator allows no
    // fraction part.
    if (!decimalSeparator.empty() && text.substr(i, decimalSeparator.size()) == decimalSeparator) {
        i += decimalSeparator.size();
        plain += '.';
        digits += takeDigits();
    }
    // Integer and fraction digits count together, so ".5" and "5." pass but a bare sign or
    // separator fails.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        // An exponent needs at least one digit: "1e" and "1e+" fail.
        if (takeDigits() == 0) return false;
    }
    if (i != text.size()) return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), v);
    // An out-of-range number makes from_chars report an error, so the result is false and value
    // keeps its old contents.
    if (ec != std::errc() || end != plain.data() + plain.size()) return false;
    value = v;
    return true;
}

} // namespace quorvel
