// Undo of a move of COUNT files: COUNT 4 KiB files are listed and marked as
// a search would, moved into one folder by the move command with its journal
// (a step written before each file, as the window runs it), then
// taken back by Undo last action. Prints both commands' times and the
// journal's size; run it under /usr/bin/time -v for the peak memory. With
// "nojournal" the move runs without a journal, for its cost alone.
//   undo_moves [COUNT] [SCRATCH] [nojournal]   (default 10000, a temporary folder)
#include "actions/loops/FileActionCommands.h"
#include "actions/loops/UndoCommands.h"
#include "engine/SearchObserver.h"
#include "engine/Walk.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

struct Quiet : SearchObserver {};

// Moves into `target` and says yes to Undo's question.
struct Answers : FileActionObserver {
    TGlobalState& globals;
    std::string target;
    Answers(TGlobalState& g, std::string t) : globals(g), target(std::move(t)) {}
    void ShowDialog(TActionDialog) override {
        globals.DialogAccepted = 1;
        globals.DialogPath = target;
    }
    bool AskConfirmation(const std::string&) override { return true; }
    void ShowInformation(const std::string& message) override {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const fs::path scratch = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "quorvel-undo-moves";
    fs::remove_all(scratch);
    for (int i = 0; i < count; ++i) {
        const fs::path folder = scratch / "from" / std::to_string(i / 100);
        fs::create_directories(folder);
        std::ofstream(folder / ("file" + std::to_string(i) + ".bin")) << std::string(4096, 'x');
    }
    fs::create_directories(scratch / "to");
    TSearchState state;
    state.MaskList = {"*.*"};
    std::atomic<bool> stopped{false};
    Quiet quiet;
    Walker(state, TWalkOptions{}, stopped, quiet).SearchDirectory((scratch / "from").string() + "/");
    state.DupList = state.ScanList;
    for (TFileInfoType& file : state.DupList) {
        file.Group = 1;
        file.Checked = true;
    }

    TGlobalState globals;
    Answers observer(globals, (scratch / "to").string());
    RunJournals journals((scratch / "state").string());
    const bool journalled = !(argc > 3 && std::string(argv[3]) == "nojournal");
    auto start = std::chrono::steady_clock::now();
    const int32_t moved = MoveSelected(state, globals, observer, journalled ? &journals : nullptr);
    const double moveSeconds = SecondsSince(start);
    if (!journalled) {
        std::printf("moved %d of %d files without a journal in %.2f s\n", moved, count, moveSeconds);
        fs::remove_all(scratch);
        return moved == count ? 0 : 1;
    }
    const auto journalSize = fs::file_size(journals.Commands().front().Path);
    start = std::chrono::steady_clock::now();
    const int32_t back = UndoLastAction(state, journals, observer);
    const double undoSeconds = SecondsSince(start);
    std::printf(
        "moved %d of %d files in %.2f s, journal %.1f KiB (%.0f bytes a file); put back %d in %.2f s\n",
        moved, count, moveSeconds, static_cast<double>(journalSize) / 1024,
        static_cast<double>(journalSize) / std::max(moved, 1), back, undoSeconds);
    journals.CloseRun();
    fs::remove_all(scratch);
    return moved == count && back == count ? 0 : 1;
}
