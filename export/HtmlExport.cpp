/*
 * Builds the HTML export page as one string. Each line ends with CR LF. The header dates and time
 * come from the locale callbacks, the static style and table blocks come from fixed line arrays,
 * and each view row is looked up in DupList and PathList.
 */
#include "export/HtmlExport.h"

#include "engine/TextHelpers.h"
#include "platform/DesktopShell.h"
#include "platform/TextCompare.h"

#include <algorithm>
#include <chrono>

namespace quorvel {

namespace {

// CR LF after every line, the same line ending as the text export.
constexpr std::string_view kEol = "\r\n";

void Line(std::string& page, std::string_view text) {
    page += text;
    page += kEol;
}

// The header dates are taken three hours ahead of the moment itself; only the
// calendar date of that moment is used.
std::chrono::year_month_day ShiftedDate(const TExportClock& now) {
    using namespace std::chrono;
    // Precondition: Month is 1..12 and Day is valid for that month. Both are turned into a chrono
    // day count.
    const sys_days day =
        year{now.Year} / month{static_cast<unsigned>(now.Month)} / static_cast<unsigned>(now.Day);
    const auto moment = day + hours{now.Hour} + minutes{now.Minute} + seconds{now.Second} + hours{3};
    // floor<days> drops the time of day. So 22:15 on the last day of a month, plus three hours,
    // gives the first day of the next month.
    return year_month_day{floor<days>(moment)};
}

std::string MonthDayYear(const std::chrono::year_month_day& date, const TExportLocale& locale) {
    // Month 1 maps to MonthNames[0]. The result is month name, day, comma and year, followed by
    // two spaces so the time can be appended straight after it.
    const auto monthIndex = static_cast<unsigned>(date.month()) - 1;
    return locale.MonthNames[monthIndex] + " " + std::to_string(static_cast<unsigned>(date.day())) + ", " +
           std::to_string(static_cast<int>(date.year())) + ",  ";
}

std::string TimeText(const TExportClock& now, const TExportLocale& locale) {
    // With no TimeText callback the time part is empty and the date stands alone.
    return locale.TimeText ? locale.TimeText(now) : std::string();
}

// This block closes the head that HtmlListText opened and starts the body.
constexpr std::string_view kHead[] = {
    "<STYLE type=\"text/css\">",
    "<!--",
    "BODY {",
    "\tCOLOR: #4B4B4B;",
    "\tFONT-SIZE: 14px;",
    "\tFONT-FAMILY:  Tahoma, Verbana, Helvetica, sans-serif;",
    "\tBACKGROUND-COLOR: white;",
    "}",
    "A {COLOR: #004080}",
    "A:visited {COLOR: #004080}",
    "A:hover {COLOR: #f60}",
    "P {MARGIN-TOP: 15px;MARGIN-BOTTOM: 15px;padding-left:20px;}",
    "TABLE.duplist {WIDTH: 100%;font-size : 14px;}",
    "--></STYLE>",
    "</head>",
    "<body>",
    "<h1>List of Duplicate Files</h1>",
};

// The block starts by closing the list and the paragraph opened before the folder entries.
constexpr std::string_view kTableHead[] = {
    "</ul>",
    "</p>",
    "<p><font color=\"#ff0000\">This list includes original files and duplicates.</font></p>",
    "<TABLE class=\"duplist\" cellSpacing=1 cellPadding=1 border=0 bgcolor=\"#4B4B4B\">",
    "  <TBODY>",
    "    <TR bgcolor=\"#dddddd\">",
    "      <TD style=\"padding-left:5px;\" width=\"30px\"> <b>#</b> </TD>",
    "      <TD style=\"padding-left:10px;\" width=\"20%\"> <b>File Name</b> </TD>",
    "      <TD style=\"padding-left:10px;\" width=\"40%\"> <b>Path</b> </TD>",
    "      <TD style=\"padding-left:10px;\" width=\"10%\"> <b>Dup. Group</b> </TD>",
    "      <TD style=\"padding-left:10px;\" width=\"10%\"> <b>Size</b> </TD>",
    "      <TD style=\"padding-left:10px;\" width=\"20%\"> <b>Date of Modification</b> </TD>",
    "    </TR>",
};

constexpr std::string_view kTail[] = {
    "  </TBODY>",
    "</TABLE>",
    "</body>",
    "</html>",
};

} // namespace

std::string HtmlEscaped(std::string_view text) {
    std::string escaped;
    // reserve is only a lower bound, because entities and byte escapes make the text longer.
    escaped.reserve(text.size());
    // Bytes that are not valid UTF-8 are rewritten first, so the escaping below sees only valid
    // text and the "\xHH" sequences.
    for (const char c : platform::Utf8WithByteEscapes(text)) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string FileUrl(std::string_view path) {
    return platform::FileUri(std::string(path));
}

std::string HeaderDateText(const TExportClock& now, const TExportLocale& locale) {
    return MonthDayYear(ShiftedDate(now), locale);
}

std::string SearchDateText(const TExportClock& now, const TExportLocale& locale) {
    const auto date = ShiftedDate(now);
    // iso_encoding: Monday = 1 ... Sunday = 7, the order of DayNames.
    const unsigned weekday = std::chrono::weekday{std::chrono::sys_days{date}}.iso_encoding();
    return locale.DayNames[weekday - 1] + ", " + MonthDayYear(date, locale);
}

std::string HtmlListText(const TSearchState& state, const TExportInput& input, const TExportLocale& locale) {
    // The time text is computed once and appended to both the title and the search date line.
    const std::string time = TimeText(input.Now, locale);
    std::string page;
    Line(page, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
    Line(page, "<html>");
    Line(page, "<head>");
    Line(page, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
    Line(page, "\t<title>List of Duplicate Files - " + HeaderDateText(input.Now, locale) + time + "</title>");
    for (const auto line : kHead)
        Line(page, line);
    Line(page, "<p><b>Date of search:</b> " + SearchDateText(input.Now, locale) + time + "<br>");
    Line(page, "<b>Number of original files and duplicates:</b> " + input.DuplicateText + "<br>");
    Line(page,
         "<b>Total size of original files:</b> " + SizeToStr(state.OriginalsSize, state.Format) + "<br>");
    Line(page,
         "<b>Total size of duplicate files:</b> " + SizeToStr(state.DuplicatesSize, state.Format) + "<br>");
    Line(page, "<ul>");
    Line(page, "<b>Search duplicates in:</b>");
    for (const auto& folder : input.Folders)
        Line(page, "<li>" + HtmlEscaped(folder) + "</li>");
    for (const auto line : kTableHead)
        Line(page, line);

    // Rows stop at the shorter of the two lists. Each view entry indexes DupList, and each
    // record's DirIndex indexes PathList.
    const size_t rows = std::min(state.ViewList.size(), state.DupList.size());
    for (size_t q = 0; q < rows; ++q) {
        const TSortEntry& view = state.ViewList[q];
        const TFileInfoType& record = state.DupList[view.Index];
        const std::string& folder = state.PathList[record.DirIndex];
        // Rows alternate colour by the parity of the duplicate band: an odd band is green-grey, an
        // even band is white.
        Line(page, view.Band % 2 != 0 ? "    <TR bgcolor=\"#C0DCC0\">" : "    <TR bgcolor=\"#ffffff\">");
        // The row number is one-based: q = 0 is shown as 1.
        Line(page, "      <TD>" + std::to_string(q + 1) + "</TD>");
        Line(page, "      <TD>" + HtmlEscaped(record.Name) + "</TD>");
        // The href is the percent-encoded URL, while the visible text is the HTML-escaped folder.
        Line(page, "      <TD><a href=\"" + FileUrl(folder) + "\">" + HtmlEscaped(folder) + "</a></TD>");
        Line(page, "      <TD>" + std::to_string(record.Group) + "</TD>");
        Line(page, "      <TD>" + std::to_string(record.Size) + "</TD>");
        // When there is no callback, or the date is invalid, the row gets no date cell.
        if (locale.FileDateText) {
            if (const auto date = locale.FileDateText(record.FileDate))
                Line(page, "      <TD>" + *date + "</TD>");
        }
        Line(page, "    </TR>");
    }
    for (const auto line : kTail)
        Line(page, line);
    return page;
}

} // namespace quorvel
