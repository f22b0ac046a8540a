// The mask dialogs and "masks.ini": the exclusive "*.*" rule, loading and
// cleaning the file, composing entries, ticking from the mask text, OK, the
// encodings the file may come in, and a file that cannot be written.
#include "UiTestSupport.h"
#include "engine/DuplicateTypes.h"
#include "settings/EditMaskUnit.h"
#include "settings/MaskUnit.h"
#include "settings/Masks.h"
#include "support/FaultySystemCalls.h"
#include "ui/AppForms.h"
#include "ui/BrennaMain.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Runs `f` on the next modal widget once it shows (inside its exec loop),
// above whatever modal widget is active now. Deleting the returned timer
// before then cancels the wait.
QPointer<QTimer> WhenModalAppears(std::function<void(QWidget*)> f) {
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    const QPointer<QWidget> below = QApplication::activeModalWidget();
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w != below) {
            timer->stop();
            timer->deleteLater();
            f(w);
        } else if (clock->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            qWarning("no modal widget appeared");
        }
    });
    timer->start(10);
    return timer;
}

// Answers the next message box with `button` and records its text.
QPointer<QTimer> AnswerMessageBox(QString* text, QMessageBox::StandardButton button = QMessageBox::Ok) {
    return WhenModalAppears([=](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) {
            qWarning("expected a message box");
            return;
        }
        *text = box->text();
        box->button(button)->click();
    });
}

QByteArray Utf16(const QString& text, bool bigEndian) {
    QByteArray bytes;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        if (bigEndian)
            bytes.append(hi).append(lo);
        else
            bytes.append(lo).append(hi);
    }
    return bytes;
}

// The two dialogs with their own shared state and a stand-in mask text edit,
// with "masks.ini" in a temporary folder.
struct Dialogs {
    QTemporaryDir dir;
    TGlobalState globals;
    QLineEdit fileTypes;
    TMaskForm mask{globals};
    TEditMaskForm edit{globals, mask};

    Dialogs() {
        qputenv("QUORVEL_CONFIG_DIR", QFile::encodeName(dir.path()));
        fileTypes.setText(QStringLiteral("*.*"));
        mask.SetFileTypesEdit(&fileTypes);
    }
    ~Dialogs() { qunsetenv("QUORVEL_CONFIG_DIR"); }

    QString iniPath() const { return dir.filePath("masks.ini"); }
    void writeIni(const QByteArray& bytes) const {
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QListWidget* list() const { return mask.CheckList(); }
    QListWidgetItem* entry(const QString& text) const {
        const auto found = list()->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    QStringList ticked() const {
        QStringList t;
        for (int i = 0; i < list()->count(); ++i)
            if (list()->item(i)->checkState() == Qt::Checked) t << list()->item(i)->text();
        return t;
    }
    // Shows the mask dialog, lets `f` work in it, then closes it by its frame.
    void inMaskDialog(const std::function<void()>& f) {
        QTimer::singleShot(0, [&] {
            f();
            if (mask.isVisible()) mask.close();
        });
        mask.exec();
    }
    // Shows the mask dialog, which must hold the two built-in entries, ticks
    // "JPEG Images | *.jpg" and presses OK; returns the text of the error box
    // that follows, if one does.
    QString okWithJpegTicked() {
        QString error;
        QPointer<QTimer> answer;
        inMaskDialog([&] {
            QCOMPARE(mask.Entries(), (QStringList{"Any File | *.*", "JPEG Images | *.jpg"}));
            entry("JPEG Images | *.jpg")->setCheckState(Qt::Checked);
            answer = AnswerMessageBox(&error);
            QTest::mouseClick(mask.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
        });
        delete answer.data(); // a box that never came must not answer in a later test
        return error;
    }
    // Opens the edit dialog by Add or Edit, types, and presses its OK button.
    // Returns the text of an error box, if one appeared (the dialog is then cancelled).
    QString typeEntry(const char* button, const QString& maskText, const QString& description) {
        QString error;
        WhenModalAppears([&, maskText, description](QWidget* w) {
            QCOMPARE(w, static_cast<QWidget*>(&edit));
            w->findChild<QLineEdit*>("MaskEdit")->setText(maskText);
            w->findChild<QLineEdit*>("DescriptionEdit")->setText(description);
            QPointer<QTimer> answer = AnswerMessageBox(&error);
            w->findChild<QPushButton*>("OKButton")->click();
            delete answer.data(); // no box appeared
            if (edit.isVisible()) {
                QApplication::processEvents();
                edit.findChild<QPushButton*>("CancelButton")->click();
            }
        });
        mask.findChild<QPushButton*>(button)->click();
        return error;
    }
};

} // namespace

class TestMasks : public QObject {
    Q_OBJECT

  private slots:
    void firstShowingHasTwoEntriesAndCreatesTheFile();
    void anyFileIsExclusive();
    void loadingDropsAnyFileAndForbiddenMasks();
    void editDialogComposesAndRefuses_data();
    void editDialogComposesAndRefuses();
    void editDialogCaptions();
    void editKeepsPlaceAndMark();
    void addedEntriesAreSorted();
    void deleteAsksFirst();
    void maskTextTicksEntries();
    void okWithNothingTicked();
    void roundTripAndEncodings_data();
    void roundTripAndEncodings();
    void largeMaskFile();
    void unreadableMaskFile_data();
    void unreadableMaskFile();
    void unwritableMaskFile();
    void masksDriveTheNextSearch();
    void controlsHaveAccessibleNames();
};

void TestMasks::firstShowingHasTwoEntriesAndCreatesTheFile() {
    Dialogs d;
    QVERIFY(!QFile::exists(d.iniPath()));
    d.inMaskDialog([&] {
        QCOMPARE(d.mask.windowTitle(), QStringLiteral("File Masks"));
        QCOMPARE(d.mask.Entries(), (QStringList{"Any File | *.*", "JPEG Images | *.jpg"}));
        QCOMPARE(d.ticked(), QStringList{"Any File | *.*"}); // from the mask text "*.*"
        // Nothing selected yet: nothing to edit or delete.
        QVERIFY(!d.mask.findChild<QPushButton*>("EditMaskButton")->isEnabled());
        QVERIFY(!d.mask.findChild<QPushButton*>("DeleteMaskButton")->isEnabled());
        d.list()->setCurrentRow(1);
        QVERIFY(d.mask.findChild<QPushButton*>("EditMaskButton")->isEnabled());
        QVERIFY(d.mask.findChild<QPushButton*>("DeleteMaskButton")->isEnabled());
    });
    QFile f(d.iniPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(),
             QByteArray("\xFF\xFE", 2) + Utf16("Any File | *.*\r\nJPEG Images | *.jpg\r\n", false));
}

void TestMasks::anyFileIsExclusive() {
    Dialogs d;
    d.inMaskDialog([&] {
        d.mask.AddEntry("PNG | *.png");
        QCOMPARE(d.ticked(), QStringList{"Any File | *.*"});
        // Ticking another entry by keyboard unticks "*.*".
        d.list()->setCurrentItem(d.entry("JPEG Images | *.jpg"));
        QTest::keyClick(d.list(), Qt::Key_Space);
        QCOMPARE(d.ticked(), QStringList{"JPEG Images | *.jpg"});
        d.entry("PNG | *.png")->setCheckState(Qt::Checked);
        QCOMPARE(d.ticked(), (QStringList{"JPEG Images | *.jpg", "PNG | *.png"}));
        // Unticking changes nothing else.
        d.entry("PNG | *.png")->setCheckState(Qt::Unchecked);
        QCOMPARE(d.ticked(), QStringList{"JPEG Images | *.jpg"});
        d.entry("PNG | *.png")->setCheckState(Qt::Checked);
        // Ticking "*.*" unticks every other entry.
        d.list()->setCurrentItem(d.entry("Any File | *.*"));
        QTest::keyClick(d.list(), Qt::Key_Space);
        QCOMPARE(d.ticked(), QStringList{"Any File | *.*"});
    });
}

void TestMasks::loadingDropsAnyFileAndForbiddenMasks() {
    Dialogs d;
    d.writeIni(
        QByteArray("\xFF\xFE", 2) +
        Utf16("Everything | *.*\r\nzip | *.zip\r\n*.*\r\nBad | a/b\r\nAudio|Video | *.mp?\r\n", false));
    d.inMaskDialog([&] {
        QCOMPARE(d.mask.Entries(), (QStringList{"Any File | *.*", "Audio|Video | *.mp?", "zip | *.zip"}));
    });
}

void TestMasks::editDialogComposesAndRefuses_data() {
    // As the box shows it: the message's LF CR is one break on screen.
    const QString forbidden = "Please remove following symbols from the mask:\n \\ / : \" < > | ";
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("error");
    QTest::newRow("bar in description") << " *.png "
                                        << "My|Pics"
                                        << "My_Pics | *.png"
                                        << "";
    QTest::newRow("no description") << "*.txt"
                                    << ""
                                    << "*.txt"
                                    << "";
    QTest::newRow("blank description") << "*.txt"
                                       << "   "
                                       << "*.txt"
                                       << "";
    QTest::newRow("question mark") << "?"
                                   << "One letter"
                                   << "One letter | ?"
                                   << "";
    QTest::newRow("colon") << "c:*.txt"
                           << ""
                           << "" << forbidden;
    QTest::newRow("slash") << "a/b"
                           << "x"
                           << "" << forbidden;
    QTest::newRow("bar in mask") << "*.a|*.b"
                                 << "x"
                                 << "" << forbidden;
    QTest::newRow("blanks only") << "   "
                                 << "x"
                                 << ""
                                 << "Please add one or more symbols to the mask";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "Please add one or more symbols to the mask";
}

void TestMasks::editDialogComposesAndRefuses() {
    QFETCH(QString, mask);
    QFETCH(QString, description);
    QFETCH(QString, entry);
    QFETCH(QString, error);
    Dialogs d;
    d.inMaskDialog([&] {
        const QStringList before = d.mask.Entries();
        QCOMPARE(d.typeEntry("AddMaskButton", mask, description), error);
        if (error.isEmpty()) {
            QVERIFY2(d.entry(entry), qPrintable(d.mask.Entries().join(", ")));
            QCOMPARE(DescriptionOf(entry), entry.contains('|') ? entry.section(" | ", 0, 0) : QString());
        } else {
            QCOMPARE(d.mask.Entries(), before);
        }
    });
}

void TestMasks::editDialogCaptions() {
    Dialogs d;
    d.inMaskDialog([&] {
        d.list()->setCurrentItem(d.entry("JPEG Images | *.jpg"));
        QStringList seen;
        for (const char* button : {"AddMaskButton", "EditMaskButton"}) {
            WhenModalAppears([&](QWidget*) {
                seen << d.edit.windowTitle() << d.edit.findChild<QPushButton*>("OKButton")->text()
                     << d.edit.findChild<QLineEdit*>("MaskEdit")->text()
                     << d.edit.findChild<QLineEdit*>("DescriptionEdit")->text();
                d.edit.findChild<QPushButton*>("CancelButton")->click();
            });
            d.mask.findChild<QPushButton*>(button)->click();
        }
        QCOMPARE(seen, (QStringList{"Add File Mask", "Add", "", "", "Edit File Mask", "Edit", "*.jpg",
                                    "JPEG Images"}));
        QCOMPARE(d.mask.Entries(), (QStringList{"Any File | *.*", "JPEG Images | *.jpg"}));
    });
}

void TestMasks::editKeepsPlaceAndMark() {
    Dialogs d;
    d.fileTypes.setText("*.jpg");
    d.inMaskDialog([&] {
        d.mask.AddEntry("Movies | *.mkv");
        QCOMPARE(d.mask.Entries(), (QStringList{"Any File | *.*", "JPEG Images | *.jpg", "Movies | *.mkv"}));
        d.list()->setCurrentItem(d.entry("JPEG Images | *.jpg"));
        QCOMPARE(d.typeEntry("EditMaskButton", "*.jpeg", "Zoo pictures"), QString());
        QCOMPARE(d.mask.Entries(),
                 (QStringList{"Any File | *.*", "Zoo pictures | *.jpeg", "Movies | *.mkv"}));
        QCOMPARE(d.ticked(), QStringList{"Zoo pictures | *.jpeg"});
    });
}

void TestMasks::addedEntriesAreSorted() {
    Dialogs d;
    d.inMaskDialog([&] {
        for (const QString e : {"zebra | *.z", "apple | *.a", "Banana | *.b"})
            QCOMPARE(d.typeEntry("AddMaskButton", e.section(" | ", 1), e.section(" | ", 0, 0)), QString());
        QCOMPARE(d.mask.Entries(), (QStringList{"Any File | *.*", "apple | *.a", "Banana | *.b",
                                                "JPEG Images | *.jpg", "zebra | *.z"}));
    });
}

void TestMasks::deleteAsksFirst() {
    Dialogs d;
    d.inMaskDialog([&] {
        d.mask.AddEntry("PNG | *.png");
        d.list()->setCurrentItem(d.entry("JPEG Images | *.jpg"));
        auto* deleteButton = d.mask.findChild<QPushButton*>("DeleteMaskButton");
        QString question;
        AnswerMessageBox(&question, QMessageBox::No);
        deleteButton->click();
        QCOMPARE(question, QStringLiteral("Please let me remove this ugly mask, Master?"));
        QCOMPARE(d.mask.Entries().size(), 3);
        AnswerMessageBox(&question, QMessageBox::Yes);
        deleteButton->click();
        QCOMPARE(d.mask.Entries(), (QStringList{"Any File | *.*", "PNG | *.png"}));
        // The entry below is not chosen in its place: nothing is left to
        // edit or delete until the user picks one.
        QVERIFY(d.list()->selectedItems().isEmpty());
        QVERIFY(!d.mask.findChild<QPushButton*>("EditMaskButton")->isEnabled());
        QVERIFY(!deleteButton->isEnabled());
    });
    // The list as it stood at the close is what the file keeps.
    QStringList stored;
    QCOMPARE(ReadMaskFile(QFile::encodeName(d.iniPath()).toStdString(), stored), MaskFileRead::Read);
    QCOMPARE(stored, (QStringList{"Any File | *.*", "PNG | *.png"}));
}

void TestMasks::maskTextTicksEntries() {
    Dialogs d;
    d.writeIni(QByteArray("\xFF\xFE", 2) +
               Utf16("JPEG Images | *.jpg\r\nBig JPEG | *.JPG\r\nGIF | *.GIF\r\n", false));
    d.fileTypes.setText(" *.jpg |*.gif||");
    d.inMaskDialog([&] {
        QCOMPARE(d.ticked(), QStringList{"JPEG Images | *.jpg"});
        QTest::mouseClick(d.mask.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    });
    QCOMPARE(d.fileTypes.text(), QStringLiteral("*.jpg"));

    // The file is read again at every showing, so the marks come from the
    // mask text alone; matching is exact, case included.
    d.fileTypes.setText("*.GIF|*.jpg");
    d.inMaskDialog([&] {
        QCOMPARE(d.ticked(), (QStringList{"GIF | *.GIF", "JPEG Images | *.jpg"}));
        QTest::mouseClick(d.mask.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    });
    QCOMPARE(d.fileTypes.text(), QStringLiteral("*.GIF|*.jpg"));
}

void TestMasks::okWithNothingTicked() {
    Dialogs d;
    d.fileTypes.setText("*.nothing-listed");
    d.inMaskDialog([&] {
        QVERIFY(d.ticked().isEmpty());
        QString error;
        AnswerMessageBox(&error);
        QTest::mouseClick(d.mask.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
        QCOMPARE(error, QStringLiteral("Please select at least one file mask"));
        QVERIFY(d.mask.isVisible());
    });
    QCOMPARE(d.fileTypes.text(), QStringLiteral("*.nothing-listed"));
}

void TestMasks::roundTripAndEncodings_data() {
    const QString lines[] = {"Bilder | *.jpg", "照片 | *.png", "Ünïcode | *.ü?"};
    QTest::addColumn<QByteArray>("bytes");
    const QString crlf = lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n";
    QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE", 2) + Utf16(crlf, false);
    QTest::newRow("UTF-16BE") << QByteArray("\xFE\xFF", 2) + Utf16(crlf, true);
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + crlf.toUtf8();
    QTest::newRow("locale text, mixed line ends") << (lines[0] + "\n" + lines[1] + "\r" + lines[2]).toUtf8();
    QTest::newRow("line separator") << QByteArray("\xFF\xFE", 2) +
                                           Utf16(lines[0] + QChar(0x2028) + lines[1] + "\r\n" + lines[2],
                                                 false);
}

void TestMasks::roundTripAndEncodings() {
    QFETCH(QByteArray, bytes);
    const QStringList expected{"Bilder | *.jpg", "照片 | *.png", "Ünïcode | *.ü?"};
    QCOMPARE(DecodeMaskFile(bytes.toStdString()), expected);

    // Whatever it was read from, it is written back as UTF-16LE with CR LF.
    QTemporaryDir dir;
    const std::string path = QFile::encodeName(dir.filePath("masks.ini")).toStdString();
    QCOMPARE(WriteMaskFile(path, expected), 0);
    QFile f(dir.filePath("masks.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("\xFF\xFE", 2) + Utf16(expected.join("\r\n") + "\r\n", false));
    QStringList again;
    QCOMPARE(ReadMaskFile(path, again), MaskFileRead::Read);
    QCOMPARE(again, expected);
}

// A long file shows the same list as a short one: entries in the list's
// order, equal-sorting entries in file order, duplicates kept, "*.*" once.
void TestMasks::largeMaskFile() {
    const int count = 20000;
    const auto line = [](int n) { return QString("Mask %1 | *.m%2").arg(n, 5, 10, QChar('0')).arg(n); };
    // Sorts as "Mask 00007 | *.m7" does; first in the file, so first in the list.
    const QString upper = "MASK 00007 | *.M7";
    QString text = upper + "\r\n";
    for (int i = 0; i < count; ++i)
        text += line(int(qint64(i) * 7919 % count)) + "\r\n";
    text += line(9) + "\r\nAny File | *.*\r\nBad | a/b\r\n";
    QStringList expected{"Any File | *.*"};
    for (int n = 0; n < count; ++n) {
        if (n == 7) expected << upper;
        expected << line(n);
        if (n == 9) expected << line(9);
    }

    Dialogs d;
    d.writeIni(QByteArray("\xFF\xFE", 2) + Utf16(text, false));
    d.fileTypes.setText("*.m5|*.M7|*.m19999");
    d.inMaskDialog([&] {
        QCOMPARE(d.mask.Entries(), expected);
        QCOMPARE(d.ticked(), (QStringList{line(5), upper, line(19999)}));
    });
}

// A masks.ini that is there but cannot be read is left as it is, and the
// user is told when the dialog closes; the mask text chosen with OK holds.
void TestMasks::unreadableMaskFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("no permission") << "refused";
}

void TestMasks::unreadableMaskFile() {
    QFETCH(QString, kind);
    Dialogs d;
    const QByteArray path = QFile::encodeName(d.iniPath());
    QByteArray before = QByteArray("\xFF\xFE", 2) + Utf16("Mine | *.mine\r\n", false);
    // Permission is refused through the system calls, so the case holds for root too.
    platform::FaultySystemCalls calls;
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        before.clear();
    } else {
        d.writeIni(before);
        calls.Add(
            platform::Fault(platform::SystemCall::Open, EACCES, 1, 0, platform::PathContains("masks.ini")));
    }
    {
        platform::ScopedSystemCalls scope(calls);
        QCOMPARE(d.okWithJpegTicked(), QStringLiteral("Cannot read file ") + d.iniPath());
    }
    QCOMPARE(d.fileTypes.text(), QStringLiteral("*.jpg"));
    struct stat st {};
    QCOMPARE(::stat(path.constData(), &st), 0);
    if (kind == "fifo") {
        QVERIFY(S_ISFIFO(st.st_mode));
    } else {
        QVERIFY(calls.Struck() >= 1);
        QFile f(d.iniPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
}

void TestMasks::unwritableMaskFile() {
    Dialogs d;
    // A folder where the file should be: neither read nor replaced, even by root.
    QVERIFY(QDir(d.dir.path()).mkdir("masks.ini"));
    d.fileTypes.setText("*.*");
    QCOMPARE(d.okWithJpegTicked(), QStringLiteral("Cannot create file ") + d.iniPath());
    QCOMPARE(d.fileTypes.text(), QStringLiteral("*.jpg")); // OK still applies
    QVERIFY(QFileInfo(d.iniPath()).isDir());
}

// In the running window: masks ticked and added in the dialog become the
// mask text, and the next search finds only files that match them.
void TestMasks::masksDriveTheNextSearch() {
    QTemporaryDir config, files;
    QVERIFY(config.isValid() && files.isValid());
    qputenv("QUORVEL_CONFIG_DIR", QFile::encodeName(config.path()));
    for (const char* name : {"a.jpg", "b.jpg", "a.png", "b.png", "a.txt", "b.txt"}) {
        QFile f(files.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, name[2]));
    }
    CreateAppForms();
    TMainForm* w = AppForms().MainForm;
    TMaskForm* form = AppForms().MaskForm;
    w->show();
    w->AddFolder(QFile::encodeName(files.path()).toStdString());
    auto* fileTypes = w->findChild<QLineEdit*>("FileTypesEdit");
    QCOMPARE(fileTypes->text(), QStringLiteral("*.*"));

    const auto search = [&] {
        QString outcome;
        AnswerMessageBox(&outcome);
        w->findChild<QPushButton*>("StartButton")->click();
        QStringList names;
        QAbstractItemModel* model = w->findChild<QTableView*>("AdvListView1")->model();
        for (int r = 0; r < model->rowCount(); ++r)
            names << model->index(r, 0).data().toString();
        names.sort();
        return names;
    };
    const auto entry = [&](const QString& text) {
        return form->CheckList()->findItems(text, Qt::MatchExactly).value(0);
    };

    WhenModalAppears([&](QWidget*) {
        entry("JPEG Images | *.jpg")->setCheckState(Qt::Checked);
        QTest::mouseClick(form->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    });
    w->findChild<QPushButton*>("DefineMasksButton")->click();
    QCOMPARE(fileTypes->text(), QStringLiteral("*.jpg"));
    QCOMPARE(search(), (QStringList{"a.jpg", "b.jpg"}));

    // Add a mask through the edit dialog and tick it beside the first.
    WhenModalAppears([&](QWidget*) {
        QCOMPARE(entry("JPEG Images | *.jpg")->checkState(), Qt::Checked);
        WhenModalAppears([&](QWidget* edit) {
            edit->findChild<QLineEdit*>("MaskEdit")->setText("*.png");
            edit->findChild<QLineEdit*>("DescriptionEdit")->setText("PNG");
            edit->findChild<QPushButton*>("OKButton")->click();
        });
        form->findChild<QPushButton*>("AddMaskButton")->click();
        entry("PNG | *.png")->setCheckState(Qt::Checked);
        QTest::mouseClick(form->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    });
    w->findChild<QPushButton*>("DefineMasksButton")->click();
    QCOMPARE(fileTypes->text(), QStringLiteral("*.jpg|*.png"));
    QCOMPARE(search(), (QStringList{"a.jpg", "a.png", "b.jpg", "b.png"}));

    ReleaseAppForms();
    qunsetenv("QUORVEL_CONFIG_DIR");
}

void TestMasks::controlsHaveAccessibleNames() {
    Dialogs d;
    d.inMaskDialog([&] {
        CheckAccessibleNames(&d.mask);
        QCOMPARE(AccessibleName(d.list()), QStringLiteral("File Masks"));
        QCOMPARE(AccessibleName(d.mask.findChild<QPushButton*>("AddMaskButton")), QStringLiteral("添加类型"));
        WhenModalAppears([&](QWidget*) {
            CheckAccessibleNames(&d.edit);
            QCOMPARE(AccessibleName(d.edit.findChild<QLineEdit*>("MaskEdit")), QStringLiteral("Mask:"));
            QCOMPARE(AccessibleName(d.edit.findChild<QLineEdit*>("DescriptionEdit")),
                     QStringLiteral("描述:"));
            d.edit.findChild<QPushButton*>("CancelButton")->click();
        });
        d.mask.findChild<QPushButton*>("AddMaskButton")->click();
    });
}

QTEST_MAIN(TestMasks)
#include "tst_masks.moc"
