// The results list as the window runs it: marks by mouse and keyboard, the
// column sort, the selection commands and the context menu. The rules
// themselves live in results/rules and work on the search state; here they
// are only wired to the list, the panels and the menu.
#include "actions/loops/UndoCommands.h"
#include "engine/SearchDriver.h"
#include "results/DupListModel.h"
#include "results/ResultsView.h"
#include "results/ShellCommands.h"
#include "results/rules/ListMarks.h"
#include "results/rules/SelectionRules.h"
#include "results/rules/ViewOrder.h"
#include "ui/BrennaMain.h"
#include "ui_BrennaMain.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

namespace quorvel {

namespace {

// The context menu's items, in their order; null names are separators.
struct MenuItem {
    const char* name;
    const char* caption;
    QStyle::StandardPixmap picture;
    void (TMainForm::*handler)();
};

constexpr MenuItem PopupItems[] = {
    {"FileProperties1", QT_TRANSLATE_NOOP("TMainForm", "文件属性"), QStyle::SP_FileDialogInfoView,
     &TMainForm::FileProperties1Click},
    {"Openfilewithassociatedprogram1", QT_TRANSLATE_NOOP("TMainForm", "用关联程序打开文件"),
     QStyle::SP_FileIcon, &TMainForm::Openfilewithassociatedprogram1Click},
    {"Opencontainedfolder1", QT_TRANSLATE_NOOP("TMainForm", "打开包含此文件的文件夹"), QStyle::SP_DirOpenIcon,
     &TMainForm::Opencontainedfolder1Click},
    {"Deletethisfile1", QT_TRANSLATE_NOOP("TMainForm", "删除文件"), QStyle::SP_TrashIcon,
     &TMainForm::Deletethisfile1Click},
    {"Undolastaction1", QT_TRANSLATE_NOOP("TMainForm", "撤销上一个操作"), QStyle::SP_ArrowBack,
     &TMainForm::Undolastaction1Click},
    {nullptr, nullptr, QStyle::SP_CustomBase, nullptr},
    {"SelectAllinFolder1", QT_TRANSLATE_NOOP("TMainForm", "选择这个文件夹中的全部重复文件"),
     QStyle::SP_DialogApplyButton, &TMainForm::SelectAllinFolder1Click},
    {"SelectAllinSubdirectories", QT_TRANSLATE_NOOP("TMainForm", "选择在补充的分支全部重复文件"),
     QStyle::SP_DialogApplyButton, &TMainForm::SelectAllinSubdirectoriesClick},
    {"LeaveonlyoldestversionineachDupGroup1", QT_TRANSLATE_NOOP("TMainForm", "留下每组程序中的旧版本文件"),
     QStyle::SP_FileDialogContentsView, &TMainForm::LeaveonlyoldestversionineachDupGroup1Click},
    {"LeaveonlynewestversionineachDupGroup1", QT_TRANSLATE_NOOP("TMainForm", "留下每组程序中的新版本文件"),
     QStyle::SP_FileDialogContentsView, &TMainForm::LeaveonlynewestversionineachDupGroup1Click},
    {nullptr, nullptr, QStyle::SP_CustomBase, nullptr},
    {"Removedeletedfiles1", QT_TRANSLATE_NOOP("TMainForm", "清除列表选中文件"), QStyle::SP_DialogResetButton,
     &TMainForm::Removedeletedfiles1Click},
};

QAction* ItemOf(const QMenu* menu, const char* name) {
    return menu->findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

void TMainForm::SetupPopupMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    for (const MenuItem& item : PopupItems) {
        if (!item.name) {
            PopupMenu1->addSeparator();
            continue;
        }
        QAction* action = PopupMenu1->addAction(style()->standardIcon(item.picture), Caption(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        connect(action, &QAction::triggered, this, item.handler);
    }
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TMainForm::PopupMenu1Popup);
    // Ctrl+Z works with the menu closed too; a text field keeps its own.
    QAction* undo = ItemOf(PopupMenu1, "Undolastaction1");
    undo->setShortcut(QKeySequence::Undo);
    addAction(undo);
    UpdateUndoAction();
}

void TMainForm::UpdateUndoAction() {
    ItemOf(PopupMenu1, "Undolastaction1")->setEnabled(UndoableCommand(*journals_) >= 0);
}

void TMainForm::RetranslatePopupMenu() {
    for (const MenuItem& item : PopupItems)
        if (item.name) ItemOf(PopupMenu1, item.name)->setText(Caption(item.caption));
}

void TMainForm::ConnectResultsList() {
    QTableView* list = ui->AdvListView1;
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
    connect(list->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TMainForm::AdvListView1HeaderClick);
    connect(list, &QWidget::customContextMenuRequested, this, &TMainForm::ShowPopupMenu);
    // A screen reader ticks a box through the model: the same rule as a click.
    connect(model_, &DupListModel::CheckToggleRequested, this,
            [this](int row) { AdvListView1LeftClickCell(row, DupListModel::ColName, false); });
    connect(ui->SelectDuplicatesButton, &QPushButton::clicked, this, &TMainForm::SelectDuplicatesButtonClick);
    connect(ui->DeselectAllButton, &QPushButton::clicked, this, &TMainForm::DeselectAllButtonClick);

    QLineEdit* filter = ui->ListFilterEdit;
    // Past this many rows a keystroke may take longer than a typist waits
    // for the next one; the filter then runs once typing pauses.
    constexpr size_t PausedFilterRows = 200000;
    filterPause_ = new QTimer(this);
    filterPause_->setSingleShot(true);
    filterPause_->setInterval(150);
    connect(filterPause_, &QTimer::timeout, this, [this, filter] { ListFilterEditChange(filter->text()); });
    connect(filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (State.DupList.size() > PausedFilterRows && !text.isEmpty()) {
            filterPause_->start();
        } else {
            filterPause_->stop();
            ListFilterEditChange(text);
        }
    });
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [filter] {
        filter->setFocus(Qt::ShortcutFocusReason);
        filter->selectAll();
    });
    // Escape reaches the field as a key: the line edit claims it before any shortcut.
    filter->installEventFilter(this);
}

bool TMainForm::ResultsListEvent(QObject* watched, QEvent* event) {
    QTableView* list = ui->AdvListView1;
    const QEvent::Type type = event->type();
    if (watched == ui->ListFilterEdit) {
        if (type != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
        ui->ListFilterEdit->clear();
        list->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    if (watched == list->viewport()) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            const QModelIndex index = list->indexAt(mouse->position().toPoint());
            // The view still selects the row; the mark is ours alone.
            if (index.isValid())
                AdvListView1LeftClickCell(index.row(), index.column(),
                                          mouse->modifiers().testFlag(Qt::ShiftModifier));
        }
        return false;
    }
    if (watched == list && type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        return AdvListView1KeyDown(key->key(), key->modifiers());
    }
    return false;
}

int TMainForm::SelectedRow() const {
    const QItemSelectionModel* selection = ui->AdvListView1->selectionModel();
    if (!selection) return -1;
    const QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty()) return -1;
    const int row = rows.first().row();
    return RecordOfRow(State, row) < 0 ? -1 : row;
}

void TMainForm::RefreshSelectedStats() {
    ui->SelectedTextout->setText(QString::fromStdString(SelectedStatsText(State)));
}

void TMainForm::MarksChanged() {
    model_->RefreshAll();
    RefreshSelectedStats();
}

void TMainForm::AdvListView1LeftClickCell(int row, int column, bool shift) {
    if (searching_ || State.DupHigh() < 0) return;
    if (!shift) {
        if (column != DupListModel::ColName || RecordOfRow(State, row) < 0) return;
        if (ToggleMark(State, row)) {
            model_->RefreshRows(row, row);
            RefreshSelectedStats();
        }
        return;
    }
    if (column == DupListModel::ColName)
        MarkRange(State, row);
    else
        State.AnchorRow = row;
    MarksChanged();
}

bool TMainForm::AdvListView1KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // The menu opens from the keyboard as on every desktop.
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && modifiers.testFlag(Qt::ShiftModifier))) {
        const int row = SelectedRow();
        QTableView* list = ui->AdvListView1;
        const QRect rect = row < 0 ? QRect() : list->visualRect(model_->index(row, DupListModel::ColName));
        ShowPopupMenu(rect.isValid() ? rect.bottomLeft() : QPoint(0, 0));
        return true;
    }
    if (searching_ || State.DupHigh() < 0) return false;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const int row = SelectedRow();
    const int record = RecordOfRow(State, row);
    const bool live = record >= 0 && !State.DupList[static_cast<size_t>(record)].Deleted;
    const bool reference = record >= 0 && State.IsReference(State.DupList[static_cast<size_t>(record)]);
    switch (key) {
    case Qt::Key_Space:
        if (live && ToggleMark(State, row)) {
            model_->RefreshRows(row, row);
            RefreshSelectedStats();
        }
        return true;
    case Qt::Key_Delete:
        if (live && !reference) Deletethisfile1Click();
        return true;
    case Qt::Key_Backspace:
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

void TMainForm::AdvListView1HeaderClick(int column) {
    if (searching_) return;
    // The sorted column flips its direction; another column keeps it.
    const bool ascending =
        column == model_->SortColumn() ? !model_->SortAscending() : model_->SortAscending();
    quorvel::ShowSortIndicator(ui->AdvListView1, column, ascending);
    AdvListView1ColumnClick(column);
}

void TMainForm::AdvListView1ColumnClick(int column) {
    if (State.DupHigh() < 0) return;
    const int record = RecordOfRow(State, SelectedRow());
    QTableView* list = ui->AdvListView1;
    list->setUpdatesEnabled(false);
    SortView(column, model_->SortAscending());
    model_->SetRowCount(static_cast<int>(State.ViewList.size()));
    list->setUpdatesEnabled(true);
    if (record < 0) return;
    const int row = RowOfRecord(State, record);
    if (row < 0) return;
    const QModelIndex index = model_->index(row, DupListModel::ColName);
    list->selectionModel()->setCurrentIndex(index,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->setFocus(Qt::OtherFocusReason);
    list->scrollTo(index);
}

void TMainForm::SortView(int column, bool ascending) {
    orders_.SortView(State, column, ascending);
    filter_.Apply(State);
}

void TMainForm::ListFilterEditChange(const QString& text) {
    // The field is disabled while a search rebuilds the lists; its text is
    // applied to the new rows when they come.
    if (searching_ || text.toStdString() == filter_.Text()) return;
    const int record = RecordOfRow(State, SelectedRow());
    QTableView* list = ui->AdvListView1;
    list->setUpdatesEnabled(false);
    filter_.SetText(State, text.toStdString());
    model_->SetRowCount(static_cast<int>(State.ViewList.size()));
    list->setUpdatesEnabled(true);
    const int row = record < 0 ? -1 : RowOfRecord(State, record);
    if (row < 0) return;
    const QModelIndex index = model_->index(row, DupListModel::ColName);
    list->selectionModel()->setCurrentIndex(index,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollTo(index);
}

void TMainForm::PrepareListOrders() {
    orders_.Prepare(State);
}

void TMainForm::SelectDuplicatesButtonClick() {
    if (quorvel::SelectDuplicates(State)) MarksChanged();
}

void TMainForm::DeselectAllButtonClick() {
    if (DeselectAll(State)) MarksChanged();
}

void TMainForm::SelectAllinFolder1Click() {
    const int record = RecordOfRow(State, SelectedRow());
    if (record < 0) return;
    if (SelectAllInFolder(State, State.DupList[static_cast<size_t>(record)].DirIndex)) MarksChanged();
}

void TMainForm::SelectAllinSubdirectoriesClick() {
    const int record = RecordOfRow(State, SelectedRow());
    if (record < 0) return;
    if (SelectAllInSubdirectories(State, State.DupList[static_cast<size_t>(record)].DirIndex)) MarksChanged();
}

void TMainForm::LeaveonlyoldestversionineachDupGroup1Click() {
    if (LeaveOnlyOldest(State)) MarksChanged();
}

void TMainForm::LeaveonlynewestversionineachDupGroup1Click() {
    if (LeaveOnlyNewest(State)) MarksChanged();
}

void TMainForm::Removedeletedfiles1Click() {
    const uint64_t before = State.ListGeneration;
    std::vector<int32_t> kept;
    if (!RemoveDeletedFiles(State, &kept)) return;
    orders_.FollowRemoval(before, kept, State);
    filter_.Apply(State);
    model_->SetRowCount(static_cast<int>(State.ViewList.size()));
    // The rows are back in list order: the indicator says so.
    quorvel::ShowSortIndicator(ui->AdvListView1, DupListModel::ColGroup, true);
    ui->DuplicateTextout->setText(QString::fromStdString(DuplicateTotalsText(State)));
    ui->DiskUsingTextout->setText(QString::fromStdString(DiskUsingText(State)));
    RefreshSelectedStats();
}

void TMainForm::Opencontainedfolder1Click() {
    const int record = RecordOfRow(State, SelectedRow());
    if (record < 0) return;
    OpenContainingFolder(
        State.PathList[static_cast<size_t>(State.DupList[static_cast<size_t>(record)].DirIndex)]);
}

void TMainForm::FileProperties1Click() {
    const int record = RecordOfRow(State, SelectedRow());
    if (record < 0) return;
    ShowFileProperties(this, State.FullPath(State.DupList[static_cast<size_t>(record)]));
}

void TMainForm::Openfilewithassociatedprogram1Click() {
    const int record = RecordOfRow(State, SelectedRow());
    if (record < 0) return;
    OpenWithAssociatedProgram(State.FullPath(State.DupList[static_cast<size_t>(record)]));
}

void TMainForm::PopupMenu1Popup() {
    const int record = RecordOfRow(State, SelectedRow());
    const bool selected = record >= 0;
    const bool anyRows = State.DupHigh() >= 0;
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
    UpdateUndoAction();
}

void TMainForm::ShowPopupMenu(const QPoint& viewportPos) {
    if (searching_) return;
    PopupMenu1->popup(ui->AdvListView1->viewport()->mapToGlobal(viewportPos));
}

} // namespace quorvel
