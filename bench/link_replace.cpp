// Replacing marked duplicates by hard links: COUNT pairs of 4 KiB files, each
// pair one group with its second file marked, replaced as the window's delete
// dialog does with "hard link" chosen. Prints the command's own time; run it
// under /usr/bin/time -v for the peak memory.
//   link_replace [COUNT] [SCRATCH]   (default 10000, a temporary folder)
#include "actions/loops/FileActionCommands.h"
#include "engine/SearchDriver.h"
#include "engine/SearchObserver.h"
#include "engine/Walk.h"

#include <algorithm>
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

struct HardLinks : FileActionObserver {
    TGlobalState& globals;
    explicit HardLinks(TGlobalState& g) : globals(g) {}
    void ShowDialog(TActionDialog) override {
        globals.DialogAccepted = 3;
        globals.LinkKind = 1;
    }
    void ShowInformation(const std::string& message) override {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
};

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const fs::path scratch =
        argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "quorvel-link-replace";
    fs::remove_all(scratch);
    for (int i = 0; i < count; ++i) {
        const fs::path folder = scratch / std::to_string(i / 100);
        fs::create_directories(folder);
        std::string bytes(4096, 'x');
        bytes.replace(0, std::to_string(i).size(), std::to_string(i));
        std::ofstream(folder / ("a" + std::to_string(i))) << bytes;
        std::ofstream(folder / ("b" + std::to_string(i))) << bytes;
    }
    // Listed as a search would: one group per pair, the "b" file marked.
    TSearchState state;
    state.MaskList = {"*.*"};
    std::atomic<bool> stopped{false};
    Quiet quiet;
    Walker(state, TWalkOptions{}, stopped, quiet).SearchDirectory(scratch.string() + "/");
    std::vector<TFileInfoType> files = state.ScanList;
    std::sort(files.begin(), files.end(), [](const TFileInfoType& x, const TFileInfoType& y) {
        return std::make_pair(x.Name.substr(1), x.Name[0]) < std::make_pair(y.Name.substr(1), y.Name[0]);
    });
    for (size_t i = 0; i < files.size(); ++i) {
        files[i].Group = static_cast<int32_t>(i / 2 + 1);
        files[i].Checked = files[i].Name[0] == 'b';
    }
    state.DupList = std::move(files);

    TGlobalState globals;
    HardLinks observer(globals);
    const auto start = std::chrono::steady_clock::now();
    const int32_t done = DeleteSelected(state, globals, observer);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d of %d marked files replaced by hard links in %.2f s\n", done, count, seconds);
    fs::remove_all(scratch);
    return done == count ? 0 : 1;
}
