// The look and behaviour of the results table (AdvListView1): fixed 16-pixel
// rows, grid lines, one whole row selected at a time, the header colour, the
// selection colours, the column widths, and the sort indicator. Sizes are
// fixed so that the view never measures a row: scrolling a million rows asks
// the model only for the rows on screen.
#pragma once

#include <QColor>

class QAbstractItemModel;
class QTableView;

namespace quorvel {

inline constexpr int ResultsRowHeight = 16;
inline constexpr QRgb ResultsHeaderRgb = qRgb(218, 218, 218);
inline constexpr QRgb ResultsSelectionRgb = qRgb(58, 110, 165);
inline constexpr QRgb ResultsSelectionTextRgb = qRgb(255, 255, 255);

// Applies the settings above. With `model` the view is given that model first;
// the column widths of DupListModel are applied whenever the view has its five
// columns, and the widths the user set survive a reset of the model. The date
// column is wider than designed where the list's date format needs it, so
// that no date is cut; a later SetLocale widens it again if need be.
// Sorting is left to the caller; the view itself never sorts. The header
// shows the order DupListModel records (the group, ascending, to begin with),
// and a click on it leaves the indicator where it is.
void SetupResultsView(QTableView* view, QAbstractItemModel* model = nullptr);

// Records that the rows are sorted by `column` in the given direction and
// shows it with an arrow pointing up for ascending.
void ShowSortIndicator(QTableView* view, int column, bool ascending);

} // namespace quorvel
