// Times a whole search in the real window against the same search with no
// window, in one process, alternating which goes first: the window from the
// press of Start until its outcome box shows (the walk, the comparison, the
// yields to the event loop, the status timer, the list given its rows), the
// engine alone from the call until it returns, as quorvel-cli runs it. The
// request is the one the window reads from its controls (its defaults, FOLDER
// added), so both do the same work. Wall and processor seconds (every thread
// of the process), medians, and their ratios.
//
//   cmake --build build --target window_search_speed
//   build/bench/window_search_speed FOLDER [RUNS]     (under Xvfb, or offscreen)
#include "engine/SearchDriver.h"
#include "ui/BrennaMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace quorvel;

namespace {

struct Timing {
    std::vector<double> Wall, Processor;
};

double ProcessorSeconds() {
    struct rusage use {};
    ::getrusage(RUSAGE_SELF, &use);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Start pressed until the outcome box shows; the box is answered.
void WindowRun(const std::string& folder, Timing& timing, std::string& outcome) {
    TGlobalState globals;
    TMainForm w(globals);
    w.AddFolder(folder);
    w.show();
    QApplication::processEvents();
    QElapsedTimer clock;
    double wall = -1, processor = 0;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (wall < 0) {
                wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
                processor = ProcessorSeconds() - processor;
            }
            outcome = box->text().toStdString();
            box->accept();
        }
    });
    watch.start();
    processor = ProcessorSeconds();
    clock.start();
    w.StartButtonClick();
    watch.stop();
    timing.Wall.push_back(wall);
    timing.Processor.push_back(processor);
}

// The engine alone on the request the window would send.
void EngineRun(const TSearchRequest& request, Timing& timing, std::string& outcome) {
    struct Quiet : SearchObserver {
        std::string text;
        void ShowOutcome(const std::string& message) override { text = message; }
    } quiet;
    TSearchState state;
    std::atomic<bool> stopped{false};
    const double processor = ProcessorSeconds();
    QElapsedTimer clock;
    clock.start();
    SearchStart(state, stopped, request, quiet);
    timing.Wall.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    timing.Processor.push_back(ProcessorSeconds() - processor);
    outcome = quiet.text;
}

void Print(const char* what, const Timing& t) {
    std::printf("%-8s wall %.2f s (%.2f-%.2f), processor %.2f s\n", what, Median(t.Wall),
                *std::min_element(t.Wall.begin(), t.Wall.end()),
                *std::max_element(t.Wall.begin(), t.Wall.end()), Median(t.Processor));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_search_speed FOLDER [RUNS]\n");
        return 2;
    }
    std::string folder = argv[1];
    if (folder.back() != '/') folder.push_back('/');
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // The window's defaults, and no settings file of the user's read or written.
    QTemporaryDir config;
    qputenv("QUORVEL_CONFIG_DIR", config.path().toUtf8());

    TSearchRequest request;
    {
        TGlobalState globals;
        TMainForm w(globals);
        w.AddFolder(folder);
        request = w.ReadSearchRequest();
    }
    Timing window, engine;
    std::string windowOutcome, engineOutcome;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            WindowRun(folder, window, windowOutcome);
            EngineRun(request, engine, engineOutcome);
        } else {
            EngineRun(request, engine, engineOutcome);
            WindowRun(folder, window, windowOutcome);
        }
        std::printf("run %d: window %.2f s, engine %.2f s\n", i + 1, window.Wall.back(), engine.Wall.back());
        std::fflush(stdout);
    }
    // The box shows the message's line breaks without their carriage returns.
    std::erase(engineOutcome, '\r');
    if (windowOutcome != engineOutcome) {
        std::fprintf(stderr, "the outcomes differ:\n  window: %s\n  engine: %s\n", windowOutcome.c_str(),
                     engineOutcome.c_str());
        return 1;
    }
    Print("window", window);
    Print("engine", engine);
    std::printf("window / engine: wall %.2f, processor %.2f\n", Median(window.Wall) / Median(engine.Wall),
                Median(window.Processor) / Median(engine.Processor));
    return 0;
}
