/*
 * Turns command-line text into what the search engine takes: a size bound's text and unit index,
 * and an absolute folder path. Both functions work on strings alone.
 */
#include "cli/Arguments.h"

#include "engine/TextHelpers.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace quorvel::cli {

namespace {

// The engine's unit indexes: the window's unit box (B, KB, MB), then GB,
// which only the command line offers.
struct Unit {
    const char* name;
    int index;
};
// KB and MB are tried before B, because a text ending in KB also ends in B; each suffix is matched
// at the end of the text, case-folded.
constexpr Unit Units[] = {{"KB", 1}, {"MB", 2}, {"GB", 3}, {"B", 0}};

} // namespace

// Any text sets Checked and starts at unit 1 (KB). The unit suffix is stripped before parsing:
// "1.5 mb" becomes "1.5" with unit 2. Under a comma locale the point is then rewritten, so the
// engine gets "1,5". A negative number fails.
bool ParseSize(std::string text, const LocaleFormat& format, TSizeBound& bound) {
    text = Trimmed(text);
    bound.Checked = true;
    bound.UnitIndex = 1;
    if (text.empty()) {
        bound.Text.clear();
        return true;
    }
    for (const Unit& unit : Units) {
        const size_t n = std::strlen(unit.name);
        if (text.size() < n) continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i)
            same = std::toupper(static_cast<unsigned char>(text[text.size() - n + i])) == unit.name[i];
        if (!same) continue;
        text = Trimmed(text.substr(0, text.size() - n));
        bound.UnitIndex = unit.index;
        break;
    }
    // A point is taken whatever the locale; the engine reads the locale's.
    double value = 0;
    if (!TextToNumber(text, format.DecimalSeparator, value) && !TextToNumber(text, ".", value)) return false;
    if (value < 0) return false;
    if (format.DecimalSeparator != ".")
        for (size_t p; (p = text.find('.')) != std::string::npos;)
            text.replace(p, 1, format.DecimalSeparator);
    bound.Text = text;
    return true;
}

// With current /home/a and folder ../b/./c, the result is /home/b/c: the leading .. removes a. A
// .. after b would instead be appended as it is. The loop runs to folder.size() inclusive so that
// the last component is taken, and the trailing slash is dropped except for a lone "/".
std::string FullFolderPath(const std::string& folder, const std::string& current) {
    if (folder.empty() || folder.front() == '/' || current.empty()) return folder;
    std::string out = current;
    if (out.back() != '/') out += '/';
    bool leading = true;
    for (size_t i = 0; i <= folder.size();) {
        size_t j = folder.find('/', i);
        if (j == std::string::npos) j = folder.size();
        const std::string_view part(folder.data() + i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." && leading) {
            // At the root, out is just "/", and a leading .. leaves it as it is.
            if (out.size() > 1) out.erase(out.rfind('/', out.size() - 2) + 1);
            continue;
        }
        leading = false;
        out.append(part);
        out += '/';
    }
    if (out.size() > 1) out.pop_back();
    return out;
}

} // namespace quorvel::cli
