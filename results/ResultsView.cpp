#include "results/ResultsView.h"

#include "common/DateText.h"
#include "results/DupListModel.h"

#include <QAbstractItemModel>
#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <memory>
#include <vector>

namespace quorvel {

namespace {

DupListModel* ListModelOf(QAbstractItemModel* model) {
    while (auto* proxy = qobject_cast<QAbstractProxyModel*>(model))
        model = proxy->sourceModel();
    return qobject_cast<DupListModel*>(model);
}

// The designed width holds the dates of the designed locale; the short
// formats of others are longer ("15 Mar 2019 12:00:00", AM/PM): the column
// is then as wide as the widest date of the list's format, measured as the
// view's delegate measures a cell.
int DateColumnWidth(QTableView* view) {
    int width = DupListModel::ColumnWidths[DupListModel::ColDate];
    const DupListModel* list = ListModelOf(view->model());
    if (!list) return width;
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = view->textElideMode();
    const int grid = view->showGrid() ? 1 : 0;
    for (const QString& text : DateTextsToMeasure(list->DateFormat())) {
        option.text = text;
        width = std::max(width,
                         view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, {}, view).width() +
                             grid);
    }
    return width;
}

void ApplyColumnWidths(QTableView* view) {
    QHeaderView* header = view->horizontalHeader();
    if (header->count() != DupListModel::ColumnCount) return;
    for (int c = 0; c < DupListModel::ColumnCount; ++c)
        header->resizeSection(c, c == DupListModel::ColDate
                                     ? DateColumnWidth(view)
                                     : DupListModel::ColumnWidths[static_cast<size_t>(c)]);
}

// Another locale's dates may need more room than the column has.
void WidenForDates(QTableView* view) {
    QHeaderView* header = view->horizontalHeader();
    if (header->count() != DupListModel::ColumnCount) return;
    const int needed = DateColumnWidth(view);
    if (header->sectionSize(DupListModel::ColDate) < needed)
        header->resizeSection(DupListModel::ColDate, needed);
}

// A reset of the model (every new search) rebuilds the header's sections at
// their default size; keep whatever widths the columns had before it.
void KeepWidthsAcrossResets(QTableView* view, QAbstractItemModel* model) {
    auto saved = std::make_shared<std::vector<int>>();
    QPointer<QTableView> guard(view);
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, view, [guard, saved] {
        if (!guard) return;
        QHeaderView* header = guard->horizontalHeader();
        saved->clear();
        for (int c = 0; c < header->count(); ++c)
            saved->push_back(header->sectionSize(c));
    });
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [guard, saved] {
        if (!guard) return;
        QHeaderView* header = guard->horizontalHeader();
        if (static_cast<int>(saved->size()) != header->count()) {
            ApplyColumnWidths(guard);
            return;
        }
        for (int c = 0; c < header->count(); ++c)
            header->resizeSection(c, (*saved)[static_cast<size_t>(c)]);
    });
}

// Draws as usual but never ticks a box itself: the window's click and key
// handlers mark by the list's rules, and a second, own toggle would undo them.
class MarkFreeDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override {
        return false;
    }
};

// Qt's header hands the style SortDown for AscendingOrder, and the styles of
// this desktop (Fusion, Breeze) draw SortDown as an arrow pointing down, which
// users read as descending: an ascending list shows Qt's other order.
Qt::SortOrder IndicatorOrder(bool ascending) {
    return ascending ? Qt::DescendingOrder : Qt::AscendingOrder;
}

// A header click moves the indicator by itself, but the list does not sort
// on a click: put the indicator back where the rows' order says.
void HoldIndicator(QTableView* view) {
    QPointer<QTableView> guard(view);
    QObject::connect(view->horizontalHeader(), &QHeaderView::sortIndicatorChanged, view,
                     [guard](int column, Qt::SortOrder order) {
                         if (!guard) return;
                         const DupListModel* list = ListModelOf(guard->model());
                         if (!list) return;
                         const Qt::SortOrder shown = IndicatorOrder(list->SortAscending());
                         if (column != list->SortColumn() || order != shown)
                             guard->horizontalHeader()->setSortIndicator(list->SortColumn(), shown);
                     });
}

} // namespace

void SetupResultsView(QTableView* view, QAbstractItemModel* model) {
    if (model) view->setModel(model);

    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A list of rows has no use for Tab between its cells: Tab goes on to
    // the next control, as everywhere else in the window.
    view->setTabKeyNavigation(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setShowGrid(true);
    view->setWordWrap(false);
    view->setSortingEnabled(false);
    view->setItemDelegate(new MarkFreeDelegate(view));
    view->setCornerButtonEnabled(false);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* rows = view->verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(ResultsRowHeight);

    QHeaderView* header = view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    HoldIndicator(view);
    ShowSortIndicator(view, DupListModel::ColGroup, true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Hot tracking: a hovered section is drawn lighter.
    header->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1;"
                       " border: none; border-right: 1px solid rgb(160, 160, 160);"
                       " border-bottom: 1px solid rgb(160, 160, 160); padding: 0 4px; }"
                       "QHeaderView::section:hover { background-color: rgb(236, 236, 236); }")
            .arg(QColor(ResultsHeaderRgb).name()));

    QPalette palette = view->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, QColor(ResultsSelectionRgb));
        palette.setColor(group, QPalette::HighlightedText, QColor(ResultsSelectionTextRgb));
    }
    view->setPalette(palette);

    ApplyColumnWidths(view);
    if (view->model()) KeepWidthsAcrossResets(view, view->model());
    if (DupListModel* list = ListModelOf(view->model())) {
        QPointer<QTableView> guard(view);
        QObject::connect(list, &DupListModel::DateFormatChanged, view, [guard] {
            if (guard) WidenForDates(guard);
        });
    }
}

void ShowSortIndicator(QTableView* view, int column, bool ascending) {
    if (DupListModel* list = ListModelOf(view->model())) list->SetSortOrder(column, ascending);
    QHeaderView* header = view->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, IndicatorOrder(ascending));
}

} // namespace quorvel
