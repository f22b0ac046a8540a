// The main window driven as a user drives it, offscreen: its start state, the
// size inputs, folder selection, searches with their boxes and texts, Stop,
// closing during a search, and the settings file through the window.
// Modal boxes are answered from timers; none is ever left open.
#include "UiTestSupport.h"
#include "WindowTestSupport.h"
#include "common/MessageBoxes.h"
#include "engine/ProductVersion.h"
#include "results/DupListModel.h"
#include "results/ResultsList.h"
#include "settings/SettingsUnit.h"
#include "ui/AppForms.h"
#include "ui/BrennaMain.h"
#include "ui/DriveVolumes.h"
#include "ui/HelpPage.h"
#include "ui/WindowSearchObserver.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace quorvel;
using quorvel::test::AnswerNextBox;
using quorvel::test::DrawnSortArrow;
using quorvel::test::DuringSearch;
using quorvel::test::SortArrow;

namespace {

// Creates any missing parent folders first, so callers can name nested paths such as "sub/d.bin"
// directly. QVERIFY and QCOMPARE return from this helper only, so a failed write is recorded while
// the calling test goes on.
void WriteFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(content), content.size());
}

// Content of `size` bytes, all equal to `fill`. Calls with the same size and fill give identical
// files, which is how the tests make duplicates. The same size with another fill gives a same-size
// file that is no duplicate.
QByteArray Bytes(int size, char fill) {
    return QByteArray(size, fill);
}

// The program's messages break lines with LF CR; a box shows each pair as one
// line feed.
const QString LineBreak = QStringLiteral("\n");

} // namespace

// Qt Test runs every private slot below as one test and calls init() before each one. Each test
// therefore starts with empty settings and file folders and new global state, and builds its
// windows on that state.
class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    // Folder that QUORVEL_CONFIG_DIR points to, where the settings file lives. init() replaces it
    // for each test, and the previous temporary folder is removed when the old pointer is dropped.
    std::unique_ptr<QTemporaryDir> config_;
    // Folder holding the files and subfolders that each test creates and then searches, lists or
    // drops.
    std::unique_ptr<QTemporaryDir> files_;
    // State the window is built on, passed by reference, so it must outlive every window made from
    // it. Tests that simulate a restart replace it before making the next window, so nothing
    // carries over in memory and only the settings file links the runs.
    std::unique_ptr<TGlobalState> globals_;

    // Each window is shown at once because the tests check isVisible(), focus and painted state,
    // and these need a visible window.
    std::unique_ptr<TMainForm> NewWindow() {
        auto w = std::make_unique<TMainForm>(*globals_);
        w->show();
        return w;
    }
    // Finds a control by object name anywhere below the window. A missing control calls qFatal,
    // which aborts the whole test run rather than failing a single test.
    template <class T> static T* Get(const TMainForm& w, const char* name) {
        T* child = w.findChild<T*>(QString::fromLatin1(name));
        if (!child) qFatal("no control %s", name);
        return child;
    }
    // Settings file inside this test's config folder. Tests write it before a window starts or
    // read it after a window closes.
    QString Ini() const { return config_->path() + QStringLiteral("/Quorvel.ini"); }
    // Root of the files each test searches or lists.
    QString Root() const { return files_->path(); }

    // The tree's node of `folder`, opening every node on the way down from
    // the volume that holds it; null when there is none.
    static QTreeWidgetItem* TreeNodeOf(QTreeWidget* tree, const QString& folder) {
        // Tree paths are byte strings ending in "/" (the volume "/" has path "/"). The target is
        // built the same way, with QFile::encodeName, so a name that is not UTF-8 still compares
        // byte for byte.
        const std::string target = QFile::encodeName(folder).toStdString() + "/";
        QTreeWidgetItem* node = nullptr;
        // Picks the volume whose path is the longest prefix of the target. For a target "/tmp/x/"
        // with volumes "/" and "/tmp/", both match, and "/tmp/" wins with length 5 over 1.
        size_t best = 0;
        QTreeWidgetItem* root = tree->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i) {
            const std::string p = TMainForm::GetNodePath(root->child(i));
            if (target.compare(0, p.size(), p) == 0 && p.size() > best) {
                best = p.size();
                node = root->child(i);
            }
        }
        // Descends one level per pass. Expanding a node makes the window list its subfolders, and
        // the child whose path is a prefix of the target becomes the next node. The loop ends on
        // the exact node, or with null when no child matches.
        while (node && TMainForm::GetNodePath(node) != target) {
            node->setExpanded(true);
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < node->childCount(); ++i) {
                const std::string p = TMainForm::GetNodePath(node->child(i));
                // Each child path is the parent path plus a name plus "/", and names hold no "/",
                // so at most one sibling can be a prefix of the target.
                if (target.compare(0, p.size(), p) == 0) next = node->child(i);
            }
            node = next;
        }
        return node;
    }

    // Two equal files and a third of the same size with other content, plus
    // a copy in a subfolder: one group of three.
    void MakeSmallTree() {
        // a.bin, b.bin and sub/d.bin hold the same 1000 bytes, so they form the group. c.bin has
        // the same size but other bytes, so it stays out. e.txt is alone in its size. Five files
        // are scanned in all.
        WriteFile(Root() + "/a.bin", Bytes(1000, 'x'));
        WriteFile(Root() + "/b.bin", Bytes(1000, 'x'));
        WriteFile(Root() + "/c.bin", Bytes(1000, 'y'));
        WriteFile(Root() + "/sub/d.bin", Bytes(1000, 'x'));
        WriteFile(Root() + "/sub/e.txt", Bytes(10, 'z'));
    }

  private slots:
    // The config variable is set before the globals are created, so every window made in the test
    // reads and writes this test's own empty settings folder.
    void init() {
        config_ = std::make_unique<QTemporaryDir>();
        files_ = std::make_unique<QTemporaryDir>();
        QVERIFY(config_->isValid() && files_->isValid());
        qputenv("QUORVEL_CONFIG_DIR", config_->path().toUtf8());
        globals_ = std::make_unique<TGlobalState>();
    }

    // With an empty config folder, the window must come up with its built-in defaults. The later
    // tests assume these defaults.
    void startStateWithoutSettingsFile() {
        auto w = NewWindow();
        // Name and version are joined with no separator between them.
        QCOMPARE(w->windowTitle(), QStringLiteral("Quorvel") + QLatin1String(ProductVersion));
        QCOMPARE(w->minimumSize(), QSize(760, 482));
        QCOMPARE(Get<QLineEdit>(*w, "FileTypesEdit")->text(), QStringLiteral("*.*"));
        QVERIFY(Get<QLineEdit>(*w, "FileTypesEdit")->isReadOnly());
        // The three protection options start checked.
        for (const char* name : {"ExcludeZeroCheck", "ProtectSysFoldersCheck", "ProtectSysFilesCheck"})
            QVERIFY2(Get<QCheckBox>(*w, name)->isChecked(), name);
        for (const char* name : {"MinSizeCheck", "MaxSizeCheck"})
            QVERIFY2(!Get<QCheckBox>(*w, name)->isChecked(), name);
        for (const char* name : {"MinSizeEdit", "MaxSizeEdit"}) {
            QCOMPARE(Get<QLineEdit>(*w, name)->text(), QStringLiteral("0"));
            QVERIFY2(!Get<QLineEdit>(*w, name)->isEnabled(), name);
            // Ten characters is the typing limit that keyFilterOfTheSizeEdits and
            // storedSizesShowWhole rely on.
            QCOMPARE(Get<QLineEdit>(*w, name)->maxLength(), 10);
        }
        for (const char* name : {"MinSizeBox", "MaxSizeBox"}) {
            QCOMPARE(Get<QComboBox>(*w, name)->currentText(), QStringLiteral("KB"));
            // Three units per size box. The later tests pick index 0 and index 2.
            QCOMPARE(Get<QComboBox>(*w, name)->count(), 3);
            QVERIFY2(!Get<QComboBox>(*w, name)->isEnabled(), name);
        }
        QCOMPARE(Get<QListWidget>(*w, "DirectoriesListBox")->count(), 0);
        // Defaults of the global state itself: the checksum comparison mode, saving the program
        // state on, and no search under way.
        QVERIFY(!w->Globals().CompareMode);
        QVERIFY(w->Globals().SaveProgramState);
        QVERIFY(w->Globals().Stopped);

        // Each button's caption as the form defines it.
        const struct {
            const char* name;
            const char* caption;
        } captions[] = {
            {"HelpButton", "帮助"},
            {"UpdateButton", "更新"},
            {"SettingsButton", "设置"},
            {"AboutButton", "关于"},
            {"AddDirButton", "添加"},
            {"RemoveDirButton", "清除"},
            {"RemoveAllButton", "移除"},
            {"DefineMasksButton", "自定义选择"},
            {"StartButton", "开始"},
            {"ExportListButton", "导出列表到文件"},
            {"SelectDuplicatesButton", "选择所有副本"},
            {"DeselectAllButton", "全部取消"},
            {"RenameSelectedButton", "重命名选定"},
            {"MoveSelectedButton", "移动到文件夹"},
            {"DeleteSelectedButton", "删除选定"},
        };
        // Each caption is compared as UTF-8 text.
        for (const auto& c : captions)
            QCOMPARE(Get<QPushButton>(*w, c.name)->text(), QString::fromUtf8(c.caption));
        // The select-duplicates button is created but hidden, while the delete button shows.
        QVERIFY(!Get<QPushButton>(*w, "SelectDuplicatesButton")->isVisible());
        QVERIFY(Get<QPushButton>(*w, "DeleteSelectedButton")->isVisible());
        QCOMPARE(Get<QCheckBox>(*w, "ProtectSysFilesCheck")->text(),
                 QStringLiteral("保护其他系统文件 (*.sys;*.ocx;*.drv;*.dll)"));
        // The trailing spaces are part of the label text and must match exactly.
        QCOMPARE(Get<QLabel>(*w, "Label2")->text(),
                 QStringLiteral("注意! 这个列表包含原始和重复文件. 请阅读 \"帮助\" 查看详情.   "));
        // The four counters start at zero, each in its own format: a count, "originals +
        // duplicates", "selected / total MB" and "MB + MB".
        QCOMPARE(Get<QLineEdit>(*w, "TotalFilesTextout")->text(), QStringLiteral("0"));
        QCOMPARE(Get<QLineEdit>(*w, "DuplicateTextout")->text(), QStringLiteral("0 + 0"));
        QCOMPARE(Get<QLineEdit>(*w, "SelectedTextout")->text(), QStringLiteral("0 / 0 MB"));
        QCOMPARE(Get<QLineEdit>(*w, "DiskUsingTextout")->text(), QStringLiteral("0 MB + 0 MB"));
        // Panel 0 holds the version, panel 1 the elapsed time and panel 2 the status. The search
        // tests read panels 1 and 2.
        QCOMPARE(w->StatusPanel(0)->text(), QStringLiteral(" 版本: ") + QLatin1String(ProductVersion));
        QCOMPARE(w->StatusPanel(1)->text(), QStringLiteral("00:00:00"));
        QCOMPARE(w->StatusPanel(2)->text(), QStringLiteral(" 状态： 等待"));

        auto* table = Get<QTableView>(*w, "AdvListView1");
        // The result table has its five columns before any search, and no rows.
        QCOMPARE(table->model()->columnCount(), 5);
        QCOMPARE(table->model()->rowCount(), 0);

        // The tree starts with its root open on the volumes, "/" first.
        auto* tree = Get<QTreeWidget>(*w, "TreeView1");
        // The tree has exactly one top-level node, the root. The root is expanded and lists at
        // least one volume.
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("My Computer"));
        QVERIFY(root->isExpanded());
        QVERIFY(root->childCount() >= 1);
        QCOMPARE(root->child(0)->text(0), QStringLiteral("/"));
        QCOMPARE(TMainForm::GetNodePath(root->child(0)), std::string("/"));
        // The volume shows an expand arrow before its subfolders have been listed, so the user can
        // open it.
        QCOMPARE(root->child(0)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    }

    // Every control a screen reader meets has a name to read; value boxes
    // are named by the label beside them and still read their value.
    void controlsHaveAccessibleNames() {
        auto w = NewWindow();
        // All widgets below the window are walked, then filtered down to the kinds a user can
        // operate or read.
        const QList<QWidget*> widgets = w->findChildren<QWidget*>();
        int checked = 0;
        for (QWidget* widget : widgets) {
            // Buttons, line edits, combo boxes, item views and progress bars count as interactive.
            // Labels and plain containers do not.
            const bool interactive = qobject_cast<QAbstractButton*>(widget) ||
                                     qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
                                     qobject_cast<QAbstractItemView*>(widget) ||
                                     qobject_cast<QProgressBar*>(widget);
            // Skipped: widgets in another top-level window, Qt's own "qt_" children, anything
            // placed directly inside an item view, and header views. This leaves the window's own
            // controls.
            if (!interactive || widget->window() != w.get() ||
                widget->objectName().startsWith(QLatin1String("qt_")) ||
                widget->parentWidget()->inherits("QAbstractItemView") || widget->inherits("QHeaderView"))
                continue;
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(face);
            // The failure message names the object, its class and its parent, so an unnamed
            // control can be found.
            QVERIFY2(!face->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(widget->objectName() + " " + widget->metaObject()->className() + " in " +
                                widget->parentWidget()->objectName()));
            ++checked;
        }
        // The lower bound fails the test if the filter above ever skips nearly everything.
        QVERIFY(checked >= 30);
        const struct {
            const char* name;
            const char* accessible;
        } named[] = {
            {"FileTypesEdit", "搜索文件:"},
            {"TotalFilesTextout", "已扫描文件:"},
            {"DuplicateTextout", "原始文件 + 重复文件:"},
            {"SelectedTextout", "已选定:"},
            {"DiskUsingTextout", "占用磁盘空间:"},
        };
        for (const auto& n : named) {
            // Each value box reads the caption of its label, with the colon, as its name.
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(Get<QWidget>(*w, n.name));
            QCOMPARE(face->text(QAccessible::Name), QString::fromUtf8(n.accessible));
        }
        QAccessibleInterface* total =
            QAccessible::queryAccessibleInterface(Get<QWidget>(*w, "TotalFilesTextout"));
        // The name comes from the label, but the value is still the box's content, "0" before any
        // search.
        QCOMPARE(total->text(QAccessible::Value), QStringLiteral("0"));
        // The fields the user cannot type in are read-only to a reader too;
        // the size edits, which he can, stay editable.
        for (const char* name : {"FileTypesEdit", "TotalFilesTextout", "DuplicateTextout", "SelectedTextout",
                                 "DiskUsingTextout"})
            quorvel::test::CheckReadOnlyToAccessibility(Get<QLineEdit>(*w, name));
        // The size edit starts disabled. Checking its box enables it, and only then is it checked
        // for being editable.
        Get<QCheckBox>(*w, "MinSizeCheck")->click();
        QAccessibleInterface* size = QAccessible::queryAccessibleInterface(Get<QWidget>(*w, "MinSizeEdit"));
        QVERIFY(size->state().editable && !size->state().readOnly && size->editableTextInterface());
        QAccessibleInterface* status = QAccessible::queryAccessibleInterface(w->StatusPanel(2));
        // The status panel's accessible name is its visible text.
        QCOMPARE(status->text(QAccessible::Name), QStringLiteral(" 状态： 等待"));
    }

    // Which mounts the tree offers, and with which picture.
    void volumeKindsAndPictures() {
        // Each row gives a mount as the volume code sees it: file system type, device and mount
        // point. It also gives whether the tree offers the mount and, if it does, the picture it
        // uses.
        const struct {
            const char* type;
            const char* device;
            const char* mount;
            bool offered;
            int image;
        } cases[] = {
            {"ext4", "/dev/sda2", "/", true, ImageFixedDisk},
            {"overlay", "overlay", "/", true, ImageFixedDisk},
            {"ext4", "/dev/sda3", "/home", true, ImageFixedDisk},
            {"vfat", "/dev/sdb1", "/media/ann/STICK", true, ImageRemovable},
            {"exfat", "/dev/sdc1", "/run/media/ann/CARD", true, ImageRemovable},
            {"iso9660", "/dev/sr0", "/media/ann/DISC", true, ImageCdRom},
            {"nfs4", "server:/export", "/net/share", true, ImageNetwork},
            {"fuse.sshfs", "ann@host:", "/home/ann/remote", true, ImageNetwork},
            {"tmpfs", "tmpfs", "/tmp", true, ImageRemovable},
            {"proc", "proc", "/proc", false, 0},
            {"sysfs", "sysfs", "/sys", false, 0},
            {"tmpfs", "tmpfs", "/run/user/1000", false, 0},
            {"tmpfs", "tmpfs", "/dev/shm", false, 0},
            {"squashfs", "/dev/loop3", "/snap/core/1", false, 0},
            {"ext4", "/dev/loop7", "/mnt/image", false, 0},
            {"cgroup2", "cgroup2", "/sys/fs/cgroup", false, 0},
        };
        // These are free functions called without a window. The picture is compared only for
        // offered mounts, so the 0 in the refused rows is never checked.
        for (const auto& c : cases) {
            QCOMPARE(IsUserVolume(c.type, c.device, c.mount), c.offered);
            if (c.offered) QCOMPARE(DriveImage(c.type, c.device, c.mount), c.image);
        }
    }

    // The help button's page ships inside the program and opens as a file.
    void helpPageIsThere() {
        // The cache home is redirected into this test's temporary folder before the page path is
        // requested.
        qputenv("XDG_CACHE_HOME", files_->path().toUtf8());
        const QString path = HelpPagePath();
        QVERIFY(!path.isEmpty());
        QFile page(path);
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        QVERIFY(text.contains(QStringLiteral("Quorvel")));
        QVERIFY(text.contains(QStringLiteral("开始")));
        // The page title carries the version inside a fixed pattern, with an en dash before
        // "Help".
        QVERIFY(text.contains(QStringLiteral("<title>Quorvel %1 – Help</title>").arg(ProductVersion)));
    }

    void sizeCheckBoxesEnableTheirInputs() {
        auto w = NewWindow();
        // Each tuple gives the names of one size row: its check box, edit and unit box. Both rows
        // get the same steps.
        for (const auto& [check, edit, box] : {std::tuple{"MinSizeCheck", "MinSizeEdit", "MinSizeBox"},
                                               std::tuple{"MaxSizeCheck", "MaxSizeEdit", "MaxSizeBox"}}) {
            auto* c = Get<QCheckBox>(*w, check);
            // A real mouse click, five pixels from the left edge at mid height, goes through the
            // widget's own event handling, unlike click().
            QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(5, c->height() / 2));
            QVERIFY(c->isChecked());
            QVERIFY(Get<QLineEdit>(*w, edit)->isEnabled());
            QVERIFY(Get<QComboBox>(*w, box)->isEnabled());
            Get<QLineEdit>(*w, edit)->setText(QStringLiteral("12"));
            // The values are changed while the inputs are enabled, so the check below proves they
            // survive being disabled.
            Get<QComboBox>(*w, box)->setCurrentIndex(2);
            // Space toggles the box as the keyboard does, and must disable both inputs again.
            QTest::keyClick(c, Qt::Key_Space);
            QVERIFY(!c->isChecked());
            QVERIFY(!Get<QLineEdit>(*w, edit)->isEnabled());
            QVERIFY(!Get<QComboBox>(*w, box)->isEnabled());
            // Disabled inputs keep their values.
            QCOMPARE(Get<QLineEdit>(*w, edit)->text(), QStringLiteral("12"));
            QCOMPARE(Get<QComboBox>(*w, box)->currentIndex(), 2);
        }
    }

    void keyFilterOfTheSizeEdits() {
        auto w = NewWindow();
        // The decimal point is pinned to "." by main(), and the key filter uses it to decide which
        // separator it accepts.
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral("."));
        auto* check = Get<QCheckBox>(*w, "MinSizeCheck");
        check->click();
        auto* edit = Get<QLineEdit>(*w, "MinSizeEdit");
        edit->setFocus();
        edit->clear();

        // Comma is accepted and turned into the locale's point, so "1,5" shows as "1.5".
        QTest::keyClicks(edit, QStringLiteral("1,5"));
        QCOMPARE(edit->text(), QStringLiteral("1.5"));
        // With a point already present, both further separators are dropped, so ".,2" after "1.5"
        // adds only the "2".
        QTest::keyClicks(edit, QStringLiteral(".,2"));
        QCOMPARE(edit->text(), QStringLiteral("1.52"));
        // Letters, space, signs and an exponent are all refused, so the text is unchanged.
        QTest::keyClicks(edit, QStringLiteral("ab -+e"));
        QCOMPARE(edit->text(), QStringLiteral("1.52"));
        // Backspace is not filtered and removes the last character.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QStringLiteral("1.5"));

        // Paste arrives as a control character and is swallowed.
        QApplication::clipboard()->setText(QStringLiteral("777"));
        // The clipboard holds digits the filter would accept if typed, so an unchanged text proves
        // the paste was refused.
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("1.5"));

        edit->clear();
        // Fifteen digits are typed and only ten remain, cut by the edit's maximum length.
        QTest::keyClicks(edit, QStringLiteral("123456789012345"));
        QCOMPARE(edit->text(), QStringLiteral("1234567890"));

        auto* maxCheck = Get<QCheckBox>(*w, "MaxSizeCheck");
        maxCheck->click();
        auto* maxEdit = Get<QLineEdit>(*w, "MaxSizeEdit");
        maxEdit->clear();
        // The maximum edit uses the same filter. "x" is refused, a leading point is kept, and the
        // trailing comma is a second separator, so ".7" remains.
        QTest::keyClicks(maxEdit, QStringLiteral("x.7,"));
        QCOMPARE(maxEdit->text(), QStringLiteral(".7"));

        // Keys that edit, move or run a shortcut are no typed characters.
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char* text;
        } keys[] = {
            {Qt::Key_Home, {}, "1234"},
            {Qt::Key_Delete, {}, "234"},
            {Qt::Key_Right, {}, "234"},
            {Qt::Key_Delete, {}, "24"},
            {Qt::Key_End, {}, "24"},
            {Qt::Key_Backspace, {}, "2"},
            {Qt::Key_A, Qt::ControlModifier, "2"},
            {Qt::Key_Delete, {}, ""},
        };
        // The minimum edit takes the focus back from the maximum edit before the keys are sent.
        edit->setFocus();
        edit->setText(QStringLiteral("1234"));
        for (const auto& k : keys) {
            QTest::keyClick(edit, k.key, k.modifiers);
            QCOMPARE(edit->text(), QString::fromLatin1(k.text));
        }
        // Tab and Shift+Tab leave the edit.
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            edit->setFocus();
            QCOMPARE(w->focusWidget(), edit);
            QTest::keyClick(edit, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            // The failure message names the key that failed to move the focus.
            QVERIFY2(w->focusWidget() != edit, qPrintable(QKeySequence(key).toString()));
        }
    }

    // A stored size longer than what may be typed is shown whole, and stays
    // whole across a close; typing still stops at ten characters.
    void storedSizesShowWhole() {
        // Both stored sizes are longer than the ten characters the edits accept when typing: the
        // minimum has 11 and the maximum 12.
        WriteFile(Ini(), "[FileSize Options]\nMinSizeEnable=1\nMinSize=0.123456789\nMinSizeUnit=1\n"
                         "MaxSizeEnable=1\nMaxSize=123456789012\nMaxSizeUnit=1\n");
        // The first start reads the written file. The second reads what the first close saved,
        // which proves the save keeps the long values whole. Fresh globals each time leave only
        // the file to carry them.
        for (int start = 0; start < 2; ++start) {
            globals_ = std::make_unique<TGlobalState>();
            auto w = NewWindow();
            auto* minEdit = Get<QLineEdit>(*w, "MinSizeEdit");
            auto* maxEdit = Get<QLineEdit>(*w, "MaxSizeEdit");
            QCOMPARE(minEdit->text(), QStringLiteral("0.123456789"));
            QCOMPARE(maxEdit->text(), QStringLiteral("123456789012"));
            // close() returns true, so nothing stopped the window from closing.
            QVERIFY(w->close());
        }
        // This third window reuses the globals of the second start and shows the same stored
        // values.
        auto w = NewWindow();
        auto* maxEdit = Get<QLineEdit>(*w, "MaxSizeEdit");
        // Moves the cursor to the end without selecting, so a typed key would be appended.
        maxEdit->end(false);
        // At 12 characters, already over the limit, a typed digit is refused and the text stays
        // whole.
        QTest::keyClick(maxEdit, Qt::Key_3);
        QCOMPARE(maxEdit->text(), QStringLiteral("123456789012"));
        // Two Backspaces leave "1234567890", exactly ten characters, so the next digit is refused
        // again.
        QTest::keyClick(maxEdit, Qt::Key_Backspace);
        QTest::keyClick(maxEdit, Qt::Key_Backspace);
        QTest::keyClick(maxEdit, Qt::Key_3);
        QCOMPARE(maxEdit->text(), QStringLiteral("1234567890"));
    }

    void foldersFromTheTree() {
        // A folder name that is not UTF-8 must reach the list as its bytes.
        const QByteArray odd = QFile::encodeName(Root()) + "/bad\xff\xfe name";
        // POSIX mkdir takes the raw bytes, which a QString path could not carry.
        QCOMPARE(::mkdir(odd.constData(), 0700), 0);
        // plain gets a subfolder and the odd folder gets none, so their expand arrows must differ.
        QVERIFY(QDir().mkpath(Root() + "/plain/inner"));

        auto w = NewWindow();
        auto* tree = Get<QTreeWidget>(*w, "TreeView1");
        auto* list = Get<QListWidget>(*w, "DirectoriesListBox");

        // The root adds nothing.
        tree->setCurrentItem(tree->topLevelItem(0));
        Get<QPushButton>(*w, "AddDirButton")->click();
        QCOMPARE(list->count(), 0);

        // Walk down from the volume that holds the temporary folder.
        const std::string target = QFile::encodeName(Root()).toStdString() + "/";
        QTreeWidgetItem* node = TreeNodeOf(tree, Root());
        QVERIFY(node);
        node->setExpanded(true);
        // The temporary root is fresh, so it holds just the two folders made above.
        QCOMPARE(node->childCount(), 2);
        QTreeWidgetItem* badNode = nullptr;
        QTreeWidgetItem* plainNode = nullptr;
        for (int i = 0; i < 2; ++i)
            (node->child(i)->text(0) == QStringLiteral("plain") ? plainNode : badNode) = node->child(i);
        QVERIFY(badNode && plainNode);
        // plain has a subfolder and shows an arrow. The odd folder is empty and shows none.
        QCOMPARE(plainNode->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        QCOMPARE(badNode->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);

        tree->setCurrentItem(badNode);
        Get<QPushButton>(*w, "AddDirButton")->click();
        tree->setCurrentItem(plainNode);
        Get<QPushButton>(*w, "AddDirButton")->click();
        // The same folder may appear more than once: after this, plain is listed twice.
        Get<QPushButton>(*w, "AddDirButton")->click(); // twice is allowed
        // Dragging a tree node onto the list adds it; anything else is refused.
        QVERIFY(w->DirectoriesListBoxDragOver(tree));
        QVERIFY(!w->DirectoriesListBoxDragOver(list));
        QVERIFY(!w->DirectoriesListBoxDragOver(nullptr));
        // Dropping from the tree adds the tree's current node, plain, a third time. Dropping from
        // the list adds nothing.
        w->DirectoriesListBoxDragDrop(tree);
        w->DirectoriesListBoxDragDrop(list);

        // In order: the odd folder as raw bytes, then plain three times, each with a trailing "/".
        const std::vector<std::string> expected = {odd.toStdString() + "/", target + "plain/",
                                                   target + "plain/", target + "plain/"};
        QCOMPARE(w->Folders(), expected);

        // Every expansion lists afresh: a removed subfolder disappears.
        plainNode->setExpanded(true);
        QCOMPARE(plainNode->childCount(), 1);
        QCOMPARE(plainNode->child(0)->text(0), QStringLiteral("inner"));
        QVERIFY(QDir(Root() + "/plain/inner").removeRecursively());
        plainNode->setExpanded(false);
        plainNode->setExpanded(true);
        QCOMPARE(plainNode->childCount(), 0);

        // Delete removes the selected entry; nothing selected removes nothing.
        list->clearSelection();
        list->setCurrentRow(-1);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->count(), 4);
        // After a removal nothing is selected: a second Delete or 清除 must
        // not take the next folder, which the user never chose.
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->count(), 3);
        QVERIFY(list->selectedItems().isEmpty());
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->count(), 3);
        // The remove button follows the same rule: it removes the selected row once, then nothing
        // until a row is chosen again.
        list->setCurrentRow(0);
        Get<QPushButton>(*w, "RemoveDirButton")->click();
        QCOMPARE(list->count(), 2);
        Get<QPushButton>(*w, "RemoveDirButton")->click();
        QCOMPARE(list->count(), 2);
        // Remove-all empties the list whatever is selected.
        Get<QPushButton>(*w, "RemoveAllButton")->click();
        QCOMPARE(list->count(), 0);
        // QTemporaryDir cannot remove a name that is not UTF-8.
        QCOMPARE(::rmdir(odd.constData()), 0);
    }

    // Subfolders are listed as a file manager lists them, whatever order the
    // file system keeps them in: letter case aside, numbers by value.
    void treeListsFoldersInNameOrder() {
        // The folders are created in a scrambled order, so the expected order below cannot come
        // from creation order.
        const QStringList names{"img10", "b", "Img1", "a10", "img9", "A2", "2020", "999", "照片"};
        for (const QString& name : names)
            QVERIFY(QDir().mkpath(Root() + "/" + name));
        auto w = NewWindow();
        QTreeWidgetItem* node = TreeNodeOf(Get<QTreeWidget>(*w, "TreeView1"), Root());
        QVERIFY(node);
        node->setExpanded(true);
        QStringList shown;
        for (int i = 0; i < node->childCount(); ++i)
            shown << node->child(i)->text(0);
        // Runs of digits compare by value, so 999 comes before 2020 and img9 before img10. Case is
        // ignored, so A2 comes before a10 and b before Img1. The CJK name sorts after the Latin
        // ones.
        QCOMPARE(shown, (QStringList{"999", "2020", "A2", "a10", "b", "Img1", "img9", "img10", "照片"}));
    }

    // Ctrl+V in the folder list takes what a file manager copied as if it
    // were dropped, and text as paths, one a line; a character typed into the
    // list opens a line for a path, which Enter adds. A path adds a folder
    // only when it is one, or the folder of an existing file.
    void foldersTypedOrPasted() {
        MakeSmallTree();
        WriteFile(Root() + "/with space/f.txt", "1");
        // HOME is saved, then pointed at the test root so "~" expands into the test files. It is
        // restored at the end.
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(Root()));
        auto w = NewWindow();
        // The window must be the active window for the keyboard focus checks below to hold.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        auto* list = Get<QListWidget>(*w, "DirectoriesListBox");
        const std::string base = QFile::encodeName(Root()).toStdString();

        // Text, as copied from a terminal or a document.
        list->setFocus();
        // Line by line: the padded sub path is trimmed; "~/with space" has its CR dropped and "~"
        // expanded; a.bin is a file, so its folder, the root, is added; both missing paths, the
        // relative path and the empty line add nothing; the file URL gives "with space" again.
        // That makes four entries, none with a trailing "/".
        QGuiApplication::clipboard()->setText("  " + Root() + "/sub  \n~/with space\r\n" + Root() +
                                              "/a.bin\n" + Root() + "/missing\n" + Root() +
                                              "/missing/x.bin\nrelative/sub\n\n" +
                                              QUrl::fromLocalFile(Root() + "/with space").toString() + "\n");
        QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->Folders(),
                 (std::vector<std::string>{base + "/sub", base + "/with space", base, base + "/with space"}));

        // Items a file manager copied: as a drop of them.
        list->clear();
        // The clipboard takes ownership of the mime data. It carries URLs and a text, and only the
        // URLs are used.
        auto* copied = new QMimeData;
        copied->setUrls({QUrl::fromLocalFile(Root() + "/sub"), QUrl::fromLocalFile(Root() + "/sub/d.bin")});
        copied->setText(QStringLiteral("/nonexistent"));
        QGuiApplication::clipboard()->setMimeData(copied);
        // Shift+Insert pastes as Ctrl+V does. The folder and the file inside it both give sub.
        QTest::keyClick(list, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(w->Folders(), (std::vector<std::string>{base + "/sub", base + "/sub"}));

        // Typed: the first character opens the line, Enter adds the folder
        // and gives the keyboard back to the list.
        list->clear();
        // The path line exists before any typing but stays hidden until a character is typed.
        auto* line = Get<QLineEdit>(*w, "FolderPathEdit");
        QVERIFY(!line->isVisible());
        // The typed slash opens the line with that slash as its text. The line takes the focus and
        // lies inside the list's area.
        QTest::keyClick(list, Qt::Key_Slash);
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), QStringLiteral("/"));
        QVERIFY(line->hasFocus());
        QVERIFY(list->rect().contains(line->geometry()));
        // The leading slash is already in the line, so the rest of the path is typed without it.
        // The path names a file, so its folder, sub, is added.
        QTest::keyClicks(line, Root().mid(1) + "/sub/d.bin");
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(w->Folders(), std::vector<std::string>{base + "/sub"});
        QVERIFY(!line->isVisible());
        QVERIFY(list->hasFocus());

        // A path that is not there adds nothing and stays to be put right;
        // Escape gives up.
        QTest::keyClick(list, Qt::Key_AsciiTilde);
        QTest::keyClicks(line, "/nowhere");
        QTest::keyClick(line, Qt::Key_Return);
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), QStringLiteral("~/nowhere"));
        QCOMPARE(w->Folders().size(), size_t(1));
        // Escape closes the line without adding anything and returns the focus to the list.
        QTest::keyClick(line, Qt::Key_Escape);
        QVERIFY(!line->isVisible());
        QVERIFY(list->hasFocus());
        // Delete and Space are still the list's.
        list->setCurrentRow(0);
        // Space and Delete are not typed characters for the line: Space leaves the line closed,
        // and Delete removes the selected folder.
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(!line->isVisible());
        QTest::keyClick(list, Qt::Key_Delete);
        QVERIFY(w->Folders().empty());
        qputenv("HOME", home);
    }

    void foldersDroppedFromAFileManager() {
        MakeSmallTree();
        WriteFile(Root() + "/with space/f.txt", "1");
        auto w = NewWindow();
        auto* list = Get<QListWidget>(*w, "DirectoriesListBox");
        // The root is URL-encoded here, so the folder with a space is written as "%20" in the
        // list.
        const QByteArray root = QUrl::fromLocalFile(Root()).toEncoded();

        QMimeData mime;
        // Entry by entry: the comment line is skipped; d.bin and sub both give sub; the encoded
        // f.txt gives "with space"; the missing folder, the http URL and the file at the root of
        // the file system are handled by the rules checked below.
        mime.setData("text/uri-list", "# a comment\r\n" + root + "/sub/d.bin\r\n" + root + "/sub\r\n" + root +
                                          "/with%20space/f.txt\r\n" + root +
                                          "/missing/x.bin\r\nhttp://example.invalid/x\r\nfile:///a.txt\r\n");
        // The events go to the list's viewport, where a real drag over the list arrives.
        QWidget* target = list->viewport();
        // The drag enter must be accepted first, because a real drag only drops where it was
        // accepted.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());

        const std::string base = QFile::encodeName(Root()).toStdString();
        // A file in the root of the file system gives "/", if there is one.
        std::vector<std::string> expected = {base + "/sub", base + "/sub", base + "/with space"};
        if (QFileInfo::exists(QStringLiteral("/"))) expected.push_back("/");
        QCOMPARE(w->Folders(), expected);

        // Dropped on the window itself, the same rule applies.
        list->clear();
        QMimeData single;
        single.setUrls({QUrl::fromLocalFile(Root() + "/a.bin")});
        QDragEnterEvent enterWindow(QPoint(5, 5), Qt::CopyAction, &single, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.get(), &enterWindow);
        QVERIFY(enterWindow.isAccepted());
        QDropEvent onWindow(QPointF(5, 5), Qt::CopyAction, &single, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.get(), &onWindow);
        QVERIFY(onWindow.isAccepted());
        QCOMPARE(w->Folders().size(), size_t(1));
        QCOMPARE(w->Folders().front(), base);

        // The folder part on its own: "/a.txt" gives "/", "/p/q/a.txt" gives "/p/q" with no
        // trailing slash, and a bare name gives an empty string.
        QCOMPARE(DroppedFolderPart("/a.txt"), std::string("/"));
        QCOMPARE(DroppedFolderPart("/p/q/a.txt"), std::string("/p/q"));
        QCOMPARE(DroppedFolderPart("a.txt"), std::string());
    }

    void refusalsShowTheirBoxes() {
        auto w = NewWindow();
        auto* start = Get<QPushButton>(*w, "StartButton");
        const QString none = QStringLiteral("Please, add one or more directories to search.");
        const QString masks = QStringLiteral("Please, add one or more file masks.");
        const QString bounds =
            QStringLiteral("Min File Size is bigger than Max File Size. Please, fix this.");

        // No folder.
        auto seen = AnswerNextBox();
        start->click();
        QVERIFY(seen->shown);
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QCOMPARE(seen->text, none);
        // A refused start leaves the window waiting: the status, the Start caption, the folder
        // buttons and the disabled size edit are all unchanged.
        QCOMPARE(w->StatusPanel(2)->text(), QStringLiteral(" Status: Waiting"));
        QCOMPARE(start->text(), QStringLiteral("开始"));
        QVERIFY(Get<QPushButton>(*w, "AddDirButton")->isEnabled());
        QVERIFY(!Get<QLineEdit>(*w, "MinSizeEdit")->isEnabled());

        // Bounds cross (checked before the folders).
        Get<QListWidget>(*w, "DirectoriesListBox")->clear();
        Get<QCheckBox>(*w, "MinSizeCheck")->click();
        Get<QLineEdit>(*w, "MinSizeEdit")->setText(QStringLiteral("2"));
        Get<QCheckBox>(*w, "MaxSizeCheck")->click();
        Get<QLineEdit>(*w, "MaxSizeEdit")->setText(QStringLiteral("1"));
        seen = AnswerNextBox();
        start->click();
        QCOMPARE(seen->text, bounds);
        QCOMPARE(w->StatusPanel(2)->text(), QStringLiteral(" Status: Waiting"));
        // The minimum edit stays enabled after the refusal, with its value in place.
        QVERIFY(Get<QLineEdit>(*w, "MinSizeEdit")->isEnabled());

        // No mask.
        Get<QCheckBox>(*w, "MinSizeCheck")->click();
        w->AddFolder(QFile::encodeName(Root()).toStdString());
        Get<QLineEdit>(*w, "FileTypesEdit")->setText(QStringLiteral("  "));
        seen = AnswerNextBox();
        start->click();
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QCOMPARE(seen->text, masks);
        QCOMPARE(w->StatusPanel(2)->text(), QStringLiteral(" Status: Waiting"));
        // Nothing ran: no rows, the stopped flag still set, and no search under way.
        QCOMPARE(Get<QTableView>(*w, "AdvListView1")->model()->rowCount(), 0);
        QVERIFY(w->Globals().Stopped);
        QVERIFY(!w->SearchRunning());
    }

    // A box shows the message line for line: each LF CR pair is one break,
    // and a file name in it is never read as markup.
    void messageBoxesShowPlainLines() {
        // First case: each "\n\r" pair in the message becomes one "\n". Second case: the angle
        // brackets pass through unchanged in an error box.
        const struct {
            bool error;
            const char* message;
            const char* shown;
        } cases[] = {
            {false, "Search finished.\n\r\n\rScanned: 5 files\n\rFound: 3 files",
             "Search finished.\n\nScanned: 5 files\nFound: 3 files"},
            {true, "Unable to write to /tmp/<b>x</b>/Quorvel.ini",
             "Unable to write to /tmp/<b>x</b>/Quorvel.ini"},
        };
        for (const auto& c : cases) {
            auto seen = AnswerNextBox();
            (c.error ? ShowErrorBox : ShowInformationBox)(nullptr, QString::fromUtf8(c.message));
            QVERIFY(seen->shown);
            QCOMPARE(seen->icon, c.error ? QMessageBox::Critical : QMessageBox::Information);
            QCOMPARE(seen->text, QString::fromUtf8(c.shown));
            // Plain-text format is what keeps the "<b>" of the second case from being rendered as
            // markup.
            QCOMPARE(seen->format, Qt::PlainText);
        }
    }

    void searchFillsRowsLabelsAndOutcome() {
        MakeSmallTree();
        auto w = NewWindow();
        w->AddFolder(QFile::encodeName(Root()).toStdString());
        // The second folder lies inside the first, so the search scans 5 files, not 7.
        w->AddFolder(QFile::encodeName(Root()).toStdString() + "/sub"); // inside the first: walked once
        auto seen = AnswerNextBox();
        Get<QPushButton>(*w, "StartButton")->click();
        QVERIFY(seen->shown);
        QCOMPARE(seen->icon, QMessageBox::Information);
        // The title is padded with 36 spaces. Found 3 splits into 1 original and 2 duplicates, and
        // c.bin, of equal size but other content, is not counted.
        const QString expected =
            QStringLiteral("Search finished.") + QString(36, u' ') + LineBreak + LineBreak +
            QStringLiteral("Scanned: 5 files") + LineBreak + QStringLiteral("Found: 3 files") + LineBreak +
            QStringLiteral(" including: ") + LineBreak + QStringLiteral("    Original files: 1") + LineBreak +
            QStringLiteral("    Duplicate files: 2");
        QCOMPARE(seen->text, expected);
        QCOMPARE(Get<QLineEdit>(*w, "TotalFilesTextout")->text(), QStringLiteral("5"));
        // The counter shows originals plus duplicates, 1 + 2, matching the box.
        QCOMPARE(Get<QLineEdit>(*w, "DuplicateTextout")->text(), QStringLiteral("1 + 2"));
        // The disk usage figures depend on the file system, so only the "a + b" form is checked.
        QVERIFY(Get<QLineEdit>(*w, "DiskUsingTextout")->text().contains(QStringLiteral(" + ")));
        QCOMPARE(w->StatusPanel(2)->text(), QStringLiteral(" Status: Search finished."));
        // Its designed caption again, as before the first search.
        QCOMPARE(Get<QPushButton>(*w, "StartButton")->text(), QStringLiteral("开始"));

        auto* table = Get<QTableView>(*w, "AdvListView1");
        QAbstractItemModel* model = table->model();
        // Only the three equal files get rows, and each of them shows "1" in column 2.
        QCOMPARE(model->rowCount(), 3);
        QStringList names;
        for (int r = 0; r < 3; ++r) {
            names << model->index(r, 0).data().toString();
            QCOMPARE(model->index(r, 2).data().toString(), QStringLiteral("1"));
        }
        // The names are sorted before comparing, so the order of rows within the group does not
        // matter.
        names.sort();
        QCOMPARE(names, (QStringList{"a.bin", "b.bin", "d.bin"}));
        // Sorted by group, ascending: the arrow points up.
        QVERIFY(table->horizontalHeader()->isSortIndicatorShown());
        // DrawnSortArrow reads the arrow as the header paints it, so this checks what the user
        // sees, not only the model's sort state.
        QCOMPARE(DrawnSortArrow(table->horizontalHeader()),
                 (SortArrow{DupListModel::ColGroup, QStyleOptionHeader::SortUp}));

        // No duplicates at all: the short message, and the previous rows are gone.
        Get<QLineEdit>(*w, "FileTypesEdit")->setText(QStringLiteral("*.txt"));
        seen = AnswerNextBox();
        Get<QPushButton>(*w, "StartButton")->click();
        QCOMPARE(seen->text, QStringLiteral("Search finished.") + QString(36, u' ') + LineBreak + LineBreak +
                                 QStringLiteral("Scanned: 1 files") + LineBreak +
                                 QStringLiteral("Duplicates Found: 0 "));
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(Get<QLineEdit>(*w, "DuplicateTextout")->text(), QStringLiteral("0 + 0"));
    }

    // A copy sent to the trash earlier is no twin of the live file: the trash
    // met inside a chosen folder is not searched, the trash chosen itself is.
    void theTrashIsSearchedOnlyWhenChosen() {
        // The data home is saved and pointed into the test tree, so the trash is
        // Root/home/.local/share/Trash with its files and info folders.
        const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(Root() + "/home/.local/share"));
        // The copy in the trash has the same 1000 bytes as the live file, so it would pair with it
        // if it were searched.
        WriteFile(Root() + "/home/docs/report.odt", Bytes(1000, 'r'));
        WriteFile(Root() + "/home/.local/share/Trash/files/report.odt", Bytes(1000, 'r'));
        WriteFile(Root() + "/home/.local/share/Trash/info/report.odt.trashinfo",
                  "[Trash Info]\nPath=/home/docs/report.odt\n");
        auto w = NewWindow();
        // Only home is chosen. The trash below it is not entered, so one file is scanned and there
        // are no rows.
        w->AddFolder(QFile::encodeName(Root() + "/home").toStdString());
        auto seen = AnswerNextBox();
        Get<QPushButton>(*w, "StartButton")->click();
        QVERIFY(seen->text.contains(QStringLiteral("Scanned: 1 files")));
        QCOMPARE(Get<QTableView>(*w, "AdvListView1")->model()->rowCount(), 0);

        // The trash folder itself is added beside home, so its copy is searched and pairs with the
        // live file in two rows.
        w->AddFolder(QFile::encodeName(Root() + "/home/.local/share/Trash").toStdString());
        seen = AnswerNextBox();
        Get<QPushButton>(*w, "StartButton")->click();
        QCOMPARE(Get<QTableView>(*w, "AdvListView1")->model()->rowCount(), 2);
        // isNull tells an unset variable from an empty one, so an unset variable is unset again
        // instead of being left empty.
        if (oldDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldDataHome);
    }

    // Remembered checksums: a window left as it came writes no cache, nor
    // does the byte-by-byte mode; with the setting on, the same groups and
    // the database in the user's cache folder.
    void checksumCacheOnlyWhenChosen() {
        MakeSmallTree();
        // The cache home lies inside the config folder, so the database it may hold goes away with
        // the test.
        const QString cacheHome = config_->path() + "/cache";
        const QString db = cacheHome + "/Quorvel/checksums.sqlite";
        const QByteArray oldCacheHome = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome));
        auto w = NewWindow();
        w->AddFolder(QFile::encodeName(Root()).toStdString());
        auto* model = Get<QTableView>(*w, "AdvListView1")->model();
        // The steps run in order on one file, which is never deleted. The second step shows no
        // file only because the first wrote none, and the third is the first to create it.
        const struct {
            bool remember, byteByByte, written;
        } steps[] = {{false, false, false}, {true, true, false}, {true, false, true}};
        for (const auto& step : steps) {
            // The options are set on the globals directly, without the settings dialog. Each
            // search must still find the same three rows.
            w->Globals().RememberChecksums = step.remember;
            w->Globals().CompareMode = step.byteByByte;
            auto seen = AnswerNextBox();
            Get<QPushButton>(*w, "StartButton")->click();
            QVERIFY(seen->shown);
            QCOMPARE(model->rowCount(), 3);
            QCOMPARE(QFileInfo::exists(db), step.written);
        }
        if (oldCacheHome.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", oldCacheHome);
    }

    void stopDuringASearchThenSearchAgain() {
        // The sizes 100 + i % 7 give seven sizes, each shared by at least 42 identical files. The
        // 300 files therefore form 7 groups: 7 originals and 293 duplicates.
        for (int i = 0; i < 300; ++i)
            WriteFile(Root() + QStringLiteral("/d%1/f.bin").arg(i), Bytes(100 + i % 7, 'q'));
        auto w = NewWindow();
        w->AddFolder(QFile::encodeName(Root()).toStdString());
        auto* start = Get<QPushButton>(*w, "StartButton");

        QStringList seenWhileRunning;
        QString elapsedPanel, statusPanel;
        // The function passed here runs during the search that the click below starts. It reads
        // the window's state while the search runs and ends with a click that stops the search.
        DuringSearch(*w, [&] {
            // What the status timer writes at its next tick.
            w->AsyncTimerTimer();
            elapsedPanel = w->StatusPanel(1)->text();
            statusPanel = w->StatusPanel(2)->text();
            // While running, Start reads "Stop" and the add button is disabled, while the tree
            // stays enabled.
            seenWhileRunning << start->text();
            seenWhileRunning << (Get<QPushButton>(*w, "AddDirButton")->isEnabled() ? "enabled" : "disabled");
            seenWhileRunning << (Get<QWidget>(*w, "TreeView1")->isEnabled() ? "enabled" : "disabled");
            start->click();
        });
        // The click starts the search and returns once the search has ended and its box has been
        // answered.
        auto seen = AnswerNextBox();
        start->click();
        QCOMPARE(seenWhileRunning, (QStringList{"Stop", "disabled", "enabled"}));
        // The elapsed panel shows hh:mm:ss. The status panel names the scan and ends with a file
        // count.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(elapsedPanel).hasMatch(),
                 qPrintable(elapsedPanel));
        QVERIFY2(statusPanel.startsWith(QStringLiteral(" Status: Scan \"")) && statusPanel.endsWith(" Files"),
                 qPrintable(statusPanel));
        QVERIFY(seen->shown);
        QCOMPARE(seen->icon, QMessageBox::Information);
        // The box title is padded with 22 spaces. The stop came before any comparison, so there
        // are no rows, and the controls are back as before.
        QCOMPARE(seen->text, QStringLiteral("Search interrupted.") + QString(22, u' '));
        QCOMPARE(w->StatusPanel(2)->text(), QStringLiteral(" Status: Search interrupted."));
        QCOMPARE(Get<QTableView>(*w, "AdvListView1")->model()->rowCount(), 0);
        QCOMPARE(start->text(), QStringLiteral("开始"));
        QVERIFY(Get<QPushButton>(*w, "AddDirButton")->isEnabled());

        // Clicks while a stopped search winds down start no second search
        // inside it: one search, one box.
        w->SetYieldInterval(0);
        int clicks = 0;
        // The timer is parented to the application and deleted later, after the test is done with
        // it.
        auto* clicker = new QTimer(qApp);
        QObject::connect(clicker, &QTimer::timeout, [&] {
            // Clicks only while a search runs, at most five. The first click stops the search, and
            // any later ones fall in the wind-down.
            if (w->SearchRunning() && clicks < 5) {
                ++clicks;
                start->click();
            }
        });
        clicker->start(0);
        auto boxes = AnswerNextBox(20000, true);
        start->click();
        clicker->stop();
        clicker->deleteLater();
        // At least one click must land after the stopping one, or the check for a single box would
        // prove nothing.
        QVERIFY(clicks >= 2);
        // Exactly one box for all the clicks shows that no click inside the wind-down started a
        // second search.
        QCOMPARE(boxes->count, 1);
        QVERIFY(boxes->text.startsWith(QStringLiteral("Search interrupted.")));
        QVERIFY(!w->SearchRunning());
        QVERIFY(w->Globals().Stopped);
        // The watcher is dropped before the default yield interval is restored and the next search
        // starts.
        boxes.reset();
        w->SetYieldInterval(WindowSearchObserver::DefaultYieldIntervalMs);

        // A second search starts from scratch and finishes.
        seen = AnswerNextBox();
        start->click();
        QVERIFY(seen->text.startsWith(QStringLiteral("Search finished.")));
        QVERIFY(seen->text.contains(QStringLiteral("Scanned: 300 files")));
        QCOMPARE(Get<QTableView>(*w, "AdvListView1")->model()->rowCount(), 300);
        QCOMPARE(Get<QLineEdit>(*w, "DuplicateTextout")->text(), QStringLiteral("7 + 293"));
    }

    // Stopped during the comparison: the groups completed so far stay listed
    // and the longer interrupted message counts them.
    void stopDuringTheComparison() {
        // Content i is the decimal i repeated 200 + i times. Ones 0 to 9 are 200 to 209 bytes and
        // 10 to 59 are 420 to 518 bytes, so all sizes differ. The copies in one and two give 60
        // groups of two, 120 rows when the search finishes.
        for (int i = 0; i < 60; ++i) {
            const QByteArray content = QByteArray::number(i).repeated(200 + i);
            WriteFile(Root() + QStringLiteral("/one/f%1.bin").arg(i), content);
            WriteFile(Root() + QStringLiteral("/two/f%1.bin").arg(i), content);
        }
        auto w = NewWindow();
        // The yield interval is zero, so the timer below can run while the comparison is under
        // way.
        w->SetYieldInterval(0);
        w->AddFolder(QFile::encodeName(Root()).toStdString());
        auto* start = Get<QPushButton>(*w, "StartButton");
        auto* poll = new QTimer(qApp);
        // Fires once the comparison has completed at least one group and no stop is pending. It
        // stops its own timer before clicking, so there is exactly one stop.
        QObject::connect(poll, &QTimer::timeout, [&] {
            const TSearchState& s = w->SearchState();
            if (w->SearchRunning() && s.ComparePhase && s.DupHigh() >= 1 && !w->Globals().Stopped) {
                poll->stop();
                start->click();
            }
        });
        poll->start(0);
        auto seen = AnswerNextBox();
        start->click();
        poll->stop();
        poll->deleteLater();

        const int rows = w->Results().Model()->rowCount();
        // At least one pair is listed, and fewer than all 120 rows, which proves the stop fell
        // inside the comparison.
        QVERIFY2(rows >= 2 && rows < 120, qPrintable(QString::number(rows)));
        // The last listed entry's group number is taken as the count of groups. With two files per
        // group, the rows must be twice that.
        const int groups = w->SearchState().DupList.back().Group;
        QCOMPARE(rows, 2 * groups);
        // The longer interrupted message is padded with 33 spaces and counts what stays listed:
        // the scanned total from the counter, the rows as selected, then originals and duplicates.
        const QString expected = QStringLiteral("Search interrupted.") + QString(33, u' ') + LineBreak +
                                 LineBreak + QStringLiteral("Scanned: ") +
                                 Get<QLineEdit>(*w, "TotalFilesTextout")->text() + QStringLiteral(" files") +
                                 LineBreak + QStringLiteral("Selected: %1 files").arg(rows) + LineBreak +
                                 QStringLiteral(" including: ") + LineBreak +
                                 QStringLiteral("    Original files: %1").arg(groups) + LineBreak +
                                 QStringLiteral("    Duplicate files: %1").arg(rows - groups);
        QCOMPARE(seen->text, expected);
        QCOMPARE(w->StatusPanel(2)->text(), QStringLiteral(" Status: Search interrupted."));
        QCOMPARE(Get<QLineEdit>(*w, "DuplicateTextout")->text(),
                 QStringLiteral("%1 + %2").arg(groups).arg(rows - groups));
    }

    void closingDuringASearch() {
        // 300 identical files make the search long enough to be under way when the window closes.
        for (int i = 0; i < 300; ++i)
            WriteFile(Root() + QStringLiteral("/d%1/f.bin").arg(i), Bytes(50, 'q'));
        auto w = NewWindow();
        w->AddFolder(QFile::encodeName(Root()).toStdString());
        bool closeReturned = false;
        // The flag proves close() returned inside the running search, not only after it.
        DuringSearch(*w, [&] {
            w->close();
            closeReturned = true;
        });
        // No outcome box is shown for a search the user closed on; a box that
        // appeared anyway would be answered and caught below.
        auto seen = AnswerNextBox(3000);
        Get<QPushButton>(*w, "StartButton")->click();
        // After the close, no search runs, the window is hidden, the path and duplicate lists are
        // empty, the table has no rows, and the settings were saved.
        QVERIFY(closeReturned);
        QVERIFY(!seen->shown);
        QVERIFY(!w->SearchRunning());
        QVERIFY(!w->isVisible());
        QVERIFY(w->SearchState().DupList.empty());
        QVERIFY(w->SearchState().PathList.empty());
        QCOMPARE(w->Results().Model()->rowCount(), 0);
        QVERIFY(QFile::exists(Ini()));
    }

    void settingsRoundTripThroughTheWindow() {
        // This folder is never created on disk. The window takes it as given, and it must come
        // back from the settings file byte for byte.
        const QByteArray odd = QFile::encodeName(Root()) + "/\xc3\xa9t\xe9";
        {
            auto w = NewWindow();
            // The mask text holds "|" separators and CJK characters, and must be stored and read
            // back unchanged.
            Get<QLineEdit>(*w, "FileTypesEdit")->setText(QStringLiteral("*.txt|照片|*.jpg"));
            Get<QCheckBox>(*w, "MinSizeCheck")->click();
            Get<QLineEdit>(*w, "MinSizeEdit")->setText(QStringLiteral("1.5"));
            Get<QComboBox>(*w, "MinSizeBox")->setCurrentIndex(2);
            Get<QLineEdit>(*w, "MaxSizeEdit")->setText(QString()); // unchecked, empty: stored as 0
            Get<QComboBox>(*w, "MaxSizeBox")->setCurrentIndex(0);
            // Both of these start checked, so each click unchecks one default.
            Get<QCheckBox>(*w, "ExcludeZeroCheck")->click();
            Get<QCheckBox>(*w, "ProtectSysFilesCheck")->click();
            // The comparison mode has no control in this test and is set on the globals.
            w->Globals().CompareMode = true;
            w->AddFolder("/");
            w->AddFolder(odd.toStdString());
            // Closing saves the settings file, which is read below.
            QVERIFY(w->close());
        }
        QFile ini(Ini());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        // The file must hold this exact Lines entry. On failure the whole file is printed.
        QVERIFY2(text.contains("Lines=FFFE2F000D000A00"), text.constData());
        QVERIFY(text.contains("CompareMode=1"));
        ini.close();

        // New globals and a new window act as a restart that can only read the file.
        globals_ = std::make_unique<TGlobalState>();
        {
            auto w = NewWindow();
            QCOMPARE(Get<QLineEdit>(*w, "FileTypesEdit")->text(), QStringLiteral("*.txt|照片|*.jpg"));
            QVERIFY(Get<QCheckBox>(*w, "MinSizeCheck")->isChecked());
            QVERIFY(Get<QLineEdit>(*w, "MinSizeEdit")->isEnabled());
            QCOMPARE(Get<QLineEdit>(*w, "MinSizeEdit")->text(), QStringLiteral("1.5"));
            QCOMPARE(Get<QComboBox>(*w, "MinSizeBox")->currentIndex(), 2);
            QVERIFY(!Get<QCheckBox>(*w, "MaxSizeCheck")->isChecked());
            QVERIFY(!Get<QLineEdit>(*w, "MaxSizeEdit")->isEnabled());
            // The empty maximum was stored as 0 and comes back as "0", unchecked and disabled.
            QCOMPARE(Get<QLineEdit>(*w, "MaxSizeEdit")->text(), QStringLiteral("0"));
            QCOMPARE(Get<QComboBox>(*w, "MaxSizeBox")->currentIndex(), 0);
            QVERIFY(!Get<QCheckBox>(*w, "ExcludeZeroCheck")->isChecked());
            // This box was never clicked and keeps its default, checked.
            QVERIFY(Get<QCheckBox>(*w, "ProtectSysFoldersCheck")->isChecked());
            QVERIFY(!Get<QCheckBox>(*w, "ProtectSysFilesCheck")->isChecked());
            QVERIFY(w->Globals().CompareMode);
            QCOMPARE(w->Folders(), (std::vector<std::string>{"/", odd.toStdString()}));

            // SaveState 0: the next start restores nothing else.
            w->Globals().SaveProgramState = false;
            w->RemoveAllButtonClick();
            QVERIFY(w->close());
        }
        // The third start shows the defaults again: byte mode off, "*.*", no folders, zero-size
        // files excluded. Only the setting that turned saving off is kept.
        globals_ = std::make_unique<TGlobalState>();
        {
            auto w = NewWindow();
            QVERIFY(!w->Globals().SaveProgramState);
            QVERIFY(!w->Globals().CompareMode);
            QCOMPARE(Get<QLineEdit>(*w, "FileTypesEdit")->text(), QStringLiteral("*.*"));
            QVERIFY(w->Folders().empty());
            QVERIFY(Get<QCheckBox>(*w, "ExcludeZeroCheck")->isChecked());
        }
    }

    // Folders excluded in the settings dialog are never entered, by name
    // below the chosen folder and by path, and the list survives a restart.
    void exclusionsKeepTheSearchOut() {
        // Every file holds the same 1000 bytes, so each file that is searched joins the one group,
        // and the listed names show exactly what was searched.
        WriteFile(Root() + "/keep/a.bin", Bytes(1000, 'x'));
        WriteFile(Root() + "/keep/b.bin", Bytes(1000, 'x'));
        WriteFile(Root() + "/keep/node_modules", Bytes(1000, 'x')); // a file: names exclude folders only
        WriteFile(Root() + "/proj/node_modules/c.bin", Bytes(1000, 'x'));
        WriteFile(Root() + "/proj/src/tmp.cache/d.bin", Bytes(1000, 'x'));
        WriteFile(Root() + "/build/e.bin", Bytes(1000, 'x'));
        WriteFile(Root() + "/proj/build/f.bin", Bytes(1000, 'x')); // same name, other path: searched
        // Runs a search with its box answered and returns the sorted names from column 0. Get is
        // static, so the lambda needs no capture.
        const auto listed = [](TMainForm& w) {
            auto seen = AnswerNextBox();
            Get<QPushButton>(w, "StartButton")->click();
            QAbstractItemModel* model = Get<QTableView>(w, "AdvListView1")->model();
            QStringList names;
            for (int r = 0; r < model->rowCount(); ++r)
                names << model->index(r, 0).data().toString();
            names.sort();
            return names;
        };
        // Before any exclusion, all seven files are listed, including the file named node_modules.
        const QStringList everything{"a.bin", "b.bin", "c.bin", "d.bin", "e.bin", "f.bin", "node_modules"};
        // Left after excluding: c.bin inside the node_modules folder, d.bin below tmp.cache
        // (matched by "*.CACHE" despite the case), and e.bin below Root/build. f.bin below
        // proj/build stays.
        const QStringList left{"a.bin", "b.bin", "f.bin", "node_modules"};
        // The excluded path as stored, in bytes and without a trailing "/".
        const std::string build = QFile::encodeName(Root() + "/build").toStdString();

        // The dialog as the settings button shows it, on the window's globals.
        auto* settings = new TSettingsForm(*globals_);
        AppForms().SettingsForm = settings;
        {
            auto w = NewWindow();
            w->AddFolder(QFile::encodeName(Root()).toStdString());
            QCOMPARE(listed(*w), everything);
            // The handler is registered before the settings button is clicked. It fills the dialog
            // while the dialog is modal, then closes it with OK.
            test::WhenModal<TSettingsForm>([&](TSettingsForm* form) {
                auto* edit = form->findChild<QLineEdit*>("ExclusionEdit");
                for (const QString& entry :
                     {QString("node_modules"), QString("*.CACHE"), Root() + "/build"}) {
                    edit->setText(entry);
                    form->findChild<QPushButton*>("ExclusionAddButton")->click();
                }
                form->findChild<QPushButton*>("OKButton")->click();
            });
            Get<QPushButton>(*w, "SettingsButton")->click();
            // Of the three entries, only the path lands in ExcludedFolders. The two names are kept
            // apart, as the restart below shows.
            QCOMPARE(w->Globals().ExcludedFolders, (std::vector<std::string>{build}));
            QCOMPARE(listed(*w), left);
            QVERIFY(w->close());
        }
        QFile ini(Ini());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // The exclusions are saved in their own section of the settings file.
        QVERIFY(ini.readAll().contains("[Exclusions]"));
        ini.close();

        // A restart reads the list back; the next search keeps out of it too.
        globals_ = std::make_unique<TGlobalState>();
        settings->deleteLater();
        settings = new TSettingsForm(*globals_);
        AppForms().SettingsForm = settings;
        {
            auto w = NewWindow();
            QCOMPARE(w->Globals().ExcludedFolders, (std::vector<std::string>{build}));
            // Names are kept as entered, case included, and in the order they were added.
            QCOMPARE(w->Globals().ExcludedNames, (std::vector<std::string>{"node_modules", "*.CACHE"}));
            QCOMPARE(listed(*w), left);
            // Emptied, the list leaves the file, and the search takes in everything again.
            test::WhenModal<TSettingsForm>([&](TSettingsForm* form) {
                auto* list = form->findChild<QListWidget*>("ExclusionsListBox");
                QCOMPARE(list->count(), 3);
                // Row 0 is selected and removed until the list is empty.
                while (list->count() > 0) {
                    list->setCurrentRow(0);
                    form->findChild<QPushButton*>("ExclusionRemoveButton")->click();
                }
                form->findChild<QPushButton*>("OKButton")->click();
            });
            Get<QPushButton>(*w, "SettingsButton")->click();
            QCOMPARE(listed(*w), everything);
            QVERIFY(w->close());
        }
        // The dialog is removed from AppForms before it is deleted.
        AppForms().SettingsForm = nullptr;
        delete settings;
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // With the list empty, the whole section is gone from the file.
        QVERIFY(!ini.readAll().contains("Exclusions"));
    }

    void failedSaveAtCloseIsShownAndTheWindowCloses() {
        // A folder below a plain file can never be made, not even by root.
        WriteFile(Root() + "/plain-file", "x");
        // The config folder is set after init made the globals. The box text below shows the
        // window's save uses this new path.
        const QString folder = Root() + "/plain-file/config";
        qputenv("QUORVEL_CONFIG_DIR", folder.toUtf8());
        auto w = NewWindow();
        auto seen = AnswerNextBox();
        // The save fails, yet close() still returns true. The failure shows as an error box naming
        // the folder, and the window ends hidden.
        QVERIFY(w->close());
        QVERIFY(seen->shown);
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QVERIFY2(seen->text.startsWith(QStringLiteral("Unable to write to ")), qPrintable(seen->text));
        QVERIFY(seen->text.contains(folder));
        QVERIFY(!w->isVisible());
        QCOMPARE(w->Results().Model()->rowCount(), 0);
    }
};

int main(int argc, char* argv[]) {
    // The key filter and the number texts follow the locale; pin one.
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    // The variables are set before QApplication is created, so it starts with this locale.
    QApplication app(argc, argv);
    // QLocale::setDefault applies the C locale to every QLocale made afterwards, including the one
    // keyFilterOfTheSizeEdits reads.
    QLocale::setDefault(QLocale::c());
    MainWindowTest test;
    // Runs every private slot in order, calling init() before each one, and returns the count of
    // failed tests.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
