// The settings file "Quorvel.ini": every key the program keeps, and the rules
// by which TMainForm::OpenIniFile and TMainForm::SaveIniFile read and write
// them. The window's two methods are thin mappings between its controls and
// TProgramSettings:
//
//   field              section / key                     control or global
//   SaveProgramState   "Main" / "SaveState"              TGlobalState::SaveProgramState
//   FileTypes          "Masks" / "FileTypes"             FileTypesEdit text
//   CompareMode        "Compare Mode" / "CompareMode"    TGlobalState::CompareMode
//   SkipZero           "Exclude Files" / "SkipZero"      ExcludeZeroCheck checked
//   SkipSysFolders     "Exclude Files" / "SkipSysFolders" ProtectSysFoldersCheck checked
//   SkipSysFiles       "Exclude Files" / "SkipSysFiles"  ProtectSysFilesCheck checked
//   MinSizeEnable      "FileSize Options" / "MinSizeEnable" MinSizeCheck checked
//   MinSize            "FileSize Options" / "MinSize"    MinSizeEdit text
//   MinSizeUnit        "FileSize Options" / "MinSizeUnit" MinSizeBox current index
//   MaxSizeEnable, MaxSize, MaxSizeUnit                  the same for MaxSize...
//   Directories        "Directories" / "Lines"           DirectoriesListBox entries (native bytes)
//
// OpenIniFile: fill a TProgramSettings from the controls and globals, call
// ReadProgramSettings(SettingsFilePath(SettingsFileName), s), put every field
// back, then run MinSizeCheckClick and MaxSizeCheckClick. Fields the file
// does not change keep what the window put in, so the mapping is the same
// whether or not a file was there.
// SaveIniFile: fill a TProgramSettings from the controls and globals and call
// WriteProgramSettings; catch EIniFileException and show e.what().
#pragma once

#include "settings/UnicodeIniFiles.h"

#include <QLocale>
#include <string>
#include <vector>

namespace quorvel {

// Defaults are the window's state at start, before the file is read.
struct TProgramSettings {
    bool SaveProgramState = true;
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
    std::vector<std::string> Directories; // native bytes, in list order

    bool operator==(const TProgramSettings&) const = default;
};

// Restores `settings` from the file. Returns false, changing nothing, when no
// file is there (a folder of that name does not count). With "SaveState" 0
// only SaveProgramState changes. A unit outside 0..2 leaves its field alone;
// values that do not convert take their defaults; MinSize and MaxSize are the
// stored numbers printed back in general format. The folder list is read
// whole, however long. When the file exists but cannot be read, the defaults
// apply as for an empty file and `error` (if given) receives the reason.
bool ReadProgramSettings(const std::string& iniPath, TProgramSettings& settings,
                         const QLocale& locale = QLocale::system(), std::string* error = nullptr);

// Writes the keys in their order, creating the file (and its folder) if
// missing and keeping every other line. With SaveProgramState false only
// "SaveState" is written. A size text that is empty or no number is stored
// as 0. The whole save replaces the file in one atomic step: it succeeds
// whole or raises EIniFileException("Unable to write to " + iniPath) and
// leaves the file as it was.
void WriteProgramSettings(const std::string& iniPath, const TProgramSettings& settings,
                          const QLocale& locale = QLocale::system());

// The writes of a save in their order, on any INI object (on a TIniFile each
// key reaches the file at once, and a failure leaves the earlier keys written).
void WriteKeys(TCustomIniFile& ini, const TProgramSettings& settings);

} // namespace quorvel
