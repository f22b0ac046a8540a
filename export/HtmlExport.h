// The HTML export: a header block with the statistics and the folder list,
// then a table with one row per list row in view order. The page is UTF-8 and
// says so, also for names that are not; every text that comes from a file or
// folder name is escaped, and
// each path links to its folder through a percent-encoded file:// URL, so a
// name can never add markup or script to the page.
#pragma once

#include "engine/DuplicateTypes.h"
#include "export/ExportInput.h"

#include <string>
#include <string_view>

namespace quorvel {

std::string HtmlListText(const TSearchState& state, const TExportInput& input, const TExportLocale& locale);

// "&", "<", ">" and '"' as character references, and each byte that is not
// part of well-formed UTF-8 as the text "\xHH", so that the page is the UTF-8
// it declares and a name in another encoding still shows its bytes;
// everything else unchanged.
std::string HtmlEscaped(std::string_view text);

// "file://" followed by the absolute path with every byte outside the URL's
// unreserved characters and "/" percent-encoded.
std::string FileUrl(std::string_view path);

// "mmmm d, yyyy,  " and "dddd, mmmm d, yyyy,  " of the moment three hours
// after `now` (so that from 21:00 on they name the next day).
std::string HeaderDateText(const TExportClock& now, const TExportLocale& locale);
std::string SearchDateText(const TExportClock& now, const TExportLocale& locale);

} // namespace quorvel
