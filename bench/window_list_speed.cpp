// Times the results list in the real window with a million rows (the list
// bench/BenchList.h builds): every header click both ways, a mark by click
// and by Space, a Shift range over all rows, each selection command, removing
// deleted rows, scrolling and typing in the filter field, each from the
// handler's call until the window has painted again. Each operation runs
// several times and the median is printed beside the slowest. Runs offscreen.
//
//   cmake --build build --target window_list_speed
//   QT_QPA_PLATFORM=offscreen build/bench/window_list_speed [ROWS] [RUNS] [PARTS]
//
// PARTS picks what runs, any of the words scroll, header, mark, rule, filter,
// remove (default: all of them).
#include "bench/BenchList.h"
#include "results/DupListModel.h"
#include "results/ResultsList.h"
#include "ui/BrennaMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

// One run of `work`, from the handler's call until painted, in milliseconds.
double Timed(TMainForm& w, const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    w.repaint();
    QCoreApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void Report(const std::string& what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-44s %8.1f ms median, %8.1f ms slowest (%zu runs)\n", what.c_str(), times[times.size() / 2],
                times.back(), times.size());
    std::fflush(stdout);
}

// `runs` runs of `work`, each after `before` (not timed).
void Repeat(TMainForm& w, const std::string& what, int runs, const std::function<void()>& work,
            const std::function<void()>& before = {}) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (before) before();
        times.push_back(Timed(w, work));
    }
    Report(what, times);
}

// Page Down through the rows from the top, then jumps of the scroll bar's
// thumb to places spread over the list; each step until painted.
void Scroll(TMainForm& w, QTableView& view) {
    std::vector<double> pages;
    std::vector<double> jumps;
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    for (int i = 0; i < 200; ++i)
        pages.push_back(Timed(w, [&] {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(&view, &key);
        }));
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i)
        jumps.push_back(Timed(
            w, [&] { bar->setValue(static_cast<int>(rng() % static_cast<unsigned>(bar->maximum() + 1))); }));
    Report("scroll: Page Down", pages);
    Report("scroll: thumb jump", jumps);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int32_t rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string parts = argc > 3 ? argv[3] : "scroll header mark rule filter remove";
    const auto wanted = [&parts](const char* part) { return parts.find(part) != std::string::npos; };
    QTemporaryDir config;
    qputenv("QUORVEL_CONFIG_DIR", config.path().toUtf8());
    TGlobalState globals;
    TMainForm w(globals);
    w.resize(1000, 700);
    w.show();
    QCoreApplication::processEvents();
    TSearchState& s = w.SearchState();
    const TFileList list = bench::BenchList(rows).DupList;
    s.PathList = bench::BenchList(1).PathList;
    auto* view = w.findChild<QTableView*>(QStringLiteral("AdvListView1"));
    // The rows as a search leaves them: list order, names being collated.
    const auto showRows = [&] {
        s.DupList = list;
        s.ListChanged();
        s.DupCount = static_cast<int32_t>(list.size());
        w.SortView(DupListModel::ColGroup, true);
        w.Results().Model()->SetRowCount(s.DupHigh() + 1);
        w.Results().PrepareListOrders();
        view->selectRow(rows / 2);
    };
    std::printf("rows: %zu, load average: ", list.size());
    std::fflush(stdout);
    std::system("cut -d' ' -f1-3 /proc/loadavg");
    Report("show the rows (list order)", {Timed(w, showRows)});
    if (wanted("scroll")) Scroll(w, *view);
    // A user reads the list a moment before sorting it.
    QThread::sleep(3);
    const struct {
        const char* what;
        int column;
    } columns[] = {{"name", DupListModel::ColName},
                   {"folder", DupListModel::ColPath},
                   {"date", DupListModel::ColDate},
                   {"size", DupListModel::ColSize},
                   {"group", DupListModel::ColGroup}};
    for (const auto& c : columns) {
        if (!wanted("header")) break;
        // Each click on the sorted column flips the direction: alternate runs
        // go one way and the other.
        std::vector<double> ways[2];
        w.Results().AdvListView1HeaderClick(c.column);
        for (int i = 0; i < 2 * runs; ++i) {
            const bool ascending = !w.Results().Model()->SortAscending();
            ways[ascending ? 0 : 1].push_back(
                Timed(w, [&] { w.Results().AdvListView1HeaderClick(c.column); }));
        }
        Report(std::string("header: ") + c.what + " ascending", ways[0]);
        Report(std::string("header: ") + c.what + " descending", ways[1]);
    }
    if (wanted("mark")) {
        Repeat(w, "mark: click", runs,
               [&] { w.AdvListView1LeftClickCell(10, DupListModel::ColName, false); });
        Repeat(w, "mark: Space", runs, [&] { w.AdvListView1KeyDown(Qt::Key_Space, Qt::NoModifier); });
        Repeat(
            w, "mark: Shift range over every row", runs,
            [&] { w.AdvListView1LeftClickCell(rows - 1, DupListModel::ColName, true); },
            [&] {
                w.DeselectAllButtonClick();
                s.AnchorRow = 0;
            });
    }
    if (wanted("rule")) {
        Repeat(w, "rule: deselect all", runs, [&] { w.DeselectAllButtonClick(); });
        Repeat(w, "rule: select duplicates", runs, [&] { w.SelectDuplicatesButtonClick(); });
        Repeat(w, "rule: select all in this folder", runs, [&] { w.SelectAllinFolder1Click(); });
        Repeat(w, "rule: select all in this folder and below", runs,
               [&] { w.SelectAllinSubdirectoriesClick(); });
        Repeat(w, "rule: leave only the oldest", runs,
               [&] { w.LeaveonlyoldestversionineachDupGroup1Click(); });
        Repeat(w, "rule: leave only the newest", runs,
               [&] { w.LeaveonlynewestversionineachDupGroup1Click(); });
    }
    // The filter field, a key at a time, each until painted; straight to the
    // handler, as a list this long is filtered after a pause in typing.
    const char* typed[] = {"h", "ho", "hol", "holi", "holiday", "holiday 4", "", "folder 12", "xqz", ""};
    std::vector<std::vector<double>> filterTimes(std::size(typed));
    for (int i = 0; i < (wanted("filter") ? runs : 0); ++i)
        for (size_t k = 0; k < std::size(typed); ++k)
            filterTimes[k].push_back(
                Timed(w, [&] { w.Results().ListFilterEditChange(QString::fromUtf8(typed[k])); }));
    for (size_t k = 0; k < std::size(typed) && wanted("filter"); ++k)
        Report(std::string("filter: \"") + typed[k] + "\"", filterTimes[k]);
    // Removing the rows of deleted files (one in ten, most of them marked),
    // then at once the worst header click: the names collated since the
    // removal are not ready yet.
    std::vector<double> removals;
    std::vector<double> nameAfter;
    if (!wanted("remove")) return 0;
    for (int i = 0; i < runs; ++i) {
        showRows();
        // As before the first header click: a user looks at the rows first.
        QThread::sleep(3);
        w.SelectDuplicatesButtonClick();
        for (size_t k = 0; k < s.DupList.size(); k += 10) {
            s.DupList[k].Checked = false;
            s.DupList[k].Deleted = true;
        }
        removals.push_back(Timed(w, [&] { w.Removedeletedfiles1Click(); }));
        nameAfter.push_back(Timed(w, [&] { w.Results().AdvListView1HeaderClick(DupListModel::ColName); }));
    }
    Report("remove deleted files (one in ten)", removals);
    Report("header: name at once after that", nameAfter);
    return 0;
}
