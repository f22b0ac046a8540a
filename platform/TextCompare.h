// Text comparison through ICU: the locale-aware, case-insensitive order of
// the name and folder columns, and the letter-case folding the file masks
// match with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::platform {

// -1, 0 or +1. Texts are native path bytes (normally UTF-8); bytes that are
// not valid UTF-8 are compared as replacement characters.
int CompareTextIgnoreCase(std::string_view a, std::string_view b);

// The collation key of `text` in the order CompareTextIgnoreCase gives: two
// keys compare (as bytes) as their texts do. Returns false, leaving `key`
// unspecified, for text that is not well-formed UTF-8 or when no collator
// exists; such texts must be compared with CompareTextIgnoreCase itself.
bool SortKeyIgnoreCase(std::string_view text, std::string& key);

// Sorts names as a file manager lists them: by the locale's collation
// (ICU's root rules for C and POSIX), letter case ignored, and every run of
// digits compared as the number it writes ("file2" before "file10"). Bytes
// that are not UTF-8 sort as replacement characters; names still equal are
// left in byte order, so the result never depends on the input's order.
void SortNamesNaturally(std::vector<std::string>& names);

// Where a byte of an ill-formed UTF-8 sequence lands in CaseFoldUtf8's
// output: beyond every code point, so it equals only the same byte.
inline constexpr char32_t InvalidUtf8Byte = 0x110000;

// `text` as one unit per character, letter case folded away by Unicode simple
// case folding (locale-independent: "É" and "é" become one unit, "ß" stays
// one character). Each byte of an ill-formed sequence becomes
// InvalidUtf8Byte + byte, so such names still match their own bytes.
// Replaces `out`; throws only std::bad_alloc.
void CaseFoldUtf8(std::string_view text, std::u32string& out);

// True when `text` is well-formed UTF-8 (no surrogates, no overlong forms).
bool IsValidUtf8(std::string_view text);

// `text` with every byte of an ill-formed UTF-8 sequence written as "\xHH"
// (two upper-case hex digits) and all else unchanged: well-formed UTF-8 in
// which a name in another encoding still shows its bytes.
std::string Utf8WithByteEscapes(std::string_view text);

} // namespace quorvel::platform
