// Where the settings files live: beside the executable when the file is
// already there, or when that folder is writable and the program is not an
// installed copy (portable use), otherwise $XDG_CONFIG_HOME/Quorvel/
// (~/.config/Quorvel/ when unset). The environment
// variable QUORVEL_CONFIG_DIR, when set, overrides both. Paths are native bytes.
#pragma once

#include <string>

namespace quorvel {

inline constexpr const char* SettingsFileName = "Quorvel.ini";
// Where an installed program's help page lies, from the program's folder; its
// presence is what tells an installed copy from one run where it was built.
inline constexpr const char* InstalledHelpPage = "../share/quorvel/help.html";

// The folder for the file of that name, with a trailing separator.
std::string SettingsFolder(const char* fileName);
// SettingsFolder(fileName) + fileName.
std::string SettingsFilePath(const char* fileName);
// Creates the folder of a settings file when it is missing, before a write.
// 0 on success, otherwise the errno value (the write then reports the failure).
int PrepareSettingsFolder(const std::string& filePath);

} // namespace quorvel
