// The file actions in the window: the delete, move and rename dialogs, and
// the commands on a real search result with every dialog and box answered
// from the test. Runs offscreen; the trash is a temporary folder.
#include "UiTestSupport.h"
#include "actions/DeleteUnit.h"
#include "actions/MoveUnit.h"
#include "actions/RenameUnit.h"
#include "results/DupListModel.h"
#include "results/ResultsList.h"
#include "results/rules/ListMarks.h"
#include "ui/AppForms.h"
#include "ui/BrennaMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A box as the user saw it.
struct Seen {
    // Icon and text are kept so a test can check a box's severity as well as its wording;
    // AnswerBox fills buttons and leaves choices empty, AnswerChoice does the reverse.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    // Union of the standard buttons found on the box; a button of the box's own maps to NoButton
    // and adds nothing to the set.
    QMessageBox::StandardButtons buttons;
    QStringList choices = {}; // buttons of its own, by caption
};

// Answers the next message box with `answer`; `then` arms what follows it.
void AnswerBox(std::shared_ptr<std::vector<Seen>> seen, QMessageBox::StandardButton answer,
               std::function<void()> then = {}) {
    // The box is recorded before it is answered. `then` runs before the click, so the handler for
    // the box that follows is already in place when this click lets the code under test go on and
    // show it.
    WhenModal<QMessageBox>([=](QMessageBox* box) {
        QMessageBox::StandardButtons buttons;
        for (QAbstractButton* b : box->buttons())
            buttons |= box->standardButton(b);
        seen->push_back({box->icon(), box->text(), buttons});
        if (then) then();
        // The answer must be one of the box's standard buttons, since button() gives null for any
        // other.
        box->button(answer)->click();
    });
}

// Looks a control up by object name anywhere under w. A miss stops the whole run with qFatal
// rather than failing one check, because every later step would use the pointer.
template <class T> T* Child(QWidget* w, const char* name) {
    T* child = w->findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("no control %s", name);
    return child;
}

// A label is tried first, so one helper reads both label text and button captions. When no QLabel
// has that name, it must name a button, or Child aborts.
QString Text(QWidget* w, const char* name) {
    if (auto* label = w->findChild<QLabel*>(QString::fromLatin1(name))) return label->text();
    return Child<QAbstractButton>(w, name)->text();
}

// Parent folders are made first, so a path like in/a.bin works in a fresh temporary dir. QVERIFY
// and QCOMPARE return only from this helper: a failure here marks the test failed, but the caller
// goes on.
void WriteFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(content), content.size());
}

// A missing or unreadable file reads as a marker text that never equals the 1000-byte contents the
// tests expect. A vanished file therefore fails the compare and shows a readable value.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Answers the next box, one with buttons of its own, with the one captioned
// `choice`.
void AnswerChoice(std::shared_ptr<std::vector<Seen>> seen, const QString& choice,
                  std::function<void()> then = {}) {
    // The answer is matched by caption, not by standard button, because these boxes carry buttons
    // of their own; the recorded buttons set stays empty.
    WhenModal<QMessageBox>([=](QMessageBox* box) {
        QStringList choices;
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            choices << b->text(); // sorted below: the box lays buttons out by role
            if (b->text() == choice) chosen = b;
        }
        // Sorting makes the recorded captions independent of the layout order; the tests sort
        // their expected lists the same way, as lastCopyChoices does.
        choices.sort();
        seen->push_back({box->icon(), box->text(), {}, choices});
        if (then) then();
        // When no caption matched, QVERIFY fails the test and returns from the handler before any
        // click.
        QVERIFY(chosen);
        chosen->click();
    });
}

// The window's search over `folder`, its outcome box answered.
TMainForm* SearchInWindow(const QString& folder, std::shared_ptr<std::vector<Seen>> seen) {
    // The forms are built and the window shown before the folder is added. The answer to the
    // outcome box is armed before Start is clicked. Callers read the results right away, so the
    // search and its box are expected to be over when the click returns.
    CreateAppForms();
    TMainForm* w = AppForms().MainForm;
    w->show();
    // The folder goes in as its file-system byte encoding, carried in a std::string.
    w->AddFolder(QFile::encodeName(folder).toStdString());
    AnswerBox(seen, QMessageBox::Ok);
    Child<QPushButton>(w, "StartButton")->click();
    return w;
}

// Linear search by Name over DupList. It returns a reference, so tests can flip Checked and read
// Deleted or Linked in place. Each test's folder has distinct names, so the first match is the
// only one. A missing name aborts the run.
TFileInfoType& RecordOf(TSearchState& state, const char* name) {
    for (TFileInfoType& r : state.DupList)
        if (r.Name == name) return r;
    qFatal("no record %s", name);
}

// Closes a dialog as its window's close box does.
void CloseBox(QDialog* dialog) {
    // close() goes through the dialog's close event, and for a QDialog that rejects it. The tests
    // check that this leaves DialogAccepted at 0, as Cancel does.
    dialog->close();
}

} // namespace

// Qt Test runs each private slot as one test case, in declaration order. The last three build the
// application's forms through SearchInWindow and end with ReleaseAppForms.
class TestFileActions : public QObject {
    Q_OBJECT

  private slots:
    void deleteDialog();
    void moveDialog();
    void moveDialogBrowser();
    void renameDialog();
    void renameDialogRefusesBadAffixes();
    void commandsOnASearchResult();
    void lastCopiesAndChangedFiles();
    void replaceWithLinks();
};

// One form is run modally four times, so state carried from one exec() to the next is tested too.
// DialogAccepted reads 2 after a permanent delete and 1 after a delete to the trash, and Cancel or
// the close box leave it as it was.
void TestFileActions::deleteDialog() {
    TGlobalState globals;
    TDeleteForm form(globals);
    QCOMPARE(form.windowTitle(), QStringLiteral("移除重复文件"));
    QCOMPARE(Text(&form, "RecyclerRadio"),
             QStringLiteral("Move files to Trash \n(If this option is set for this drive)"));
    QCOMPARE(Text(&form, "DeleteRadio"), QStringLiteral("不备份直接删除文件"));
    QCOMPARE(Text(&form, "OKButton"), QStringLiteral("确定"));
    QCOMPARE(Text(&form, "CancelButton"), QStringLiteral("取消"));
    auto* trash = Child<QRadioButton>(&form, "RecyclerRadio");
    auto* permanent = Child<QRadioButton>(&form, "DeleteRadio");
    QVERIFY(trash->isChecked());
    QCOMPARE(Child<QLabel>(&form, "Image1")->size(), QSize(32, 32));

    // The count question, and the pictures check their radio.
    globals.ActionFileCount = 1;
    // The handler runs while exec() blocks. Clicking Image2, Image1 and then Image2 shows that
    // each picture checks its radio in both directions. It ends on permanent delete, so OK gives
    // 2.
    WhenModal<TDeleteForm>([&](TDeleteForm* f) {
        QCOMPARE(Text(f, "DelCountLabel"), QStringLiteral("Do you really want to delete 1 file?"));
        QTest::mouseClick(Child<QLabel>(f, "Image2"), Qt::LeftButton);
        QVERIFY(permanent->isChecked());
        QTest::mouseClick(Child<QLabel>(f, "Image1"), Qt::LeftButton);
        QVERIFY(trash->isChecked());
        QTest::mouseClick(Child<QLabel>(f, "Image2"), Qt::LeftButton);
        Child<QPushButton>(f, "OKButton")->click();
    });
    form.exec();
    // 2 is what the permanent-delete radio gives; the run at the end, on the trash radio, gives 1.
    QCOMPARE(globals.DialogAccepted, uint8_t(2));

    // The last choice stays; Cancel and the close box answer nothing.
    globals.ActionFileCount = 12;
    globals.DialogAccepted = 0;
    // A count of 12 selects the plural wording. The radio is still on permanent from the previous
    // run, which shows the same form is reused rather than rebuilt.
    WhenModal<TDeleteForm>([&](TDeleteForm* f) {
        QCOMPARE(Text(f, "DelCountLabel"), QStringLiteral("Do you really want to delete 12 files?"));
        QVERIFY(permanent->isChecked());
        Child<QPushButton>(f, "CancelButton")->click();
    });
    form.exec();
    // Neither Cancel nor the close box writes DialogAccepted, so these compares see the 0 set
    // beforehand.
    QCOMPARE(globals.DialogAccepted, uint8_t(0));
    WhenModal<TDeleteForm>([&](TDeleteForm* f) { CloseBox(f); });
    form.exec();
    QCOMPARE(globals.DialogAccepted, uint8_t(0));

    // Switching back to the trash radio yields 1, so the choice is read when OK is pressed, not
    // fixed at first use.
    WhenModal<TDeleteForm>([&](TDeleteForm* f) {
        Child<QRadioButton>(f, "RecyclerRadio")->click();
        Child<QPushButton>(f, "OKButton")->click();
    });
    form.exec();
    QCOMPARE(globals.DialogAccepted, uint8_t(1));
    CheckAccessibleNames(&form);
}

// Captions, the red and smaller warning label and the Documents default are checked first. Then
// the test shows that OK copies the edit's text into DialogPath without checking it, and that
// Cancel and the close box leave both DialogPath and DialogAccepted alone.
void TestFileActions::moveDialog() {
    TGlobalState globals;
    TMoveForm form(globals);
    QCOMPARE(form.windowTitle(), QStringLiteral("移动重复文件到指定文件夹"));
    QCOMPARE(Text(&form, "Label1"), QStringLiteral("选择目录:"));
    QCOMPARE(Text(&form, "SelectDirectoryButton"), QStringLiteral("浏览"));
    QCOMPARE(Text(&form, "Label2"),
             QStringLiteral("注意! Undo last action can move your files back until the program closes."));
    QCOMPARE(Child<QLabel>(&form, "Label2")->palette().color(QPalette::WindowText), QColor(Qt::red));
    // A font may be sized in pixels or in points, and the unused unit reads -1, so a smaller size
    // is accepted in either unit.
    QVERIFY(Child<QLabel>(&form, "Label2")->font().pixelSize() < form.font().pixelSize() ||
            Child<QLabel>(&form, "Label2")->font().pointSizeF() < form.font().pointSizeF());
    auto* edit = Child<QLineEdit>(&form, "DirectoryEdit");
    // The default target is the Documents folder as Qt reports it in this environment.
    QCOMPARE(edit->text(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));

    // OK hands the edit's text over unchecked; the edit keeps it for the next use.
    globals.ActionFileCount = 2;
    WhenModal<TMoveForm>([&](TMoveForm* f) {
        QCOMPARE(Text(f, "DelCountLabel"), QStringLiteral("Do you really want to move 2 files?"));
        // A folder that does not exist, with non-ASCII characters in its path, reaches DialogPath
        // unchanged. Refusing a missing folder is left to the move command, as
        // commandsOnASearchResult shows.
        Child<QLineEdit>(f, "DirectoryEdit")->setText(QStringLiteral("/no/such/folder/副本"));
        Child<QPushButton>(f, "OKButton")->click();
    });
    form.exec();
    QCOMPARE(globals.DialogAccepted, uint8_t(1));
    QCOMPARE(globals.DialogPath, std::string("/no/such/folder/副本"));

    // All three globals are reset, so the compares below show what Cancel wrote, not what the
    // previous OK left.
    globals.ActionFileCount = 1;
    globals.DialogAccepted = 0;
    globals.DialogPath.clear();
    WhenModal<TMoveForm>([&](TMoveForm* f) {
        QCOMPARE(Text(f, "DelCountLabel"), QStringLiteral("Do you really want to move 1 file?"));
        // The edit remembers the previous path across exec() calls on the same form.
        QCOMPARE(Child<QLineEdit>(f, "DirectoryEdit")->text(), QStringLiteral("/no/such/folder/副本"));
        Child<QPushButton>(f, "CancelButton")->click();
    });
    form.exec();
    QCOMPARE(globals.DialogAccepted, uint8_t(0));
    QVERIFY(globals.DialogPath.empty());
    WhenModal<TMoveForm>([&](TMoveForm* f) { CloseBox(f); });
    form.exec();
    QCOMPARE(globals.DialogAccepted, uint8_t(0));
    CheckAccessibleNames(&form);
}

// The browser opens on the folder in the edit, or on the current folder when
// the edit is empty; a chosen folder replaces the edit's text, Cancel keeps it.
void TestFileActions::moveDialogBrowser() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("chosen"));
    TGlobalState globals;
    TMoveForm form(globals);
    auto* edit = Child<QLineEdit>(&form, "DirectoryEdit");
    auto* browse = Child<QPushButton>(&form, "SelectDirectoryButton");

    edit->setText(dir.path());
    QString openedOn, title;
    // The browser's start folder and title are captured while it is open. Selecting chosen and
    // accepting through the QDialog base takes the place of the user picking the folder.
    WhenModal<QFileDialog>([&](QFileDialog* browser) {
        openedOn = browser->directory().absolutePath();
        title = browser->windowTitle();
        browser->selectFile(dir.filePath("chosen"));
        static_cast<QDialog*>(browser)->accept(); // QFileDialog::accept is protected
    });
    browse->click();
    QCOMPARE(openedOn, dir.path());
    QCOMPARE(title, QStringLiteral("Select directory to move files"));
    QCOMPARE(edit->text(), dir.filePath("chosen"));

    // The current directory belongs to the whole process. It is restored right after the click and
    // before any compare, because a failing compare returns from the test early.
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    edit->clear();
    WhenModal<QFileDialog>([&](QFileDialog* browser) {
        openedOn = browser->directory().absolutePath();
        // Rejecting must leave the edit as it was, here empty.
        browser->reject();
    });
    browse->click();
    QDir::setCurrent(cwd);
    QCOMPARE(openedOn, dir.path());
    QCOMPARE(edit->text(), QString());
}

// Captions and defaults are checked first. Then the test covers the live heading and sample, the
// affix and mode kept between runs, and the codes written to DialogAccepted: 1 after postfix, 2
// after prefix, and nothing on Cancel or close.
void TestFileActions::renameDialog() {
    TGlobalState globals;
    TRenameForm form(globals);
    QCOMPARE(form.windowTitle(), QStringLiteral("重命名重复文件"));
    QCOMPARE(Text(&form, "MainLabel"), QStringLiteral("添加前缀重命名文件:"));
    QCOMPARE(Text(&form, "PrefixRadioButton"), QStringLiteral("添加前缀到文件名"));
    QCOMPARE(Text(&form, "PostfixRadioButton"), QStringLiteral("添加后缀到文件名"));
    QCOMPARE(Text(&form, "SampleLabel"), QStringLiteral("示例:"));
    QCOMPARE(Text(&form, "RenameSampleLabel"), QStringLiteral("Duplicate_Filename.ext"));
    QCOMPARE(Text(&form, "OKButton"), QStringLiteral("确定"));
    QCOMPARE(Text(&form, "CancelButton"), QStringLiteral("放弃"));
    // _Duplicate_ is the default affix; the sample shows it in front of Filename.ext.
    QCOMPARE(Child<QLineEdit>(&form, "PrefixEdit")->text(), QStringLiteral("_Duplicate_"));
    QVERIFY(Child<QRadioButton>(&form, "PrefixRadioButton")->isChecked());

    // Heading and sample follow the mode and every keystroke; a sample is
    // plain text, never markup.
    globals.ActionFileCount = 3;
    WhenModal<TRenameForm>([&](TRenameForm* f) {
        // Once shown, the heading is the English one that follows the mode, not the caption set in
        // the constructor.
        QCOMPARE(Text(f, "MainLabel"), QStringLiteral("Rename Files with a Prefix:"));
        QCOMPARE(Text(f, "RenameSampleLabel"), QStringLiteral("_Duplicate_Filename.ext"));
        QCOMPARE(Text(f, "DelCountLabel"), QStringLiteral("Do you really want to rename 3 files?"));
        auto* edit = Child<QLineEdit>(f, "PrefixEdit");
        edit->selectAll();
        // Typing <b> over the selection replaces the whole affix. The label must show the angle
        // brackets as they are, so its text format has to be plain text.
        QTest::keyClicks(edit, "<b>");
        QCOMPARE(Text(f, "RenameSampleLabel"), QStringLiteral("<b>Filename.ext"));
        QCOMPARE(Child<QLabel>(f, "RenameSampleLabel")->textFormat(), Qt::PlainText);
        // Three backspaces remove the three characters just typed, leaving the edit empty before
        // "old " is typed.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, "old ");
        QCOMPARE(Text(f, "RenameSampleLabel"), QStringLiteral("old Filename.ext"));
        QCOMPARE(Text(f, "MainLabel"), QStringLiteral("Rename Files with a Prefix:"));
        Child<QRadioButton>(f, "PostfixRadioButton")->click();
        QCOMPARE(Text(f, "MainLabel"), QStringLiteral("Rename Files with a Postfix:"));
        // Postfix mode puts the affix in front of the extension: Filename + "old " + .ext gives
        // Filenameold .ext.
        QCOMPARE(Text(f, "RenameSampleLabel"), QStringLiteral("Filenameold .ext"));
        // A dot typed into the affix is not taken as the extension: the sample still splits at
        // .ext and gives Filenameold .v2.ext.
        QTest::keyClicks(edit, ".v2");
        QCOMPARE(Text(f, "RenameSampleLabel"), QStringLiteral("Filenameold .v2.ext"));
        Child<QPushButton>(f, "OKButton")->click();
    });
    form.exec();
    QCOMPARE(globals.DialogAccepted, uint8_t(1));
    // RenameAffix is exactly the typed text, with its inner space kept.
    QCOMPARE(globals.RenameAffix, std::string("old .v2"));

    // The affix and the mode stay for the next use; the prefix answers 2.
    globals.ActionFileCount = 1;
    WhenModal<TRenameForm>([&](TRenameForm* f) {
        QCOMPARE(Text(f, "DelCountLabel"), QStringLiteral("Do you really want to rename 1 file?"));
        QCOMPARE(Text(f, "MainLabel"), QStringLiteral("Rename Files with a Postfix:"));
        QCOMPARE(Text(f, "RenameSampleLabel"), QStringLiteral("Filenameold .v2.ext"));
        // As the arrow keys do: checked without a click.
        Child<QRadioButton>(f, "PrefixRadioButton")->setChecked(true);
        QVERIFY(Child<QRadioButton>(f, "PrefixRadioButton")->isChecked());
        QCOMPARE(Text(f, "MainLabel"), QStringLiteral("Rename Files with a Prefix:"));
        // In prefix mode the kept affix goes first: "old .v2" + Filename.ext.
        QCOMPARE(Text(f, "RenameSampleLabel"), QStringLiteral("old .v2Filename.ext"));
        Child<QPushButton>(f, "OKButton")->click();
    });
    form.exec();
    QCOMPARE(globals.DialogAccepted, uint8_t(2));

    // Both are cleared, so the checks after Cancel and the close box see only what those two
    // wrote.
    globals.DialogAccepted = 0;
    globals.RenameAffix.clear();
    WhenModal<TRenameForm>([&](TRenameForm* f) { Child<QPushButton>(f, "CancelButton")->click(); });
    form.exec();
    WhenModal<TRenameForm>([&](TRenameForm* f) { CloseBox(f); });
    form.exec();
    QCOMPARE(globals.DialogAccepted, uint8_t(0));
    QVERIFY(globals.RenameAffix.empty());
    CheckAccessibleNames(&form);
}

// An empty affix or one of the nine characters keeps the dialog open with its
// message; spaces and dots pass.
void TestFileActions::renameDialogRefusesBadAffixes() {
    // All twelve bad affixes are tried in one open dialog. Each OK must bring up a box and leave
    // the dialog visible; only the final " . " closes it.
    TGlobalState globals;
    TRenameForm form(globals);
    const QString symbols =
        QStringLiteral("The following symbols are not acceptable in file names:\n  \\ / : * ? \" < > | ");
    const QString empty = QStringLiteral("Please, enter a prefix.");
    auto seen = std::make_shared<std::vector<Seen>>();
    // This value accumulates over the loop, so the dialog closing on any one affix fails the check
    // at the end.
    bool stillOpen = true;
    WhenModal<TRenameForm>([&](TRenameForm* f) {
        auto* edit = Child<QLineEdit>(f, "PrefixEdit");
        auto* ok = Child<QPushButton>(f, "OKButton");
        // A pasted NUL or tab would cut or spoil the name.
        const QStringList bad = {QString(),
                                 "a\\b",
                                 "a/b",
                                 "a:b",
                                 "a*b",
                                 "a?b",
                                 "a\"b",
                                 "a<b",
                                 "a>b",
                                 "a|b",
                                 QStringLiteral("_old") + QChar(0) + QStringLiteral("copy"),
                                 "_old\tcopy"};
        for (const QString& affix : bad) {
            edit->setText(affix);
            // A fresh answer is armed for each OK, because each one answers a single box.
            AnswerBox(seen, QMessageBox::Ok);
            ok->click();
            stillOpen = stillOpen && f->isVisible();
        }
        // Spaces and a dot alone are accepted; this OK closes the dialog and lets form.exec()
        // return.
        edit->setText(QStringLiteral(" . "));
        ok->click();
    });
    form.exec();
    QVERIFY(stillOpen);
    // One box per bad affix: the empty one plus nine listed symbols plus NUL plus tab makes 12.
    // NUL and tab get the same symbols message as the nine.
    QCOMPARE(seen->size(), size_t(12));
    QCOMPARE((*seen)[0].text, empty);
    QCOMPARE((*seen)[0].icon, QMessageBox::Critical);
    for (size_t i = 1; i < seen->size(); ++i)
        QCOMPARE((*seen)[i].text, symbols);
    // The mode was never changed, so the default prefix mode gives 2.
    QCOMPARE(globals.DialogAccepted, uint8_t(2));
    QCOMPARE(globals.RenameAffix, std::string(" . "));
}

// Delete, rename, move and delete-this-file on what a search found, through
// the window's buttons and the real dialogs.
void TestFileActions::commandsOnASearchResult() {
    // Two temporary dirs: config keeps the application's settings apart from the user's, and files
    // holds the inputs, the move target and the trash.
    QTemporaryDir config, files;
    QVERIFY(config.isValid() && files.isValid());
    qputenv("QUORVEL_CONFIG_DIR", QFile::encodeName(config.path()));
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    // XDG_DATA_HOME points the trash at files/data/Trash, so trashed files can be read back under
    // data/Trash/files. The old value is put back at the end, or the variable is unset if it had
    // none.
    qputenv("XDG_DATA_HOME", QFile::encodeName(files.filePath("data")));
    // Six identical 1000-byte files form a single group of six duplicates.
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin", "f.bin"})
        WriteFile(files.filePath(QStringLiteral("in/") + name), QByteArray(1000, 'x'));
    QVERIFY(QDir(files.path()).mkpath("target"));

    auto seen = std::make_shared<std::vector<Seen>>();
    TMainForm* w = SearchInWindow(files.filePath("in"), seen);
    // The outcome box is answered inside SearchInWindow, so its text as the last one seen shows
    // the search ended before the click returned.
    QVERIFY(!seen->empty() && seen->back().text.startsWith("Search finished."));
    TSearchState& state = w->SearchState();
    QCOMPARE(state.DupList.size(), size_t(6));
    auto* selected = Child<QLineEdit>(w, "SelectedTextout");
    // Shorthand for RecordOf on this search's state.
    const auto recordOf = [&](const char* name) -> TFileInfoType& { return RecordOf(state, name); };

    // Delete to the trash; a file removed outside is told with OK and Abort.
    recordOf("a.bin").Checked = true;
    recordOf("b.bin").Checked = true;
    recordOf("c.bin").Checked = true;
    // b.bin is removed outside the application after the search, to reach the cannot-find path.
    QVERIFY(QFile::remove(files.filePath("in/b.bin")));
    seen->clear();
    QString question;
    WhenModal<TDeleteForm>([&](TDeleteForm* f) {
        question = Text(f, "DelCountLabel");
        // Two boxes follow OK: the cannot-find box for b.bin, then the summary. The second answer
        // is armed from within the first.
        AnswerBox(seen, QMessageBox::Ok, [=] { AnswerBox(seen, QMessageBox::Ok); });
        Child<QPushButton>(f, "OKButton")->click();
    });
    Child<QPushButton>(w, "DeleteSelectedButton")->click();
    QCOMPARE(question, QStringLiteral("Do you really want to delete 3 files?"));
    QCOMPARE(seen->size(), size_t(2));
    QCOMPARE((*seen)[0].text, "Cannot find file \"b.bin\"\nin folder \"" + files.filePath("in/") + "\"");
    // Answering Ok lets the delete carry on with the other marked files, which is why the summary
    // reads 2 of 3.
    QCOMPARE((*seen)[0].buttons, QMessageBox::Ok | QMessageBox::Abort);
    QCOMPARE((*seen)[1].text, QStringLiteral("2 of 3 files was deleted."));
    QCOMPARE((*seen)[1].icon, QMessageBox::Information);
    // Deleted files lose their mark; the file that could not be found keeps it and is not flagged
    // as deleted.
    QVERIFY(recordOf("a.bin").Deleted && !recordOf("a.bin").Checked);
    QVERIFY(recordOf("b.bin").Checked && !recordOf("b.bin").Deleted);
    // c.bin's contents are now in the trash folder chosen through XDG_DATA_HOME.
    QCOMPARE(ReadAll(files.filePath("data/Trash/files/c.bin")), QByteArray(1000, 'x'));
    // The selection summary in the window must match the stats computed from the state after the
    // command.
    QCOMPARE(selected->text(), QString::fromStdString(SelectedStatsText(state)));
    // Unmarked so that b.bin takes no part in the later commands.
    recordOf("b.bin").Checked = false;

    // Rename with a postfix.
    recordOf("d.bin").Checked = true;
    seen->clear();
    // Only the mode changes; the default _Duplicate_ affix stays, so d.bin becomes
    // d_Duplicate_.bin.
    WhenModal<TRenameForm>([&](TRenameForm* f) {
        Child<QRadioButton>(f, "PostfixRadioButton")->click();
        AnswerBox(seen, QMessageBox::Ok);
        Child<QPushButton>(f, "OKButton")->click();
    });
    Child<QPushButton>(w, "RenameSelectedButton")->click();
    QCOMPARE(seen->size(), size_t(1));
    QCOMPARE((*seen)[0].text, QStringLiteral("1 of 1 files were renamed."));
    QCOMPARE(ReadAll(files.filePath("in/d_Duplicate_.bin")), QByteArray(1000, 'x'));
    // The renamed record is flagged as Deleted in the list.
    QVERIFY(recordOf("d.bin").Deleted);

    // Move: a folder that is not there is refused, then the real one.
    recordOf("e.bin").Checked = true;
    seen->clear();
    WhenModal<TMoveForm>([&](TMoveForm* f) {
        // A missing target is refused with a single box and the record stays marked, so the second
        // try moves the same e.bin.
        Child<QLineEdit>(f, "DirectoryEdit")->setText(files.filePath("nowhere"));
        AnswerBox(seen, QMessageBox::Ok);
        Child<QPushButton>(f, "OKButton")->click();
    });
    Child<QPushButton>(w, "MoveSelectedButton")->click();
    QCOMPARE(seen->size(), size_t(1));
    QCOMPARE((*seen)[0].text,
             QStringLiteral("Directory \"%1\" is not exist.").arg(files.filePath("nowhere")));
    QVERIFY(recordOf("e.bin").Checked);
    seen->clear();
    WhenModal<TMoveForm>([&](TMoveForm* f) {
        Child<QLineEdit>(f, "DirectoryEdit")->setText(files.filePath("target"));
        AnswerBox(seen, QMessageBox::Ok);
        Child<QPushButton>(f, "OKButton")->click();
    });
    Child<QPushButton>(w, "MoveSelectedButton")->click();
    QCOMPARE(seen->size(), size_t(1));
    QCOMPARE((*seen)[0].text, QStringLiteral("1 of 1 files were moved to specified folder."));
    // e.bin now sits under target with its contents unchanged.
    QCOMPARE(ReadAll(files.filePath("target/e.bin")), QByteArray(1000, 'x'));
    QVERIFY(recordOf("e.bin").Deleted);

    // The Delete key on the selected row: delete this file after the
    // question, to the trash whatever the delete dialog was left on.
    auto* view = Child<QTableView>(w, "AdvListView1");
    // The row is found by the text in its name column, because the view's order need not follow
    // DupList.
    int row = -1;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, 0).data().toString() == QStringLiteral("f.bin")) row = r;
    QVERIFY(row >= 0);
    view->selectRow(row);
    recordOf("f.bin").Checked = true;
    seen->clear();
    // f.bin is the last copy left (b.bin went outside): asked once more.
    AnswerBox(seen, QMessageBox::Yes, [=] {
        AnswerChoice(seen, QStringLiteral("仍然删除"), [=] { AnswerBox(seen, QMessageBox::Ok); });
    });
    // The shared delete form from AppForms is set to permanent delete without being shown. The
    // trash read below shows the Delete key does not take that setting.
    Child<QRadioButton>(AppForms().DeleteForm, "DeleteRadio")->setChecked(true);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(seen->size(), size_t(3));
    QCOMPARE((*seen)[0].text, QStringLiteral("Do you really want to delete \"f.bin\""));
    QCOMPARE((*seen)[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QStringList lastCopyChoices{QStringLiteral("仍然删除"), QStringLiteral("取消")};
    lastCopyChoices.sort();
    QCOMPARE((*seen)[1].choices, lastCopyChoices);
    QCOMPARE((*seen)[2].text, QStringLiteral("File \"f.bin\" deleted successfully\n"));
    QVERIFY(recordOf("f.bin").Deleted && !recordOf("f.bin").Checked);
    QCOMPARE(ReadAll(files.filePath("data/Trash/files/f.bin")), QByteArray(1000, 'x'));
    QCOMPARE(selected->text(), QString::fromStdString(SelectedStatsText(state)));
    // The orders prepared after the search still fit the list the commands left.
    const QString differ = HeaderOrdersDiffer(*w);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));

    // Undo last action, newest first: Ctrl+Z brings f.bin back from the
    // trash, the context menu the moved e.bin; their rows live again.
    QAction* undo = w->Results().PopupMenu()->findChild<QAction*>(QStringLiteral("Undolastaction1"));
    QVERIFY(undo);
    QCOMPARE(undo->text(), QStringLiteral("撤销上一个操作"));
    QCOMPARE(undo->shortcut(), QKeySequence(QKeySequence::Undo));
    QVERIFY(undo->isEnabled());
    seen->clear();
    AnswerBox(seen, QMessageBox::Yes, [=] { AnswerBox(seen, QMessageBox::Ok); });
    // A window's shortcuts fire only while it is active, so the test waits for activation before
    // sending Ctrl+Z.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(seen->size(), size_t(2));
    // Newest first: the last action was the delete of f.bin to the trash, so it is undone before
    // the move.
    QCOMPARE((*seen)[0].text, QStringLiteral("Undo the delete to the trash of 1 file?"));
    QCOMPARE((*seen)[1].text, QStringLiteral("1 of 1 files were put back."));
    QCOMPARE(ReadAll(files.filePath("in/f.bin")), QByteArray(1000, 'x'));
    // Putting the file back also removes its .trashinfo entry from the trash.
    QVERIFY(!QFile::exists(files.filePath("data/Trash/info/f.bin.trashinfo")));
    QVERIFY(!recordOf("f.bin").Deleted && !recordOf("f.bin").Checked);
    seen->clear();
    AnswerBox(seen, QMessageBox::Yes, [=] { AnswerBox(seen, QMessageBox::Ok); });
    // Triggering the action directly follows the context-menu path; the move of e.bin is now the
    // newest action.
    undo->trigger();
    QCOMPARE(seen->size(), size_t(2));
    QCOMPARE((*seen)[0].text, QStringLiteral("Undo the move of 1 file?"));
    QCOMPARE(ReadAll(files.filePath("in/e.bin")), QByteArray(1000, 'x'));
    QVERIFY(!QFile::exists(files.filePath("target/e.bin")));
    QVERIFY(!recordOf("e.bin").Deleted);
    // The rows of both restored files must no longer be drawn struck through.
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const QModelIndex name = view->model()->index(r, 0);
        if (name.data().toString() == QStringLiteral("e.bin") ||
            name.data().toString() == QStringLiteral("f.bin"))
            QVERIFY(!name.data(Qt::FontRole).value<QFont>().strikeOut());
    }
    QVERIFY(undo->isEnabled()); // the rename and the first delete are left

    // The forms are released and the environment restored, so the next case starts with its own
    // config and trash.
    ReleaseAppForms();
    qunsetenv("QUORVEL_CONFIG_DIR");
    if (oldDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldDataHome);
}

// What a delete must not do on its own: take a group's last copy, or a file
// written since the search although its size and date say otherwise. The
// status bar tells which file is being handled, and is given back after.
void TestFileActions::lastCopiesAndChangedFiles() {
    QTemporaryDir config, files;
    QVERIFY(config.isValid() && files.isValid());
    qputenv("QUORVEL_CONFIG_DIR", QFile::encodeName(config.path()));
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(files.filePath("data")));
    // Three groups of two. Sizes differ between groups, so contents and sizes match only inside a
    // group.
    for (const char* name : {"a1.bin", "a2.bin"})
        WriteFile(files.filePath(QStringLiteral("in/") + name), QByteArray(1000, 'a'));
    for (const char* name : {"b1.bin", "b2.bin"})
        WriteFile(files.filePath(QStringLiteral("in/") + name), QByteArray(2000, 'b'));
    for (const char* name : {"c1.bin", "c2.bin"})
        WriteFile(files.filePath(QStringLiteral("in/") + name), QByteArray(3000, 'c'));

    auto seen = std::make_shared<std::vector<Seen>>();
    TMainForm* w = SearchInWindow(files.filePath("in"), seen);
    TSearchState& state = w->SearchState();
    QCOMPARE(state.DupList.size(), size_t(6));
    const auto recordOf = [&](const char* name) -> TFileInfoType& { return RecordOf(state, name); };
    // Panel 2 of the status bar is read before, during and after the delete, to show it names the
    // file being handled and is then restored.
    QLabel* status = w->StatusPanel(2);
    const QString statusBefore = status->text();

    // Every copy of the a's marked, and one b: the a's are skipped, still marked.
    recordOf("a1.bin").Checked = true;
    recordOf("a2.bin").Checked = true;
    recordOf("b1.bin").Checked = true;
    seen->clear();
    QString statusDuring;
    WhenModal<TDeleteForm>([&](TDeleteForm* f) {
        // This delete is permanent, so b1.bin is checked for being gone from its folder.
        Child<QRadioButton>(f, "DeleteRadio")->click();
        // The last-copy box comes first and is answered by caption. The summary's handler reads
        // the status panel while the summary is still open, during the command.
        AnswerChoice(seen, QStringLiteral("跳过这些组"), [=, &statusDuring] {
            AnswerBox(seen, QMessageBox::Ok, [=, &statusDuring] { statusDuring = status->text(); });
        });
        Child<QPushButton>(f, "OKButton")->click();
    });
    Child<QPushButton>(w, "DeleteSelectedButton")->click();
    QCOMPARE(seen->size(), size_t(2));
    QCOMPARE((*seen)[0].icon, QMessageBox::Warning);
    // The warning counts groups, not files: marking both a's leaves 1 group with no copy, and one
    // of that group's paths is given as the example.
    QCOMPARE((*seen)[0].text,
             "The delete would leave 1 group without any copy: every file of it that is still "
             "unchanged at its place is marked or deleted.\nFor example: \"" +
                 files.filePath("in/a1.bin") + "\"");
    // The box has three buttons of its own; the two captions used in this test are among them.
    QCOMPARE((*seen)[0].choices.size(), 3);
    // Skipping the group deletes 1 of the 3 marked files, namely b1.bin.
    QCOMPARE((*seen)[1].text, QStringLiteral("1 of 3 files was deleted."));
    // Read while the summary shows, the status names file 3 of 3, so the skipped files count in
    // its numbering.
    QCOMPARE(statusDuring, QStringLiteral("正在处理第 3 个文件，共 3 个"));
    QCOMPARE(status->text(), statusBefore);
    QVERIFY(recordOf("a1.bin").Checked && recordOf("a2.bin").Checked && recordOf("b1.bin").Deleted);
    QVERIFY(QFile::exists(files.filePath("in/a1.bin")) && QFile::exists(files.filePath("in/a2.bin")));
    QVERIFY(!QFile::exists(files.filePath("in/b1.bin")));

    // Cancel, Enter's answer, keeps everything.
    seen->clear();
    // The last-copy box is answered with the cancel caption, so no summary follows and only one
    // box is recorded.
    WhenModal<TDeleteForm>([&](TDeleteForm* f) {
        AnswerChoice(seen, QStringLiteral("取消"));
        Child<QPushButton>(f, "OKButton")->click();
    });
    Child<QPushButton>(w, "DeleteSelectedButton")->click();
    QCOMPARE(seen->size(), size_t(1));
    QVERIFY(recordOf("a1.bin").Checked && recordOf("a2.bin").Checked);
    QVERIFY(QFile::exists(files.filePath("in/a1.bin")) && QFile::exists(files.filePath("in/a2.bin")));
    // Unmarked so that only c1.bin takes part in the next delete.
    recordOf("a1.bin").Checked = false;
    recordOf("a2.bin").Checked = false;

    // Rewritten in place with its old size, its old date put back: kept.
    const QByteArray c1 = QFile::encodeName(files.filePath("in/c1.bin"));
    struct stat before {};
    QCOMPARE(::stat(c1.constData(), &before), 0);
    WriteFile(files.filePath("in/c1.bin"), QByteArray(3000, 'C'));
    // The rewrite keeps the 3000-byte size, and utimensat puts back the access and modification
    // times saved before it. Only the contents show the file has changed.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, c1.constData(), times, 0), 0);
    recordOf("c1.bin").Checked = true;
    seen->clear();
    WhenModal<TDeleteForm>([&](TDeleteForm* f) {
        // Two boxes: the refusal for this file, then the summary reading 0 of 1.
        AnswerBox(seen, QMessageBox::Ok, [=] { AnswerBox(seen, QMessageBox::Ok); });
        Child<QPushButton>(f, "OKButton")->click();
    });
    Child<QPushButton>(w, "DeleteSelectedButton")->click();
    QCOMPARE(seen->size(), size_t(2));
    QCOMPARE((*seen)[0].text, "Cannot delete file \"c1.bin\"\nin folder \"" + files.filePath("in/") +
                                  "\"\nThe file has changed since the search.");
    QCOMPARE((*seen)[1].text, QStringLiteral("0 of 1 files was deleted."));
    QCOMPARE(ReadAll(files.filePath("in/c1.bin")), QByteArray(3000, 'C'));
    // The refused file stays marked and is not flagged, and its new contents are left as they are.
    QVERIFY(recordOf("c1.bin").Checked && !recordOf("c1.bin").Deleted);

    // A NUL pasted into the target folder would move into its first part.
    QVERIFY(QDir(files.path()).mkpath("Backup"));
    seen->clear();
    WhenModal<TMoveForm>([&](TMoveForm* f) {
        // The text before the NUL names the existing Backup folder. The whole text, NUL included,
        // must still be judged a missing folder: the box says so and Backup stays empty.
        Child<QLineEdit>(f, "DirectoryEdit")
            ->setText(files.filePath("Backup") + QChar(0) + QStringLiteral("/2024"));
        AnswerBox(seen, QMessageBox::Ok);
        Child<QPushButton>(f, "OKButton")->click();
    });
    Child<QPushButton>(w, "MoveSelectedButton")->click();
    QCOMPARE(seen->size(), size_t(1));
    // Only the two ends of the message are compared, leaving open how the NUL shows inside the
    // quoted path.
    QVERIFY((*seen)[0].text.startsWith(QStringLiteral("Directory \"")));
    QVERIFY((*seen)[0].text.endsWith(QStringLiteral("\" is not exist.")));
    QVERIFY(QDir(files.filePath("Backup")).isEmpty());
    QVERIFY(recordOf("c1.bin").Checked);

    ReleaseAppForms();
    qunsetenv("QUORVEL_CONFIG_DIR");
    if (oldDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldDataHome);
}

// The delete dialog's third way: the kinds are chosen under it, the report
// tells the space freed, and the replaced rows are drawn as done, not deleted.
void TestFileActions::replaceWithLinks() {
    QTemporaryDir config, files;
    QVERIFY(config.isValid() && files.isValid());
    qputenv("QUORVEL_CONFIG_DIR", QFile::encodeName(config.path()));
    // Three equal files form one group; the first DupList record is left unmarked as the copy to
    // keep.
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        WriteFile(files.filePath(QStringLiteral("in/") + name), QByteArray(1000, 'l'));
    auto seen = std::make_shared<std::vector<Seen>>();
    TMainForm* w = SearchInWindow(files.filePath("in"), seen);
    TSearchState& state = w->SearchState();
    QCOMPARE(state.DupList.size(), size_t(3));
    // The reference is compared by address below, which holds as long as the command does not
    // resize DupList.
    const TFileInfoType& kept = state.DupList[0];
    state.DupList[1].Checked = true;
    state.DupList[2].Checked = true;

    seen->clear();
    bool kindsFollow = false;
    // LinkKindsPanel must be disabled until the link picture Image3 is clicked, and enabled
    // afterwards; kindsFollow ends true only if both hold.
    WhenModal<TDeleteForm>([&](TDeleteForm* f) {
        auto* kinds = Child<QWidget>(f, "LinkKindsPanel");
        kindsFollow = !kinds->isEnabled();
        QTest::mouseClick(Child<QLabel>(f, "Image3"), Qt::LeftButton);
        kindsFollow = kindsFollow && kinds->isEnabled();
        Child<QRadioButton>(f, "SymlinkRadio")->click();
        AnswerBox(seen, QMessageBox::Ok);
        Child<QPushButton>(f, "OKButton")->click();
    });
    Child<QPushButton>(w, "DeleteSelectedButton")->click();
    QVERIFY(kindsFollow);
    QCOMPARE(seen->size(), size_t(1));
    // The text after the parenthesis gives the space freed and is not compared; the whole text is
    // printed if the check fails.
    QVERIFY2(seen->back().text.startsWith(QStringLiteral("2 of 2 files were replaced by links (")),
             qPrintable(seen->back().text));
    const QString keptPath = QFile::decodeName(QByteArray::fromStdString(state.FullPath(kept)));
    auto* view = Child<QTableView>(w, "AdvListView1");
    for (int row = 0; row < 3; ++row) {
        // RecordIndexRole maps each view row back to its DupList index, because the view's order
        // need not be DupList's.
        const int record = view->model()->index(row, 0).data(DupListModel::RecordIndexRole).toInt();
        const TFileInfoType& file = state.DupList[static_cast<size_t>(record)];
        const QModelIndex name = view->model()->index(row, 0);
        // The kept file gets no decoration. Each replaced file is a symlink to the kept file's
        // full path, drawn in the linked colour, with an icon and without strike-out.
        if (&file == &kept) {
            QVERIFY(name.data(Qt::DecorationRole).isNull());
            continue;
        }
        QVERIFY(file.Linked && !file.Checked);
        QCOMPARE(
            QFileInfo(QFile::decodeName(QByteArray::fromStdString(state.FullPath(file)))).symLinkTarget(),
            keptPath);
        QCOMPARE(name.data(Qt::ForegroundRole).value<QColor>(), QColor(DupListModel::LinkedTextRgb));
        QVERIFY(!name.data(Qt::DecorationRole).isNull());
        QVERIFY(!name.data(Qt::FontRole).value<QFont>().strikeOut());
    }
    // The dialog keeps the choice, as it keeps the others.
    WhenModal<TDeleteForm>([&](TDeleteForm* f) {
        // LinkRadio and SymlinkRadio must both still be set when the dialog opens again; it is
        // then cancelled, so nothing changes.
        kindsFollow = Child<QRadioButton>(f, "LinkRadio")->isChecked() &&
                      Child<QRadioButton>(f, "SymlinkRadio")->isChecked();
        Child<QPushButton>(f, "CancelButton")->click();
    });
    // The kept file is marked so that a file is selected when the delete button is pressed.
    state.DupList[0].Checked = true;
    Child<QPushButton>(w, "DeleteSelectedButton")->click();
    QVERIFY(kindsFollow);
    // The sort orders prepared for the header must still match the list after the files were
    // replaced by links.
    const QString differ = HeaderOrdersDiffer(*w);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));

    ReleaseAppForms();
    // Unlike the other search cases, this one leaves XDG_DATA_HOME unchanged; none of its steps
    // use the trash.
    qunsetenv("QUORVEL_CONFIG_DIR");
}

// Creates the application object and runs each private slot of TestFileActions as a test case, in
// order.
QTEST_MAIN(TestFileActions)
#include "tst_fileactions.moc"
