/*
 * Connects the results table, its filter field and a context menu to the search state. Mouse and
 * key events arrive through eventFilter and become marking, menu or file actions through the rule
 * functions. Afterwards the model is told which rows to redraw and MarksChanged is emitted.
 * Sorting and filtering rebuild ViewList through orders_ and filter_; SetRowCount then resets the
 * view, and Reselect puts the selection back on the record it was on. While searching_ is set,
 * clicks, sorting, filtering and the menu do nothing. Actions that belong to the window leave as
 * signals.
 */
#include "results/ResultsList.h"

#include "results/DupListModel.h"
#include "results/ResultsView.h"
#include "results/ShellCommands.h"
#include "results/rules/ListMarks.h"
#include "results/rules/SelectionRules.h"
#include "results/rules/ViewOrder.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTimer>

namespace quorvel {

namespace {

// The context menu's items, in their order; null names are separators. An
// item without a handler is the window's and reaches it as a signal.
struct MenuItem {
    // The action's object name, which ItemOf later finds it by; null marks a separator.
    const char* name;
    const char* caption;
    QStyle::StandardPixmap picture;
    // The member connected to the action's triggered signal; when it is a signal, the click is
    // re-emitted for the window.
    void (ResultsList::*handler)();
};

// The table's order is the menu's order, and both SetupPopupMenu and Retranslate walk it.
constexpr MenuItem PopupItems[] = {
    {"FileProperties1", QT_TRANSLATE_NOOP("TMainForm", "文件属性"), QStyle::SP_FileDialogInfoView,
     &ResultsList::FileProperties1Click},
    {"Openfilewithassociatedprogram1", QT_TRANSLATE_NOOP("TMainForm", "用关联程序打开文件"),
     QStyle::SP_FileIcon, &ResultsList::Openfilewithassociatedprogram1Click},
    {"Opencontainedfolder1", QT_TRANSLATE_NOOP("TMainForm", "打开包含此文件的文件夹"), QStyle::SP_DirOpenIcon,
     &ResultsList::Opencontainedfolder1Click},
    {"Deletethisfile1", QT_TRANSLATE_NOOP("TMainForm", "删除文件"), QStyle::SP_TrashIcon,
     &ResultsList::DeleteFileRequested},
    {"Undolastaction1", QT_TRANSLATE_NOOP("TMainForm", "撤销上一个操作"), QStyle::SP_ArrowBack,
     &ResultsList::UndoRequested},
    {nullptr, nullptr, QStyle::SP_CustomBase, nullptr},
    {"SelectAllinFolder1", QT_TRANSLATE_NOOP("TMainForm", "选择这个文件夹中的全部重复文件"),
     QStyle::SP_DialogApplyButton, &ResultsList::SelectAllinFolder1Click},
    {"SelectAllinSubdirectories", QT_TRANSLATE_NOOP("TMainForm", "选择在补充的分支全部重复文件"),
     QStyle::SP_DialogApplyButton, &ResultsList::SelectAllinSubdirectoriesClick},
    {"LeaveonlyoldestversionineachDupGroup1", QT_TRANSLATE_NOOP("TMainForm", "留下每组程序中的旧版本文件"),
     QStyle::SP_FileDialogContentsView, &ResultsList::LeaveonlyoldestversionineachDupGroup1Click},
    {"LeaveonlynewestversionineachDupGroup1", QT_TRANSLATE_NOOP("TMainForm", "留下每组程序中的新版本文件"),
     QStyle::SP_FileDialogContentsView, &ResultsList::LeaveonlynewestversionineachDupGroup1Click},
    {nullptr, nullptr, QStyle::SP_CustomBase, nullptr},
    {"Removedeletedfiles1", QT_TRANSLATE_NOOP("TMainForm", "清除列表选中文件"), QStyle::SP_DialogResetButton,
     &ResultsList::Removedeletedfiles1Click},
};

// The menu's captions belong to the main window's translations.
QString Caption(const char* source) {
    // The captions are marked with QT_TRANSLATE_NOOP under this same context, so they are
    // translated here at run time.
    return QCoreApplication::translate("TMainForm", source);
}

QAction* ItemOf(const QMenu* menu, const char* name) {
    // Callers pass only names from PopupItems and use the result without checking it.
    return menu->findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

ResultsList::ResultsList(TSearchState& state, QTableView* view, QLineEdit* filterEdit)
    : State(state), view_(view), filterEdit_(filterEdit) {
    // The model must exist before SetupResultsView, which attaches it to the view.
    model_ = new DupListModel(State, this);
    SetupResultsView(view_, model_);
    SetupPopupMenu();
    // The viewport receives the mouse events and the view receives the keys, so both are watched.
    view_->viewport()->installEventFilter(this);
    view_->installEventFilter(this);
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &ResultsList::AdvListView1HeaderClick);
    connect(view_, &QWidget::customContextMenuRequested, this, &ResultsList::ShowPopupMenu);
    // A screen reader ticks a box through the model: the same rule as a click.
    connect(model_, &DupListModel::CheckToggleRequested, this,
            [this](int row) { AdvListView1LeftClickCell(row, DupListModel::ColName, false); });
    ConnectFilter();
}

ResultsList::~ResultsList() = default;

void ResultsList::SetupPopupMenu() {
    // The view owns the menu: it takes the window's look, and the window's
    // children name every item.
    PopupMenu1 = new QMenu(view_);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    for (const MenuItem& item : PopupItems) {
        if (!item.name) {
            PopupMenu1->addSeparator();
            continue;
        }
        QAction* action =
            PopupMenu1->addAction(view_->style()->standardIcon(item.picture), Caption(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        // Each action calls its handler on this object when triggered.
        connect(action, &QAction::triggered, this, item.handler);
    }
    connect(PopupMenu1, &QMenu::aboutToShow, this, &ResultsList::PopupMenu1Popup);
    // Ctrl+Z works with the menu closed too, anywhere in the window; a text
    // field keeps its own.
    QAction* undo = ItemOf(PopupMenu1, "Undolastaction1");
    undo->setShortcut(QKeySequence::Undo);
    undo->setShortcutContext(Qt::WindowShortcut);
    // Added to the view, the action's shortcut works while the menu is closed.
    view_->addAction(undo);
}

void ResultsList::ConnectFilter() {
    // Past this many rows a keystroke may take longer than a typist waits
    // for the next one; the filter then runs once typing pauses.
    constexpr size_t PausedFilterRows = 200000;
    // A single-shot timer, restarted by every keystroke: with more than 200000 records and text in
    // the field, the filter runs 150 ms after the last key. Emptying the field always filters at
    // once.
    filterPause_ = new QTimer(this);
    filterPause_->setSingleShot(true);
    filterPause_->setInterval(150);
    connect(filterPause_, &QTimer::timeout, this, [this] { ListFilterEditChange(filterEdit_->text()); });
    connect(filterEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (State.DupList.size() > PausedFilterRows && !text.isEmpty()) {
            filterPause_->start();
        } else {
            filterPause_->stop();
            ListFilterEditChange(text);
        }
    });
    // Owned by the view, which is never disabled: Ctrl+F works anywhere in the window.
    connect(new QShortcut(QKeySequence::Find, view_), &QShortcut::activated, this, [this] {
        filterEdit_->setFocus(Qt::ShortcutFocusReason);
        filterEdit_->selectAll();
    });
    // Escape reaches the field as a key: the line edit claims it before any shortcut.
    filterEdit_->installEventFilter(this);
}

void ResultsList::SetUndoEnabled(bool enabled) {
    ItemOf(PopupMenu1, "Undolastaction1")->setEnabled(enabled);
}

void ResultsList::Retranslate() {
    for (const MenuItem& item : PopupItems)
        if (item.name) ItemOf(PopupMenu1, item.name)->setText(Caption(item.caption));
    emit model_->headerDataChanged(Qt::Horizontal, 0, DupListModel::ColumnCount - 1);
}

bool ResultsList::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == filterEdit_) {
        // Only Escape is taken; every other key and event passes on to the field.
        if (type != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
        // Clearing the text emits textChanged, so the filter is dropped through the usual path.
        filterEdit_->clear();
        view_->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    if (watched == view_->viewport()) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Presses other than the left button are left to the view.
            if (mouse->button() != Qt::LeftButton) return false;
            const QModelIndex index = view_->indexAt(mouse->position().toPoint());
            // The view still selects the row; the mark is ours alone.
            if (index.isValid())
                AdvListView1LeftClickCell(index.row(), index.column(),
                                          mouse->modifiers().testFlag(Qt::ShiftModifier));
        }
        // The event still reaches the view, so it keeps its own selection handling.
        return false;
    }
    if (watched == view_ && type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // True consumes the key; keys that are not handled keep the view's own navigation.
        return AdvListView1KeyDown(key->key(), key->modifiers());
    }
    return false;
}

// Only the first selected row counts, and a row that maps to no record counts as none.
int ResultsList::SelectedRow() const {
    const QItemSelectionModel* selection = view_->selectionModel();
    if (!selection) return -1;
    const QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty()) return -1;
    const int row = rows.first().row();
    return RecordOfRow(State, row) < 0 ? -1 : row;
}

int ResultsList::SelectedRecord() const {
    return RecordOfRow(State, SelectedRow());
}

void ResultsList::Clear() {
    // The row count drops to 0 first, so the view stops reading the lists before the filter
    // forgets its state.
    model_->SetRowCount(0);
    filter_.Forget();
}

void ResultsList::ShowRows(int rowCount) {
    filter_.Apply(State);
    // With a filter active, the row count is ViewList's size after the filter is applied;
    // otherwise it is the caller's count.
    model_->SetRowCount(filter_.Active() ? static_cast<int>(State.ViewList.size()) : rowCount);
    PrepareListOrders();
}

void ResultsList::PrepareListOrders() {
    orders_.Prepare(State);
}

void ResultsList::SearchEnded() {
    model_->RefreshAll();
    // After a search the rows are in group order, ascending, and the indicator shows that.
    ShowSortIndicator(view_, DupListModel::ColGroup, true);
}

void ResultsList::RefreshMarks() {
    model_->RefreshAll();
    emit MarksChanged();
}

void ResultsList::SwapFullView() {
    filter_.SwapFullView(State);
}

void ResultsList::AdvListView1LeftClickCell(int row, int column, bool shift) {
    // Without Shift, only a click in the name column toggles a mark. With Shift, a name click
    // marks a range through MarkRange and a click in any other column only moves the anchor; the
    // whole list is redrawn because a range may span many rows.
    if (searching_ || State.DupHigh() < 0) return;
    if (!shift) {
        if (column != DupListModel::ColName || RecordOfRow(State, row) < 0) return;
        if (ToggleMark(State, row)) {
            model_->RefreshRows(row, row);
            emit MarksChanged();
        }
        return;
    }
    if (column == DupListModel::ColName)
        MarkRange(State, row);
    else
        State.AnchorRow = row;
    RefreshMarks();
}

bool ResultsList::AdvListView1KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // The menu opens from the keyboard as on every desktop.
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && modifiers.testFlag(Qt::ShiftModifier))) {
        const int row = SelectedRow();
        // The menu opens under the selected row's name cell, or at the viewport's top-left corner
        // when no row is selected.
        const QRect rect = row < 0 ? QRect() : view_->visualRect(model_->index(row, DupListModel::ColName));
        ShowPopupMenu(rect.isValid() ? rect.bottomLeft() : QPoint(0, 0));
        return true;
    }
    // Beyond this point keys are left to the view while searching or when there are no results.
    if (searching_ || State.DupHigh() < 0) return false;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const int row = SelectedRow();
    const int record = RecordOfRow(State, row);
    const bool live = record >= 0 && !State.DupList[static_cast<size_t>(record)].Deleted;
    const bool reference = record >= 0 && State.IsReference(State.DupList[static_cast<size_t>(record)]);
    switch (key) {
    case Qt::Key_Space:
        // Space toggles only a row that is not deleted, but the key is consumed either way, so the
        // view's own Space handling never acts.
        if (live && ToggleMark(State, row)) {
            model_->RefreshRows(row, row);
            emit MarksChanged();
        }
        return true;
    case Qt::Key_Delete:
        // A deleted or reference file is never offered for deletion; the window carries out the
        // request.
        if (live && !reference) emit DeleteFileRequested();
        return true;
    case Qt::Key_Backspace:
        // Without Ctrl, Backspace goes to the view.
        if (!ctrl) return false;
        DeselectAllButtonClick();
        return true;
    case Qt::Key_O:
        if (!ctrl) return false;
        Opencontainedfolder1Click();
        return true;
    case Qt::Key_P:
        if (!ctrl) return false;
        FileProperties1Click();
        return true;
    case Qt::Key_R:
        if (!ctrl) return false;
        Openfilewithassociatedprogram1Click();
        return true;
    case Qt::Key_S:
        if (!ctrl) return false;
        if (modifiers.testFlag(Qt::ShiftModifier))
            SelectAllinSubdirectoriesClick();
        else
            SelectAllinFolder1Click();
        return true;
    default:
        return false;
    }
}

void ResultsList::AdvListView1HeaderClick(int column) {
    if (searching_) return;
    // The sorted column flips its direction; another column keeps it.
    const bool ascending =
        column == model_->SortColumn() ? !model_->SortAscending() : model_->SortAscending();
    ShowSortIndicator(view_, column, ascending);
    AdvListView1ColumnClick(column);
}

void ResultsList::AdvListView1ColumnClick(int column) {
    if (State.DupHigh() < 0) return;
    // The record is taken before sorting, so the selection follows the record to its new row.
    const int record = SelectedRecord();
    // Updates stay off while ViewList is rebuilt and the view reset, which avoids repainting in
    // between.
    view_->setUpdatesEnabled(false);
    SortView(column, model_->SortAscending());
    model_->SetRowCount(static_cast<int>(State.ViewList.size()));
    view_->setUpdatesEnabled(true);
    Reselect(record, true);
}

void ResultsList::SortView(int column, bool ascending) {
    orders_.SortView(State, column, ascending);
    // The filter is applied again over the new order.
    filter_.Apply(State, orders_.Folded(State));
}

void ResultsList::ListFilterEditChange(const QString& text) {
    // The field is disabled while a search rebuilds the lists; its text is
    // applied to the new rows when they come.
    if (searching_ || text.toStdString() == filter_.Text()) return;
    const int record = SelectedRecord();
    view_->setUpdatesEnabled(false);
    filter_.SetText(State, text.toStdString(), orders_.Folded(State));
    model_->SetRowCount(static_cast<int>(State.ViewList.size()));
    view_->setUpdatesEnabled(true);
    // The field keeps the focus while the user types.
    Reselect(record, false);
}

void ResultsList::Reselect(int record, bool focus) {
    const int row = record < 0 ? -1 : RowOfRecord(State, record);
    // A record that the filter has hidden leaves the selection as it is.
    if (row < 0) return;
    const QModelIndex index = model_->index(row, DupListModel::ColName);
    view_->selectionModel()->setCurrentIndex(index,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (focus) view_->setFocus(Qt::OtherFocusReason);
    view_->scrollTo(index);
}

void ResultsList::SelectDuplicatesButtonClick() {
    if (SelectDuplicates(State)) RefreshMarks();
}

void ResultsList::DeselectAllButtonClick() {
    if (DeselectAll(State)) RefreshMarks();
}

void ResultsList::SelectAllinFolder1Click() {
    const int record = SelectedRecord();
    if (record < 0) return;
    if (SelectAllInFolder(State, State.DupList[static_cast<size_t>(record)].DirIndex)) RefreshMarks();
}

void ResultsList::SelectAllinSubdirectoriesClick() {
    const int record = SelectedRecord();
    if (record < 0) return;
    if (SelectAllInSubdirectories(State, State.DupList[static_cast<size_t>(record)].DirIndex)) RefreshMarks();
}

void ResultsList::LeaveonlyoldestversionineachDupGroup1Click() {
    if (LeaveOnlyOldest(State)) RefreshMarks();
}

void ResultsList::LeaveonlynewestversionineachDupGroup1Click() {
    if (LeaveOnlyNewest(State)) RefreshMarks();
}

void ResultsList::Removedeletedfiles1Click() {
    // RemoveDeletedFiles renumbers the records; the generation from before the removal and the
    // kept indices let orders_ follow the change before the filter is applied again.
    const uint64_t before = State.ListGeneration;
    std::vector<int32_t> kept;
    if (!RemoveDeletedFiles(State, &kept)) return;
    orders_.FollowRemoval(before, std::move(kept), State);
    filter_.Apply(State, orders_.Folded(State));
    model_->SetRowCount(static_cast<int>(State.ViewList.size()));
    // The rows are back in list order: the indicator says so.
    ShowSortIndicator(view_, DupListModel::ColGroup, true);
    // The totals change as rows leave the list.
    emit TotalsChanged();
}

void ResultsList::Opencontainedfolder1Click() {
    const int record = SelectedRecord();
    if (record < 0) return;
    // The folder comes from the record's DirIndex.
    OpenContainingFolder(
        State.PathList[static_cast<size_t>(State.DupList[static_cast<size_t>(record)].DirIndex)]);
}

void ResultsList::FileProperties1Click() {
    const int record = SelectedRecord();
    if (record < 0) return;
    ShowFileProperties(view_->window(), State.FullPath(State.DupList[static_cast<size_t>(record)]));
}

void ResultsList::Openfilewithassociatedprogram1Click() {
    const int record = SelectedRecord();
    if (record < 0) return;
    OpenWithAssociatedProgram(State.FullPath(State.DupList[static_cast<size_t>(record)]));
}

void ResultsList::PopupMenu1Popup() {
    const int record = SelectedRecord();
    const bool selected = record >= 0;
    const bool anyRows = State.DupHigh() >= 0;
    // A deleted record can still be selected, but the actions on its file are disabled.
    const bool live = anyRows && selected && !State.DupList[static_cast<size_t>(record)].Deleted;
    for (const char* name :
         {"Opencontainedfolder1", "SelectAllinFolder1", "SelectAllinSubdirectories",
          "LeaveonlyoldestversionineachDupGroup1", "LeaveonlynewestversionineachDupGroup1"})
        ItemOf(PopupMenu1, name)->setEnabled(selected);
    ItemOf(PopupMenu1, "Removedeletedfiles1")->setEnabled(anyRows);
    for (const char* name : {"FileProperties1", "Openfilewithassociatedprogram1"})
        ItemOf(PopupMenu1, name)->setEnabled(live);
    // A reference file is the copy kept.
    ItemOf(PopupMenu1, "Deletethisfile1")
        ->setEnabled(live && !State.IsReference(State.DupList[static_cast<size_t>(record)]));
    // The items are enabled anew each time the menu opens, so they match the selection at that
    // moment.
    emit MenuOpening();
}

void ResultsList::ShowPopupMenu(const QPoint& viewportPos) {
    // The menu never opens while a search is running.
    if (searching_) return;
    PopupMenu1->popup(view_->viewport()->mapToGlobal(viewportPos));
}

} // namespace quorvel
