// The window's outside addresses: set when the program is built, each control
// that opens one hidden when the build set none, every page and the help
// opened through xdg-open (a stand-in first on PATH records what it got), and
// a box with the address to copy when no application starts for it.
#include "WindowTestSupport.h"
#include "platform/DesktopShell.h"
#include "ui/AboutUnit.h"
#include "ui/BrennaMain.h"
#include "ui/HelpPage.h"
#include "ui/WebLinks.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quorvel;
using quorvel::test::AnswerNextBox;

namespace {

TWebLinks SomeLinks() {
    return {"https://home.example.org/", "https://give.example.org/", "https://also.example.org/",
            "help@example.org"};
}

// xdg-open replaced for the object's lifetime: it writes each address it is
// given to a log, one per line, and ends with `status`. With no status there
// is no xdg-open on PATH at all.
class StandInOpener {
  public:
    explicit StandInOpener(int status) : oldPath_(qgetenv("PATH")) {
        if (status < 0) {
            qputenv("PATH", QFile::encodeName(dir_.path()));
            return;
        }
        QFile script(dir_.filePath(QStringLiteral("xdg-open")));
        if (script.open(QIODevice::WriteOnly))
            script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(Log()) + "'\nexit " +
                         QByteArray::number(status) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(dir_.path()) + ':' + oldPath_);
    }
    ~StandInOpener() { qputenv("PATH", oldPath_); }

    // The addresses given so far, once `count` have come (or after 20 s).
    QStringList Given(int count) const {
        QStringList lines;
        for (int i = 0; i < 2000 && lines.size() < count; ++i) {
            QTest::qWait(10);
            QFile log(Log());
            if (log.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
        }
        return lines;
    }

  private:
    QString Log() const { return dir_.filePath(QStringLiteral("given")); }

    QTemporaryDir dir_;
    QByteArray oldPath_;
};

template <class T> T* Child(const QWidget& w, const char* name) {
    T* child = w.findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("no control %s", name);
    return child;
}

} // namespace

class WebLinksTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> config_;
    std::unique_ptr<TGlobalState> globals_;

  private slots:
    void init() {
        config_ = std::make_unique<QTemporaryDir>();
        QVERIFY(config_->isValid());
        qputenv("QUORVEL_CONFIG_DIR", config_->path().toUtf8());
        qputenv("XDG_CACHE_HOME", config_->path().toUtf8());
        globals_ = std::make_unique<TGlobalState>();
    }

    // The program links to what its build was given: the cache variables
    // reach it unchanged (this test is built with the same values).
    void addressesComeFromTheBuild() {
        const TWebLinks built{QUORVEL_HOME_PAGE, QUORVEL_DONATION_PAGE, QUORVEL_ALSO_TRY_PAGE,
                              QUORVEL_SUPPORT_MAIL};
        QCOMPARE(BuiltInWebLinks(), built);
        TMainForm w(*globals_);
        w.show();
        QCOMPARE(Child<QPushButton>(w, "UpdateButton")->isVisible(), !built.HomePage.empty());
        QCOMPARE(Child<QLabel>(w, "HTMLabel5")->isVisible(), !built.DonationPage.empty());
    }

    // A build without addresses offers no control that would open nothing;
    // Help, a page of the program's own, stays. One with them shows each.
    void controlsWithoutAnAddressAreHidden() {
        for (const bool set : {false, true}) {
            const TWebLinks links = set ? SomeLinks() : TWebLinks{};
            TMainForm w(*globals_, links);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(Child<QPushButton>(w, "HelpButton")->isVisible());
            QCOMPARE(Child<QPushButton>(w, "UpdateButton")->isVisible(), set);
            QCOMPARE(Child<QLabel>(w, "HTMLabel5")->isVisible(), set);
            // The buttons beside Update keep their places at the bar's end.
            QVERIFY(Child<QPushButton>(w, "SettingsButton")->isVisible());

            TAboutForm about(links);
            about.show();
            QVERIFY(QTest::qWaitForWindowExposed(&about));
            for (const char* name : {"SiteLabel", "Label3", "AlsoTryLabel", "PelmoraButton"})
                QVERIFY2(Child<QWidget>(about, name)->isVisible() == set, name);
            QVERIFY(Child<QPushButton>(about, "OKButton")->isVisible());
            QCOMPARE(Child<QLabel>(about, "VersionLabel")->text(), QStringLiteral("2.1"));
        }
    }

    // Each control gives the opener its own address, by mouse and by key;
    // the help page goes as a file:// address. Nothing is reported when the
    // opener succeeds.
    void everyControlOpensItsAddress() {
        StandInOpener opener(0);
        auto box = AnswerNextBox(3000);
        TMainForm w(*globals_, SomeLinks());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(Child<QPushButton>(w, "HelpButton"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(w, "UpdateButton"), Qt::LeftButton);
        QTest::mouseClick(Child<QLabel>(w, "HTMLabel5"), Qt::LeftButton);

        TAboutForm about(SomeLinks());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::mouseClick(Child<QLabel>(about, "SiteLabel"), Qt::LeftButton);
        QTest::keyClick(Child<QLabel>(about, "Label3"), Qt::Key_Return);
        QTest::mouseClick(Child<QPushButton>(about, "PelmoraButton"), Qt::LeftButton);
        QTest::mouseClick(Child<QLabel>(about, "SiteLabel"), Qt::RightButton); // no link
        QVERIFY(about.isVisible()); // a link does not close the box

        QStringList given = opener.Given(6);
        given.sort();
        QStringList expected{
            QString::fromStdString(platform::FileUri(QFile::encodeName(HelpPagePath()).toStdString())),
            "https://home.example.org/",
            "https://give.example.org/",
            "https://home.example.org/",
            "mailto:help@example.org",
            "https://also.example.org/"};
        expected.sort();
        QCOMPARE(given, expected);
        QTest::qWait(300);
        QVERIFY(!box->shown);
    }

    // No application starts (xdg-open finds none, or is not there at all):
    // a box says so and holds the address, selectable to be copied.
    void aFailureGivesTheAddressToCopy_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("shown");
        const QString browser =
            QStringLiteral("No web browser could be started.\nOpen this address in one:\n");
        QTest::newRow("update, no application")
            << 3 << "UpdateButton" << browser + "https://home.example.org/";
        QTest::newRow("donation, no application")
            << 3 << "HTMLabel5" << browser + "https://give.example.org/";
        QTest::newRow("update, opener failed")
            << 4 << "UpdateButton" << browser + "https://home.example.org/";
        QTest::newRow("update, no xdg-open") << -1 << "UpdateButton" << browser + "https://home.example.org/";
        QTest::newRow("mail, no application")
            << 3 << "Label3"
            << "No mail program could be started.\nWrite to this address:\nhelp@example.org";
        QTest::newRow("help, no xdg-open") << -1 << "HelpButton" << browser + "file://";
    }

    void aFailureGivesTheAddressToCopy() {
        QFETCH(int, status);
        QFETCH(QString, control);
        QFETCH(QString, shown);
        StandInOpener opener(status);
        TMainForm w(*globals_, SomeLinks());
        TAboutForm about(SomeLinks());
        QWidget& window = control == QLatin1String("Label3") ? static_cast<QWidget&>(about) : w;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto box = AnswerNextBox();
        QTest::mouseClick(Child<QWidget>(window, control.toLatin1().constData()), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(box->shown, 20000);
        QCOMPARE(box->icon, QMessageBox::Information);
        QVERIFY2(box->text.startsWith(shown), qPrintable(box->text));
        QCOMPARE(box->format, Qt::PlainText);
        QVERIFY(box->interaction.testFlag(Qt::TextSelectableByMouse));
        QVERIFY(box->interaction.testFlag(Qt::TextSelectableByKeyboard));
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    WebLinksTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_weblinks.moc"
