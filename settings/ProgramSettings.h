// The settings file "Quorvel.ini": every key the program keeps, and the rules
// by which a TProgramSettings is read from and written to it:
//
//   field              section / key
//   SaveProgramState   "Main" / "SaveState"
//   Language           "Main" / "Language" (0 designed, 1 the system's, 2 English)
//   FileTypes          "Masks" / "FileTypes"
//   CompareMode        "Compare Mode" / "CompareMode"
//   SkipZero           "Exclude Files" / "SkipZero"
//   SkipSysFolders     "Exclude Files" / "SkipSysFolders"
//   SkipSysFiles       "Exclude Files" / "SkipSysFiles"
//   MinSizeEnable      "FileSize Options" / "MinSizeEnable"
//   MinSize            "FileSize Options" / "MinSize"
//   MinSizeUnit        "FileSize Options" / "MinSizeUnit"
//   MaxSizeEnable, MaxSize, MaxSizeUnit   the same for MaxSize...
//   Directories        "Directories" / "Lines" (native bytes)
//   ReferenceFolders   "Directories" / "Reference" (the same encoding)
//   ExcludedFolders    "Exclusions" / "Folders" (the same encoding)
//   ExcludedNames      "Exclusions" / "Names" (the same encoding)
//   RememberChecksums  "Checksum Cache" / "Remember"
//   ChecksumCacheMiB   "Checksum Cache" / "LimitMiB"
//
// The checksum cache's section is written only when it holds something
// other than the defaults, so that a Quorvel never configured writes nothing
// new.
//
// The exclusions and reference folders came later: a file without them reads as empty lists, and
// the folder list keeps its key and encoding, so an older build reads a
// newer file as before.
//
// Reading starts from the fields it is given: those the file does not
// change keep their values, so a caller passes its current state in.
//
// The language is the face of the program, not state of a search: it is read
// and written whatever "SaveState" says, so a user who keeps no options still
// gets the captions he chose.
#pragma once

#include "settings/UnicodeIniFiles.h"

#include <QLocale>
#include <string>
#include <vector>

namespace quorvel {

// The language of the captions: as designed (Chinese, with the English ones
// of the design), the system's (settings/Language.h), or English.
enum class TLanguage { Designed = 0, System = 1, English = 2 };

// Defaults are the program's state at its first start, before any file.
struct TProgramSettings {
    bool SaveProgramState = true;
    TLanguage Language = TLanguage::System;
    std::string FileTypes = "*.*"; // UTF-8
    bool CompareMode = false;      // false = CRC-32 plus size, true = byte by byte
    bool SkipZero = true;
    bool SkipSysFolders = true;
    bool SkipSysFiles = true;
    bool MinSizeEnable = false;
    std::string MinSize = "0"; // the size edit's text (locale decimal separator)
    int MinSizeUnit = 1;       // 0 "B", 1 "KB", 2 "MB"
    bool MaxSizeEnable = false;
    std::string MaxSize = "0";
    int MaxSizeUnit = 1;
    std::vector<std::string> Directories;      // native bytes, in list order
    std::vector<std::string> ReferenceFolders; // those of Directories whose files are never marked
    std::vector<std::string> ExcludedFolders;  // never entered by the walk
    std::vector<std::string> ExcludedNames;    // folder name patterns never entered
    bool RememberChecksums = false;            // CRC mode only
    int ChecksumCacheMiB = 256;                // 1 and more

    bool operator==(const TProgramSettings&) const = default;
};

// Restores `settings` from the file. Returns false, changing nothing, when no
// file is there (a folder of that name does not count). With "SaveState" 0
// only SaveProgramState and Language change; a language value other than 0
// or 2 (none, in a file of an older version, or one that means nothing)
// reads as System: only a stored choice overrides the system. A unit
// outside 0..2 leaves its field alone; values that do not convert take their
// defaults; MinSize and MaxSize are the stored numbers printed back in
// general format. The folder list is read
// whole, however long. When the file exists but cannot be read, the defaults
// apply as for an empty file and `error` (if given) receives the reason.
bool ReadProgramSettings(const std::string& iniPath, TProgramSettings& settings,
                         const QLocale& locale = QLocale::system(), std::string* error = nullptr);

// Only the language, for the start before any window exists; System when
// there is no file or no stored choice.
TLanguage ReadLanguageSetting(const std::string& iniPath);

// Writes the keys in their order, creating the file (and its folder) if
// missing and keeping every other line. With SaveProgramState false only
// "SaveState" and "Language" are written. A size text that is empty or no number is stored
// as 0. The whole save replaces the file in one atomic step: it succeeds
// whole or raises EIniFileException("Unable to write to " + iniPath) and
// leaves the file as it was.
void WriteProgramSettings(const std::string& iniPath, const TProgramSettings& settings,
                          const QLocale& locale = QLocale::system());

// The writes of a save in their order, on any INI object (on a TIniFile each
// key reaches the file at once, and a failure leaves the earlier keys written).
void WriteKeys(TCustomIniFile& ini, const TProgramSettings& settings);

} // namespace quorvel
