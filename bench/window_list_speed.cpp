// Times the results list in the real window with a million rows (the list
// bench/BenchList.h builds): every header click, a click mark, a Shift range
// over all rows, each selection command, removing deleted rows, scrolling and
// typing in the filter field, each from the handler's call until the window
// has painted again. Runs offscreen.
//
//   cmake --build build --target window_list_speed
//   QT_QPA_PLATFORM=offscreen build/bench/window_list_speed [ROWS]
#include "bench/BenchList.h"
#include "results/DupListModel.h"
#include "ui/BrennaMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

void Time(TMainForm& w, const char* what, const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    w.repaint();
    QCoreApplication::processEvents();
    std::printf("%-44s %8.1f ms\n", what, static_cast<double>(timer.nsecsElapsed()) / 1e6);
}

// Page Down through the rows from the top, then jumps of the scroll bar's
// thumb to places spread over the list; each step until painted.
void Scroll(TMainForm& w, QTableView& view) {
    std::vector<double> pages;
    std::vector<double> jumps;
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(&view, &key);
        w.repaint();
        QCoreApplication::processEvents();
        pages.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(static_cast<int>(rng() % static_cast<unsigned>(bar->maximum() + 1)));
        w.repaint();
        QCoreApplication::processEvents();
        jumps.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    for (auto* steps : {&pages, &jumps}) {
        std::sort(steps->begin(), steps->end());
        std::printf("%-44s %8.1f ms median, %.1f ms slowest\n",
                    steps == &pages ? "scroll: Page Down x200" : "scroll: thumb jumps x200", (*steps)[100],
                    steps->back());
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int32_t rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir config;
    qputenv("QUORVEL_CONFIG_DIR", config.path().toUtf8());
    TGlobalState globals;
    TMainForm w(globals);
    w.resize(1000, 700);
    w.show();
    QCoreApplication::processEvents();
    TSearchState& s = w.SearchState();
    const TFileList list = bench::BenchList(rows).DupList;
    const TStringArr folders = bench::BenchList(1).PathList;
    s.DupList = list;
    s.PathList = folders;
    s.DupCount = static_cast<int32_t>(list.size());
    std::printf("rows: %zu\n", list.size());
    Time(w, "show the rows (list order)", [&] {
        w.SortView(DupListModel::ColGroup, true);
        w.ResultsModel()->SetRowCount(s.DupHigh() + 1);
    });
    Time(w, "start collating the names, as a search does", [&] { w.PrepareNameSort(); });
    auto* view = w.findChild<QTableView*>(QStringLiteral("AdvListView1"));
    view->selectRow(rows / 2);
    Scroll(w, *view);
    // A user reads the list a moment before sorting it.
    QThread::sleep(3);
    const struct {
        const char* what;
        int column;
    } clicks[] = {{"header: name (ascending)", DupListModel::ColName},
                  {"header: name again (descending)", DupListModel::ColName},
                  {"header: folder (descending)", DupListModel::ColPath},
                  {"header: date (descending)", DupListModel::ColDate},
                  {"header: size (descending)", DupListModel::ColSize},
                  {"header: group (descending)", DupListModel::ColGroup},
                  {"header: group again (ascending)", DupListModel::ColGroup}};
    for (const auto& c : clicks)
        Time(w, c.what, [&] { w.AdvListView1HeaderClick(c.column); });
    Time(w, "click mark", [&] { w.AdvListView1LeftClickCell(10, DupListModel::ColName, false); });
    Time(w, "Shift range over every row", [&] { w.AdvListView1LeftClickCell(rows - 1, DupListModel::ColName, true); });
    Time(w, "deselect all", [&] { w.DeselectAllButtonClick(); });
    Time(w, "select duplicates", [&] { w.SelectDuplicatesButtonClick(); });
    Time(w, "select all in this folder", [&] { w.SelectAllinFolder1Click(); });
    Time(w, "select all in this folder and below", [&] { w.SelectAllinSubdirectoriesClick(); });
    Time(w, "leave only the oldest", [&] { w.LeaveonlyoldestversionineachDupGroup1Click(); });
    Time(w, "leave only the newest", [&] { w.LeaveonlynewestversionineachDupGroup1Click(); });
    for (size_t i = 0; i < s.DupList.size(); i += 10) {
        s.DupList[i].Checked = false;
        s.DupList[i].Deleted = true;
    }
    Time(w, "remove deleted files (one in ten)", [&] { w.Removedeletedfiles1Click(); });
    // The worst case: the names collated since the removal are not ready yet.
    Time(w, "header: name at once after that", [&] { w.AdvListView1HeaderClick(DupListModel::ColName); });
    // The filter field, a key at a time, each until painted.
    for (const char* text : {"h", "ho", "hol", "holi", "holiday", "holiday 4", "", "folder 12", "xqz", ""}) {
        const std::string what = std::string("filter: \"") + text + "\"";
        // Straight to the handler: a list this long is filtered after a pause in typing.
        Time(w, what.c_str(), [&] { w.ListFilterEditChange(QString::fromUtf8(text)); });
    }
    return 0;
}
