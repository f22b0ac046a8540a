// The file properties command when no file manager answers: our own window
// with what the file is, a plain word when it is gone, and nothing at all
// when the window that asked is gone.
#include "UiTestSupport.h"
#include "common/DateText.h"
#include "results/FilePropertiesDialog.h"
#include "results/ShellCommands.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

class TestFileProperties : public QObject {
    Q_OBJECT

  private:
    // The dialog ShowFileProperties puts up for `path`, once the bus has
    // refused and the answer has come back to this thread.
    static TFilePropertiesDialog* PropertiesOf(QWidget* parent, const std::string& path) {
        // ShowFileProperties returns before any dialog exists, so the dialog is found by polling
        // the parent's children for up to 10 seconds while events run.
        ShowFileProperties(parent, path);
        TFilePropertiesDialog* dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] { return (dialog = parent->findChild<TFilePropertiesDialog*>()) != nullptr; }, 10000);
        // On timeout this returns null, so callers fail at their QVERIFY instead of dereferencing
        // a missing dialog.
        return shown ? dialog : nullptr;
    }
    static QString Field(QWidget* dialog, const char* name) {
        // A missing field yields a marker text, so QCOMPARE reports which field is absent rather
        // than crashing.
        auto* edit = dialog->findChild<QLineEdit*>(QLatin1String(name));
        return edit ? edit->text() : QStringLiteral("<no field>");
    }

  private slots:
    void initTestCase() {
        // No session bus, so no file manager can answer.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-no-bus");
    }

    void aRealFileShowsWhatItIs() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The trailing slash lets folder plus name form the path, and FolderEdit is expected to
        // show the folder with that slash.
        const std::string folder = QFile::encodeName(dir.path()).toStdString() + "/";
        // Spaces and non-ASCII bytes in the name check that the dialog decodes the path rather
        // than showing raw bytes.
        const std::string path = folder + "a b \xe6\x96\x87\xe4\xbb\xb6.txt";
        {
            // The inner scope closes the file, so all 12345 bytes are written before chmod and
            // utimensat touch it.
            QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(QByteArray(12345, 'x')), 12345);
        }
        QCOMPARE(::chmod(path.c_str(), 0640), 0);
        // tm_mon counts from 0, so 2 is March, matching QDate(2021, 3, 4) below; tm_isdst of -1
        // lets mktime decide daylight saving for the local zone.
        struct tm local {};
        local.tm_year = 2021 - 1900;
        local.tm_mon = 2;
        local.tm_mday = 4;
        local.tm_hour = 5;
        local.tm_min = 6;
        local.tm_sec = 8;
        local.tm_isdst = -1;
        const std::time_t when = std::mktime(&local);
        // Access and modification times both get the same whole second.
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

        QWidget window;
        TFilePropertiesDialog* dialog = PropertiesOf(&window, path);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // The dialog is shown without being modal.
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("文件属性"));
        // An existing file gets no status label.
        QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("StatusLabel")));

        QCOMPARE(Field(dialog, "NameEdit"), QStringLiteral("a b 文件.txt"));
        QCOMPARE(Field(dialog, "FolderEdit"), QFile::decodeName(QByteArray::fromStdString(folder)));
        // The group separator comes from the system locale, so the expected "12 KB (12,345 bytes)"
        // style text holds under any locale.
        QCOMPARE(Field(dialog, "SizeEdit"), QStringLiteral("12 KB (12") + QLocale::system().groupSeparator() +
                                                QStringLiteral("345 bytes)"));
        const TDateTimeFormat format = TDateTimeFormat::FromLocale(QLocale::system());
        // The expected date and time use the same locale formats as TDateTimeFormat, joined by one
        // space.
        QCOMPARE(Field(dialog, "ModifiedEdit"),
                 format.Locale.toString(QDate(2021, 3, 4), format.DateFormat) + u' ' +
                     format.Locale.toString(QTime(5, 6, 8), format.TimeFormat));
        QCOMPARE(Field(dialog, "PermissionsEdit"), QStringLiteral("-rw-r----- (0640)"));
        const struct passwd* me = ::getpwuid(::getuid());
        QVERIFY(me);
        QCOMPARE(Field(dialog, "OwnerEdit"),
                 QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(me->pw_name)).arg(::getuid()));
        // Only the numeric gid suffix is checked, since the group's name depends on the machine.
        QVERIFY(Field(dialog, "GroupEdit").endsWith(QStringLiteral(" (%1)").arg(::getgid())));
        for (auto* edit : dialog->findChildren<QLineEdit*>()) {
            QVERIFY(edit->isReadOnly());
            CheckReadOnlyToAccessibility(edit);
        }
        CheckAccessibleNames(dialog);

        // The close button is the default, so Enter closes; the window goes.
        const QPointer<TFilePropertiesDialog> guard(dialog);
        // Focus must start on the close button for the Return key below to reach it.
        QCOMPARE(QApplication::focusWidget(), dialog->findChild<QPushButton*>(QStringLiteral("CloseButton")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The guard turns null only once the dialog is deleted, so closing must destroy it, not
        // merely hide it.
        QTRY_VERIFY(!guard);
    }

    void aGoneFileIsSaidSo() {
        QTemporaryDir dir;
        // The folder exists but the file is never created.
        const std::string path = QFile::encodeName(dir.path()).toStdString() + "/gone.bin";
        QWidget window;
        TFilePropertiesDialog* dialog = PropertiesOf(&window, path);
        QVERIFY(dialog);
        auto* status = dialog->findChild<QLabel*>(QStringLiteral("StatusLabel"));
        QVERIFY(status);
        QCOMPARE(status->text(), QStringLiteral("This file no longer exists."));
        QCOMPARE(Field(dialog, "NameEdit"), QStringLiteral("gone.bin"));
        for (const char* absent : {"SizeEdit", "ModifiedEdit", "PermissionsEdit", "OwnerEdit", "GroupEdit"})
            QVERIFY2(!dialog->findChild<QLineEdit*>(QLatin1String(absent)), absent);
        CheckAccessibleNames(dialog);

        const QPointer<TFilePropertiesDialog> guard(dialog);
        // Escape must close and destroy the dialog just as Return does.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!guard);
    }

    // The answer arrives after the window that asked has closed: nothing is
    // shown and nothing touches the window.
    void aClosedWindowGetsNoDialog() {
        auto window = std::make_unique<QWidget>();
        ShowFileProperties(window.get(), "/nonexistent/quorvel/x");
        // The window is destroyed while the lookup may still be running.
        window.reset();
        // Waiting for the global pool and then flushing posted events makes sure any late answer
        // has been delivered before the check.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TFilePropertiesDialog*>(w));
    }
};

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(TestFileProperties)
#include "tst_fileproperties.moc"
