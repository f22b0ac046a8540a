// The folder list as the settings file stores it: the bytes FF FE, then each
// folder as UTF-16 little-endian code units followed by CR LF (0D 00 0A 00),
// written as upper-case hex. "/" alone is "FFFE2F000D000A00", an empty list
// "FFFE".
//
// Folder names are native bytes. Valid UTF-8 becomes ordinary UTF-16; each
// byte that is not part of valid UTF-8 becomes the lone low surrogate
// U+DC80..U+DCFF (the "surrogate escape" of other systems) and turns back
// into that byte on reading, so every name survives a round trip byte for
// byte, and every valid name is stored exactly as the format says. In the
// list, a CR, LF or U+2028 inside a name (possible here, not on the original's
// system) is stored as escapes of its bytes (U+DC0D, U+DC0A; U+DCE2 U+DC80
// U+DCA8), so it cannot split the name on reading.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

std::u16string NativeToUtf16(std::string_view native);
// A lone U+DC00..U+DCFF turns back into its low byte; other unpaired
// surrogates become U+FFFD.
std::string Utf16ToNative(std::u16string_view text);

// The code units of UTF-16 text that starts with a byte-order mark (FF FE
// little-endian, FE FF big-endian), without the mark; false, leaving `units`
// alone, when `bytes` starts with neither. An odd last byte is no unit.
bool Utf16WithMark(std::string_view bytes, std::u16string& units);

// The byte sequence (mark, entries, line breaks) and its hex text.
std::string FolderListToBytes(const std::vector<std::string>& folders);
std::string EncodeFolderList(const std::vector<std::string>& folders);

// Reads a byte sequence: FF FE selects UTF-16 LE, FE FF UTF-16 BE, EF BB BF
// UTF-8, no mark the locale's encoding (taken as native bytes). Entries end at
// CR LF, CR, LF or U+2028; a final break adds no empty entry. An entry holding
// a NUL is no path and is left out, and so is an unterminated last entry of
// UTF-16 text that ends inside a code unit (a cut file).
std::vector<std::string> FolderListFromBytes(std::string_view bytes);
// Hex text (either case) to the list; decoding stops at the first pair that
// is no hex.
std::vector<std::string> DecodeFolderList(std::string_view hex);

} // namespace quorvel
