/*
 * Escapes a byte string: each byte other than an ASCII letter, digit or member of `plain` becomes
 * '%' and two upper-case hex digits.
 */
#include "platform/PercentEncoding.h"

namespace quorvel::platform {

std::string PercentEncoded(std::string_view text, std::string_view plain) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            (c != '\0' && plain.find(c) != std::string_view::npos)) {
            out += c;
        } else {
            out += '%';
            // High nibble first: a space, 0x20, gives %20.
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        }
    }
    return out;
}

} // namespace quorvel::platform
