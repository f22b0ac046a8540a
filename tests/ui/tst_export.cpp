// The export: the two writers against hand-written expectations, the choice
// of format and the folder check, the dialog, and the page as a real browser
// reads it. Every page written here is checked to be the UTF-8 it declares
// and, with tidy, to parse.
#include "UiTestSupport.h"
#include "export/ExportList.h"
#include "export/ExportLocale.h"
#include "export/ExportUnit.h"
#include "export/HtmlExport.h"
#include "export/TextExport.h"
#include "platform/TextCompare.h"
#include "ui/AppForms.h"
#include "ui/BrennaMain.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <functional>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Four rows in two groups, shown in an order other than the list's: a
// script in a name, "<" and "&" in a name and a folder, a quote, a URL-hostile
// folder, an invalid date, midnight and an ordinary time.
TSearchState SampleState() {
    // Rows refer to folders by DirIndex into PathList, so indexes 0, 1 and 2 below pick the three
    // folders in this order.
    TSearchState s;
    s.PathList = {"/data/photos/", "/data/a&b <c>/", "/data/x y#%\xC3\xBC/"};
    s.DupList = {
        Record("img.jpg", 0, 1, 2097152, Dos(2023, 3, 14, 10, 20, 30)),
        Record("img <copy> & more.jpg", 1, 1, 2097152, 0),
        Record("<script>alert(1)</script>.txt", 2, 2, 5, Dos(2020, 1, 1, 0, 0, 0)),
        Record("b \"q\".txt", 0, 2, 5, Dos(1999, 12, 31, 23, 59, 58)),
    };
    // Each entry is {Index, Band}: the rows show DupList[2], [0], [3], [1], so every writer must
    // follow ViewList rather than DupList order.
    s.ViewList = {{2, 1}, {0, 1}, {3, 2}, {1, 3}};
    // The sizes of one file per group, 2097152 + 5; the duplicates size is set by hand and not
    // derived from the rows.
    s.OriginalsSize = 2097157;
    s.DuplicatesSize = 3221225472;
    return s;
}

TExportInput SampleInput() {
    TExportInput in;
    in.DuplicateText = "2 + 2";
    // The clock is 21:30:05 on 28 February of a leap year, which the header turns into February 29
    // (see headerDatesShiftByThreeHours).
    in.Now = {2024, 2, 28, 21, 30, 5};
    return in;
}

const TExportLocale& CLocale() {
    // Built once and shared, so every page and date below is formatted with the same C locale
    // whatever the machine's own locale is.
    static const TExportLocale locale = ExportLocaleOf(QLocale::c());
    return locale;
}

QByteArray ReadAll(const QString& path) {
    // An unreadable or missing file reads as empty, so a comparison fails on content instead of
    // throwing.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the next message box with OK; the text it showed lands in `text`.
std::shared_ptr<QString> AnswerBox() {
    auto text = std::make_shared<QString>();
    // The lambda holds a shared copy of `text`, so the caller can read it after the blocking call
    // that opened the box has returned.
    WhenModal<QMessageBox>([text](QMessageBox* box) {
        *text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    return text;
}

// What tidy says of every page of the designed layout, which puts the folder
// list inside a paragraph and gives the table a pixel width and no summary.
// Any other warning or error is a fault of the page.
const QStringList LayoutWarnings{
    QStringLiteral("Warning: missing <li>"),
    QStringLiteral("Warning: inserting implicit <p>"),
    QStringLiteral("Warning: trimming empty <p>"),
    QStringLiteral("Warning: <table> lacks \"summary\" attribute"),
    QStringLiteral("Warning: <td> attribute \"width\" has invalid value \"30px\""),
};

// The page is well-formed UTF-8, and tidy, where installed, finds nothing in
// it beyond the layout's own warnings.
void CheckPage(const QByteArray& page) {
    // Checked first, because tidy is told to read UTF-8 and the page declares it in its meta tag.
    QVERIFY2(platform::IsValidUtf8(std::string_view(page.constData(), size_t(page.size()))),
             "the page is not valid UTF-8");
    QVERIFY(page.contains("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"));
    const QString tidy = QStandardPaths::findExecutable(QStringLiteral("tidy"));
    // Without tidy the page is only checked for encoding and declaration, and the caller goes on
    // as if it passed.
    if (tidy.isEmpty()) {
        qWarning("tidy is not installed (scripts/deps.sh --test installs it): the page was not parsed");
        return;
    }
    QProcess process;
    // The page goes in on standard input; with -errors the report lands on standard error and no
    // cleaned page is written.
    process.start(tidy, {"-quiet", "-errors", "-utf8", "--show-info", "no"});
    QVERIFY(process.waitForStarted());
    process.write(page);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(30000));
    const QString report = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(process.exitCode() < 2, qPrintable(report)); // 2: errors
    static const QRegularExpression place(QStringLiteral("^line \\d+ column \\d+ - "));
    // The "line N column M - " prefix is stripped so that each report line can be matched against
    // LayoutWarnings wherever it sits in the page.
    for (QString line : report.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line.remove(place);
        QVERIFY2(LayoutWarnings.contains(line), qPrintable(line));
    }
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed open returns from this helper only; the calling slot goes on and fails later on the
    // missing file.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Each slot builds its own state and temporary folders, so the slots do not depend on their order
// except through the process environment and current folder they set.
class TestExport : public QObject {
    Q_OBJECT

  private slots:
    void htmlPageMatchesHandWrittenFile();
    void folderListIsEscaped();
    void namesThatAreNotUtf8AreEscaped();
    void headerDatesShiftByThreeHours_data();
    void headerDatesShiftByThreeHours();
    void textListIsOnePathPerRow();
    void formatFollowsExtension_data();
    void formatFollowsExtension();
    void missingFolderIsRefused_data();
    void missingFolderIsRefused();
    void writeErrorIsReported();
    void dialogHandsOverTheName();
    void saveDialogFillsTheEdit();
    void pageInBrowser();
    void exportFromTheWindow();
};

void TestExport::htmlPageMatchesHandWrittenFile() {
    const QString expectedPath = QFINDTESTDATA("data/list.html");
    QVERIFY(!expectedPath.isEmpty());
    const QByteArray expected = ReadAll(expectedPath);
    const std::string page = HtmlListText(SampleState(), SampleInput(), CLocale());
    const QByteArray actual = QByteArray::fromStdString(page);
    CheckPage(actual);
    // Lines are compared one by one so a failure names the first line that differs; the count is
    // compared last to catch a page that is only longer or shorter.
    if (actual != expected) {
        const QList<QByteArray> a = actual.split('\n');
        const QList<QByteArray> e = expected.split('\n');
        for (qsizetype i = 0; i < std::min(a.size(), e.size()); ++i)
            QCOMPARE(a[i], e[i]);
        QCOMPARE(a.size(), e.size());
    }
}

void TestExport::folderListIsEscaped() {
    TExportInput in = SampleInput();
    // Folders fills the "Search duplicates in" list, which is written separately from the rows'
    // own PathList.
    in.Folders = {"/data/", "/data/a&b <c>/"};
    const QByteArray page = QByteArray::fromStdString(HtmlListText(SampleState(), in, CLocale()));
    CheckPage(page);
    QVERIFY(page.contains("<b>Search duplicates in:</b>\r\n"
                          "<li>/data/</li>\r\n"
                          "<li>/data/a&amp;b &lt;c&gt;/</li>\r\n"
                          "</ul>\r\n"));
}

// A name or folder in another encoding (here Latin-1 and stray bytes) is
// shown with its bytes escaped, as "\xE9", so the page stays the UTF-8 it
// declares; the link still leads to the folder's real bytes.
void TestExport::namesThatAreNotUtf8AreEscaped() {
    TSearchState s = SampleState();
    // The same bytes go into PathList and Folders, so both the list item and the row's link to
    // this folder are checked.
    s.PathList[0] = "/data/\xE9t\xE9 <1>/";
    s.DupList[3].Name = "not utf8 \xFF\xFE.bin";
    TExportInput in = SampleInput();
    in.Folders = {"/data/\xE9t\xE9 <1>/"};
    const QByteArray page = QByteArray::fromStdString(HtmlListText(s, in, CLocale()));
    CheckPage(page);
    QVERIFY(page.contains("<li>/data/\\xE9t\\xE9 &lt;1&gt;/</li>\r\n"));
    QVERIFY(page.contains(
        "      <TD>not utf8 \\xFF\\xFE.bin</TD>\r\n"
        "      <TD><a href=\"file:///data/%E9t%E9%20%3C1%3E/\">/data/\\xE9t\\xE9 &lt;1&gt;/</a></TD>\r\n"));
}

void TestExport::headerDatesShiftByThreeHours_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("search");
    // Each row pairs the clock with the dates it gives. Three hours are added first: 20:59 becomes
    // 23:59 on the same day, 21:00 becomes 00:00 on the next.
    QTest::newRow("before 21:00") << 2024 << 3 << 5 << 20 << 59 << "March 5, 2024,  "
                                  << "Tuesday, March 5, 2024,  ";
    QTest::newRow("at 21:00") << 2024 << 3 << 5 << 21 << 0 << "March 6, 2024,  "
                              << "Wednesday, March 6, 2024,  ";
    // 2023 is not a leap year, so 22:15 on 28 February plus three hours rolls over to March 1.
    QTest::newRow("end of February") << 2023 << 2 << 28 << 22 << 15 << "March 1, 2023,  "
                                     << "Wednesday, March 1, 2023,  ";
    QTest::newRow("end of year") << 2024 << 12 << 31 << 23 << 59 << "January 1, 2025,  "
                                 << "Wednesday, January 1, 2025,  ";
    QTest::newRow("morning") << 2024 << 1 << 7 << 0 << 0 << "January 7, 2024,  "
                             << "Sunday, January 7, 2024,  ";
}

void TestExport::headerDatesShiftByThreeHours() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(QString, header);
    QFETCH(QString, search);
    // The seconds are fixed at 7 so the time string below can be built from hour and minute alone.
    const TExportClock now{year, month, day, hour, minute, 7};
    QCOMPARE(QString::fromStdString(HeaderDateText(now, CLocale())), header);
    QCOMPARE(QString::fromStdString(SearchDateText(now, CLocale())), search);
    // The time beside the dates is the moment itself.
    QCOMPARE(QString::fromStdString(CLocale().TimeText(now)),
             QStringLiteral("%1:%2:07").arg(hour, 2, 10, QChar(u'0')).arg(minute, 2, 10, QChar(u'0')));
}

void TestExport::textListIsOnePathPerRow() {
    TSearchState s = SampleState();
    s.DupList[3].Name = "not utf8 \xFF\xFE.bin"; // bytes pass through unchanged
    // One line per row in ViewList order, folder then name, each ended with CRLF: rows 2, 0, 3, 1
    // as SampleState arranges them.
    const std::string expected = "/data/x y#%\xC3\xBC/<script>alert(1)</script>.txt\r\n"
                                 "/data/photos/img.jpg\r\n"
                                 "/data/photos/not utf8 \xFF\xFE.bin\r\n"
                                 "/data/a&b <c>/img <copy> & more.jpg\r\n";
    QCOMPARE(QByteArray::fromStdString(TextListText(s)), QByteArray::fromStdString(expected));
}

void TestExport::formatFollowsExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("text");
    QTest::newRow(".txt") << "list.txt" << true;
    // Only the exact lower-case ".txt" as the last extension picks text; every other name here,
    // upper or mixed case included, gets HTML.
    QTest::newRow(".TXT") << "list.TXT" << false;
    QTest::newRow(".Txt") << "list.Txt" << false;
    QTest::newRow(".html") << "list.html" << false;
    QTest::newRow(".htm") << "list.htm" << false;
    QTest::newRow("no extension") << "list" << false;
    QTest::newRow(".txt then .html") << "list.txt.html" << false;
    // notes.txt is a folder made below, so the ".txt" of a folder in the path must not make the
    // file text.
    QTest::newRow("dotted folder") << "notes.txt/list" << false;
}

void TestExport::formatFollowsExtension() {
    QFETCH(QString, name);
    QFETCH(bool, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("notes.txt"));
    // The path goes over in the file system's own encoding, as the program hands paths to the
    // writers.
    const std::string path = QFile::encodeName(dir.filePath(name)).toStdString();
    QCOMPARE(IsTextExport(path), text);

    const TSearchState state = SampleState();
    const TExportResult result = ExportListToFile(path, state, SampleInput(), CLocale());
    QCOMPARE(int(result.Outcome), int(TExportOutcome::Written));
    const QByteArray written = ReadAll(dir.filePath(name));
    if (text)
        QCOMPARE(written, QByteArray::fromStdString(TextListText(state)));
    else
        QVERIFY(written.startsWith("<!DOCTYPE HTML PUBLIC"));
    if (!text) CheckPage(written);

    // A second export replaces the file rather than adding to it.
    QCOMPARE(int(ExportListToFile(path, state, SampleInput(), CLocale()).Outcome),
             int(TExportOutcome::Written));
    QCOMPARE(ReadAll(dir.filePath(name)), written);
}

void TestExport::missingFolderIsRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("bare name") << "quorvel-export-test.html"
                               << "Directory \"\" is not exist.";
    QTest::newRow("empty") << ""
                           << "Directory \"\" is not exist.";
    QTest::newRow("missing folder") << "/nonexistent-quorvel/x.html"
                                    << "Directory \"/nonexistent-quorvel/\" is not exist.";
}

void TestExport::missingFolderIsRefused() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString previous = QDir::currentPath();
    // The current folder is the empty temporary folder, so a stray write of a relative name would
    // land there and fail the isEmpty check below.
    QVERIFY(QDir::setCurrent(dir.path()));
    const TExportResult result =
        ExportListToFile(QFile::encodeName(name).toStdString(), SampleState(), SampleInput(), CLocale());
    // Restored before any comparison, since a failing QCOMPARE returns at once and would leave the
    // process in the deleted temporary folder.
    QDir::setCurrent(previous);
    QCOMPARE(int(result.Outcome), int(TExportOutcome::MissingFolder));
    QCOMPARE(QString::fromStdString(result.Message), message);
    QVERIFY(QDir(dir.path()).isEmpty()); // nothing written
}

void TestExport::writeErrorIsReported() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder already holds the target name, so opening it as a file for writing fails; the
    // message must name the file.
    QVERIFY(QDir(dir.path()).mkdir("taken.html"));
    const std::string path = QFile::encodeName(dir.filePath("taken.html")).toStdString();
    const TExportResult result = ExportListToFile(path, SampleState(), SampleInput(), CLocale());
    QCOMPARE(int(result.Outcome), int(TExportOutcome::WriteFailed));
    QVERIFY2(QString::fromStdString(result.Message).contains("taken.html"), result.Message.c_str());
}

void TestExport::dialogHandsOverTheName() {
    TGlobalState globals;
    TExportForm form(globals);
    auto* edit = form.findChild<QLineEdit*>("FileEdit");
    QVERIFY(edit);
    QCOMPARE(form.windowTitle(), QStringLiteral("导出重复文件列表"));
    CheckAccessibleNames(&form);
    QCOMPARE(AccessibleName(edit), QStringLiteral("导出文件列表到 HTML或TXT文档"));

    // A zero-time shot runs inside the loop of exec() below, which would otherwise block until a
    // button is pressed.
    QTimer::singleShot(0, [&] {
        edit->setText(QStringLiteral("/tmp/列表 1.html"));
        QTest::mouseClick(form.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    });
    form.exec();
    QCOMPARE(int(globals.DialogAccepted), 1);
    QCOMPARE(QString::fromStdString(globals.DialogPath), QStringLiteral("/tmp/列表 1.html"));

    // The name stays for the next showing; Cancel hands nothing over.
    globals.DialogAccepted = 0;
    globals.DialogPath.clear();
    // The edit is checked inside the loop, on the second showing, to prove the name typed before
    // is still there.
    QTimer::singleShot(0, [&] {
        QCOMPARE(edit->text(), QStringLiteral("/tmp/列表 1.html"));
        QTest::mouseClick(form.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    });
    form.exec();
    QCOMPARE(int(globals.DialogAccepted), 0);
    QVERIFY(globals.DialogPath.empty());
}

void TestExport::saveDialogFillsTheEdit() {
    TGlobalState globals;
    TExportForm form(globals);
    QFileDialog* save = form.SaveDialog1;
    QCOMPARE(save->windowTitle(), QStringLiteral("保存重复文件列表到文件:"));
    QCOMPARE(save->nameFilters(), (QStringList{"HTML files (*.htm*)", "Text files (*.txt)"}));
    QCOMPARE(save->defaultSuffix(), QStringLiteral("html"));
    QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(!save->testOption(QFileDialog::DontConfirmOverwrite));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto* edit = form.findChild<QLineEdit*>("FileEdit");
    auto* browse = form.findChild<QPushButton*>("SelectFileButton");
    // Qt's own dialog is forced, so selectFile and accept act in-process and the shot can close
    // it.
    save->setOption(QFileDialog::DontUseNativeDialog);
    save->setDirectory(dir.path());

    // A name typed without extension gets "html".
    QTimer::singleShot(0, [&] {
        save->selectFile(QStringLiteral("dups"));
        QMetaObject::invokeMethod(save, "accept");
    });
    // The click opens the save dialog and blocks in its loop until the shot above accepts it.
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(edit->text(), QDir(dir.path()).filePath("dups.html"));

    // Cancelling the save dialog leaves the edit alone.
    QTimer::singleShot(0, [&] { save->reject(); });
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(edit->text(), QDir(dir.path()).filePath("dups.html"));
}

// Chromium renders the page: every list row is a table row, a name holding
// a script shows as text and runs nothing, and each link leads to its folder.
void TestExport::pageInBrowser() {
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) QSKIP("chromium is not installed (scripts/deps.sh --test installs it)");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TSearchState state = SampleState();
    // A script that would change the title: if the browser ran it, the title checked below would
    // differ.
    state.DupList[2].Name = "<script>document.title='pwned'</script>.txt";
    TExportInput in = SampleInput();
    in.Folders = {"/data/a&b <c>/"};
    const QString page = dir.filePath("page.html");
    QCOMPARE(int(ExportListToFile(QFile::encodeName(page).toStdString(), state, in, CLocale()).Outcome),
             int(TExportOutcome::Written));
    CheckPage(ReadAll(page));

    QProcess browser;
    browser.setProgram(chromium);
    browser.setArguments({"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                          "--disable-background-networking", "--disable-component-update", "--disable-sync",
                          "--user-data-dir=" + dir.filePath("profile"), "--dump-dom",
                          QUrl::fromLocalFile(page).toString(QUrl::FullyEncoded)});
    browser.start();
    QVERIFY2(browser.waitForFinished(50000), "chromium did not finish");
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    QVERIFY2(dom.contains("</html>"), qPrintable(QString::fromUtf8(browser.readAllStandardError())));

    // Header row plus one row per list row, nothing more.
    QCOMPARE(dom.count(QRegularExpression("<tr[ >]", QRegularExpression::CaseInsensitiveOption)),
             1 + int(state.DupList.size()));
    // The page itself holds no text saying 'pwned' in a title; only a script that ran could put it
    // there.
    QVERIFY(dom.contains("<title>List of Duplicate Files - February 29, 2024,  21:30:05</title>"));
    QVERIFY(!dom.contains("pwned</title>"));
    QVERIFY(dom.contains("&lt;script&gt;document.title='pwned'&lt;/script&gt;.txt"));
    // Zero script elements in the parsed tree means the escaped name stayed text.
    QCOMPARE(dom.count("<script", Qt::CaseInsensitive), 0);
    QVERIFY(dom.contains("<li>/data/a&amp;b &lt;c&gt;/</li>"));

    // Links, in row order, lead to the folders of the rows.
    QStringList folders;
    static const QRegularExpression href(QStringLiteral("<a href=\"([^\"]*)\">([^<]*)</a>"));
    for (auto it = href.globalMatch(dom); it.hasNext();) {
        const auto m = it.next();
        // StrictMode rejects a link with unescaped characters, which the folder with '#', '%' and
        // a space would expose.
        const QUrl url(m.captured(1), QUrl::StrictMode);
        QVERIFY2(url.isValid() && url.isLocalFile(), qPrintable(m.captured(1)));
        folders << url.toLocalFile();
    }
    QStringList expected;
    // The expected links follow ViewList, the order the rows are shown in.
    for (const auto& view : state.ViewList)
        expected << QString::fromStdString(state.PathList[state.DupList[view.Index].DirIndex]);
    QCOMPARE(folders, expected);
}

// The whole road in the running window: a search, then the export button,
// the dialog, and the file in both formats; refusals leave no file behind.
void TestExport::exportFromTheWindow() {
    QTemporaryDir config, files;
    QVERIFY(config.isValid() && files.isValid());
    // The program's settings go to an empty temporary folder for this run and are unset at the
    // end.
    qputenv("QUORVEL_CONFIG_DIR", QFile::encodeName(config.path()));
    WriteFile(files.filePath("a.bin"), QByteArray(1000, 'x'));
    WriteFile(files.filePath("b <i>&amp;.bin"), QByteArray(1000, 'x'));
    WriteFile(files.filePath("c.bin"), QByteArray(1000, 'x'));
    WriteFile(files.filePath("d.bin"), QByteArray(20, 'y'));
    // Three files of 1000 equal bytes and two of 20 make two groups of 3 and 2, so five rows, two
    // originals and three duplicates.
    WriteFile(files.filePath("e.bin"), QByteArray(20, 'y'));

    CreateAppForms();
    TMainForm* w = AppForms().MainForm;
    QVERIFY(AppForms().ExportForm);
    w->show();
    w->AddFolder(QFile::encodeName(files.path()).toStdString());
    // Armed before the click, because the click returns only after the search has finished and its
    // box was answered.
    auto outcome = AnswerBox();
    w->findChild<QPushButton*>("StartButton")->click();
    QVERIFY(outcome->startsWith("Search finished."));
    QCOMPARE(w->SearchState().DupList.size(), size_t(5));

    auto* exportButton = w->findChild<QPushButton*>("ExportListButton");
    // Types `name` into the export dialog and accepts it; returns the box text.
    const auto exportTo = [&](const QString& name) {
        // The form poll fills and accepts the export dialog, then the box poll answers the message
        // that follows; both must be armed before the button is clicked, since the click blocks.
        WhenModal<TExportForm>([name](TExportForm* form) {
            form->findChild<QLineEdit*>("FileEdit")->setText(name);
            form->findChild<QPushButton*>("OKButton")->click();
        });
        auto box = AnswerBox();
        exportButton->click();
        return *box;
    };

    // The rows as the list shows them, to compare the file against.
    QAbstractItemModel* model = w->findChild<QTableView*>("AdvListView1")->model();
    QByteArray expectedText;
    for (int r = 0; r < model->rowCount(); ++r)
        expectedText +=
            QFile::encodeName(model->index(r, 1).data().toString() + model->index(r, 0).data().toString()) +
            "\r\n";

    // The folder "out" does not exist yet, so the export is refused and the message names the
    // folder with its trailing slash.
    QCOMPARE(exportTo(files.filePath("out/list.txt")),
             QStringLiteral("Directory \"%1/out/\" is not exist.").arg(files.path()));
    QVERIFY(!QFile::exists(files.filePath("out/list.txt")));
    QCOMPARE(exportTo(QStringLiteral("list.html")), QStringLiteral("Directory \"\" is not exist."));

    QVERIFY(QDir(files.path()).mkdir("out"));
    QCOMPARE(exportTo(files.filePath("out/list.txt")), QStringLiteral("Export complete."));
    QCOMPARE(ReadAll(files.filePath("out/list.txt")), expectedText);

    QCOMPARE(exportTo(files.filePath("out/list.html")), QStringLiteral("Export complete."));
    const QByteArray page = ReadAll(files.filePath("out/list.html"));
    QVERIFY(page.startsWith("<!DOCTYPE HTML PUBLIC"));
    CheckPage(page);
    // A header row plus one row for each of the five records.
    QCOMPARE(page.count("    <TR bgcolor=\"#"), 1 + 5);
    // The name's own "&amp;" is escaped again, so its '&' comes out as "&amp;amp;".
    QVERIFY(page.contains("<TD>b &lt;i&gt;&amp;amp;.bin</TD>"));
    // Two groups give 2 originals, and 5 files less those 2 give 3 duplicates.
    QVERIFY(page.contains("<b>Number of original files and duplicates:</b> 2 + 3<br>"));
    QVERIFY(page.contains("<li>" + QFile::encodeName(files.path()) + "</li>"));

    // A name that is a folder: the error, and no "Export complete.".
    const QString error = exportTo(files.filePath("out"));
    QVERIFY2(error.startsWith("Cannot write") && error.contains("out"), qPrintable(error));

    // Cancel writes nothing.
    WhenModal<TExportForm>([](TExportForm* form) { form->findChild<QPushButton*>("CancelButton")->click(); });
    // The file from the earlier export is removed first, so its absence afterwards shows that
    // Cancel wrote nothing.
    QFile::remove(files.filePath("out/list.html"));
    exportButton->click();
    QVERIFY(!QFile::exists(files.filePath("out/list.html")));

    // The forms made by CreateAppForms are released so no window outlives this slot.
    ReleaseAppForms();
    qunsetenv("QUORVEL_CONFIG_DIR");
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
