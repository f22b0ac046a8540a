// The user's named file masks: entries such as "JPEG Images | *.jpg", kept in
// "masks.ini" as UTF-16LE text with a byte-order mark and CR LF after every
// entry. Reading also takes UTF-16BE, UTF-8 with its mark, and locale text.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

namespace quorvel {

inline constexpr const char* MaskFileName = "masks.ini";
inline constexpr QStringView AnyFileMask = u"*.*";
inline constexpr QStringView AnyFileEntry = u"Any File | *.*";

// The mask and the description of an entry, split at its last "|".
QString MaskOf(const QString& entry);
QString DescriptionOf(const QString& entry);

// A mask may hold none of  \ / : " < > |  (the wildcards * and ? are fine).
bool HasForbiddenMaskChar(const QString& mask);

// Error texts of the edit dialog.
QString ForbiddenMaskMessage();
inline constexpr QStringView EmptyMaskMessage = u"Please add one or more symbols to the mask";

// "description | mask", or the mask alone when the description is empty;
// a "|" in the description becomes "_", both parts are trimmed.
QString ComposeMaskEntry(const QString& description, const QString& mask);

// The lines of a masks file of any accepted encoding. Lines end at CR LF, CR,
// LF or U+2028; a line break at the very end adds no empty entry.
QStringList DecodeMaskFile(std::string_view bytes);
// UTF-16LE with its mark, CR LF after every entry.
std::string EncodeMaskFile(const QStringList& entries);

// Loaded entries the list may hold: those whose mask is "*.*" or holds a
// forbidden character are left out.
QStringList UsableMaskEntries(const QStringList& lines);

enum class MaskFileRead {
    Read,      // `entries` holds the file's lines
    NoFile,    // nothing there, or a folder
    Unreadable // something is there that cannot be read: it must not be replaced
};

// Reads the masks file at `path`; `entries` changes only when it was read.
// A FIFO or a device is not read (and never waited on).
MaskFileRead ReadMaskFile(const std::string& path, QStringList& entries);

// Replaces the masks file at `path` (creating its folder when needed).
// 0 on success, otherwise the errno value.
int WriteMaskFile(const std::string& path, const QStringList& entries);

// "Cannot create file <path>"
QString CannotCreateMessage(const std::string& path);
// "Cannot read file <path>"
QString CannotReadMessage(const std::string& path);

} // namespace quorvel
