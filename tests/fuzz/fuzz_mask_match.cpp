// The wildcard matcher against a plain reference: both sides case-folded,
// then a table over (name, mask) prefixes, which cannot take a wrong turn as
// a greedy matcher can. The matcher's ASCII shortcut and its cached folded
// mask must give the reference's answer for every name and mask.
//
// Input: lines; the first is a mask, every further line a name that is
// matched against that mask and against the line before it as a mask (so the
// mask changes from call to call, as it does not in the walk).
#include "engine/Walk.h"
#include "platform/TextCompare.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Names here are at most 255 bytes; longer lines only make the table slow.
constexpr size_t MaxLine = 300;

bool TableMatch(std::u32string_view name, std::u32string_view mask) {
    // row[j]: the name's first i units match the mask's first j units.
    std::vector<char> row(mask.size() + 1, 0), next(mask.size() + 1, 0);
    row[0] = 1;
    for (size_t j = 1; j <= mask.size(); ++j)
        row[j] = row[j - 1] && mask[j - 1] == U'*';
    for (size_t i = 1; i <= name.size(); ++i) {
        next[0] = 0;
        for (size_t j = 1; j <= mask.size(); ++j) {
            const char32_t m = mask[j - 1];
            if (m == U'*')
                next[j] = next[j - 1] || row[j];
            else
                next[j] = row[j - 1] && (m == U'?' || m == name[i - 1]);
        }
        row.swap(next);
    }
    return row[mask.size()];
}

// Windows rules: a closing ".*" may also match no extension at all.
bool ReferenceMatch(std::string_view name, std::string_view mask) {
    std::u32string n, m;
    quorvel::platform::CaseFoldUtf8(name, n);
    quorvel::platform::CaseFoldUtf8(mask, m);
    if (TableMatch(n, m)) return true;
    return m.size() >= 2 && m.substr(m.size() - 2) == U".*" &&
           TableMatch(n, std::u32string_view(m).substr(0, m.size() - 2));
}

std::string SwapAsciiCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

void CheckPair(std::string_view name, std::string_view mask) {
    const bool matched = quorvel::MatchesMask(name, mask);
    FUZZ_CHECK(matched == ReferenceMatch(name, mask));
    // Letter case counts for nothing, on either side.
    FUZZ_CHECK(quorvel::MatchesMask(SwapAsciiCase(name), mask) == matched);
    FUZZ_CHECK(quorvel::MatchesMask(name, SwapAsciiCase(mask)) == matched);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string_view> lines;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        const size_t end = input.find('\n');
        lines.push_back(input.substr(0, std::min(end, MaxLine)));
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }
    if (lines.empty()) return 0;
    const std::string_view mask = lines[0];
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view name = lines[i];
        CheckPair(name, mask);
        CheckPair(name, lines[i - 1]);
        // Every name matches these, dotted or not; a name without wildcards
        // matches itself.
        FUZZ_CHECK(quorvel::MatchesMask(name, "*"));
        FUZZ_CHECK(quorvel::MatchesMask(name, "*.*"));
        if (name.find_first_of("*?") == std::string_view::npos) FUZZ_CHECK(quorvel::MatchesMask(name, name));
    }
    return 0;
}
