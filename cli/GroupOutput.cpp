#include "cli/GroupOutput.h"

#include "platform/TextCompare.h"

namespace quorvel::cli {

namespace {

// A path that is valid UTF-8 as a JSON string; any other path (bytes of a
// legacy encoding) as its byte values, since a JSON string holds only Unicode
// and a replacement character would lose the name.
void AppendJsonPath(std::string& out, const std::string& path) {
    if (!platform::IsValidUtf8(path)) {
        out += '[';
        for (size_t i = 0; i < path.size(); ++i) {
            if (i > 0) out += ',';
            out += std::to_string(static_cast<unsigned char>(path[i]));
        }
        out += ']';
        return;
    }
    static constexpr char Hex[] = "0123456789abcdef";
    out += '"';
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += Hex[byte >> 4];
                out += Hex[byte & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

} // namespace

std::string GroupsText(const TSearchState& state, OutputForm form) {
    std::string out;
    if (form == OutputForm::Json) out += '[';
    // Which paths of the group lie in a reference folder, only where any
    // folder is one: the other groups' form stays as it always was.
    const bool references = !state.PathReference.empty();
    std::string referenceFlags;
    const auto closeGroup = [&] {
        out += ']';
        if (references) out += ", \"reference\": [" + referenceFlags + ']';
        out += '}';
        referenceFlags.clear();
    };
    int32_t group = 0;
    for (const TSortEntry& row : state.ViewList) {
        const TFileInfoType& f = state.DupList[row.Index];
        const bool first = f.Group != group;
        if (first && group != 0) {
            if (form == OutputForm::Plain) out += '\n';
            if (form == OutputForm::Null) out += '\0';
            if (form == OutputForm::Json) {
                closeGroup();
                out += ',';
            }
        }
        group = f.Group;
        const std::string path = state.FullPath(f);
        switch (form) {
        case OutputForm::Plain:
            out += path;
            out += '\n';
            break;
        case OutputForm::Null:
            out += path;
            out += '\0';
            break;
        case OutputForm::Json:
            if (first) {
                out += "\n{\"size\": " + std::to_string(f.Size) + ", \"paths\": [";
            } else {
                out += ", ";
            }
            AppendJsonPath(out, path);
            if (!referenceFlags.empty()) referenceFlags += ", ";
            referenceFlags += state.IsReference(f) ? "true" : "false";
            break;
        }
    }
    if (group != 0) {
        if (form == OutputForm::Null) out += '\0';
        if (form == OutputForm::Json) {
            closeGroup();
            out += '\n';
        }
    }
    if (form == OutputForm::Json) out += "]\n";
    return out;
}

} // namespace quorvel::cli
