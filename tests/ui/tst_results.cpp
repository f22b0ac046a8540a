// The results table model and view over a hand-built search state, the
// results list without a window, and the About box. Runs offscreen.
#include "UiTestSupport.h"
#include "common/DateText.h"
#include "engine/DuplicateTypes.h"
#include "results/DupListModel.h"
#include "results/ResultsList.h"
#include "results/ResultsView.h"
#include "ui/AboutUnit.h"
#include "ui/WebLinks.h"

#include <QAccessible>
#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <set>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The folder bytes are not valid UTF-8, and they end in a slash so that RawFolder + RawName is
// exactly the full path that FullPathRole must give back byte for byte further down.
const std::string RawFolder = "/data/\xff\xfe-raw/";
const std::string RawName = "b\xff.jpg";

// Two groups of two; the second row is in a folder and has a name that are
// not valid UTF-8; the third row is deleted; the first is marked.
TSearchState SmallState() {
    // Record's second argument picks the PathList entry and its third sets the group, as the cell
    // texts below confirm: rows 0 and 2 sit in "/data/photos/" and rows 1 and 3 in RawFolder; rows
    // 0 and 1 form group 1 and rows 2 and 3 group 2.
    TSearchState s;
    s.PathList = {"/data/photos/", RawFolder};
    // Two dates here must show as empty cells: row 1 has FileDate 0, which means unknown, and row
    // 3 has month 13, which no calendar date can have.
    s.DupList = {Record("a.jpg", 0, 1, 3145728, Dos(2024, 3, 5, 14, 7, 32)),
                 Record(RawName, 1, 1, 3145728, 0), Record("c.txt", 0, 2, 10, Dos(2023, 12, 31, 0, 0, 0)),
                 Record("d.txt", 1, 2, 10, Dos(2023, 13, 1, 10, 0, 0))};
    s.DupList[0].Checked = true;
    s.DupList[2].Deleted = true;
    // DupHigh is used as an inclusive last index, so the loop runs i = 0..3. Each ViewList entry
    // starts with its band equal to the record's group, so rows 0 and 1 get band 1 and rows 2 and
    // 3 get band 2.
    for (int32_t i = 0; i <= s.DupHigh(); ++i)
        s.ViewList.push_back({i, s.DupList[static_cast<size_t>(i)].Group});
    return s;
}

// Reads the plain cell text through DisplayRole, so the checks below see the same string a view
// would paint.
QString Text(const DupListModel& m, int row, int column) {
    return m.data(m.index(row, column), Qt::DisplayRole).toString();
}

// Addresses as a build may set them.
TWebLinks SomeLinks() {
    // A full set of site, donation, extra and mail entries, so the About box tests can find each
    // one in a label's text.
    return {"https://home.example.org/", "https://give.example.org/", "https://also.example.org/",
            "help@example.org"};
}

// Counts what the view asks of the model, row by row.
class CountingProxy : public QIdentityProxyModel {
  public:
    // Both fields are mutable because data() is const. rows keeps each distinct row the view asked
    // for, and calls counts every request across all roles, so a test can bound both how far and
    // how much the view reads.
    mutable std::set<int> rows;
    mutable long calls = 0;
    QVariant data(const QModelIndex& index, int role) const override {
        rows.insert(index.row());
        ++calls;
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

// Each slot builds its own TSearchState or form, so no state carries from one test to the next.
// The *_data slots feed their rows to the slot of the same name through QFETCH.
class TestResults : public QObject {
    Q_OBJECT

  private slots:
    void dosDateTimeDecoding_data();
    void dosDateTimeDecoding();
    void timeFormatWithoutZone_data();
    void timeFormatWithoutZone();
    void cellTexts_data();
    void cellTexts();
    void nonUtf8NamesShowReplacedButKeepTheirBytes();
    void bandsDeletedRowsAndMarks();
    void rowsBeyondTheStateAnswerNothing();
    void refreshCoversTheRowsAsked();
    void viewSetup();
    void dateColumnFitsEveryDate_data();
    void dateColumnFitsEveryDate();
    void headerClickLeavesTheIndicator();
    void clickOnTheCheckBoxDoesNotMarkByItself();
    void listWithoutAWindowSpeaksBySignals();
    void millionRowsScrollToTheEnd();
    void aboutBoxTexts();
    void aboutBoxClosesAsOk_data();
    void aboutBoxClosesAsOk();
    void aboutBoxControlsAreReadable();
};

void TestResults::dosDateTimeDecoding_data() {
    // packed is the DOS-style int a record stores. valid says whether it should decode at all, and
    // date and time are checked only when it does.
    QTest::addColumn<int>("packed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    // 0 and -1 are the two markers for a file date that is not known; both must decode as invalid
    // and not as a date near 1980.
    QTest::newRow("unknown") << 0 << false << QDate() << QTime();
    QTest::newRow("not found") << -1 << false << QDate() << QTime();
    QTest::newRow("plain") << Dos(2024, 3, 5, 14, 7, 32) << true << QDate(2024, 3, 5) << QTime(14, 7, 32);
    // The DOS date format covers 1980 through 2107 and keeps seconds in two-second steps, which is
    // why the edge rows use 1980-01-01 and 2107-12-31 23:59:58, and every second used here is
    // even.
    QTest::newRow("first") << Dos(1980, 1, 1, 0, 0, 0) << true << QDate(1980, 1, 1) << QTime(0, 0);
    QTest::newRow("last") << Dos(2107, 12, 31, 23, 59, 58) << true << QDate(2107, 12, 31)
                          << QTime(23, 59, 58);
    QTest::newRow("leap day") << Dos(2024, 2, 29, 1, 2, 4) << true << QDate(2024, 2, 29) << QTime(1, 2, 4);
    // These rows pack field values that no real date or time has. The decoder must reject them
    // rather than let a calendar roll them forward, for example turning 2023-02-29 into 1 March.
    QTest::newRow("no leap day") << Dos(2023, 2, 29, 1, 2, 4) << false << QDate() << QTime();
    QTest::newRow("April 31") << Dos(2023, 4, 31, 1, 2, 4) << false << QDate() << QTime();
    QTest::newRow("month 13") << Dos(2023, 13, 1, 1, 2, 4) << false << QDate() << QTime();
    QTest::newRow("day 0") << Dos(2023, 1, 0, 1, 2, 4) << false << QDate() << QTime();
    QTest::newRow("hour 24") << Dos(2023, 1, 1, 24, 0, 0) << false << QDate() << QTime();
    QTest::newRow("minute 60") << Dos(2023, 1, 1, 1, 60, 0) << false << QDate() << QTime();
    QTest::newRow("second 60") << Dos(2023, 1, 1, 1, 1, 60) << false << QDate() << QTime();
}

// Invalid input must do more than fail IsValid: FormatDosDateTime must also return an empty
// string, so a results cell is left blank instead of showing a made-up date.
void TestResults::dosDateTimeDecoding() {
    QFETCH(int, packed);
    QFETCH(bool, valid);
    const TDosDateTime value = DecodeDosDateTime(packed);
    QCOMPARE(value.IsValid(), valid);
    if (valid) {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QCOMPARE(value.Date, date);
        QCOMPARE(value.Time, time);
    } else {
        QVERIFY(FormatDosDateTime(packed, TDateTimeFormat::FromLocale(QLocale::c())).isEmpty());
    }
}

void TestResults::timeFormatWithoutZone_data() {
    // Qt's "t" letters in a time format print the zone. Each row gives a locale-style format and
    // the same format with the zone removed.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zone after") << "h:mm:ss AP t"
                                << "h:mm:ss AP";
    QTest::newRow("zone before") << "t HH:mm:ss"
                                 << "HH:mm:ss";
    // The brackets and the space in front of the zone go away with it; otherwise "H:mm:ss ()"
    // would be left behind.
    QTest::newRow("zone in brackets") << "H:mm:ss (t)"
                                      << "H:mm:ss";
    QTest::newRow("long zone name") << "HH:mm:ss tttt"
                                    << "HH:mm:ss";
    // A t inside single quotes is literal text in Qt formats, so it stays, and only the unquoted
    // zone letter at the end is removed.
    QTest::newRow("quoted t stays") << "HH 'at' mm t"
                                    << "HH 'at' mm";
    QTest::newRow("no zone") << "HH:mm:ss"
                             << "HH:mm:ss";
}

void TestResults::timeFormatWithoutZone() {
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // The date column writes times without a zone, so each locale's long time format goes through
    // this function first.
    QCOMPARE(TimeFormatWithoutZone(format), expected);
}

void TestResults::cellTexts_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("dateWithTime");
    QTest::addColumn<QString>("midnight");
    // Each row gives a locale, how it writes 2024-03-05 14:07:32, and how it writes midnight,
    // where the time is left out and only the date remains.
    QTest::newRow("en_US") << "en_US"
                           << "3/5/24 2:07:32 PM"
                           << "12/31/23";
    QTest::newRow("zh_CN") << "zh_CN"
                           << "2024/3/5 14:07:32"
                           << "2023/12/31";
    QTest::newRow("de_DE") << "de_DE"
                           << "05.03.24 14:07:32"
                           << "31.12.23";
}

void TestResults::cellTexts() {
    QFETCH(QString, locale);
    QFETCH(QString, dateWithTime);
    QFETCH(QString, midnight);
    TSearchState state = SmallState();
    DupListModel m(state);
    m.SetLocale(QLocale(locale));
    // The model reports only the rows set here, not ViewList's size. Until SetRowCount is called,
    // the view sees no rows at all.
    m.SetRowCount(static_cast<int>(state.ViewList.size()));

    // Five columns, in this order: name, path, group, size, date.
    QCOMPARE(m.rowCount(), 4);
    QCOMPARE(m.columnCount(), 5);
    QCOMPARE(Text(m, 0, DupListModel::ColName), QStringLiteral("a.jpg"));
    QCOMPARE(Text(m, 0, DupListModel::ColPath), QStringLiteral("/data/photos/"));
    QCOMPARE(Text(m, 0, DupListModel::ColGroup), QStringLiteral("1"));
    QCOMPARE(Text(m, 0, DupListModel::ColSize), QStringLiteral("3145728")); // no separators, no unit
    QCOMPARE(Text(m, 0, DupListModel::ColDate), dateWithTime);
    QCOMPARE(Text(m, 1, DupListModel::ColDate), QString()); // FileDate 0
    QCOMPARE(Text(m, 2, DupListModel::ColDate), midnight);  // time left out at midnight
    QCOMPARE(Text(m, 3, DupListModel::ColDate), QString()); // month 13
    QCOMPARE(Text(m, 3, DupListModel::ColGroup), QStringLiteral("2"));

    // Rows follow ViewList, not DupList order.
    std::swap(state.ViewList[0], state.ViewList[3]);
    // The model reads ViewList on every call and keeps no copy. Once entries 0 and 3 are swapped,
    // row 0 shows d.txt with RecordIndexRole 3, and row 3 maps back to record 0.
    QCOMPARE(Text(m, 0, DupListModel::ColName), QStringLiteral("d.txt"));
    QCOMPARE(m.data(m.index(0, 0), DupListModel::RecordIndexRole).toInt(), 3);
    QCOMPARE(m.RecordOfRow(3), 0);
}

void TestResults::nonUtf8NamesShowReplacedButKeepTheirBytes() {
    TSearchState state = SmallState();
    DupListModel m(state);
    m.SetRowCount(4);
    // Only the displayed text replaces the invalid bytes with U+FFFD; the surrounding ASCII "b"
    // and ".jpg" stay as they are.
    const QString name = Text(m, 1, DupListModel::ColName);
    QVERIFY(name.startsWith(u'b'));
    QVERIFY(name.contains(QChar::ReplacementCharacter));
    QVERIFY(name.endsWith(QStringLiteral(".jpg")));
    QVERIFY(Text(m, 1, DupListModel::ColPath).contains(QChar::ReplacementCharacter));

    // The byte roles hand back the stored std::string contents unchanged, so an action taken on
    // the file can reach the real path that the display text can no longer spell.
    const QByteArray full = m.data(m.index(1, 0), DupListModel::FullPathRole).toByteArray();
    QCOMPARE(full.toStdString(), RawFolder + RawName);
    QCOMPARE(
        m.data(m.index(1, DupListModel::ColName), DupListModel::RawValueRole).toByteArray().toStdString(),
        RawName);
    QCOMPARE(
        m.data(m.index(1, DupListModel::ColPath), DupListModel::RawValueRole).toByteArray().toStdString(),
        RawFolder);
    // RawValueRole also gives numbers unformatted: the size as a 64-bit integer and the date as
    // the packed int, 0 here, which is why the date cell is empty.
    QCOMPARE(m.data(m.index(1, DupListModel::ColSize), DupListModel::RawValueRole).toLongLong(), 3145728LL);
    QCOMPARE(m.data(m.index(1, DupListModel::ColDate), DupListModel::RawValueRole).toInt(), 0);
}

void TestResults::bandsDeletedRowsAndMarks() {
    TSearchState state = SmallState();
    // Bands as a name sort leaves them: the parity, not the group, decides.
    state.ViewList[0].Band = 1;
    state.ViewList[1].Band = 2;
    state.ViewList[2].Band = 2;
    state.ViewList[3].Band = 3;
    DupListModel m(state);
    m.SetRowCount(4);

    const QColor green(192, 220, 192);
    const QList<QColor> expected{green, Qt::white, Qt::white, green};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < DupListModel::ColumnCount; ++column) {
            QCOMPARE(m.data(m.index(row, column), Qt::BackgroundRole).value<QColor>(), expected[row]);
            const QVariant foreground = m.data(m.index(row, column), Qt::ForegroundRole);
            const QVariant font = m.data(m.index(row, column), Qt::FontRole);
            // Row 2 is the deleted record, so every one of its columns gets red text and a
            // struck-out font. The other rows leave ForegroundRole and FontRole empty and fall
            // back to the view's defaults.
            if (row == 2) {
                QCOMPARE(foreground.value<QColor>(), QColor(255, 0, 0));
                QVERIFY(font.value<QFont>().strikeOut());
            } else {
                QVERIFY(!foreground.isValid());
                QVERIFY(!font.isValid());
            }
        }
    }

    QCOMPARE(m.data(m.index(0, 0), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    QCOMPARE(m.data(m.index(1, 0), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    // Only the name column carries a checkbox. No cell is editable, so a double click can never
    // open an editor over the results.
    QVERIFY(!m.data(m.index(0, 1), Qt::CheckStateRole).isValid());
    QVERIFY(m.flags(m.index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
    QVERIFY(!m.flags(m.index(0, 1)).testFlag(Qt::ItemIsUserCheckable));
    QVERIFY(!m.flags(m.index(0, 0)).testFlag(Qt::ItemIsEditable));

    // Marks are read from the record every time.
    state.DupList[1].Checked = true;
    // Changing Checked in DupList shows up at once without any refresh call, because the check
    // state is read from the record on every call.
    QCOMPARE(m.data(m.index(1, 0), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
}

void TestResults::rowsBeyondTheStateAnswerNothing() {
    TSearchState state = SmallState();
    DupListModel m(state);
    // Six rows against four ViewList entries, and entry 1 pointing at record 99 past DupList's
    // end. Rows 1, 4 and 5 must answer every role with an empty QVariant and give RecordOfRow -1,
    // with no out-of-range access.
    m.SetRowCount(6);             // more rows than ViewList has
    state.ViewList[1].Index = 99; // and an entry pointing past DupList
    for (int row : {1, 4, 5}) {
        for (int role : {int(Qt::DisplayRole), int(Qt::CheckStateRole), int(Qt::BackgroundRole),
                         int(DupListModel::FullPathRole)})
            QVERIFY(!m.data(m.index(row, 0), role).isValid());
        QCOMPARE(m.RecordOfRow(row), -1);
    }
    QCOMPARE(m.RecordOfRow(-1), -1);

    // A DirIndex past PathList gives an empty path and nothing worse.
    state.DupList[0].DirIndex = 7; // a folder index past PathList
    QCOMPARE(Text(m, 0, DupListModel::ColPath), QString());

    // A negative count is clamped to 0 rows.
    m.SetRowCount(-3);
    QCOMPARE(m.rowCount(), 0);
}

void TestResults::refreshCoversTheRowsAsked() {
    TSearchState state = SmallState();
    DupListModel m(state);
    m.SetRowCount(4);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    // The ranges cover every column, 0 to 4. RefreshRows(1,2) gives (1,0)-(2,4), RefreshAll gives
    // (0,0)-(3,4), and (3,9) is cut down to end at (3,4). (5,9) starts past the last row and sends
    // nothing, which leaves three signals.
    m.RefreshRows(1, 2);
    m.RefreshAll();
    m.RefreshRows(3, 9); // clipped to the rows that exist
    m.RefreshRows(5, 9); // nothing to redraw
    QCOMPARE(changed.size(), 3);
    const auto range = [&](int i) {
        return QPair<QModelIndex, QModelIndex>(changed[i][0].toModelIndex(), changed[i][1].toModelIndex());
    };
    QCOMPARE(range(0).first, m.index(1, 0));
    QCOMPARE(range(0).second, m.index(2, 4));
    QCOMPARE(range(1).first, m.index(0, 0));
    QCOMPARE(range(1).second, m.index(3, 4));
    QCOMPARE(range(2).second, m.index(3, 4));
}

void TestResults::viewSetup() {
    TSearchState state = SmallState();
    DupListModel m(state);
    QTableView view;
    // SetupResultsView is called before SetRowCount, so the widths, header and sort indicator it
    // sets must still hold after the model announces its rows.
    SetupResultsView(&view, &m);
    m.SetRowCount(4);
    view.resize(800, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QHeaderView* header = view.horizontalHeader();
    const QStringList captions{"文件名", "路径", "组", "大小", "修改时间"};
    // The designed widths. The date column may only grow past 132 when the locale's dates need
    // more room, as the test below checks.
    const QList<int> widths{180, 260, 80, 100, 132};
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(m.headerData(c, Qt::Horizontal).toString(), captions[c]);
        // The date column is wider where the locale's dates need it (below).
        if (c == DupListModel::ColDate)
            QVERIFY(header->sectionSize(c) >= widths[c]);
        else
            QCOMPARE(header->sectionSize(c), widths[c]);
        QCOMPARE(DupListModel::ColumnWidths[static_cast<size_t>(c)], widths[c]);
    }
    QCOMPARE(view.tabKeyNavigation(), false);
    // Every row is a fixed 16 pixels high, so the view can place any row by arithmetic alone,
    // which the million-row test depends on.
    QCOMPARE(view.rowHeight(0), 16);
    QCOMPARE(view.rowHeight(3), 16);
    QCOMPARE(view.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QVERIFY(view.verticalHeader()->isHidden());
    QVERIFY(view.showGrid());
    QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view.selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    // The selection colours are set in the palette for both the active and the inactive state, so
    // a selected row looks the same when the table loses focus.
    QCOMPARE(view.palette().color(QPalette::Active, QPalette::Highlight), QColor(58, 110, 165));
    QCOMPARE(view.palette().color(QPalette::Inactive, QPalette::HighlightedText), QColor(Qt::white));
    // Right after a search the indicator stands on the group column, its
    // arrow pointing up for ascending.
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(m.SortColumn(), int(DupListModel::ColGroup));
    QVERIFY(m.SortAscending());
    // DrawnSortArrow reports the arrow the header actually paints, not just the model's
    // SortColumn, so the painted arrow and the model's state are checked against each other.
    QCOMPARE(DrawnSortArrow(header), (SortArrow{DupListModel::ColGroup, QStyleOptionHeader::SortUp}));

    // A width the user chose survives the next search's reset.
    const int dateWidth = header->sectionSize(4);
    header->resizeSection(1, 321);
    m.SetRowCount(2);
    QCOMPARE(header->sectionSize(1), 321);
    QCOMPARE(header->sectionSize(4), dateWidth);

    // ShowSortIndicator moves both the painted arrow and the model's SortColumn and SortAscending
    // together. It is how the list states an order it has really applied.
    ShowSortIndicator(&view, DupListModel::ColDate, false);
    QCOMPARE(m.SortColumn(), int(DupListModel::ColDate));
    QVERIFY(!m.SortAscending());
    QCOMPARE(DrawnSortArrow(header), (SortArrow{DupListModel::ColDate, QStyleOptionHeader::SortDown}));
}

// Every date of a year, at times with two-digit hours before and after noon
// and at midnight, fits the date column whatever the locale writes: month
// names, AM/PM, other scripts. The designed width stays where it is enough.
void TestResults::dateColumnFitsEveryDate_data() {
    QTest::addColumn<QString>("locale");
    for (const char* name : {"C", "en_US", "en_GB", "de_DE", "fr_FR", "zh_CN", "ja_JP", "ko_KR", "ar_EG"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestResults::dateColumnFitsEveryDate() {
    QFETCH(QString, locale);
    TSearchState state;
    state.PathList = {"/data/"};
    // 365 days times three times of day gives 1095 rows. 10:58:58 and 23:59:58 give the widest
    // two-digit hours before and after noon, and 0:00 gives the date-only form used at midnight.
    for (QDate day(2019, 1, 1); day.year() == 2019; day = day.addDays(1))
        for (const QTime& time : {QTime(10, 58, 58), QTime(23, 59, 58), QTime(0, 0)})
            state.DupList.push_back(
                Record("x", 0, 1, 1,
                       Dos(day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second())));
    for (int32_t i = 0; i <= state.DupHigh(); ++i)
        state.ViewList.push_back({i, 1});
    const int rows = static_cast<int>(state.ViewList.size());

    DupListModel m(state);
    m.SetLocale(QLocale(locale));
    QTableView view;
    SetupResultsView(&view, &m);
    m.SetRowCount(rows);
    view.resize(800, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // What the view's delegate needs for a cell, and one pixel of grid.
    const auto widest = [&] {
        // Each row's width hint plus one pixel for the grid line is the room that cell needs; the
        // largest over all rows is what the column must hold.
        int needed = 0;
        for (int row = 0; row < rows; ++row)
            needed = std::max(needed, view.sizeHintForIndex(m.index(row, DupListModel::ColDate)).width() + 1);
        return needed;
    };
    QHeaderView* header = view.horizontalHeader();
    const int needed = widest();
    const int width = header->sectionSize(DupListModel::ColDate);
    QVERIFY2(needed <= width, qPrintable(QStringLiteral("%1 > %2").arg(needed).arg(width)));
    // When 132 pixels is enough, the designed width is kept exactly. Otherwise the column grows,
    // but by no more than 8 pixels over the widest date.
    if (needed <= 132)
        QCOMPARE(width, 132);
    else
        QVERIFY2(width <= needed + 8, qPrintable(QStringLiteral("%1 for %2").arg(width).arg(needed)));

    // A locale set later widens the column if its dates need it.
    m.SetLocale(QLocale::c());
    QVERIFY(widest() <= header->sectionSize(DupListModel::ColDate));
}

// A click on a header sorts nothing yet, so the indicator must not move:
// it would claim an order the rows are not in.
void TestResults::headerClickLeavesTheIndicator() {
    TSearchState state = SmallState();
    DupListModel m(state);
    QTableView view;
    SetupResultsView(&view, &m);
    m.SetRowCount(4);
    view.resize(800, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QHeaderView* header = view.horizontalHeader();
    const auto click = [&](int column) {
        // Aims at the middle of a section in header coordinates and returns the arrow the header
        // then draws, so each click can be checked on its own.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        return DrawnSortArrow(header);
    };
    const SortArrow groupUp{DupListModel::ColGroup, QStyleOptionHeader::SortUp};
    // The date column is clicked twice so that a toggle to descending would also be caught. Group
    // and name are clicked too; every click must leave the arrow on group, pointing up.
    for (int column :
         {DupListModel::ColDate, DupListModel::ColDate, DupListModel::ColGroup, DupListModel::ColName})
        QCOMPARE(click(column), groupUp);
    QCOMPARE(m.SortColumn(), int(DupListModel::ColGroup));
    QVERIFY(m.SortAscending());

    // The same holds for whatever order the list was put in.
    ShowSortIndicator(&view, DupListModel::ColSize, false);
    // After ShowSortIndicator puts the list in descending size order, a click on that same column
    // must leave the arrow pointing down.
    QCOMPARE(click(DupListModel::ColSize), (SortArrow{DupListModel::ColSize, QStyleOptionHeader::SortDown}));
    // Nor does the view sort: rows stay in ViewList order.
    QCOMPARE(Text(m, 0, DupListModel::ColName), QStringLiteral("a.jpg"));
}

// Marking follows the list's own rules, built on top of the model; the view
// must not tick a box by itself. A click elsewhere selects the whole row.
void TestResults::clickOnTheCheckBoxDoesNotMarkByItself() {
    TSearchState state = SmallState();
    DupListModel m(state);
    QTableView view;
    SetupResultsView(&view, &m);
    m.SetRowCount(4);
    view.resize(800, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (int row : {0, 1}) {
        // The point eight pixels into the name cell lands on its checkbox. The click and then
        // Space are tried on row 0, which is marked, and on row 1, which is not.
        const QRect cell = view.visualRect(m.index(row, 0));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 8, cell.center().y()));
        QTest::keyClick(&view, Qt::Key_Space);
    }
    // With only the model and a bare view, neither the click nor Space changes a mark: row 0 stays
    // marked and row 1 stays unmarked.
    QVERIFY(state.DupList[0].Checked);
    QVERIFY(!state.DupList[1].Checked);

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(m.index(3, 2)).center());
    const QModelIndexList rows = view.selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().row(), 3);
    // The click on row 3's group cell selects the whole row, one row in all, and all five of its
    // cells.
    QCOMPARE(view.selectionModel()->selectedIndexes().size(), 5);
}

// The list needs no main window: what is the window's (the panels, deleting
// a file, undo) reaches it as signals, and only when the list's rules allow.
void TestResults::listWithoutAWindowSpeaksBySignals() {
    TSearchState state = SmallState();
    // DupCount is set to all four records for the list's totals.
    state.DupCount = 4;
    QTableView view;
    QLineEdit filter;
    // ResultsList installs its own model on the view, which the next line checks. Rows still have
    // to be set through that model.
    ResultsList list(state, &view, &filter);
    QCOMPARE(view.model(), list.Model());
    list.Model()->SetRowCount(4);
    view.resize(800, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy marks(&list, &ResultsList::MarksChanged);
    QSignalSpy totals(&list, &ResultsList::TotalsChanged);
    QSignalSpy deletes(&list, &ResultsList::DeleteFileRequested);
    QSignalSpy undos(&list, &ResultsList::UndoRequested);
    QSignalSpy menus(&list, &ResultsList::MenuOpening);

    const QRect box = view.visualRect(list.Model()->index(1, DupListModel::ColName));
    // Through ResultsList, the same click on the checkbox now marks record 1 and emits
    // MarksChanged exactly once.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(box.left() + 8, box.center().y()));
    QVERIFY(state.DupList[1].Checked);
    QCOMPARE(marks.count(), 1);
    // Delete asks the window for a live row only; a deleted one takes no key.
    QCOMPARE(list.SelectedRecord(), 1);
    // Delete on row 1, a live record, asks the window to delete it. Row 2 is already deleted, so
    // its Delete sends nothing, and the count stays at one.
    QTest::keyClick(&view, Qt::Key_Delete);
    view.selectRow(2);
    QTest::keyClick(&view, Qt::Key_Delete);
    QCOMPARE(deletes.count(), 1);

    view.selectRow(0);
    // Opening the menu goes through MenuOpening, so the window can prepare its items before the
    // menu is shown.
    list.PopupMenu1Popup();
    QCOMPARE(menus.count(), 1);
    // With undo enabled, triggering both menu items gives one UndoRequested and a second
    // DeleteFileRequested.
    list.SetUndoEnabled(true);
    for (const char* name : {"Undolastaction1", "Deletethisfile1"})
        list.PopupMenu()->findChild<QAction*>(QString::fromLatin1(name))->trigger();
    QCOMPARE(undos.count(), 1);
    QCOMPARE(deletes.count(), 2);

    // While a search rebuilds the lists, neither marks nor the menu.
    list.SetSearchRunning(true);
    // While a search is running, neither the click nor Space changes record 1's mark, and no
    // MarksChanged is sent.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(box.left() + 8, box.center().y()));
    QTest::keyClick(&view, Qt::Key_Space);
    QVERIFY(state.DupList[1].Checked);
    QCOMPARE(marks.count(), 1);
    list.SetSearchRunning(false);

    // Of four rows, deleted c.txt goes. The expected count of 2 means d.txt, now alone in group 2,
    // goes with it. TotalsChanged fires once for the whole removal.
    list.Removedeletedfiles1Click();
    QCOMPARE(totals.count(), 1);
    QCOMPARE(list.Model()->rowCount(), 2);
    // Escape in the filter field empties it.
    filter.setText(QStringLiteral("a.jpg"));
    QTest::keyClick(&filter, Qt::Key_Escape);
    QVERIFY(filter.text().isEmpty());
}

void TestResults::millionRowsScrollToTheEnd() {
    // A million records in pairs: group i/2+1 holds records i and i+1 for even i, all in one
    // folder with the same date.
    constexpr int Rows = 1000000;
    TSearchState state;
    state.PathList = {"/big/"};
    state.DupList.reserve(Rows);
    state.ViewList.reserve(Rows);
    for (int i = 0; i < Rows; ++i) {
        state.DupList.push_back(
            Record("f" + std::to_string(i), 0, i / 2 + 1, 4096, Dos(2020, 1, 2, 3, 4, 6)));
        state.ViewList.push_back({i, i / 2 + 1});
    }
    DupListModel m(state);
    m.SetRowCount(Rows);
    // The proxy sits between the view and the model, so every data() call the view makes is
    // counted.
    CountingProxy proxy;
    proxy.setSourceModel(&m);
    QTableView view;
    SetupResultsView(&view, &proxy);
    view.resize(700, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // repaint draws at once. With 16-pixel rows, a 400-pixel view shows about 25 rows, so fewer
    // than 60 rows asked, all near the top, proves the view does not walk the whole model.
    view.viewport()->repaint();
    QVERIFY(proxy.rows.size() < 60);
    QVERIFY(*proxy.rows.rbegin() < 60);

    proxy.rows.clear();
    proxy.calls = 0;
    // The counters are cleared first, so only the requests made to draw the end of the list are
    // counted.
    view.scrollToBottom();
    view.viewport()->repaint();
    QCoreApplication::processEvents();

    QVERIFY(!proxy.rows.empty());
    QCOMPARE(*proxy.rows.rbegin(), Rows - 1);
    // After scrolling, the rows read are the last few and include the final one, and the total
    // number of calls stays below 20000 for a million-row model.
    QVERIFY2(*proxy.rows.begin() > Rows - 60, qPrintable(QString::number(*proxy.rows.begin())));
    QVERIFY2(proxy.calls < 20000, qPrintable(QString::number(proxy.calls)));
    // A point two pixels above the viewport's bottom edge must hit the very last row, f999999, so
    // nothing is cut off at the end.
    const QModelIndex last = view.indexAt(QPoint(10, view.viewport()->height() - 2));
    QCOMPARE(last.row(), Rows - 1);
    QCOMPARE(last.data().toString(), QStringLiteral("f999999"));
}

void TestResults::aboutBoxTexts() {
    TAboutForm about(SomeLinks());
    QCOMPARE(about.windowTitle(), QStringLiteral("About Quorvel"));
    // Minimum size equal to maximum size makes the box fixed, at 406 by 305.
    QCOMPARE(about.size(), QSize(406, 305));
    QCOMPARE(about.minimumSize(), about.maximumSize());
    const auto label = [&](const char* name) {
        auto* l = about.findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<missing>");
    };
    QCOMPARE(label("Label1"), QStringLiteral("Quorvel"));
    QCOMPARE(label("VersionCaptionLabel"), QStringLiteral("Version"));
    QCOMPARE(label("VersionLabel"), QLatin1String(ProductVersion));
    QCOMPARE(label("SiteLabel"), QStringLiteral("https://home.example.org/"));
    // The mail entry is shown with a "mailto:" prefix added to it.
    QCOMPARE(label("Label3"), QStringLiteral("mailto:help@example.org"));
    QCOMPARE(label("AlsoTryLabel"), QStringLiteral("Also Try:"));
    QCOMPARE(label("LicenseLabel"), QStringLiteral("© The Quorvel authors\nMIT License"));
    QVERIFY(about.findChild<QLabel*>("AlsoTryLabel")->font().bold());
    QVERIFY(!about.findChild<QLabel*>("Image1")->pixmap().isNull());

    auto* site = about.findChild<QLabel*>("SiteLabel");
    QVERIFY(site->font().underline());
    // The site label is drawn as a link: underlined, in its own blue, with a pointing-hand cursor.
    QCOMPARE(site->palette().color(QPalette::WindowText), QColor(0x27, 0x59, 0xAD));
    QCOMPARE(site->cursor().shape(), Qt::PointingHandCursor);

    auto* pelmora = about.findChild<QPushButton*>("PelmoraButton");
    QVERIFY(pelmora);
    QCOMPARE(pelmora->text(),
             QStringLiteral("Pelmora:\n\r\n\rFind duplicate MP3s\n\rFind duplicate Pictures\n\r"
                            "Search inside Zip archives"));
    QCOMPARE(pelmora->size(), QSize(145, 89));
    // The whole caption fits: no line is clipped at the button's edge.
    QVERIFY2(pelmora->sizeHint().width() <= pelmora->width() &&
                 pelmora->sizeHint().height() <= pelmora->height(),
             qPrintable(
                 QStringLiteral("%1x%2").arg(pelmora->sizeHint().width()).arg(pelmora->sizeHint().height())));
    auto* ok = about.findChild<QPushButton*>("OKButton");
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(ok->size(), QSize(106, 25));
}

void TestResults::aboutBoxClosesAsOk_data() {
    QTest::addColumn<int>("how");
    // 0 clicks OK, 1 closes the frame, 2 presses Escape. Every route must end with Accepted,
    // although QDialog's own Escape and close lead to a reject.
    QTest::newRow("OK button") << 0;
    QTest::newRow("frame") << 1;
    QTest::newRow("Escape") << 2;
}

void TestResults::aboutBoxClosesAsOk() {
    QFETCH(int, how);
    TAboutForm about;
    // exec() blocks, so the closing step is queued on a timer owned by the dialog and runs from
    // inside exec's event loop.
    QTimer::singleShot(50, &about, [&] {
        if (how == 0)
            QTest::mouseClick(about.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
        else if (how == 1)
            about.close();
        else
            QTest::keyClick(&about, Qt::Key_Escape);
    });
    QCOMPARE(about.exec(), int(QDialog::Accepted));
    QVERIFY(!about.isVisible());
}

void TestResults::aboutBoxControlsAreReadable() {
    TAboutForm about(SomeLinks());
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // Each control's accessible Name must equal what it shows. The image, which has no text, is
    // named after the program.
    const QList<QPair<const char*, QString>> expected{
        {"OKButton", QStringLiteral("OK")},
        {"Label1", QStringLiteral("Quorvel")},
        {"VersionCaptionLabel", QStringLiteral("Version")},
        {"VersionLabel", QLatin1String(ProductVersion)},
        {"SiteLabel", QStringLiteral("https://home.example.org/")},
        {"Label3", QStringLiteral("mailto:help@example.org")},
        {"AlsoTryLabel", QStringLiteral("Also Try:")},
        {"LicenseLabel", QStringLiteral("© The Quorvel authors\nMIT License")},
        {"Image1", QStringLiteral("Quorvel")},
    };
    for (const auto& [name, text] : expected) {
        QWidget* widget = about.findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(widget, name);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY2(accessible, name);
        // trimmed() drops edge whitespace, so padding around a label's text does not count against
        // its name.
        QCOMPARE(accessible->text(QAccessible::Name).trimmed(), text);
    }
    // The license has room in the box: no line of it is cut off.
    const auto* license = about.findChild<QLabel*>(QStringLiteral("LicenseLabel"));
    // The license label must be at least as large as its size hint, so both of its lines show in
    // full.
    QVERIFY2(license->width() >= license->sizeHint().width() &&
                 license->height() >= license->sizeHint().height(),
             qPrintable(QStringLiteral("%1x%2").arg(license->width()).arg(license->height())));
    QAccessibleInterface* pelmora =
        QAccessible::queryAccessibleInterface(about.findChild<QWidget*>(QStringLiteral("PelmoraButton")));
    // One line to read, without the caption's line breaks.
    QCOMPARE(
        pelmora->text(QAccessible::Name),
        QStringLiteral("Pelmora: Find duplicate MP3s. Find duplicate Pictures. Search inside Zip archives"));
    QVERIFY(!pelmora->text(QAccessible::Description).isEmpty());
}

QTEST_MAIN(TestResults)
#include "tst_results.moc"
