/*
 * Converts folder lists held as native byte strings to and from the stored byte form. Writing runs
 * each name through NativeToUtf16, escapes line breaks inside names, and emits little-endian units
 * with CR LF after every entry, then hex. Reading turns the hex back into bytes and picks UTF-16
 * or byte splitting by the leading mark. Each UTF-16 entry goes back to native bytes through
 * Utf16ToNative, and entries holding a NUL are dropped. The surrogate escapes NativeToUtf16 writes
 * are exactly the ones Utf16ToNative turns back into bytes.
 */
#include "settings/FolderListEncoding.h"

#include "settings/UnicodeIniFiles.h"

namespace quorvel {

namespace {

// Picks one to four bytes by the size of the code point: U+00E9 gives C3 A9 (0xC0 | 0x03, 0x80 |
// 0x29). Callers here never pass a surrogate.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at `i` (shortest form, no surrogates,
// at most U+10FFFF) and its code point; 0 when the byte starts none.
size_t Utf8Sequence(std::string_view s, size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    char32_t min;
    // Lead bytes C0, C1 and F5 to FF are refused outright. The minimum checked below refuses the
    // remaining overlong forms, such as E0 80 80, whose value 0 is below 0x800.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        len = 2, cp = b0 & 0x1Fu, min = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        len = 3, cp = b0 & 0x0Fu, min = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        len = 4, cp = b0 & 0x07u, min = 0x10000;
    else
        return 0;
    // A sequence cut off by the end of the text starts none.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

void AppendUtf16(std::string& bytes, char16_t unit, bool bigEndian) {
    const auto lo = static_cast<char>(unit & 0xFF);
    const auto hi = static_cast<char>(unit >> 8);
    if (bigEndian) {
        bytes += hi;
        bytes += lo;
    } else {
        bytes += lo;
        bytes += hi;
    }
}

// Splits bytes at CR LF, CR, LF or the UTF-8 bytes of U+2028, each counted as one break. An empty
// entry between breaks is kept, but a final break adds none: "a\r\n\nb\n" gives "a", "", "b", and
// empty text gives no entries.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    bool open = false; // something follows the last break
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        size_t breakLength = 0;
        if (c == '\r')
            breakLength = (i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        else if (c == '\n')
            breakLength = 1;
        else if (text.substr(i, 3) == "\xE2\x80\xA8")
            breakLength = 3;
        if (breakLength) {
            lines.push_back(std::move(current));
            current.clear();
            open = false;
            i += breakLength;
        } else {
            current += c;
            open = true;
            ++i;
        }
    }
    if (open) lines.push_back(std::move(current));
    return lines;
}

} // namespace

// ASCII bytes always start a valid sequence, so escapes only ever cover bytes 0x80 to 0xFF: byte
// 0xFF becomes U+DCFF. A code point above U+FFFF becomes a pair: U+1F600 less 0x10000 is 0xF600,
// giving D83D and DE00.
std::u16string NativeToUtf16(std::string_view native) {
    std::u16string out;
    out.reserve(native.size());
    for (size_t i = 0; i < native.size();) {
        char32_t cp = 0;
        const size_t len = Utf8Sequence(native, i, cp);
        if (len == 0) {
            out += static_cast<char16_t>(0xDC00 | static_cast<unsigned char>(native[i]));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 | (cp >> 10));
            out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

// A high surrogate followed by a low one is joined back into one code point, and both units are
// consumed.
std::string Utf16ToNative(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDCFF) {
            out += static_cast<char>(u & 0xFF);
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

bool Utf16WithMark(std::string_view bytes, std::u16string& units) {
    const bool le = bytes.substr(0, 2) == "\xFF\xFE";
    if (!le && bytes.substr(0, 2) != "\xFE\xFF") return false;
    units.clear();
    units.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(le ? (b << 8 | a) : (a << 8 | b));
    }
    return true;
}

std::string FolderListToBytes(const std::vector<std::string>& folders) {
    std::string bytes = "\xFF\xFE";
    for (const std::string& folder : folders) {
        for (char16_t unit : NativeToUtf16(folder)) {
            // A break inside a name would split it into two entries on reading;
            // such names (legal here, impossible on the original's system) keep
            // their bytes as escapes instead.
            if (unit == u'\r' || unit == u'\n') {
                // Written as U+DC0D or U+DC0A, which Utf16ToNative turns back into the byte 0x0D
                // or 0x0A.
                AppendUtf16(bytes, static_cast<char16_t>(0xDC00 | unit), false);
            } else if (unit == u'\u2028') {
                // The three units escape the UTF-8 bytes of U+2028 and come back as those same
                // three bytes.
                for (char16_t escape : {u'\xDCE2', u'\xDC80', u'\xDCA8'})
                    AppendUtf16(bytes, escape, false);
            } else {
                AppendUtf16(bytes, unit, false);
            }
        }
        // Every entry, the last included, ends with CR LF, so an empty list is the mark alone.
        AppendUtf16(bytes, u'\r', false);
        AppendUtf16(bytes, u'\n', false);
    }
    return bytes;
}

std::string EncodeFolderList(const std::vector<std::string>& folders) {
    return BytesToHex(FolderListToBytes(folders));
}

namespace {

std::vector<std::string> SplitFolderList(std::string_view bytes) {
    if (std::u16string text; Utf16WithMark(bytes, text)) {
        // Split on UTF-16 units so an escaped byte can never form a break.
        std::vector<std::string> lines;
        std::u16string current;
        bool open = false;
        for (size_t i = 0; i < text.size(); ++i) {
            const char16_t u = text[i];
            if (u == u'\r' || u == u'\n' || u == u'\u2028') {
                // CR followed by LF is one break, so it leaves no empty entry.
                if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
                lines.push_back(Utf16ToNative(current));
                current.clear();
                open = false;
            } else {
                current += u;
                open = true;
            }
        }
        // A text that ends inside a code unit was cut short (a damaged file):
        // its last entry may be a parent of the folder once chosen, so it
        // is not taken.
        const bool cut = bytes.size() % 2 != 0;
        if (open && !cut) lines.push_back(Utf16ToNative(current));
        return lines;
    }
    // The UTF-8 mark is dropped so that it does not become part of the first name.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return SplitLines(bytes);
}

} // namespace

std::vector<std::string> FolderListFromBytes(std::string_view bytes) {
    std::vector<std::string> folders = SplitFolderList(bytes);
    // A path ends at its first NUL on the way to the OS, so such an entry
    // would name another folder than it shows.
    std::erase_if(folders, [](const std::string& f) { return f.find('\0') != std::string::npos; });
    return folders;
}

std::vector<std::string> DecodeFolderList(std::string_view hex) {
    // Two hex digits make one byte, so an odd last digit is ignored; the buffer is then cut to the
    // length HexToBytes reports.
    std::string bytes(hex.size() / 2, '\0');
    bytes.resize(HexToBytes(hex, bytes.data(), bytes.size()));
    return FolderListFromBytes(bytes);
}

} // namespace quorvel
