/*
 * Keeps an INI file as a vector of classified lines. The ProfileText constructor splits the
 * decoded text, and Classify tags each line as a header, a key or other text while keeping its
 * exact bytes. Lookups scan the body of the first section of a matching name; edits change, insert
 * or erase whole lines, and Text joins them again. Each free function loads the file afresh,
 * builds a ProfileText and queries or edits it; for writes it hands Text to
 * platform::ReplaceFileAtomically, so no state survives between calls.
 */
#include "settings/PrivateProfile.h"

#include "platform/SettingsStorage.h"
#include "settings/FolderListEncoding.h"

#include <algorithm>
#include <cerrno>

namespace quorvel::profile {

namespace {

// Only space and tab count as blanks, so any other whitespace stays part of a name or value.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names match after trimming, with only A to Z folded: "[ main ]" matches "Main", but non-ASCII
// letters must match byte for byte.
bool SameName(std::string_view a, std::string_view b) {
    a = TrimBlanks(a);
    b = TrimBlanks(b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::string ValueOf(std::string_view line) {
    // Called only for key lines, which always hold "=". Example: "Name = 'a b' " gives "a b";
    // "Name=\"a'" keeps both quotes because they differ, and a lone quote is kept because a pair
    // needs two characters.
    std::string_view v = TrimBlanks(line.substr(line.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

int CheckStorable(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view k = TrimBlanks(key);
    // A section "A]B" would close the header early and a key "x=y" would split at the wrong "=";
    // both give EINVAL, as does a key "[x" or ";x" that would read back as a header or a comment.
    if (HasLineBreak(section) || section.find(']') != std::string_view::npos || TrimBlanks(section).empty())
        return EINVAL;
    if (HasLineBreak(key) || k.empty() || k.find('=') != std::string_view::npos || k.front() == '[' ||
        k.front() == ';')
        return EINVAL;
    if (HasLineBreak(value)) return EINVAL;
    return 0;
}

namespace {

int Load(const std::string& path, std::string& text) {
    const int e = platform::ReadWholeFile(path, text);
    // A missing file reads as empty text with no error, so reads fall back to defaults and writes
    // create the file; every other error is passed on.
    if (e == ENOENT) {
        text.clear();
        return 0;
    }
    return e;
}

} // namespace

ProfileText::Line ProfileText::Classify(std::string text) {
    Line line;
    const std::string_view t = TrimBlanks(text);
    // "[Main] ; note" is a header named "Main"; a header without "]" takes the rest of the line,
    // so "[Main" is named "Main" too.
    if (!t.empty() && t.front() == '[') {
        const auto close = t.find(']');
        line.kind = Line::Header;
        line.name =
            std::string(TrimBlanks(t.substr(1, close == std::string_view::npos ? t.npos : close - 1)));
    } else if (!t.empty() && t.front() != ';' && t.find('=') != std::string_view::npos) {
        const std::string_view name = TrimBlanks(t.substr(0, t.find('=')));
        if (!name.empty()) {
            line.kind = Line::Key;
            line.name = std::string(name);
        }
    }
    // The raw text is kept so that unchanged lines are written back byte for byte.
    line.text = std::move(text);
    return line;
}

ProfileText::ProfileText(std::string_view file) {
    std::string converted;
    std::string_view text = file;
    // When Utf16WithMark accepts the bytes, the units are passed through Utf16ToNative and the
    // result is parsed instead of the raw file.
    if (std::u16string units; Utf16WithMark(file, units)) {
        // A copy from another system may be UTF-16; it is written back as
        // UTF-8, since appending UTF-8 to it would leave a mixed file.
        converted = Utf16ToNative(units);
        text = converted;
        // The UTF-8 we write must read back as UTF-8: text that begins like
        // a byte-order mark (bytes of a damaged file kept as they were) gets
        // a UTF-8 mark before it, and a U+FEFF first is taken as the mark.
        if (text.substr(0, 3) == "\xEF\xBB\xBF") {
            bom_ = true;
            text.remove_prefix(3);
        } else if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
            bom_ = true;
        }
    } else if (file.substr(0, 3) == "\xEF\xBB\xBF") {
        bom_ = true;
        text.remove_prefix(3);
    }
    // The first break sets the style for the whole file: "a\r\nb\nc" is written with CR LF on
    // every line, "a\nb\r\nc" with LF.
    const auto firstBreak = text.find_first_of("\r\n");
    // A lone CR (old Mac text) is read, but written as LF: few other readers
    // take it.
    if (firstBreak != std::string_view::npos && text.substr(firstBreak, 2) == "\r\n") eol_ = "\r\n";
    lines_.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        lines_.push_back(Classify(std::string(text.substr(0, end))));
        if (end == std::string_view::npos) break;
        // A CR LF pair is one break and a lone CR or LF is another, so "a\r\rb" yields "a", "" and
        // "b"; a break at the very end empties the text and adds no line.
        text.remove_prefix(text.substr(end, 2) == "\r\n" ? end + 2 : end + 1);
    }
}

size_t ProfileText::SectionEnd(size_t header) const {
    // A body runs up to the next header of any name, or to the last line.
    size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Header)
        ++i;
    return i;
}

std::vector<std::pair<size_t, size_t>> ProfileText::SectionBodies(std::string_view section) const {
    std::vector<std::pair<size_t, size_t>> bodies;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Header && SameName(lines_[i].name, section))
            bodies.emplace_back(i + 1, SectionEnd(i));
    return bodies;
}

std::optional<std::string> ProfileText::Value(std::string_view section, std::string_view key) const {
    const auto bodies = SectionBodies(section);
    if (bodies.empty()) return std::nullopt;
    for (size_t i = bodies.front().first; i < bodies.front().second; ++i)
        if (lines_[i].kind == Line::Key && SameName(lines_[i].name, key)) return ValueOf(lines_[i].text);
    return std::nullopt;
}

std::vector<std::string> ProfileText::SectionNames() const {
    std::vector<std::string> names;
    for (const Line& l : lines_)
        if (l.kind == Line::Header) names.push_back(l.name);
    return names;
}

std::vector<std::string> ProfileText::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    const auto bodies = SectionBodies(section);
    if (bodies.empty()) return names;
    for (size_t i = bodies.front().first; i < bodies.front().second; ++i)
        if (lines_[i].kind == Line::Key) names.push_back(lines_[i].name);
    return names;
}

void ProfileText::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    std::string text = std::string(TrimBlanks(key)) + "=" + std::string(value);
    const auto bodies = SectionBodies(section);
    if (bodies.empty()) {
        // A new section is set off by a blank line unless the file is empty or already ends with
        // one; an empty file becomes just "[Main]" and "Key=value".
        if (!lines_.empty() && !TrimBlanks(lines_.back().text).empty()) lines_.push_back(Classify(""));
        lines_.push_back(Classify("[" + std::string(TrimBlanks(section)) + "]"));
        lines_.push_back(Classify(std::move(text)));
        return;
    }
    const auto [first, end] = bodies.front();
    size_t insertAt = first; // after the header when the section holds no key
    for (size_t i = first; i < end; ++i) {
        if (lines_[i].kind != Line::Key) continue;
        if (SameName(lines_[i].name, key)) {
            lines_[i] = Classify(std::move(text));
            return;
        }
        // Inserting after the last key keeps the comments and blank lines that follow a section's
        // keys below the new key.
        insertAt = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), Classify(std::move(text)));
}

bool ProfileText::RemoveKey(std::string_view section, std::string_view key) {
    const auto bodies = SectionBodies(section);
    if (bodies.empty()) return false;
    for (size_t i = bodies.front().first; i < bodies.front().second; ++i)
        if (lines_[i].kind == Line::Key && SameName(lines_[i].name, key)) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

bool ProfileText::RemoveSection(std::string_view section) {
    bool removed = false;
    // i is not advanced after an erase because the next line has moved into its place, so later
    // sections of the same name are removed too.
    for (size_t i = 0; i < lines_.size();) {
        if (lines_[i].kind == Line::Header && SameName(lines_[i].name, section)) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i),
                         lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(i)));
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

std::string ProfileText::Text() const {
    // Every line, the last one included, gets eol_, so a saved file ends with a line break; an
    // empty text gives at most the mark.
    std::string out = bom_ ? "\xEF\xBB\xBF" : "";
    for (const Line& l : lines_) {
        out += l.text;
        out += eol_;
    }
    return out;
}

std::string CutToUtf16Units(std::string_view text, size_t units) {
    size_t used = 0;
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t len = 1;
        size_t cost = 1;
        // Lead bytes C2 to DF, E0 to EF and F0 to F4 start 2-, 3- and 4-byte sequences; any other
        // byte, or a sequence cut short or with a wrong continuation byte, is one byte costing one
        // unit.
        const size_t need = b >= 0xF0 && b <= 0xF4  ? 4
                            : b >= 0xE0 && b < 0xF0 ? 3
                            : b >= 0xC2 && b < 0xE0 ? 2
                                                    : 1;
        if (need > 1 && i + need <= text.size()) {
            bool ok = true;
            for (size_t k = 1; k < need; ++k)
                if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) ok = false;
            if (ok) {
                len = need;
                // A 4-byte character lies outside the BMP and needs a surrogate pair in UTF-16, so
                // it costs two units.
                cost = need == 4 ? 2 : 1;
            }
        }
        // Example: "a", "é" and a 4-byte character with units 2; "a" and "é" use both units and
        // the last character would need 4, so "aé" is returned without splitting any character.
        if (used + cost > units) break;
        used += cost;
        i += len;
    }
    return std::string(text.substr(0, i));
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, size_t bufferChars,
                                    const std::string& path, int* error) {
    std::string file;
    const int e = Load(path, file);
    // On a read error, value stays empty, so the default is returned and *error carries the errno.
    if (error) *error = e;
    std::optional<std::string> value;
    if (e == 0) value = ProfileText(file).Value(section, key);
    const std::string result = value ? *value : std::string(defaultValue);
    if (bufferChars == WholeValue) return result;
    // One unit is held back, so bufferChars 3 keeps at most 2 units of the value or the default.
    return CutToUtf16Units(result, bufferChars > 0 ? bufferChars - 1 : 0);
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& path, int* error) {
    std::string file;
    const int e = Load(path, file);
    if (error) *error = e;
    return e == 0 ? ProfileText(file).SectionNames() : std::vector<std::string>{};
}

std::vector<std::string> GetPrivateProfileKeyNames(std::string_view section, const std::string& path,
                                                   int* error) {
    std::string file;
    const int e = Load(path, file);
    if (error) *error = e;
    return e == 0 ? ProfileText(file).KeyNames(section) : std::vector<std::string>{};
}

int WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                              const std::string& path) {
    // Bad names are refused before the file is read, and a file that Load cannot read returns its
    // error here, so that file is never overwritten.
    if (const int bad = CheckStorable(section, key, value)) return bad;
    std::string file;
    if (const int e = Load(path, file)) return e;
    ProfileText text(file);
    text.SetValue(section, key, value);
    return platform::ReplaceFileAtomically(path, text.Text());
}

int DeletePrivateProfileKey(std::string_view section, std::string_view key, const std::string& path) {
    std::string file;
    if (const int e = Load(path, file)) return e;
    ProfileText text(file);
    // When nothing is removed, nothing is written, so a missing file is not created and an
    // existing one is not rewritten.
    if (!text.RemoveKey(section, key)) return 0;
    return platform::ReplaceFileAtomically(path, text.Text());
}

int DeletePrivateProfileSection(std::string_view section, const std::string& path) {
    std::string file;
    if (const int e = Load(path, file)) return e;
    ProfileText text(file);
    if (!text.RemoveSection(section)) return 0;
    return platform::ReplaceFileAtomically(path, text.Text());
}

int FlushPrivateProfile(const std::string&) {
    return 0;
}

int LoadProfile(const std::string& path, ProfileText& text) {
    std::string file;
    const int e = Load(path, file);
    // text is replaced even when an error is returned, so the result must be checked before the
    // text is trusted or saved.
    text = ProfileText(file);
    return e;
}

int SaveProfile(const std::string& path, const ProfileText& text) {
    // No folder is created here, unlike WriteMaskFile, which prepares the settings folder first.
    return platform::ReplaceFileAtomically(path, text.Text());
}

} // namespace quorvel::profile
