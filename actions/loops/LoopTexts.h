// Pieces of the loops' message texts, shared by the commands and Undo.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::texts {

// Line breaks inside messages are LF CR.
inline constexpr std::string_view LineBreak = "\n\r";

inline std::string Quoted(std::string_view name) {
    std::string text = "\"";
    text += name;
    text += '"';
    return text;
}

inline std::string ErrorCodeLine(int code) {
    return "Error code: " + std::to_string(code);
}

inline std::string Report(int32_t done, int32_t total, std::string_view tail) {
    std::string text = std::to_string(done) + " of " + std::to_string(total);
    text += tail;
    return text;
}

} // namespace quorvel::texts
