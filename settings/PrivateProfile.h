// Our private-profile layer: reading and writing single keys of an INI file
// in UTF-8, as the settings and the INI class need them.
//
// Reading: section and key names match without regard to ASCII case; a value
// is the text after the first "=", with blanks around it removed and one pair
// of enclosing quotes (" or ') taken off. The first section of a name and the
// first key of a name in it count; a missing file, section or key yields the
// default. A read buffer of N characters returns at most N - 1 of them,
// counted in UTF-16 code units as the original program counted them, and
// never splits a character.
//
// The file is UTF-8, or UTF-16 (either byte order) with its byte-order mark;
// lines end at CR LF, LF or CR.
//
// Writing: every write reads the file afresh, changes one line (or removes a
// key or a section) and keeps every other line, comment and blank as it was;
// the file is then replaced atomically (platform::ReplaceFileAtomically), so
// a crash or a full disk leaves the old file, never a damaged one. The whole
// file is written as UTF-8; a UTF-8 byte-order mark is kept. Lines end in
// CR LF when the file's first line did, otherwise in LF. An existing file
// that cannot be read is never overwritten.
//
// Errors: write functions return 0 or an errno value (EINVAL for a name or
// value that cannot be stored on one line); read functions report a file that
// exists but cannot be read through `error`, and still return the default.
// Threading: none of these keep state; one writer per file at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::profile {

// The read buffer of the original program's text reads.
inline constexpr size_t ValueBufferChars = 2048;
// A buffer size that means "return the value whole".
inline constexpr size_t WholeValue = 0;

// INI text as lines, with lookups and single-line edits.
class ProfileText {
  public:
    // `file` is the file's bytes in any of the encodings above.
    explicit ProfileText(std::string_view file = {});

    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(std::string_view section) const;

    // Replaces the first key of that name in the first section of that name,
    // or adds the key after the section's last key, or adds the section at
    // the end.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);
    // Both return whether anything was removed; every section of the name goes.
    bool RemoveKey(std::string_view section, std::string_view key);
    bool RemoveSection(std::string_view section);

    std::string Text() const;

  private:
    struct Line {
        std::string text;
        enum Kind { Other, Header, Key } kind = Other;
        std::string name; // section name of a header, key name of a key line
    };
    static Line Classify(std::string text);
    // [first, end) line range of the body of each section of the name.
    std::vector<std::pair<size_t, size_t>> SectionBodies(std::string_view section) const;
    size_t SectionEnd(size_t header) const;

    std::vector<Line> lines_;
    std::string eol_ = "\n";
    bool bom_ = false;
};

// 0 when the entry can be stored on one line without changing the file's
// structure, else EINVAL (line breaks anywhere, "]" in a section, "=" or a
// leading "[" or ";" in a key, an empty name).
int CheckStorable(std::string_view section, std::string_view key, std::string_view value);

// The whole file as ProfileText (a missing file is empty); 0 or errno.
int LoadProfile(const std::string& path, ProfileText& text);
// Replaces the file with the text atomically; 0 or errno.
int SaveProfile(const std::string& path, const ProfileText& text);

// Cuts UTF-8 text to at most `units` UTF-16 code units, at a character
// boundary; bytes that are no valid UTF-8 count one unit each.
std::string CutToUtf16Units(std::string_view text, size_t units);

// The value of the key, or `defaultValue`; both limited to bufferChars - 1
// UTF-16 units unless bufferChars is WholeValue.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, size_t bufferChars,
                                    const std::string& path, int* error = nullptr);
// Section names of the file, or key names of one section, in file order.
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& path, int* error = nullptr);
std::vector<std::string> GetPrivateProfileKeyNames(std::string_view section, const std::string& path,
                                                   int* error = nullptr);

// 0 on success, otherwise an errno value; the file is created when missing.
int WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                              const std::string& path);
int DeletePrivateProfileKey(std::string_view section, std::string_view key, const std::string& path);
int DeletePrivateProfileSection(std::string_view section, const std::string& path);
// Nothing is cached between calls, so there is nothing to flush: always 0.
int FlushPrivateProfile(const std::string& path);

} // namespace quorvel::profile
