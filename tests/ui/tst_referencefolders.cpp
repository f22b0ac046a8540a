// Reference folders in the window: set from the folder list's context menu,
// searched, shown with the lock, and never marked or deleted whatever the
// user tries; the mark kept in Quorvel.ini with its folder. Offscreen; the
// trash is a temporary folder.
#include "UiTestSupport.h"
#include "WindowTestSupport.h"
#include "actions/DeleteUnit.h"
#include "results/DupListModel.h"
#include "results/ResultsList.h"
#include "ui/AppForms.h"
#include "ui/BrennaMain.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

template <class T> T* Child(QWidget* w, const char* name) {
    T* child = w->findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("no control %s", name);
    return child;
}

void WriteFile(const QString& path, const QByteArray& content, const QDateTime& modified) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(content), content.size());
    QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Every file below `folder` with its bytes and modification time.
QStringList Snapshot(const QString& folder) {
    QStringList seen;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        QFile f(info.filePath());
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        seen << info.fileName() + u' ' + QString::number(qHash(bytes)) + u' ' +
                    info.lastModified().toString(Qt::ISODate);
    }
    return seen;
}

QAction* ReferenceItem(TMainForm& w) {
    return w.FolderListMenu()->findChild<QAction*>(QStringLiteral("ReferenceFolder1"));
}

// Opens the folder list's menu by a right click on entry `row`, or below
// every entry when there is no such row.
void RightClickFolder(TMainForm& w, int row) {
    auto* list = Child<QListWidget>(&w, "DirectoriesListBox");
    const QPoint at = list->item(row) ? list->visualItemRect(list->item(row)).center()
                                      : QPoint(5, list->viewport()->height() - 3);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &event);
}

void ClickMenuItem(QMenu* menu, QAction* item) {
    QVERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QTRY_VERIFY(!menu->isVisible());
}

int RowOf(const QTableView* view, const QString& name) {
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, DupListModel::ColName).data().toString() == name) return r;
    return -1;
}

} // namespace

class TestReferenceFolders : public QObject {
    Q_OBJECT

  private slots:
    void nothingInAReferenceFolderIsMarkedOrDeleted();
    void theMarkIsKeptWithItsFolder();
};

void TestReferenceFolders::nothingInAReferenceFolderIsMarkedOrDeleted() {
    QTemporaryDir config, files;
    QVERIFY(config.isValid() && files.isValid());
    qputenv("QUORVEL_CONFIG_DIR", QFile::encodeName(config.path()));
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(files.filePath("data")));
    // The originals are the oldest: "leave only the newest" would take them.
    const QDateTime old(QDate(2001, 1, 1), QTime(12, 0));
    const QDateTime recent(QDate(2020, 6, 1), QTime(12, 0));
    const QString ref = files.filePath("ref"), work = files.filePath("work");
    WriteFile(ref + "/orig.bin", QByteArray(1000, 'x'), old);
    WriteFile(ref + "/only.bin", QByteArray(900, 'y'), old);
    WriteFile(ref + "/only-again.bin", QByteArray(900, 'y'), old);
    WriteFile(work + "/copy1.bin", QByteArray(1000, 'x'), recent);
    WriteFile(work + "/copy2.bin", QByteArray(1000, 'x'), recent.addDays(1));
    const QStringList refBefore = Snapshot(ref);

    CreateAppForms();
    TMainForm& w = *AppForms().MainForm;
    w.show();
    w.AddFolder(QFile::encodeName(ref).toStdString());
    w.AddFolder(QFile::encodeName(work).toStdString());
    auto* folders = Child<QListWidget>(&w, "DirectoriesListBox");
    QMenu* menu = w.FolderListMenu();

    // A right click on the first entry: the item is offered unchecked, and
    // checking it draws the entry bold with the lock.
    RightClickFolder(w, 0);
    QVERIFY(menu->isVisible());
    QVERIFY(ReferenceItem(w)->isEnabled() && !ReferenceItem(w)->isChecked());
    QCOMPARE(ReferenceItem(w)->text(), QStringLiteral("参考文件夹: 从不标记其中的文件"));
    ClickMenuItem(menu, ReferenceItem(w));
    QVERIFY(w.IsReferenceFolder(0) && !w.IsReferenceFolder(1));
    QVERIFY(folders->item(0)->font().bold() && !folders->item(1)->font().bold());
    QVERIFY(!folders->item(0)->icon().isNull() && folders->item(1)->icon().isNull());

    // From the keyboard: the Menu key and Shift+F10 open it on the selected entry.
    folders->setFocus();
    folders->setCurrentRow(1);
    QTest::keyClick(folders, Qt::Key_Menu);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!ReferenceItem(w)->isChecked());
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    folders->setCurrentRow(0);
    QTest::keyClick(folders, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(ReferenceItem(w)->isChecked());
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(w.IsReferenceFolder(0) && !w.IsReferenceFolder(1));
    // Beside every entry, the menu is about none.
    RightClickFolder(w, -1);
    QVERIFY(menu->isVisible());
    QVERIFY(!ReferenceItem(w)->isEnabled());
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(w.ReferenceFolders(), std::vector<std::string>{QFile::encodeName(ref).toStdString()});

    // The search: the group of originals only is left out and said so.
    auto outcome = AnswerNextBox();
    Child<QPushButton>(&w, "StartButton")->click();
    QVERIFY(outcome->shown);
    QVERIFY2(outcome->text.contains(QStringLiteral("Groups of reference files only, not listed: 1")),
             qPrintable(outcome->text));
    TSearchState& state = w.SearchState();
    QCOMPARE(state.DupList.size(), size_t(3));

    auto* view = Child<QTableView>(&w, "AdvListView1");
    QAbstractItemModel* model = view->model();
    const int origRow = RowOf(view, QStringLiteral("orig.bin")),
              copyRow = RowOf(view, QStringLiteral("copy1.bin"));
    QVERIFY(origRow >= 0 && copyRow >= 0);
    const QModelIndex orig = model->index(origRow, DupListModel::ColName);
    const QModelIndex copy = model->index(copyRow, DupListModel::ColName);
    const TFileInfoType& origRecord =
        state.DupList[static_cast<size_t>(model->data(orig, DupListModel::RecordIndexRole).toInt())];
    QVERIFY(state.IsReference(origRecord));
    // The lock in place of the box; the copies keep theirs.
    QVERIFY(!model->data(orig, Qt::CheckStateRole).isValid());
    QVERIFY(!model->data(orig, Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(!(model->flags(orig) & Qt::ItemIsUserCheckable));
    QCOMPARE(model->data(copy, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(!model->data(copy, Qt::DecorationRole).isValid());

    // Every way to mark it: a click, Space, a Shift range, a screen reader.
    const auto anyMarked = [&] {
        int marked = 0;
        for (const TFileInfoType& f : state.DupList)
            marked += f.Checked ? 1 : 0;
        return marked;
    };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(orig).center());
    QVERIFY(!origRecord.Checked);
    view->setFocus();
    view->selectRow(origRow);
    QTest::keyClick(view, Qt::Key_Space);
    QVERIFY(!origRecord.Checked);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(copy).center());
    QCOMPARE(anyMarked(), 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, view->visualRect(orig).center());
    QVERIFY(!origRecord.Checked);
    Child<QPushButton>(&w, "DeselectAllButton")->click();
    QCOMPARE(anyMarked(), 0);
    model->setData(orig, Qt::Checked, Qt::CheckStateRole);
    QVERIFY(!origRecord.Checked);

    // Neither the menu nor the Delete key deletes it.
    view->selectRow(origRow);
    w.PopupMenu1Popup();
    QVERIFY(!w.Results().PopupMenu()->findChild<QAction*>(QStringLiteral("Deletethisfile1"))->isEnabled());
    view->selectRow(copyRow);
    w.PopupMenu1Popup();
    QVERIFY(w.Results().PopupMenu()->findChild<QAction*>(QStringLiteral("Deletethisfile1"))->isEnabled());
    view->selectRow(origRow);
    auto asked = AnswerNextBox(1000);
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::qWait(100);
    QVERIFY(!asked->shown);
    asked.reset(); // its poll would answer the next box

    // "Leave only the newest" keeps the original, whatever its date, and
    // marks both copies; the delete takes them to the trash.
    w.Results()
        .PopupMenu()
        ->findChild<QAction*>(QStringLiteral("LeaveonlynewestversionineachDupGroup1"))
        ->trigger();
    QVERIFY(!origRecord.Checked);
    QCOMPARE(anyMarked(), 2);
    std::shared_ptr<BoxSeen> report;
    WhenModal<TDeleteForm>([&](TDeleteForm* f) {
        report = AnswerNextBox();
        Child<QPushButton>(f, "OKButton")->click();
    });
    Child<QPushButton>(&w, "DeleteSelectedButton")->click();
    QVERIFY(report && report->shown);
    QCOMPARE(report->text, QStringLiteral("2 of 2 files was deleted."));
    QVERIFY(!QFile::exists(work + "/copy1.bin") && !QFile::exists(work + "/copy2.bin"));
    QCOMPARE(Snapshot(ref), refBefore);

    ReleaseAppForms();
    qunsetenv("QUORVEL_CONFIG_DIR");
    if (oldDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldDataHome);
}

void TestReferenceFolders::theMarkIsKeptWithItsFolder() {
    QTemporaryDir config, files;
    QVERIFY(config.isValid() && files.isValid());
    qputenv("QUORVEL_CONFIG_DIR", QFile::encodeName(config.path()));
    const QString ini = config.filePath("Quorvel.ini");
    const std::string a = QFile::encodeName(files.filePath("a")).toStdString();
    // Not valid UTF-8: the mark must find its folder by bytes.
    const std::string b = QFile::encodeName(files.path()).toStdString() + "/r\xe9"
                                                                          "f";
    TGlobalState globals;
    {
        TMainForm w(globals);
        w.AddFolder(a);
        w.AddFolder(b);
        Child<QListWidget>(&w, "DirectoriesListBox")->setCurrentRow(1);
        w.ReferenceFolder1Click();
        QVERIFY(w.close());
    }
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("Reference="));
    file.close();
    {
        TMainForm w(globals);
        QCOMPARE(w.Folders(), (std::vector<std::string>{a, b}));
        QCOMPARE(w.ReferenceFolders(), std::vector<std::string>{b});
        auto* folders = Child<QListWidget>(&w, "DirectoriesListBox");
        QVERIFY(folders->item(1)->font().bold());
        QCOMPARE(w.ReadSearchRequest().Walk.ReferenceFolders, std::vector<std::string>{b});
        // Removed, the folder takes its mark with it: added again, it is a
        // plain folder.
        w.show();
        folders->setFocus();
        folders->setCurrentRow(1);
        QTest::keyClick(folders, Qt::Key_Delete);
        QCOMPARE(w.Folders(), std::vector<std::string>{a});
        w.AddFolder(b);
        QVERIFY(w.ReferenceFolders().empty());
        QVERIFY(!folders->item(1)->font().bold());
        QVERIFY(w.close());
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("Reference="));
    file.close();
    {
        TMainForm w(globals);
        QCOMPARE(w.Folders(), (std::vector<std::string>{a, b}));
        QVERIFY(w.ReferenceFolders().empty());
    }
    qunsetenv("QUORVEL_CONFIG_DIR");
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TestReferenceFolders test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_referencefolders.moc"
