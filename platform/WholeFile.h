// Writing a whole text to a file in one call, for the export. The path is
// native bytes and goes to the OS unchanged.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::platform {

// Creates `path` anew (truncating a file of that name; others may read it
// meanwhile) and writes `data` to it. Returns 0 on success, otherwise the
// errno value of the step that failed. Whatever was written before a failure
// stays in the file.
int WriteWholeFile(const std::string& path, std::string_view data);

// The system's text for an errno value.
std::string ErrorText(int error);

} // namespace quorvel::platform
