#include "platform/TextCompare.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <utility>
#include <vector>

namespace quorvel::platform {

namespace {

// The collation locale as POSIX resolves it: LC_ALL, then LC_COLLATE, then
// LANG. "C" and "POSIX" have no language, so they take ICU's root rules.
std::string CollationLocaleName() {
    std::string name;
    for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) {
            name = value;
            break;
        }
    }
    // "de_DE.UTF-8@euro" -> "de_DE": ICU wants neither the charset nor the modifier.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return {};
    return name;
}

std::unique_ptr<icu::Collator> MakeCollator() {
    UErrorCode status = U_ZERO_ERROR;
    const std::string name = CollationLocaleName();
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(
        name.empty() ? icu::Locale::getRoot() : icu::Locale(name.c_str()), status));
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) collator.reset();
    }
    if (collator) {
        // Secondary strength: accents count, letter case does not.
        collator->setStrength(icu::Collator::SECONDARY);
    }
    return collator;
}

const icu::Collator* TheCollator() {
    // Built once (thread-safe static); only const methods are used afterwards.
    static const std::unique_ptr<icu::Collator> collator = MakeCollator();
    return collator.get();
}

// The same rules, with digits compared as numbers.
const icu::Collator* TheNumericCollator() {
    static const std::unique_ptr<icu::Collator> collator = [] {
        std::unique_ptr<icu::Collator> numeric = MakeCollator();
        UErrorCode status = U_ZERO_ERROR;
        if (numeric) numeric->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return numeric;
    }();
    return collator.get();
}

// The key of `text` under `collator`; empty when there is none (the names
// then fall back to byte order).
std::string CollationKey(const icu::Collator* collator, std::string_view text) {
    std::string key;
    if (!collator) return key;
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const int32_t needed = collator->getSortKey(unicode, nullptr, 0);
    if (needed <= 0) return key;
    key.resize(static_cast<size_t>(needed));
    collator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()), needed);
    return key;
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

int CompareTextIgnoreCase(std::string_view a, std::string_view b) {
    // Twins found by a search often share their names; spare the collator.
    if (a == b) return 0;
    const icu::Collator* collator = TheCollator();
    if (collator) {
        UErrorCode status = U_ZERO_ERROR;
        // compareUTF8 reads ill-formed sequences as U+FFFD.
        const UCollationResult r =
            collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                  icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status)) return Sign(static_cast<int>(r));
    }
    // No collator at all (ICU data missing): plain byte order is still a total order.
    return Sign(a.compare(b));
}

bool SortKeyIgnoreCase(std::string_view text, std::string& key) {
    const icu::Collator* collator = TheCollator();
    if (!collator || !IsValidUtf8(text)) return false;
    // Well-formed text converts without a replacement, so the key sorts as
    // compareUTF8 compares; ill-formed bytes might be replaced differently.
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    key.resize(std::max<size_t>(key.capacity(), 64));
    for (;;) {
        const int32_t needed = collator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()),
                                                    static_cast<int32_t>(key.size()));
        if (needed <= 0) return false;
        if (static_cast<size_t>(needed) <= key.size()) {
            key.resize(static_cast<size_t>(needed)); // ends with a zero byte, which sorts as the end
            return true;
        }
        key.resize(static_cast<size_t>(needed));
    }
}

void SortNamesNaturally(std::vector<std::string>& names) {
    // One key per name rather than a collator call per comparison: a folder
    // may hold tens of thousands of subfolders.
    const icu::Collator* collator = TheNumericCollator();
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names)
        keyed.emplace_back(CollationKey(collator, name), std::move(name));
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[i].second);
}

void CaseFoldUtf8(std::string_view text, std::u32string& out) {
    out.clear();
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        // Most names are mostly ASCII: no decoding, no table.
        if (s[i] < 0x80) {
            const uint8_t b = s[i++];
            out += static_cast<char32_t>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
            continue;
        }
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            // U8_NEXT skips a whole ill-formed run as one character; a name
            // in another encoding must keep one unit a byte.
            i = start + 1;
            out += static_cast<char32_t>(InvalidUtf8Byte + s[start]);
        } else {
            out += static_cast<char32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT));
        }
    }
}

std::string Utf8WithByteEscapes(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            // One escape a byte, as CaseFoldUtf8 keeps one unit a byte.
            i = start + 1;
            out += "\\x";
            out += Hex[s[start] >> 4];
            out += Hex[s[start] & 0xF];
        } else {
            out.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

} // namespace quorvel::platform
