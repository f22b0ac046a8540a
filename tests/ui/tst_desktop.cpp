// What an installed program needs of the window: its icon in every size of
// the icon theme, built into it; the name of its desktop entry; and the help
// page found where an installation or a carried copy puts it, else written
// to the cache folder. The installed tree itself is checked by
// tests/scripts/installed_program.sh.
#include "ui/AppIcon.h"
#include "ui/HelpPage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;

class DesktopTest : public QObject {
    Q_OBJECT

  private slots:
    // Every size is a drawing, not an empty or a scaled square: transparent
    // around the sheets, the dark outline of the front sheet somewhere.
    void builtInIconHasEverySize() {
        const QIcon icon = BuiltInAppIcon();
        const QList<QSize> sizes{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
        QCOMPARE(icon.availableSizes(), sizes);
        for (const QSize& size : sizes) {
            const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(image.size(), size);
            QCOMPARE(qAlpha(image.pixel(size.width() - 1, 0)), 0);
            bool outline = false;
            for (int y = 0; y < image.height() && !outline; ++y)
                for (int x = 0; x < image.width() && !outline; ++x) {
                    const QRgb p = image.pixel(x, y);
                    outline = qAlpha(p) == 255 && qBlue(p) > 100 && qRed(p) < 60 && qGreen(p) < 100;
                }
            QVERIFY2(outline, qPrintable(QStringLiteral("%1 px").arg(size.width())));
        }
    }

    void windowsShowTheIconOfTheDesktopEntry() {
        SetDesktopIdentity();
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.quorvel.Quorvel"));
        QWidget window;
        QVERIFY(!window.windowIcon().isNull());
        QCOMPARE(window.windowIcon().pixmap(QSize(32, 32)).size(), QSize(32, 32));
    }

    // The program in bin/ of a prefix: a copy beside it comes first (a
    // carried copy the user may have edited), then the installed share/quorvel/,
    // then the copy written to the cache folder.
    void helpPageWhereTheProgramIs() {
        QByteArray builtIn;
        {
            QTemporaryDir cache;
            qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
            QFile page(HelpPagePath(QStringLiteral("/nonexistent")));
            QVERIFY(page.open(QIODevice::ReadOnly));
            builtIn = page.readAll();
        }
        QVERIFY(builtIn.contains("Quorvel"));

        struct Case {
            const char* name;
            bool beside;
            bool shared;
            const char* expected; // relative to the prefix; null = the cache copy
        };
        const Case cases[] = {
            {"beside only", true, false, "bin/help.html"},
            {"beside and share", true, true, "bin/help.html"},
            {"share only", false, true, "share/quorvel/help.html"},
            {"neither", false, false, nullptr},
        };
        for (const Case& c : cases) {
            QTemporaryDir prefix;
            QTemporaryDir cache;
            qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
            QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
            QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/quorvel")));
            const auto put = [&](const QString& relative) {
                QFile file(prefix.filePath(relative));
                return file.open(QIODevice::WriteOnly) && file.write(relative.toUtf8()) == relative.size();
            };
            if (c.beside) QVERIFY(put(QStringLiteral("bin/help.html")));
            if (c.shared) QVERIFY(put(QStringLiteral("share/quorvel/help.html")));

            const QString path = HelpPagePath(prefix.filePath(QStringLiteral("bin")));
            QFile page(path);
            QVERIFY2(page.open(QIODevice::ReadOnly), c.name);
            if (c.expected) {
                QCOMPARE(path, prefix.filePath(QString::fromLatin1(c.expected)));
                QCOMPARE(page.readAll(), QByteArray(c.expected));
            } else {
                QVERIFY2(path.startsWith(cache.path() + QLatin1Char('/')), qPrintable(path));
                QCOMPARE(page.readAll(), builtIn);
            }
        }
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    DesktopTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
