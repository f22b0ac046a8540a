/*
 * Turns INI text into typed values and back, and reaches the file in two ways. TCustomIniFile
 * builds every typed getter and putter on the GetText, GetLongText and PutText of its subclass, so
 * each conversion here serves both. TIniFile passes each call straight to the profile functions on
 * the file, and a failed write raises at once. TBufferedIniFile loads the file once into text_,
 * reads and edits that copy in memory, and writes it only in UpdateFile, which must be called for
 * any change to reach the file.
 */
#include "settings/UnicodeIniFiles.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quorvel {

std::string TWideStrings::Get(int index) const {
    // An index out of range gives an empty string rather than failing.
    if (index < 0 || index >= Count()) return {};
    return strings_[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------- conversions

bool TextToInt(std::string_view text, int32_t& value) {
    std::string s(text);
    // A "0x" prefix is rewritten as "$", so both hex spellings share one path: "0x1F" becomes
    // "$1F", which is 31. "0x" alone is left as it is and fails as a decimal.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = "$" + s.substr(2);
    std::string_view t = s;
    bool negative = false;
    // At most one sign is allowed, before the "$" or the digits, so "-$1" reads as -1 and "--1"
    // fails.
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (!t.empty() && t.front() == '$') {
        // Hexadecimal covers all 32 bits: "$FFFFFFFF" is -1.
        t.remove_prefix(1);
        // "$" or "-$" with no digits after it is not a number.
        if (t.empty()) return false;
        uint64_t v = 0;
        for (char c : t) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            v = v * 16 + static_cast<uint64_t>(d);
            // The check after each digit keeps v within 32 bits, so a ninth significant hex digit
            // fails instead of wrapping.
            if (v > 0xFFFFFFFFu) return false;
        }
        const auto bits = static_cast<int32_t>(static_cast<uint32_t>(v));
        // The negation is done in unsigned arithmetic, which cannot overflow: "-$80000000" has
        // bits INT32_MIN, 0u - 0x80000000 is 0x80000000, and the result is INT32_MIN again.
        value = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
        return true;
    }
    // A sign with no digits after it, or an empty text, fails; this is how a missing key falls
    // back to its default.
    if (t.empty()) return false;
    int64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > int64_t{1} << 31) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    value = static_cast<int32_t>(v);
    return true;
}

std::string NumberToText(double value, std::string_view decimalSeparator) {
    // A zero of either sign prints as "0", so -0.0 is never written as "-0".
    if (value == 0) return "0";
    // At 15 digits the largest doubles round up past the largest double and
    // would not read back; the largest 15-digit value below it stands in.
    constexpr double Largest15Digits = 1.79769313486231e308;
    // Infinities are not clamped here; isfinite lets only finite values be clamped.
    if (std::fabs(value) > Largest15Digits && std::isfinite(value))
        value = std::copysign(Largest15Digits, value);
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    if (ec != std::errc()) return "0";
    const std::string_view text(buffer, static_cast<size_t>(end - buffer));
    const auto e = text.find('e');
    std::string out;
    // Only the mantissa's '.' takes the locale's separator. The exponent is rebuilt with a capital
    // E, a sign only when negative, and no leading zeros. With ",", "1.5e+20" becomes "1,5E20" and
    // "1e-05" becomes "1E-5".
    for (char c : text.substr(0, e)) {
        if (c == '.')
            out += decimalSeparator;
        else
            out += c;
    }
    if (e != std::string_view::npos) {
        int exponent = 0;
        std::string_view digits = text.substr(e + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
        std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
        out += negative ? "E-" : "E";
        out += std::to_string(exponent);
    }
    return out;
}

std::string DecimalSeparatorOf(const QLocale& locale) {
    return locale.decimalPoint().toStdString();
}

std::string BytesToHex(std::string_view bytes) {
    // Each byte becomes two upper-case digits, high nibble first, so the bytes 0A FF become
    // "0AFF".
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

size_t HexToBytes(std::string_view hex, char* out, size_t count) {
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    size_t done = 0;
    // The loop runs only while both characters of the next pair exist, so a trailing odd character
    // is ignored. It stops at the first pair that is not hex: "0AZZ" yields one byte.
    while (done < count && 2 * done + 1 < hex.size()) {
        const int hi = nibble(hex[2 * done]);
        const int lo = nibble(hex[2 * done + 1]);
        if (hi < 0 || lo < 0) break;
        out[done++] = static_cast<char>((hi << 4) | lo);
    }
    return done;
}

// ---------------------------------------------------------------- TCustomIniFile

int32_t TCustomIniFile::GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const {
    int32_t value = defaultValue;
    // GetText gives "" for a missing key, and TextToInt rejects "", so both a missing key and a
    // value that does not convert return the default.
    if (!TextToInt(GetText(section, key, ""), value)) return defaultValue;
    return value;
}

void TCustomIniFile::PutInt(std::string_view section, std::string_view key, int32_t value) {
    PutText(section, key, std::to_string(value));
}

bool TCustomIniFile::GetFlag(std::string_view section, std::string_view key, bool defaultValue) const {
    // Any integer other than 0 reads as true: "2" is true, "-1" is true, and "yes" takes the
    // default.
    return GetInt(section, key, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::PutFlag(std::string_view section, std::string_view key, bool value) {
    PutText(section, key, value ? "1" : "0");
}

int64_t TCustomIniFile::GetBytes(std::string_view section, std::string_view key,
                                 TMemoryStream& stream) const {
    // An empty or missing value returns 0 and leaves the stream untouched.
    const std::string text = GetLongText(section, key, "");
    if (text.empty()) return 0;
    const size_t count = text.size() / 2;
    // Decoding starts at the stream's position, clamped to its size, and the stream grows by the
    // number of bytes decoded. Position is left at the first decoded byte. For an empty stream and
    // "0AFF", Memory ends with two bytes, Position is 0, and the call returns 2.
    const size_t position = std::min(stream.Position, stream.Memory.size());
    const size_t size = stream.Memory.size();
    stream.Memory.resize(size + count);
    // Room for pairs that did not decode would read as NUL bytes.
    stream.Memory.resize(size + HexToBytes(text, stream.Memory.data() + position, count));
    stream.Position = position;
    return static_cast<int64_t>(stream.Memory.size() - position);
}

void TCustomIniFile::PutBytes(std::string_view section, std::string_view key, const TMemoryStream& stream) {
    // Only the bytes from the position to the end are stored, so a stream whose position is at its
    // end writes an empty value.
    const size_t position = std::min(stream.Position, stream.Memory.size());
    PutText(section, key, BytesToHex(std::string_view(stream.Memory).substr(position)));
}

double TCustomIniFile::GetNumber(std::string_view section, std::string_view key, double defaultValue) const {
    const std::string text = GetText(section, key, "");
    double value = defaultValue;
    // The text must use the locale's decimal separator, the same one PutNumber writes, so a number
    // saved under one locale reads back under that locale.
    if (text.empty() || !TextToNumber(text, DecimalSeparatorOf(Locale), value)) return defaultValue;
    return value;
}

void TCustomIniFile::PutNumber(std::string_view section, std::string_view key, double value) {
    // Written with 15 significant digits by NumberToText; see the clamp there for the largest
    // magnitudes.
    PutText(section, key, NumberToText(value, DecimalSeparatorOf(Locale)));
}

QString TCustomIniFile::DateForm() const {
    return Locale.dateFormat(QLocale::ShortFormat);
}

QString TCustomIniFile::TimeForm() const {
    // Seconds, but no time zone: a zone name would not read back.
    QString form = Locale.timeFormat(QLocale::LongFormat);
    form.remove(QLatin1Char('t'));
    // trimmed drops the space that removing the zone letter can leave at either end of the format.
    return form.trimmed();
}

QDate TCustomIniFile::GetDate(std::string_view section, std::string_view key,
                              const QDate& defaultValue) const {
    const std::string text = GetText(section, key, "");
    if (text.empty()) return defaultValue;
    const QDate value = Locale.toDate(QString::fromStdString(text), DateForm());
    // A text that does not parse in the locale's short date form gives the default, not an invalid
    // date.
    return value.isValid() ? value : defaultValue;
}

QDateTime TCustomIniFile::GetDateTime(std::string_view section, std::string_view key,
                                      const QDateTime& defaultValue) const {
    const std::string text = GetText(section, key, "");
    if (text.empty()) return defaultValue;
    const QDateTime value =
        Locale.toDateTime(QString::fromStdString(text), DateForm() + QLatin1Char(' ') + TimeForm());
    return value.isValid() ? value : defaultValue;
}

QTime TCustomIniFile::GetTime(std::string_view section, std::string_view key,
                              const QTime& defaultValue) const {
    const std::string text = GetText(section, key, "");
    if (text.empty()) return defaultValue;
    const QTime value = Locale.toTime(QString::fromStdString(text), TimeForm());
    return value.isValid() ? value : defaultValue;
}

void TCustomIniFile::PutDate(std::string_view section, std::string_view key, const QDate& value) {
    PutText(section, key, Locale.toString(value, DateForm()).toStdString());
}

void TCustomIniFile::PutDateTime(std::string_view section, std::string_view key, const QDateTime& value) {
    PutText(section, key, Locale.toString(value, DateForm() + QLatin1Char(' ') + TimeForm()).toStdString());
}

void TCustomIniFile::PutTime(std::string_view section, std::string_view key, const QTime& value) {
    PutText(section, key, Locale.toString(value, TimeForm()).toStdString());
}

// ---------------------------------------------------------------- TIniFile

std::string TIniFile::GetText(std::string_view section, std::string_view key,
                              std::string_view defaultValue) const {
    // TIniFile reads with a buffer of ValueBufferChars, so long values are cut; GetLongText asks
    // for the whole value. Every read records its failure in lastReadError_.
    return profile::GetPrivateProfileString(section, key, defaultValue, profile::ValueBufferChars, IniPath,
                                            &lastReadError_);
}

std::string TIniFile::GetLongText(std::string_view section, std::string_view key,
                                  std::string_view defaultValue) const {
    return profile::GetPrivateProfileString(section, key, defaultValue, profile::WholeValue, IniPath,
                                            &lastReadError_);
}

void TIniFile::RaiseWriteError(int error) const {
    throw EIniFileException("Unable to write to " + IniPath, error);
}

void TIniFile::PutText(std::string_view section, std::string_view key, std::string_view value) {
    // Each write reaches the file at once, and a nonzero result raises, leaving the earlier writes
    // in place.
    if (const int e = profile::WritePrivateProfileString(section, key, value, IniPath)) RaiseWriteError(e);
}

void TIniFile::ListKeys(std::string_view section, TWideStrings& list) const {
    list.Clear();
    for (auto& name : profile::GetPrivateProfileKeyNames(section, IniPath, &lastReadError_))
        list.Add(name);
}

void TIniFile::ListSections(TWideStrings& list) const {
    list.Clear();
    for (auto& name : profile::GetPrivateProfileSectionNames(IniPath, &lastReadError_))
        list.Add(name);
}

void TIniFile::ListKeyValues(std::string_view section, TWideStrings& list) const {
    TWideStrings keys;
    ListKeys(section, keys);
    list.Clear();
    // Each value is fetched through GetText, so values listed here are cut to the same limit as a
    // single GetText.
    for (int i = 0; i < keys.Count(); ++i)
        list.Add(keys.Get(i) + "=" + GetText(section, keys.Get(i), ""));
}

void TIniFile::DropSection(std::string_view section) {
    if (const int e = profile::DeletePrivateProfileSection(section, IniPath)) RaiseWriteError(e);
}

void TIniFile::DropKey(std::string_view section, std::string_view key) {
    (void)profile::DeletePrivateProfileKey(section, key, IniPath);
}

void TIniFile::Flush() {
    (void)profile::FlushPrivateProfile(IniPath);
}

// ---------------------------------------------------------------- TBufferedIniFile

TBufferedIniFile::TBufferedIniFile(std::string iniPath) : TCustomIniFile(std::move(iniPath)) {
    // The load happens once. Its error is kept so that UpdateFile can report it instead of saving.
    readError_ = profile::LoadProfile(IniPath, text_);
}

std::string TBufferedIniFile::GetText(std::string_view section, std::string_view key,
                                      std::string_view defaultValue) const {
    const auto value = text_.Value(section, key);
    // The value is cut to ValueBufferChars - 1 UTF-16 units, matching what TIniFile's buffered
    // read returns. GetLongText below returns it whole.
    return profile::CutToUtf16Units(value ? *value : std::string(defaultValue),
                                    profile::ValueBufferChars - 1);
}

std::string TBufferedIniFile::GetLongText(std::string_view section, std::string_view key,
                                          std::string_view defaultValue) const {
    const auto value = text_.Value(section, key);
    return value ? *value : std::string(defaultValue);
}

void TBufferedIniFile::PutText(std::string_view section, std::string_view key, std::string_view value) {
    // The check comes before the edit, so a value that cannot be stored raises and leaves text_
    // unchanged.
    if (const int e = profile::CheckStorable(section, key, value))
        throw EIniFileException("Unable to write to " + IniPath, e);
    text_.SetValue(section, key, value);
}

void TBufferedIniFile::ListKeys(std::string_view section, TWideStrings& list) const {
    list.Clear();
    for (auto& name : text_.KeyNames(section))
        list.Add(name);
}

void TBufferedIniFile::ListSections(TWideStrings& list) const {
    list.Clear();
    for (auto& name : text_.SectionNames())
        list.Add(name);
}

void TBufferedIniFile::ListKeyValues(std::string_view section, TWideStrings& list) const {
    list.Clear();
    for (auto& name : text_.KeyNames(section))
        list.Add(name + "=" + GetText(section, name, ""));
}

void TBufferedIniFile::DropSection(std::string_view section) {
    text_.RemoveSection(section);
}

void TBufferedIniFile::DropKey(std::string_view section, std::string_view key) {
    // Edits touch only the in-memory copy; nothing reaches the file before UpdateFile.
    text_.RemoveKey(section, key);
}

void TBufferedIniFile::UpdateFile() {
    // A failed load is reported here, so nothing is saved over a file whose contents were never
    // read. Otherwise the whole text is saved in one call, and a nonzero result raises.
    const int e = readError_ ? readError_ : profile::SaveProfile(IniPath, text_);
    if (e) throw EIniFileException("Unable to write to " + IniPath, e);
}

} // namespace quorvel
