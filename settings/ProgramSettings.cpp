/*
 * Maps TProgramSettings onto INI sections and keys through the TCustomIniFile interface. Reading
 * opens one TBufferedIniFile and sets its Locale, so size numbers use the locale's decimal
 * separator, then fills the settings. Writing prepares the folder, puts every key through
 * WriteKeys and then calls UpdateFile once. The "SaveState" flag gates both directions: when it is
 * off, only the "Main" keys are read or written.
 */
#include "settings/ProgramSettings.h"

#include "platform/SettingsStorage.h"
#include "settings/FolderListEncoding.h"
#include "settings/SettingsLocation.h"

#include <cstring>

namespace quorvel {

namespace {

void ReadSizeLimit(const TCustomIniFile& ini, const char* enableKey, const char* sizeKey, const char* unitKey,
                   bool& enable, std::string& size, int& unit) {
    const std::string separator = DecimalSeparatorOf(ini.Locale);
    enable = ini.GetFlag("FileSize Options", enableKey, false);
    // The stored number is turned back into text with the locale's separator, the same form
    // WriteSizeLimit parses.
    size = NumberToText(ini.GetNumber("FileSize Options", sizeKey, 0), separator);
    const int32_t u = ini.GetInt("FileSize Options", unitKey, 1);
    // A missing key reads as unit 1, and a stored unit outside 0 to 2 leaves the caller's unit as
    // it was.
    if (u >= 0 && u <= 2) unit = u;
}

void WriteSizeLimit(TCustomIniFile& ini, const char* enableKey, const char* sizeKey, const char* unitKey,
                    bool enable, const std::string& size, int unit) {
    ini.PutFlag("FileSize Options", enableKey, enable);
    // The key filter lets the user empty the field; such a text is no bound.
    double number = 0;
    // An empty field or text such as "abc" is stored as 0 rather than failing the write.
    if (!TextToNumber(size, DecimalSeparatorOf(ini.Locale), number)) number = 0;
    ini.PutNumber("FileSize Options", sizeKey, number);
    ini.PutInt("FileSize Options", unitKey, unit);
}

TLanguage ReadLanguage(const TCustomIniFile& ini) {
    // A missing key reads as 1, so both it and any unknown number give TLanguage::System.
    switch (ini.GetInt("Main", "Language", 1)) {
    case 0:
        return TLanguage::Designed;
    case 2:
        return TLanguage::English;
    default:
        return TLanguage::System;
    }
}

// A missing key reads as an empty list.
std::vector<std::string> ReadFolderList(const TCustomIniFile& ini, std::string_view section,
                                        std::string_view key) {
    TMemoryStream stream;
    ini.GetBytes(section, key, stream);
    stream.Position = 0;
    return FolderListFromBytes(stream.Memory);
}

void WriteFolderList(TCustomIniFile& ini, std::string_view section, std::string_view key,
                     const std::vector<std::string>& folders) {
    TMemoryStream stream;
    stream.Memory = FolderListToBytes(folders);
    ini.PutBytes(section, key, stream);
}

// The later lists are written only when they hold something, so a file of a
// user who never sets them stays line for line what it always was.
void WriteOptionalList(TCustomIniFile& ini, std::string_view section, std::string_view key,
                       const std::vector<std::string>& folders) {
    if (folders.empty()) {
        ini.DropKey(section, key);
        return;
    }
    TMemoryStream stream;
    stream.Memory = FolderListToBytes(folders);
    ini.PutBytes(section, key, stream);
}

} // namespace

TLanguage ReadLanguageSetting(const std::string& iniPath) {
    // A missing file, or a folder at the path, gives System without building an ini object.
    if (!platform::NonFolderPresent(iniPath)) return TLanguage::System;
    return ReadLanguage(TBufferedIniFile(iniPath));
}

bool ReadProgramSettings(const std::string& iniPath, TProgramSettings& settings, const QLocale& locale,
                         std::string* error) {
    // Returning false leaves every field of settings as the caller set it.
    if (!platform::NonFolderPresent(iniPath)) return false;
    // One read and one parse; every key is then answered from memory.
    TBufferedIniFile ini(iniPath);
    ini.Locale = locale;

    settings.SaveProgramState = ini.GetFlag("Main", "SaveState", true);
    settings.Language = ReadLanguage(ini);
    // With saving off, only SaveProgramState and Language change; every other field keeps the
    // value the caller put in.
    if (settings.SaveProgramState) {
        settings.FileTypes = ini.GetText("Masks", "FileTypes", "*.*");
        // Only 1 selects the second mode; 0, a missing key or any other number reads as false.
        settings.CompareMode = ini.GetInt("Compare Mode", "CompareMode", 0) == 1;
        settings.SkipZero = ini.GetFlag("Exclude Files", "SkipZero", true);
        settings.SkipSysFolders = ini.GetFlag("Exclude Files", "SkipSysFolders", true);
        settings.SkipSysFiles = ini.GetFlag("Exclude Files", "SkipSysFiles", true);
        ReadSizeLimit(ini, "MinSizeEnable", "MinSize", "MinSizeUnit", settings.MinSizeEnable,
                      settings.MinSize, settings.MinSizeUnit);
        ReadSizeLimit(ini, "MaxSizeEnable", "MaxSize", "MaxSizeUnit", settings.MaxSizeEnable,
                      settings.MaxSize, settings.MaxSizeUnit);
        settings.Directories = ReadFolderList(ini, "Directories", "Lines");
        settings.ReferenceFolders = ReadFolderList(ini, "Directories", "Reference");
        settings.ExcludedFolders = ReadFolderList(ini, "Exclusions", "Folders");
        settings.ExcludedNames = ReadFolderList(ini, "Exclusions", "Names");
        settings.RememberChecksums = ini.GetFlag("Checksum Cache", "Remember", false);
        const int32_t limit = ini.GetInt("Checksum Cache", "LimitMiB", 256);
        // A limit below 1, such as 0 or -5, falls back to the default of 256.
        settings.ChecksumCacheMiB = limit >= 1 ? limit : 256;
    }
    // A read failure still returns true, with defaults in settings; *error gets the strerror text,
    // or an empty string when the read succeeded.
    if (error) *error = ini.ReadError() ? std::strerror(ini.ReadError()) : "";
    return true;
}

void WriteProgramSettings(const std::string& iniPath, const TProgramSettings& settings,
                          const QLocale& locale) {
    // A folder that cannot be made shows up as the first write's failure.
    (void)PrepareSettingsFolder(iniPath);
    TBufferedIniFile ini(iniPath);
    ini.Locale = locale;
    WriteKeys(ini, settings);
    ini.UpdateFile();
}

void WriteKeys(TCustomIniFile& ini, const TProgramSettings& settings) {
    ini.PutFlag("Main", "SaveState", settings.SaveProgramState);
    ini.PutInt("Main", "Language", static_cast<int32_t>(settings.Language));
    // With saving off, the other sections are left in the file as they were, not removed.
    if (!settings.SaveProgramState) return;
    ini.PutText("Masks", "FileTypes", settings.FileTypes);
    ini.PutInt("Compare Mode", "CompareMode", settings.CompareMode ? 1 : 0);
    ini.PutFlag("Exclude Files", "SkipZero", settings.SkipZero);
    ini.PutFlag("Exclude Files", "SkipSysFolders", settings.SkipSysFolders);
    ini.PutFlag("Exclude Files", "SkipSysFiles", settings.SkipSysFiles);
    WriteSizeLimit(ini, "MinSizeEnable", "MinSize", "MinSizeUnit", settings.MinSizeEnable, settings.MinSize,
                   settings.MinSizeUnit);
    WriteSizeLimit(ini, "MaxSizeEnable", "MaxSize", "MaxSizeUnit", settings.MaxSizeEnable, settings.MaxSize,
                   settings.MaxSizeUnit);
    // The main folder list is always written, even when empty; the reference list is written only
    // when it holds folders.
    WriteFolderList(ini, "Directories", "Lines", settings.Directories);
    WriteOptionalList(ini, "Directories", "Reference", settings.ReferenceFolders);
    // The checksum section exists only while a value differs from its default (Remember off, 256
    // MiB), so setting both back to the defaults removes it.
    if (settings.RememberChecksums || settings.ChecksumCacheMiB != 256) {
        ini.PutFlag("Checksum Cache", "Remember", settings.RememberChecksums);
        ini.PutInt("Checksum Cache", "LimitMiB", settings.ChecksumCacheMiB);
    } else {
        ini.DropSection("Checksum Cache");
    }
    // When both lists are empty the whole section goes; otherwise each key is written or dropped
    // on its own.
    if (settings.ExcludedFolders.empty() && settings.ExcludedNames.empty()) {
        ini.DropSection("Exclusions");
        return;
    }
    WriteOptionalList(ini, "Exclusions", "Folders", settings.ExcludedFolders);
    WriteOptionalList(ini, "Exclusions", "Names", settings.ExcludedNames);
}

} // namespace quorvel
