/*
 * Converts between the mask list and its file, and checks single entries. Entry text is split and
 * trimmed through the UTF-8 helpers of TextHelpers. The file is decoded from whichever mark it
 * starts with and is always written back as UTF-16LE with a mark. ReadMaskFile and WriteMaskFile
 * wrap the platform file calls and report errno results. Every std::string to QString step goes
 * through FromUtf8, so a U+FEFF at the start of an entry survives each round trip.
 */
#include "settings/Masks.h"

#include "engine/TextHelpers.h"
#include "platform/SettingsStorage.h"
#include "settings/SettingsLocation.h"

#include <QFile>
#include <QStringDecoder>
#include <cerrno>

namespace quorvel {

namespace {

constexpr QStringView kForbiddenMaskChars = u"\\/:\"<>|";

// QString::fromStdString drops a leading U+FEFF as a byte-order mark; inside
// an entry it is a character, and a mask must not lose it on each edit.
QString FromUtf8(const std::string& text) {
    // ConvertInitialBom keeps a leading U+FEFF as a character, and Stateless makes each call
    // independent of earlier input.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

QString Trim(const QString& text) {
    // Trimmed works on the UTF-8 bytes from toStdString; the result is decoded with FromUtf8
    // rather than fromStdString, so a leading U+FEFF is not dropped.
    return FromUtf8(Trimmed(text.toStdString()));
}

} // namespace

QString MaskOf(const QString& entry) {
    return FromUtf8(ExtractMask(entry.toStdString()));
}

QString DescriptionOf(const QString& entry) {
    return FromUtf8(ExtractDescription(entry.toStdString()));
}

bool HasForbiddenMaskChar(const QString& mask) {
    for (const QChar c : kForbiddenMaskChars)
        if (mask.contains(c)) return true;
    return false;
}

QString ForbiddenMaskMessage() {
    QString message = QStringLiteral("Please remove following symbols from the mask:\n\r ");
    for (const QChar c : kForbiddenMaskChars) {
        message += c;
        message += u' ';
    }
    return message;
}

QString ComposeMaskEntry(const QString& description, const QString& mask) {
    QString d = description;
    // Example: description "Pics | old" with mask " *.png " gives "Pics _ old | *.png", and an
    // all-blank description gives "*.png" alone; without the replacement the split at the last "|"
    // could land inside the description.
    d.replace(u'|', u'_');
    d = Trim(d);
    const QString m = Trim(mask);
    return d.isEmpty() ? m : d + QStringLiteral(" | ") + m;
}

QStringList DecodeMaskFile(std::string_view bytes) {
    const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    // Without a mark, the bytes are taken in the system locale's encoding.
    QStringConverter::Encoding encoding = QStringConverter::System;
    size_t skip = 0;
    if (starts("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        skip = 2;
    } else if (starts("\xFE\xFF")) {
        encoding = QStringConverter::Utf16BE;
        skip = 2;
    } else if (starts("\xEF\xBB\xBF")) {
        encoding = QStringConverter::Utf8;
        skip = 3;
    }
    // The mark is skipped above; a second one would be the first entry's own.
    QStringDecoder decoder(encoding,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const std::string_view body = bytes.substr(skip);
    const QString text = decoder(QByteArrayView(body.data(), static_cast<qsizetype>(body.size())));

    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Example: "a\r\nb\n\nc" gives "a", "b", "" and "c"; CR LF is one break, but LF followed
        // by CR counts as two.
        if (c == u'\r' || c == u'\n' || c == QChar(0x2028)) {
            lines << line;
            line.clear();
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        } else {
            line += c;
        }
    }
    // Only a non-empty remainder is kept, so a final break adds no empty entry and an empty file
    // gives no lines at all.
    if (!line.isEmpty()) lines << line;
    return lines;
}

std::string EncodeMaskFile(const QStringList& entries) {
    std::string bytes = "\xFF\xFE";
    qsizetype units = 0;
    for (const QString& entry : entries)
        units += entry.size() + 2;
    bytes.reserve(2 + 2 * static_cast<size_t>(units));
    const auto put = [&bytes](char16_t unit) {
        // Low byte first, as UTF-16LE needs; characters outside the BMP go out as the two
        // surrogate units QString already holds.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    };
    for (const QString& entry : entries) {
        for (const QChar c : entry)
            put(c.unicode());
        put(u'\r');
        put(u'\n');
    }
    return bytes;
}

QStringList UsableMaskEntries(const QStringList& lines) {
    QStringList usable;
    for (const QString& line : lines) {
        const QString mask = MaskOf(line);
        // MaskOf splits at the last "|", so "Any File | *.*" and "Bad | a:b" are left out while
        // "Pics | *.png" stays.
        if (mask != AnyFileMask && !HasForbiddenMaskChar(mask)) usable << line;
    }
    return usable;
}

MaskFileRead ReadMaskFile(const std::string& path, QStringList& entries) {
    std::string bytes;
    switch (platform::ReadWholeFile(path, bytes)) {
    case 0:
        entries = DecodeMaskFile(bytes);
        return MaskFileRead::Read;
    // A missing file, a missing folder on the way or a folder at the path count as no file; any
    // other error, such as EACCES, gives Unreadable; entries is left untouched in all these cases.
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
        return MaskFileRead::NoFile;
    default:
        return MaskFileRead::Unreadable;
    }
}

int WriteMaskFile(const std::string& path, const QStringList& entries) {
    // A folder that cannot be prepared stops the write before the file is touched, and that
    // folder's error is returned.
    if (const int error = PrepareSettingsFolder(path); error != 0) return error;
    return platform::ReplaceFileAtomically(path, EncodeMaskFile(entries));
}

QString CannotCreateMessage(const std::string& path) {
    return QStringLiteral("Cannot create file %1").arg(QFile::decodeName(QByteArray::fromStdString(path)));
}

QString CannotReadMessage(const std::string& path) {
    return QStringLiteral("Cannot read file %1").arg(QFile::decodeName(QByteArray::fromStdString(path)));
}

} // namespace quorvel
