// One export from a chosen file name to a written file, without any window:
// the folder check, the choice of format, and the write. The caller shows the
// messages.
#pragma once

#include "engine/DuplicateTypes.h"
#include "export/ExportInput.h"

#include <string>
#include <string_view>

namespace quorvel {

// Everything up to and including the last separator; empty when there is none.
std::string ExportFolderPart(std::string_view path);

// From the last dot to the end when that dot lies in the last name part;
// otherwise empty.
std::string ExportExtension(std::string_view path);

// Plain text exactly for the extension ".txt" (case-sensitive), HTML otherwise.
bool IsTextExport(std::string_view path);

// "Directory "<folder>" is not exist."
std::string MissingFolderMessage(std::string_view folder);

inline constexpr std::string_view kExportCompleteMessage = "Export complete.";

enum class TExportOutcome { Written, MissingFolder, WriteFailed };

struct TExportResult {
    TExportOutcome Outcome = TExportOutcome::Written;
    std::string Message; // the text to show for MissingFolder and WriteFailed
};

// Checks the folder of `path`, builds the page or the text and writes it,
// replacing a file of that name. Reads the state only.
TExportResult ExportListToFile(const std::string& path, const TSearchState& state, const TExportInput& input,
                               const TExportLocale& locale);

} // namespace quorvel
