/*
 * Turns a chosen file name into a written export file. The folder part is checked first, then the
 * extension picks the plain text or the HTML writer, and the whole text is written in one call.
 * Each failure comes back as an outcome with the message to show, and a default result means the
 * file was written.
 */
#include "export/ExportList.h"

#include "export/HtmlExport.h"
#include "export/TextExport.h"
#include "platform/FileSystem.h"
#include "platform/WholeFile.h"

namespace quorvel {

// Keeps the trailing separator, so "/home/a/list.html" gives "/home/a/". A bare "list.html" gives
// an empty text, which ExportListToFile reports as a missing folder.
std::string ExportFolderPart(std::string_view path) {
    const size_t slash = path.rfind(platform::PathSeparator);
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ExportExtension(std::string_view path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind(platform::PathSeparator);
    // A dot before the last separator belongs to a folder name: in "/a.b/list" the dot is at 2 and
    // the slash at 4, so there is no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return std::string(path.substr(dot));
}

bool IsTextExport(std::string_view path) {
    return ExportExtension(path) == ".txt";
}

std::string MissingFolderMessage(std::string_view folder) {
    return "Directory \"" + std::string(folder) + "\" is not exist.";
}

TExportResult ExportListToFile(const std::string& path, const TSearchState& state, const TExportInput& input,
                               const TExportLocale& locale) {
    const std::string folder = ExportFolderPart(path);
    // The folder is checked before any text is built, so nothing is built for a folder that is not
    // there.
    if (folder.empty() || !platform::FolderExists(folder))
        return {TExportOutcome::MissingFolder, MissingFolderMessage(folder)};
    const std::string text = IsTextExport(path) ? TextListText(state) : HtmlListText(state, input, locale);
    if (const int error = platform::WriteWholeFile(path, text); error != 0)
        return {TExportOutcome::WriteFailed, "Cannot write \"" + path + "\": " + platform::ErrorText(error)};
    return {};
}

} // namespace quorvel
