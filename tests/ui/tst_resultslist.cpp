// The results list in the main window: marking by mouse and keyboard, the
// column sort, a selection command, removing deleted rows and the context
// menu, over a list the test builds. Runs offscreen.
#include "UiTestSupport.h"
#include "results/DupListModel.h"
#include "results/ResultsList.h"
#include "results/rules/ListMarks.h"
#include "results/rules/SelectionRules.h"
#include "results/rules/ViewOrder.h"
#include "ui/BrennaMain.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <utility>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Three groups in list order (largest first): names, folders and dates chosen
// so that each column sorts differently. Record 2 is deleted.
void FillState(TSearchState& s) {
    s.PathList = {"/home/u/a/", "/home/u/b/", "/home/u/a/c/"};
    s.DupList = {Record("delta.jpg", 0, 1, 900, Dos(2024, 5, 1, 10, 0, 0)),
                 Record("Alpha.jpg", 1, 1, 900, Dos(2021, 1, 1, 10, 0, 0)),
                 Record("echo.jpg", 2, 1, 900, Dos(2023, 1, 1, 10, 0, 0)),
                 Record("bravo.txt", 0, 2, 500, Dos(2022, 1, 1, 10, 0, 0)),
                 Record("charlie.txt", 1, 2, 500, Dos(2020, 1, 1, 10, 0, 0)),
                 Record("foxtrot.png", 2, 3, 100, Dos(2025, 1, 1, 10, 0, 0)),
                 Record("golf.png", 0, 3, 100, Dos(2019, 1, 1, 10, 0, 0))};
    s.DupList[2].Deleted = true;
    s.DupCount = static_cast<int32_t>(s.DupList.size());
    ResetViewList(s);
}

std::vector<int32_t> Records(const TSearchState& s) {
    std::vector<int32_t> out;
    for (const TSortEntry& e : s.ViewList)
        out.push_back(e.Index);
    return out;
}

std::vector<bool> Marks(const TSearchState& s) {
    std::vector<bool> out;
    for (const TFileInfoType& f : s.DupList)
        out.push_back(f.Checked);
    return out;
}

} // namespace

class TestResultsList : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> config_;
    std::unique_ptr<TGlobalState> globals_;
    std::unique_ptr<TMainForm> w_;

    QTableView* List() const { return w_->findChild<QTableView*>(QStringLiteral("AdvListView1")); }
    TSearchState& State() const { return w_->SearchState(); }
    QString SelectedPanel() const {
        return w_->findChild<QLineEdit*>(QStringLiteral("SelectedTextout"))->text();
    }
    // In the first column, on the check box itself, where the view's own
    // check handling would act too.
    QPoint CellPoint(int row, int column) const {
        const QRect cell = List()->visualRect(w_->Results().Model()->index(row, column));
        return column == DupListModel::ColName ? QPoint(cell.left() + 10, cell.center().y()) : cell.center();
    }
    void Click(int row, int column, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, modifiers, CellPoint(row, column));
    }
    void Select(int row) {
        List()->selectRow(row);
        QCOMPARE(w_->Results().SelectedRow(), row);
    }
    void ClickHeader(int column) {
        QHeaderView* header = List()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                 header->height() / 2));
    }

  private slots:
    void init() {
        config_ = std::make_unique<QTemporaryDir>();
        QVERIFY(config_->isValid());
        qputenv("QUORVEL_CONFIG_DIR", config_->path().toUtf8());
        globals_ = std::make_unique<TGlobalState>();
        w_ = std::make_unique<TMainForm>(*globals_);
        w_->resize(900, 700);
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        FillState(State());
        w_->Results().Model()->SetRowCount(State().DupHigh() + 1);
    }
    void cleanup() {
        w_.reset();
        globals_.reset();
        config_.reset();
    }

    void clicksMarkByTheListsRules() {
        // Another column neither marks nor moves the anchor.
        Click(1, DupListModel::ColPath);
        QCOMPARE(State().AnchorRow, -1);
        QVERIFY(!State().DupList[1].Checked);

        // One click flips once, a second flips back; the panel follows.
        Click(1, DupListModel::ColName);
        QVERIFY(State().DupList[1].Checked);
        QCOMPARE(State().AnchorRow, 1);
        QCOMPARE(SelectedPanel(), QStringLiteral("1 / 900 B"));
        Click(1, DupListModel::ColName);
        QVERIFY(!State().DupList[1].Checked);
        QCOMPARE(SelectedPanel(), QStringLiteral("0 / 0 B"));

        // A deleted row's box only moves the anchor.
        Click(2, DupListModel::ColName);
        QVERIFY(!State().DupList[2].Checked);
        QCOMPARE(State().AnchorRow, 2);

        // Shift marks from the anchor, never unmarks, skips the deleted row.
        State().DupList[4].Checked = true;
        Click(4, DupListModel::ColName, Qt::ShiftModifier);
        QCOMPARE(Marks(State()), (std::vector<bool>{false, false, false, true, true, false, false}));
        QCOMPARE(State().AnchorRow, 4);
        // Shift on another column marks nothing but moves the anchor.
        Click(6, DupListModel::ColSize, Qt::ShiftModifier);
        QCOMPARE(State().AnchorRow, 6);
        QCOMPARE(Marks(State()), (std::vector<bool>{false, false, false, true, true, false, false}));
    }

    void shiftClickWithoutAnchorMarksFromTheTop() {
        Click(3, DupListModel::ColName, Qt::ShiftModifier);
        QCOMPARE(Marks(State()), (std::vector<bool>{true, true, false, true, false, false, false}));
        QCOMPARE(SelectedPanel(), QStringLiteral("3 / 2 KB"));
    }

    void keysOfTheList() {
        Select(0);
        QTest::keyClick(List(), Qt::Key_Space);
        QVERIFY(State().DupList[0].Checked);
        QCOMPARE(State().AnchorRow, 0);
        // Space and Delete on a deleted row do nothing.
        Select(2);
        QTest::keyClick(List(), Qt::Key_Space);
        QTest::keyClick(List(), Qt::Key_Delete);
        QVERIFY(!State().DupList[2].Checked && State().DupList[2].Deleted);
        QCOMPARE(State().AnchorRow, 0);
        // Ctrl+S: all in foxtrot's folder /home/u/a/c/, where group 1 has
        // only a deleted file: group 3 keeps golf unmarked.
        Select(5);
        QTest::keyClick(List(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(Marks(State()), (std::vector<bool>{true, false, false, false, false, true, false}));
        // Ctrl+Shift+S from /home/u/a/ takes /home/u/a/c/ too.
        Select(0);
        QTest::keyClick(List(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Marks(State()), (std::vector<bool>{true, false, false, true, false, true, false}));
        QCOMPARE(SelectedPanel(), QStringLiteral("3 / 1 KB"));
        // Ctrl+Backspace clears every mark.
        QTest::keyClick(List(), Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(SelectedPanel(), QStringLiteral("0 / 0 B"));
    }

    // Tab and Shift+Tab go on to the controls around the list, never from
    // cell to cell; the selected row stays.
    void tabLeavesTheList() {
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        Select(3);
        const QModelIndex current = List()->currentIndex();
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Tab, {}},
                                                                  {Qt::Key_Backtab, Qt::ShiftModifier}};
        for (const auto& [key, modifiers] : keys) {
            List()->setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY(List()->hasFocus());
            QTest::keyClick(List(), key, modifiers);
            QWidget* now = QApplication::focusWidget();
            QVERIFY2(now && now != List() && !List()->isAncestorOf(now),
                     qPrintable(now ? now->objectName() : QStringLiteral("none")));
            QCOMPARE(List()->currentIndex(), current);
        }
    }

    void columnSortSequence() {
        Select(3); // bravo.txt
        ClickHeader(DupListModel::ColDate);
        QCOMPARE(Records(State()), (std::vector<int32_t>{6, 4, 1, 3, 2, 0, 5}));
        ClickHeader(DupListModel::ColDate);
        QCOMPARE(Records(State()), (std::vector<int32_t>{5, 0, 2, 3, 1, 4, 6}));
        // Another column keeps the direction: name, descending.
        ClickHeader(DupListModel::ColName);
        QCOMPARE(Records(State()), (std::vector<int32_t>{6, 5, 2, 0, 4, 3, 1}));
        QCOMPARE(DrawnSortArrow(List()->horizontalHeader()),
                 (SortArrow{DupListModel::ColName, QStyleOptionHeader::SortDown}));
        // Bands follow the groups as shown: golf(3) foxtrot(3) echo(1) delta(1)
        // charlie(2) bravo(2) Alpha(1).
        std::vector<int32_t> bands;
        for (const TSortEntry& e : State().ViewList)
            bands.push_back(e.Band);
        QCOMPARE(bands, (std::vector<int32_t>{1, 1, 2, 2, 3, 3, 4}));
        // The selected file is still selected, current and visible.
        QCOMPARE(w_->Results().SelectedRow(), 5);
        QCOMPARE(List()->currentIndex().row(), 5);
        QVERIFY(List()->viewport()->rect().intersects(List()->visualRect(List()->currentIndex())));
        // Group, descending: the exact reverse of list order.
        ClickHeader(DupListModel::ColGroup);
        QCOMPARE(Records(State()), (std::vector<int32_t>{6, 5, 4, 3, 2, 1, 0}));
        ClickHeader(DupListModel::ColGroup);
        QCOMPARE(Records(State()), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
        QCOMPARE(w_->Results().SelectedRow(), 3);
    }

    void removeDeletedRowsAfterASort() {
        ClickHeader(DupListModel::ColName);
        State().DupList[3].Deleted = true; // group 2 is left with one file
        State().DupList[0].Checked = true;
        w_->Removedeletedfiles1Click();
        QCOMPARE(State().DupHigh(), 3);
        QCOMPARE(Records(State()), (std::vector<int32_t>{0, 1, 2, 3}));
        QCOMPARE(w_->Results().Model()->rowCount(), 4);
        QCOMPARE(State().DupList[2].Name, std::string("foxtrot.png"));
        QCOMPARE(State().DupList[2].Group, 2);
        QCOMPARE(w_->findChild<QLineEdit*>(QStringLiteral("DuplicateTextout"))->text(),
                 QStringLiteral("2 + 2"));
        QCOMPARE(w_->findChild<QLineEdit*>(QStringLiteral("DiskUsingTextout"))->text(),
                 QStringLiteral("1000 B + 1000 B"));
        QCOMPARE(SelectedPanel(), QStringLiteral("1 / 900 B"));
        QCOMPARE(DrawnSortArrow(List()->horizontalHeader()),
                 (SortArrow{DupListModel::ColGroup, QStyleOptionHeader::SortUp}));
    }

    // What a header click shows comes from orders made in the background:
    // they must fit the list after each way it changes. A file command
    // (delete, move, rename, link) only flags its record; a removal and a
    // new search change the rows and names.
    void headerOrdersFollowEveryChangeOfTheList() {
        w_->Results().PrepareListOrders();
        QVERIFY2(HeaderOrdersDiffer(*w_).isEmpty(), qPrintable(HeaderOrdersDiffer(*w_)));
        // Record 2 is deleted already (moved and renamed look the same).
        State().DupList[6].Linked = true;
        State().DupList[6].Deleted = true;
        QString differ = HeaderOrdersDiffer(*w_);
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
        w_->Removedeletedfiles1Click();
        QCOMPARE(State().DupHigh(), 3);
        differ = HeaderOrdersDiffer(*w_);
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
        // A new search over the same number of files, every name changed.
        for (TFileInfoType& file : State().DupList)
            file.Name = "zz " + file.Name;
        State().DupList[0].Name = "aaa.jpg";
        State().DupList[1].DirIndex = 2;
        State().ListChanged();
        ResetViewList(State());
        differ = HeaderOrdersDiffer(*w_);
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
    }

    // The filter hides rows and nothing else: a mark on a row shown, the rules
    // and the panel still reach the groups it hides.
    void filterNarrowsTheRowsOnly() {
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        auto* filter = w_->findChild<QLineEdit*>(QStringLiteral("ListFilterEdit"));
        QVERIFY(filter);
        List()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(List(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(filter->hasFocus());

        QTest::keyClicks(filter, QStringLiteral("CHARLIE"));
        QCOMPARE(Records(State()), (std::vector<int32_t>{3, 4}));
        QCOMPARE(w_->Results().Model()->rowCount(), 2);
        Click(0, DupListModel::ColName); // bravo.txt
        TSearchState whole = State();
        whole.ViewList.clear();
        QVERIFY(SelectDuplicates(whole));
        QVERIFY(State().DupList[3].Checked);
        QTest::mouseClick(w_->findChild<QPushButton*>(QStringLiteral("SelectDuplicatesButton")),
                          Qt::LeftButton);
        QCOMPARE(Marks(State()), Marks(whole));
        QCOMPARE(SelectedPanel(), QString::fromStdString(SelectedStatsText(whole)));
        QVERIFY(State().DupList[0].Checked || State().DupList[1].Checked); // group 1, hidden

        // A sort keeps the filter; another text starts from every row.
        ClickHeader(DupListModel::ColName);
        QCOMPARE(Records(State()), (std::vector<int32_t>{3, 4}));
        filter->clear();
        QTest::keyClicks(filter, QStringLiteral("/A/C/"));
        QCOMPARE(w_->Results().Model()->rowCount(), 5); // groups 1 and 3
        // Removing deleted rows narrows again: group 1 had only echo.jpg there.
        w_->Removedeletedfiles1Click();
        QCOMPARE(w_->Results().Model()->rowCount(), 2);
        for (const TSortEntry& e : State().ViewList)
            QCOMPARE(State().DupList[static_cast<size_t>(e.Index)].Group, 3);
        QCOMPARE(w_->findChild<QLineEdit*>(QStringLiteral("DuplicateTextout"))->text(),
                 QStringLiteral("3 + 3"));

        QTest::keyClick(filter, Qt::Key_Escape);
        QVERIFY(filter->text().isEmpty());
        QCOMPARE(w_->Results().Model()->rowCount(), State().DupHigh() + 1);
        QTRY_VERIFY(List()->hasFocus());
    }

    void contextMenuEnabling() {
        QMenu* menu = w_->Results().PopupMenu();
        QStringList captions;
        for (QAction* action : menu->actions())
            captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(captions, (QStringList{"文件属性", "用关联程序打开文件", "打开包含此文件的文件夹",
                                        "删除文件", "撤销上一个操作", "-", "选择这个文件夹中的全部重复文件",
                                        "选择在补充的分支全部重复文件", "留下每组程序中的旧版本文件",
                                        "留下每组程序中的新版本文件", "-", "清除列表选中文件"}));
        const auto enabled = [&] {
            QStringList on;
            for (QAction* action : menu->actions())
                if (!action->isSeparator() && action->isEnabled()) on << action->objectName();
            return on;
        };
        // From the keyboard, on a deleted row: the file commands are off.
        Select(2);
        List()->setFocus();
        QTest::keyClick(List(), Qt::Key_Menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(enabled(), (QStringList{"Opencontainedfolder1", "SelectAllinFolder1",
                                         "SelectAllinSubdirectories", "LeaveonlyoldestversionineachDupGroup1",
                                         "LeaveonlynewestversionineachDupGroup1", "Removedeletedfiles1"}));
        menu->close();
        Select(0);
        QTest::keyClick(List(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(enabled().size(), 9);
        menu->close();
        // With no row selected only removing deleted files is on.
        List()->clearSelection();
        w_->PopupMenu1Popup();
        QCOMPARE(enabled(), QStringList{"Removedeletedfiles1"});
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) QVERIFY2(!action->icon().isNull(), qPrintable(action->objectName()));
        // A screen reader reads every item by its caption.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
        QVERIFY(face);
        QStringList read;
        for (int i = 0; i < face->childCount(); ++i)
            if (face->child(i)->role() != QAccessible::Separator)
                read << face->child(i)->text(QAccessible::Name);
        captions.removeAll(QStringLiteral("-"));
        QCOMPARE(read, captions);
    }

    void screenReaderSeesAndTogglesTheMark() {
        State().DupList[0].Checked = true;
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(List());
        QVERIFY(table && table->tableInterface());
        QAccessibleInterface* cell = table->tableInterface()->cellAt(0, DupListModel::ColName);
        QVERIFY(cell);
        QVERIFY(cell->state().checkable);
        QVERIFY(cell->state().checked);
        // A toggle through the model takes the click's road: once, by the rules.
        DupListModel* model = w_->Results().Model();
        QVERIFY(model->setData(model->index(1, DupListModel::ColName), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(State().DupList[1].Checked);
        QVERIFY(model->setData(model->index(2, DupListModel::ColName), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(!State().DupList[2].Checked);
        QCOMPARE(SelectedPanel(), QStringLiteral("2 / 2 KB"));
    }
};

QTEST_MAIN(TestResultsList)
#include "tst_resultslist.moc"
