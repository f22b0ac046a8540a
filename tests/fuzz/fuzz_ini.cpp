// The private-profile layer and the INI class over it. Any file is parsed;
// what we write back parses to the same entries; setting one key changes
// that key alone and reads back as written (blanks around it and one pair of
// enclosing quotes dropped, as the reader documents); removing a section
// removes it and nothing else; the file functions do on disk what the text
// does in memory; a cut value never splits a character; typed values
// (integers, bytes as hex, numbers) read back as they were put.
//
// Input: section, key and value (FuzzedDataProvider's strings), then the
// file's bytes; the last bytes of the input choose the extras.
#include "settings/PrivateProfile.h"
#include "settings/UnicodeIniFiles.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QLocale>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <fuzzer/FuzzedDataProvider.h>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace {

using namespace quorvel;
using profile::ProfileText;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Names match trimmed and without regard to ASCII case.
std::string NameKey(std::string_view name) {
    std::string key(Trim(name));
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// What the reader gives back for a written value.
std::string ReadBack(std::string_view value) {
    value = Trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// Every entry a reader can reach: the first section of a name, the first key
// of a name in it.
using Entries = std::map<std::pair<std::string, std::string>, std::string>;

Entries EntriesOf(const ProfileText& text) {
    Entries entries;
    for (const std::string& section : text.SectionNames())
        for (const std::string& key : text.KeyNames(section)) {
            const auto value = text.Value(section, key);
            FUZZ_CHECK(value.has_value());
            entries.emplace(std::pair(NameKey(section), NameKey(key)), *value);
        }
    return entries;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(out.good());
}

bool ValidUtf8(std::string_view text) {
    const QByteArray back = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
    return std::string_view(back.constData(), static_cast<size_t>(back.size())) == text;
}

size_t Utf16Units(std::string_view validUtf8) {
    return static_cast<size_t>(
        QString::fromUtf8(validUtf8.data(), static_cast<qsizetype>(validUtf8.size())).size());
}

void CheckCut(std::string_view text, size_t units) {
    const std::string cut = profile::CutToUtf16Units(text, units);
    FUZZ_CHECK(text.substr(0, cut.size()) == cut);
    if (!ValidUtf8(text)) return;
    FUZZ_CHECK(ValidUtf8(cut));
    FUZZ_CHECK(Utf16Units(cut) <= units);
    if (cut.size() < text.size()) {
        // The next character would not have fitted.
        size_t next = cut.size() + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        FUZZ_CHECK(Utf16Units(text.substr(0, next)) > units);
    }
}

void CheckText(const ProfileText& text, const std::string& section, const std::string& key,
               const std::string& value, bool storable) {
    const Entries before = EntriesOf(text);
    // Our own output reads back to the same entries and is stable.
    const std::string written = text.Text();
    const ProfileText reread(written);
    FUZZ_CHECK(EntriesOf(reread) == before);
    FUZZ_CHECK(reread.Text() == written);

    if (storable) {
        ProfileText changed = text;
        changed.SetValue(section, key, value);
        Entries expected = before;
        expected[{NameKey(section), NameKey(key)}] = ReadBack(value);
        FUZZ_CHECK(changed.Value(section, key) == ReadBack(value));
        FUZZ_CHECK(EntriesOf(changed) == expected);
        FUZZ_CHECK(EntriesOf(ProfileText(changed.Text())) == expected);
    }

    ProfileText removed = text;
    const bool any = removed.RemoveSection(section);
    Entries expected = before;
    std::erase_if(expected, [&](const auto& entry) { return entry.first.first == NameKey(section); });
    FUZZ_CHECK(EntriesOf(removed) == expected);
    for (const std::string& name : removed.SectionNames())
        FUZZ_CHECK(NameKey(name) != NameKey(section));
    if (!any) FUZZ_CHECK(removed.Text() == written);
}

void CheckFiles(std::string_view file, const std::string& section, const std::string& key,
                const std::string& value, bool storable, size_t bufferChars) {
    const std::string path = fuzz::ScratchFolder() + "/Quorvel.ini";
    WriteFile(path, file);
    const ProfileText text(file);
    int error = -1;
    const auto found = text.Value(section, key);
    const std::string got =
        profile::GetPrivateProfileString(section, key, "default", bufferChars, path, &error);
    FUZZ_CHECK(error == 0);
    FUZZ_CHECK(got == profile::CutToUtf16Units(found ? *found : "default", bufferChars - 1));
    FUZZ_CHECK(profile::GetPrivateProfileSectionNames(path) == text.SectionNames());

    const int e = profile::WritePrivateProfileString(section, key, value, path);
    FUZZ_CHECK((e == 0) == storable);
    if (storable) {
        ProfileText changed = text;
        changed.SetValue(section, key, value);
        FUZZ_CHECK(ReadFile(path) == changed.Text());
        FUZZ_CHECK(profile::GetPrivateProfileString(section, key, "", profile::WholeValue, path) ==
                   ReadBack(value));
    } else {
        FUZZ_CHECK(ReadFile(path) == file);
    }
    FUZZ_CHECK(profile::DeletePrivateProfileSection(section, path) == 0);
    for (const std::string& name : profile::GetPrivateProfileSectionNames(path))
        FUZZ_CHECK(NameKey(name) != NameKey(section));
}

// Values for the typed checks, taken from the end of the input.
struct Extras {
    bool comma = false; // a locale whose decimal separator is ","
    int32_t number = 0;
    size_t position = 0; // of the byte stream, at most the value's size
    uint64_t realBits = 0;
};

void CheckTypedValues(const std::string& section, const std::string& key, const std::string& value,
                      const Extras& extras) {
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)};
    TBufferedIniFile ini(fuzz::ScratchFolder() + "/missing.ini");
    ini.Locale = locales[extras.comma ? 1 : 0];
    try {
        ini.PutText(section, key, value);
    } catch (const EIniFileException&) {
        return; // not storable; the text checks cover that
    }

    // Whatever the text, a number read from it is one we can write and read.
    int32_t fromText = 0;
    if (TextToInt(ReadBack(value), fromText)) FUZZ_CHECK(ini.GetInt(section, key, fromText ^ 1) == fromText);

    const int32_t number = extras.number;
    ini.PutInt(section, key, number);
    FUZZ_CHECK(ini.GetInt(section, key, number ^ 1) == number);

    TMemoryStream out;
    out.Memory = value;
    out.Position = std::min(extras.position, value.size());
    ini.PutBytes(section, key, out);
    TMemoryStream in;
    const int64_t count = ini.GetBytes(section, key, in);
    FUZZ_CHECK(in.Memory == value.substr(out.Position));
    FUZZ_CHECK(count == static_cast<int64_t>(in.Memory.size()));

    // Fifteen significant digits: the text is stable after one trip.
    double real;
    std::memcpy(&real, &extras.realBits, sizeof real);
    if (std::isfinite(real)) {
        ini.PutNumber(section, key, real);
        const std::string text = ini.GetText(section, key, "");
        const double back = ini.GetNumber(section, key, std::nan(""));
        FUZZ_CHECK(!std::isnan(back));
        ini.PutNumber(section, key, back);
        FUZZ_CHECK(ini.GetText(section, key, "") == text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(64);
    const std::string key = input.ConsumeRandomLengthString(64);
    const std::string value = input.ConsumeRandomLengthString(512);
    // The extras come from the end of the input, the file from what is left.
    const auto choice = input.ConsumeIntegral<uint8_t>();
    const size_t bufferChars = 1 + input.ConsumeIntegralInRange<size_t>(0, 600);
    Extras extras;
    extras.comma = input.ConsumeBool();
    extras.number = input.ConsumeIntegral<int32_t>();
    extras.position = input.ConsumeIntegralInRange<size_t>(0, 512);
    extras.realBits = input.ConsumeIntegral<uint64_t>();
    const std::string file = input.ConsumeRemainingBytesAsString();
    const bool storable = profile::CheckStorable(section, key, value) == 0;

    const ProfileText text(file);
    CheckText(text, section, key, value, storable);
    CheckCut(value, bufferChars - 1);
    CheckCut(file, bufferChars - 1);
    // The disk costs more than the rest together: a quarter of the inputs.
    if ((choice & 3) == 0) CheckFiles(file, section, key, value, storable, bufferChars);
    CheckTypedValues(section, key, value, extras);
    return 0;
}
