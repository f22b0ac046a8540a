/*
 * Writes one full path per view row, CR LF after each, with no header.
 */
#include "export/TextExport.h"

#include <algorithm>

namespace quorvel {

std::string TextListText(const TSearchState& state) {
    std::string text;
    // Rows stop at the shorter of ViewList and DupList.
    const size_t rows = std::min(state.ViewList.size(), state.DupList.size());
    for (size_t q = 0; q < rows; ++q) {
        const TFileInfoType& record = state.DupList[state.ViewList[q].Index];
        text += state.FullPath(record);
        text += "\r\n";
    }
    return text;
}

} // namespace quorvel
