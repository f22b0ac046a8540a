// Moving and trashing many files of one name: every file needs a free name
// ("LICENSE (2)", "LICENSE (3)", ...) in one target folder. Times the move
// and the trash commands as the window runs them, without the window.
//   same_name_actions [COUNT] [SCRATCH]   (default 4000, a temporary folder)
#include "actions/loops/FileActionCommands.h"
#include "engine/SearchDriver.h"
#include "engine/SearchObserver.h"
#include "engine/Walk.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

struct Quiet : SearchObserver {};

struct AnswerAll : FileActionObserver {
    TGlobalState& globals;
    uint8_t accepted;
    std::string folder;
    AnswerAll(TGlobalState& g, uint8_t a, std::string f) : globals(g), accepted(a), folder(std::move(f)) {}
    void ShowDialog(TActionDialog) override {
        globals.DialogAccepted = accepted;
        globals.DialogPath = folder;
    }
    // Every file is marked, so the last copy goes too: that is the point here.
    TLastCopyAnswer AskLastCopies(const std::string&, bool) override { return TLastCopyAnswer::DeleteAnyway; }
    void ShowInformation(const std::string& message) override {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
};

// Writes COUNT folders, each with a LICENSE of the same bytes, and lists them
// as one group, every file marked, as a search and "mark all" would.
TSearchState Listed(const fs::path& tree, int count) {
    for (int i = 0; i < count; ++i) {
        fs::create_directories(tree / std::to_string(i));
        std::ofstream(tree / std::to_string(i) / "LICENSE")
            << "Permission is hereby granted, free of charge\n";
    }
    TSearchState state;
    state.MaskList = {"*.*"};
    std::atomic<bool> stopped{false};
    Quiet quiet;
    Walker(state, TWalkOptions{}, stopped, quiet).SearchDirectory(tree.string() + "/");
    state.DupList = state.ScanList;
    for (TFileInfoType& f : state.DupList) {
        f.Group = 1;
        f.Checked = true;
    }
    return state;
}

double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 4000;
    const fs::path scratch = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "quorvel-same-names";
    fs::remove_all(scratch);
    ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    fs::create_directories(scratch / "data");
    fs::create_directories(scratch / "target");

    TGlobalState globals;
    TSearchState moved = Listed(scratch / "move", count);
    AnswerAll mover(globals, 1, (scratch / "target").string() + "/");
    const double move = Seconds([&] { MoveSelected(moved, globals, mover); });

    TSearchState trashed = Listed(scratch / "trash", count);
    AnswerAll trasher(globals, 1, {});
    const double trash = Seconds([&] { DeleteSelected(trashed, globals, trasher); });

    std::printf("%d files named LICENSE: move %.2f s, trash %.2f s\n", count, move, trash);
    fs::remove_all(scratch);
    return 0;
}
