// The INI class the settings are read and written through. Texts are UTF-8
// (std::string); the file path is native bytes, never converted.
//
// TCustomIniFile builds the typed reads and writes on two primitives, GetText
// and PutText; TIniFile implements the primitives over our private-profile
// layer (settings/PrivateProfile.h). Typed reads never fail: a value that is
// missing or does not convert yields the caller's default. Writes raise
// EIniFileException("Unable to write to " + IniPath) when the file cannot be
// written; keys written before the failure stay in the file.
//
// Threading: user-interface thread only; an object holds no file open.
#pragma once

#include "engine/TextHelpers.h" // TextToNumber, for the typed values
#include "settings/PrivateProfile.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class EIniFileException : public std::runtime_error {
  public:
    // `error` is the errno value behind the failure (0 when none is known).
    explicit EIniFileException(const std::string& message, int error = 0)
        : std::runtime_error(message), error_(error) {}
    int ErrorCode() const { return error_; }

  private:
    int error_;
};

// A minimal list of owned strings.
class TWideStrings {
  public:
    void Add(std::string text) { strings_.push_back(std::move(text)); }
    // An index outside the list yields an empty string.
    std::string Get(int index) const;
    int Count() const { return static_cast<int>(strings_.size()); }
    void Clear() { strings_.clear(); }

  private:
    std::vector<std::string> strings_;
};

// A growable byte buffer with a current position, as GetBytes and PutBytes
// read and write it.
struct TMemoryStream {
    std::string Memory;
    size_t Position = 0;
    size_t Size() const { return Memory.size(); }
};

class TCustomIniFile {
  public:
    explicit TCustomIniFile(std::string iniPath) : IniPath(std::move(iniPath)) {}
    virtual ~TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const std::string IniPath;
    // Decimal separator, date and time forms of the number and date values;
    // the user's locale unless a caller sets another.
    QLocale Locale = QLocale::system();

    // A missing section or key yields `defaultValue`.
    virtual std::string GetText(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const = 0;
    virtual void PutText(std::string_view section, std::string_view key, std::string_view value) = 0;

    // "0x"/"0X" before a text of more than two characters reads as "$"; the
    // text is then a signed decimal integer, or hexadecimal after "$".
    virtual int32_t GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const;
    virtual void PutInt(std::string_view section, std::string_view key, int32_t value);
    // GetInt with 1 or 0 as the default; true when the result is not 0.
    virtual bool GetFlag(std::string_view section, std::string_view key, bool defaultValue) const;
    virtual void PutFlag(std::string_view section, std::string_view key, bool value);
    // Hex text decoded into the stream at its position, up to the first pair
    // that is no hex (the stream grows by the bytes decoded); the position is
    // kept and the number of bytes from it to the end is returned. An empty
    // text returns 0 and leaves the stream alone. Binary values are read
    // whole (see GetLongText).
    virtual int64_t GetBytes(std::string_view section, std::string_view key, TMemoryStream& stream) const;
    virtual QDate GetDate(std::string_view section, std::string_view key, const QDate& defaultValue) const;
    virtual QDateTime GetDateTime(std::string_view section, std::string_view key,
                                  const QDateTime& defaultValue) const;
    // Decimal text with the locale's separator; empty text or a conversion
    // error yields the default.
    virtual double GetNumber(std::string_view section, std::string_view key, double defaultValue) const;
    virtual QTime GetTime(std::string_view section, std::string_view key, const QTime& defaultValue) const;
    // The bytes from the stream's position to its end as upper-case hex.
    virtual void PutBytes(std::string_view section, std::string_view key, const TMemoryStream& stream);
    virtual void PutDate(std::string_view section, std::string_view key, const QDate& value);
    virtual void PutDateTime(std::string_view section, std::string_view key, const QDateTime& value);
    // General format: up to 15 significant digits, no trailing zeros.
    virtual void PutNumber(std::string_view section, std::string_view key, double value);
    virtual void PutTime(std::string_view section, std::string_view key, const QTime& value);
    virtual void ListKeys(std::string_view section, TWideStrings& list) const = 0;
    virtual void ListSections(TWideStrings& list) const = 0;
    virtual void ListKeyValues(std::string_view section, TWideStrings& list) const = 0;
    virtual void DropSection(std::string_view section) = 0;
    virtual void DropKey(std::string_view section, std::string_view key) = 0;
    virtual void Flush() = 0;

  protected:
    // The value without the length limit of GetText. A hex value cut short
    // would decode into damaged data (a folder list cut inside a path), so
    // binary values are always read whole.
    virtual std::string GetLongText(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
        return GetText(section, key, defaultValue);
    }

  private:
    QString DateForm() const;
    QString TimeForm() const;
};

class TIniFile : public TCustomIniFile {
  public:
    // Stores the path; touches no file.
    explicit TIniFile(std::string iniPath) : TCustomIniFile(std::move(iniPath)) {}
    ~TIniFile() override { Flush(); }

    // At most 2047 UTF-16 characters of the value (a 2048-character buffer).
    std::string GetText(std::string_view section, std::string_view key,
                        std::string_view defaultValue) const override;
    void PutText(std::string_view section, std::string_view key, std::string_view value) override;
    void ListKeys(std::string_view section, TWideStrings& list) const override;
    void ListSections(TWideStrings& list) const override;
    void ListKeyValues(std::string_view section, TWideStrings& list) const override;
    // Raises like PutText on failure.
    void DropSection(std::string_view section) override;
    // Failures are ignored, as a missing key is.
    void DropKey(std::string_view section, std::string_view key) override;
    void Flush() override;

    // errno of the last read of a file that exists but could not be read, 0
    // otherwise. Reads still return their defaults then; callers that must
    // tell the user look here.
    int LastReadError() const { return lastReadError_; }

  protected:
    std::string GetLongText(std::string_view section, std::string_view key,
                            std::string_view defaultValue) const override;

  private:
    [[noreturn]] void RaiseWriteError(int error) const;
    mutable int lastReadError_ = 0;
};

// The same operations on one copy of the file held in memory: construction
// reads the file once, reads and writes work on the copy, and UpdateFile
// replaces the file in one atomic step, so a save is all or nothing and costs
// one flush to the disk instead of one per key. PutText raises only for an
// entry that cannot be stored; UpdateFile raises EIniFileException("Unable to
// write to " + IniPath) when the file cannot be written, and also when an
// existing file could not be read (it is never overwritten then). The
// destructor writes nothing.
class TBufferedIniFile : public TCustomIniFile {
  public:
    explicit TBufferedIniFile(std::string iniPath);

    std::string GetText(std::string_view section, std::string_view key,
                        std::string_view defaultValue) const override;
    void PutText(std::string_view section, std::string_view key, std::string_view value) override;
    void ListKeys(std::string_view section, TWideStrings& list) const override;
    void ListSections(TWideStrings& list) const override;
    void ListKeyValues(std::string_view section, TWideStrings& list) const override;
    void DropSection(std::string_view section) override;
    void DropKey(std::string_view section, std::string_view key) override;
    // Nothing to do: the copy reaches the file only through UpdateFile.
    void Flush() override {}

    void UpdateFile();
    // errno when the file exists but could not be read (every read then
    // yields its default), 0 otherwise.
    int ReadError() const { return readError_; }

  protected:
    std::string GetLongText(std::string_view section, std::string_view key,
                            std::string_view defaultValue) const override;

  private:
    profile::ProfileText text_;
    int readError_ = 0;
};

// The conversions behind the typed values, for callers that hold the text.
// Each returns false, leaving `value` alone, when the text does not convert.
bool TextToInt(std::string_view text, int32_t& value);
std::string NumberToText(double value, std::string_view decimalSeparator);
std::string DecimalSeparatorOf(const QLocale& locale);

// Upper-case hex, two digits a byte, high nibble first.
std::string BytesToHex(std::string_view bytes);
// Decodes hex pairs (either case) into `out` until `count` bytes are done or
// a pair is no hex; returns the number of bytes decoded.
size_t HexToBytes(std::string_view hex, char* out, size_t count);

} // namespace quorvel
