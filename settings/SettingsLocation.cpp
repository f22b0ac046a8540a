#include "settings/SettingsLocation.h"

#include "platform/SettingsStorage.h"

namespace quorvel {

namespace {

std::string WithSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

std::string SettingsFolder(const char* fileName) {
    const std::string overridden = platform::EnvironmentValue("QUORVEL_CONFIG_DIR");
    if (!overridden.empty()) return WithSeparator(overridden);

    const std::string beside = platform::ExecutableFolder();
    // An installed copy (its shared files beside bin/) keeps its settings in
    // the user's config folder even where it may write its own, as in ~/.local.
    const bool installed = !beside.empty() && platform::NonFolderPresent(beside + InstalledHelpPage);
    if (!beside.empty() &&
        (platform::NonFolderPresent(beside + fileName) || (!installed && platform::FolderWritable(beside))))
        return beside;

    std::string config = platform::EnvironmentValue("XDG_CONFIG_HOME");
    // The base directory rules ignore a relative value.
    if (config.empty() || config.front() != '/') config = platform::EnvironmentValue("HOME") + "/.config";
    return WithSeparator(config) + "Quorvel/";
}

std::string SettingsFilePath(const char* fileName) {
    return SettingsFolder(fileName) + fileName;
}

int PrepareSettingsFolder(const std::string& filePath) {
    const auto cut = filePath.find_last_of('/');
    if (cut == std::string::npos || cut == 0) return 0;
    return platform::CreateFolders(filePath.substr(0, cut));
}

} // namespace quorvel
