// quorvel-cli: the duplicate search without the window, for scripts,
// benchmarks and comparison with other duplicate finders. Its options mirror
// the window's inputs and it runs the very same search.

#include "cache/ChecksumCache.h"
#include "cli/Arguments.h"
#include "cli/GroupOutput.h"
#include "cli/Summary.h"
#include "engine/ProductVersion.h"
#include "engine/SearchDriver.h"
#include "platform/FileReader.h"
#include "platform/FileSystem.h"
#include "platform/Interrupt.h"
#include "platform/LocaleNumbers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace quorvel;
using quorvel::cli::OutputForm;

namespace {

// Printed as is by --help. The exit-status paragraph lists the values that main returns: 0, 1, 2
// and 130.
constexpr const char* Usage =
    "Usage: quorvel-cli [options] FOLDER...\n"
    "Finds files with identical contents below the given folders and prints them\n"
    "group by group: one full path per line, groups separated by an empty line.\n"
    "That form is for reading: a name may hold a line break. Scripts take --null\n"
    "or --json.\n"
    "\n"
    "Options:\n"
    "  --mask TEXT          file masks separated by \"|\" (default \"*.*\")\n"
    "  --min SIZE           skip files smaller than SIZE\n"
    "  --max SIZE           skip files larger than SIZE\n"
    "                       SIZE is a number with an optional unit B, KB, MB or GB\n"
    "                       (default KB, any letter case); empty, it sets no bound\n"
    "  --keep-zero          also list zero-byte files (skipped by default)\n"
    "  --no-protect-folders also search the system folders (/usr, /etc, ...)\n"
    "  --no-protect-files   also list files ending in .dll, .sys, .ocx or .drv\n"
    "  --byte-by-byte       prove equality byte by byte instead of by checksums and size\n"
    "  --reference DIR      search DIR as well and take its files as the originals:\n"
    "                       a group of nothing else is not listed (repeatable)\n"
    "  --cache              remember checksums between searches, so that a file unchanged\n"
    "                       since (same device, inode, size, modification and change\n"
    "                       times) is not read again; kept in $XDG_CACHE_HOME/Quorvel/\n"
    "                       (~/.cache/Quorvel/); ignored with --byte-by-byte\n"
    "  --cache-limit SIZE   the most room the remembered checksums take (default 256MB);\n"
    "                       those of files not seen for longest make room\n"
    "  --exclude PATTERN    never enter a folder whose name matches PATTERN (the\n"
    "                       masks' wildcards), or, with a \"/\" in it, the folder\n"
    "                       PATTERN itself (repeatable)\n"
    "  --null               end each path with a NUL byte and each group with one more\n"
    "  --json               print a JSON array of groups: {\"size\": bytes, \"paths\": [...]};\n"
    "                       a path that is not valid UTF-8 is an array of its byte values;\n"
    "                       with --reference each group also has \"reference\": [...],\n"
    "                       true or false for each path in turn\n"
    "  --summary            print the outcome message after the groups (on stderr with\n"
    "                       --null or --json)\n"
    "  --help               show this text\n"
    "  --version            show the version\n"
    "\n"
    "A folder that does not exist is named on stderr and the search runs over the\n"
    "others. Counts take the locale's digit grouping, \",\" where it has none.\n"
    "\n"
    "Exit status: 0 after a finished search, 1 when the search is refused (bounds\n"
    "crossing, no folder, no mask), runs out of memory (what was found is still\n"
    "printed) or the output cannot be written, 2 for a usage error (an unknown\n"
    "option, a size that is not a number, an empty folder name), 130 when\n"
    "interrupted (Ctrl-C).\n";

// Stopped stays true until the line just before SearchStart, and the search reads it to stop.
// StopOnInterrupt is given both flags. After the output is written, main reads Interrupted alone
// to choose exit status 130.
std::atomic<bool> Stopped{true};
std::atomic<bool> Interrupted{false};

// One line: what was wrong, and where the options are told.
int UsageError(const std::string& message) {
    // Returns the usage exit status, so each failing option can end main with `return
    // UsageError(...)`.
    std::fprintf(stderr, "quorvel-cli: %s (see quorvel-cli --help)\n", message.c_str());
    return 2;
}

// The separators of the environment's locale. Where it defines none ("C",
// "POSIX") the window's locale data still groups digits with "," and writes
// "." decimals; counts read the same in both.
LocaleFormat EnvironmentFormat() {
    // A separator is taken from the environment only when it is not empty. Otherwise the
    // LocaleFormat default stays, which is what makes "C" and "POSIX" group digits with ",".
    LocaleFormat format;
    const platform::NumberSeparators separators = platform::EnvironmentNumberSeparators();
    if (!separators.Decimal.empty()) format.DecimalSeparator = separators.Decimal;
    if (!separators.Thousands.empty()) format.ThousandSeparator = separators.Thousands;
    return format;
}

// Shows the status text in place on a terminal, about twice a second.
class CliObserver : public SearchObserver {
  public:
    // Holds `state` by reference, so it reads the counts live while the search fills them. The
    // state must outlive the observer.
    CliObserver(const TSearchState& state, bool showStatus) : state_(state), showStatus_(showStatus) {}

    void Yield() override {
        if (!showStatus_) return;
        const int64_t now = platform::TickCount();
        // lastShown_ starts at 0, so the first call normally draws. After that, a new line needs
        // at least 500 ticks since the last one.
        if (now - lastShown_ < 500) return;
        lastShown_ = now;
        const std::string line = FormatElapsed(now - state_.StartTick) + StatusTimerText(state_);
        // "\r" goes back to the start of the line and ESC[K erases the rest of it, so a shorter
        // status leaves no leftover characters.
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        shown_ = true;
    }
    void ShowRefusal(const std::string& message) override {
        // The status line is wiped first, so the refusal starts on a clean line.
        ClearStatus();
        refused_ = true;
        std::fprintf(stderr, "quorvel-cli: %s\n", message.c_str());
    }
    // The words are the window's; --summary lays them out anew (cli/Summary).
    void ShowOutcome(const std::string&) override {
        ClearStatus();
        // The window's text is dropped. Only the fact that an outcome came is kept, because main
        // prints --summary only then.
        outcome_ = true;
    }
    bool Outcome() const { return outcome_; }
    // Also after a search that ran out of memory, whose groups still count.
    bool Refused() const { return refused_; }

  private:
    void ClearStatus() {
        // Writes only when a status line is on screen. When stderr is not a terminal, nothing was
        // drawn, so nothing is written here.
        if (shown_) std::fprintf(stderr, "\r\033[K");
        shown_ = false;
    }

    const TSearchState& state_;
    const bool showStatus_;
    int64_t lastShown_ = 0;
    bool shown_ = false;
    bool refused_ = false;
    bool outcome_ = false;
};

// Writes all of `text` to stdout and closes it, so that a full disk is
// noticed here and not lost at exit. False after saying why.
bool WriteAndClose(const std::string& text) {
    // The short-write errno is captured before fclose runs, because fclose could overwrite it. The
    // first error found is the one reported.
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    int error = written ? 0 : errno;
    // fclose flushes the stdio buffer. A failure that shows only at flush (a full disk) is caught
    // here, as long as no earlier error was recorded.
    if (std::fclose(stdout) != 0 && error == 0) error = errno;
    if (written && error == 0) return true;
    std::fprintf(stderr, "quorvel-cli: cannot write the output: %s\n", std::strerror(error));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    TSearchState state;
    // Set before the options are read, because ParseSize reads state.Format.
    state.Format = EnvironmentFormat();
    state.SystemFolders = platform::SystemFolders();
    TSearchRequest request;
    bool summary = false;
    bool cache = false;
    // A default of 256 in unit index 2. This matches the "default 256MB" in Usage, where the units
    // run B, KB, MB, GB.
    TSizeBound cacheLimit;
    cacheLimit.Checked = true;
    cacheLimit.Text = "256";
    cacheLimit.UnitIndex = 2;
    OutputForm form = OutputForm::Plain;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as this option's value and advances i past it, so the loop does
        // not read it again. Returns false when the option is the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            // --help and --version return at once; any options after them are not looked at.
            return WriteAndClose(Usage) ? 0 : 1;
        } else if (arg == "--version") {
            return WriteAndClose(std::string("quorvel-cli ") + ProductVersion + "\n") ? 0 : 1;
        } else if (arg == "--mask") {
            if (!value(request.MaskText)) return UsageError("--mask needs a value");
        } else if (arg == "--min" || arg == "--max") {
            if (!value(text)) return UsageError(arg + " needs a value");
            // Writes the parsed bound into request.Min for --min and into request.Max for --max.
            if (!cli::ParseSize(text, state.Format, arg == "--min" ? request.Min : request.Max))
                return UsageError(arg + ": not a size: " + text);
        } else if (arg == "--keep-zero") {
            request.Walk.ExcludeZero = false;
        } else if (arg == "--no-protect-folders") {
            request.Walk.ProtectSysFolders = false;
        } else if (arg == "--no-protect-files") {
            request.Walk.ProtectSysFiles = false;
        } else if (arg == "--reference") {
            // A reference folder is searched too, so it goes into both lists. The walk uses
            // ReferenceFolders to mark its files as the originals.
            if (!value(text) || text.empty()) return UsageError("--reference needs a folder");
            request.Folders.push_back(text);
            request.Walk.ReferenceFolders.push_back(text);
        } else if (arg == "--exclude") {
            if (!value(text) || text.empty()) return UsageError("--exclude needs a pattern");
            // IsExclusionPath sorts the pattern. A whole folder path goes to ExcludedFolders, to
            // be made a full path below; a name pattern goes to ExcludedNames.
            if (IsExclusionPath(text))
                request.Walk.ExcludedFolders.push_back(text);
            else
                request.Walk.ExcludedNames.push_back(text);
        } else if (arg == "--byte-by-byte") {
            request.CompareMode = true;
        } else if (arg == "--cache") {
            cache = true;
        } else if (arg == "--cache-limit") {
            if (!value(text)) return UsageError(arg + " needs a value");
            // An empty text is refused here, although for --min and --max an empty text means no
            // bound, so the cache always has a limit.
            if (!cli::ParseSize(text, state.Format, cacheLimit) || text.empty())
                return UsageError(arg + ": not a size: " + text);
        } else if (arg == "--summary") {
            summary = true;
        } else if (arg == "--null" || arg == "--json") {
            const OutputForm chosen = arg == "--null" ? OutputForm::Null : OutputForm::Json;
            // Giving the same form twice is accepted; mixing --null and --json is a usage error.
            if (form != OutputForm::Plain && form != chosen)
                return UsageError("--null and --json exclude each other");
            form = chosen;
        } else if (arg == "--") {
            // Everything after "--" is a folder, even an argument that starts with "-".
            for (++i; i < argc; ++i)
                request.Folders.emplace_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option " + arg);
        } else {
            request.Folders.push_back(arg);
        }
    }
    // The engine reads an empty entry as the current folder, which would then
    // take in every other chosen folder below it.
    for (const std::string& folder : request.Folders)
        if (folder.empty()) return UsageError("an empty folder name");
    // Every path printed is a full path, as the window shows them.
    const std::string current = platform::GetDriveFolder(0);
    // Relative entries are resolved against the current folder, read once. The reference and
    // excluded folders get the same treatment, so all three lists hold paths of the same form.
    for (std::string& folder : request.Folders)
        folder = cli::FullFolderPath(folder, current);
    for (std::string& folder : request.Walk.ReferenceFolders)
        folder = cli::FullFolderPath(folder, current);
    for (std::string& folder : request.Walk.ExcludedFolders)
        folder = cli::FullFolderPath(folder, current);
    // No folder at all is left to the engine, whose refusals have their order.
    // A missing one only narrows the search, as in the window, but a script
    // should not take its silence for "no duplicates there".
    for (const std::string& folder : request.Folders)
        if (!platform::FolderExists(folder))
            std::fprintf(stderr, "quorvel-cli: no such folder: %s\n", folder.c_str());

    // Raised before the search so that more files can be held open at once.
    platform::RaiseOpenFileLimit();
    // From here on an interrupt sets both flags instead of ending the process, which lets the
    // groups found so far still be printed.
    platform::StopOnInterrupt(Interrupted, Stopped);

    std::unique_ptr<ChecksumCache> memory;
    // The cache is used only in checksum mode; with --byte-by-byte it is never opened.
    if (cache && !request.CompareMode) {
        memory = std::make_unique<ChecksumCache>(
            ChecksumCachePath(true), SizeBoundBytes(cacheLimit, state.Format, DefaultChecksumCacheBytes));
        // If the cache cannot be used, the search still runs without it, reading every file, and
        // stderr says so.
        if (memory->Usable())
            request.Memory = memory.get();
        else
            std::fputs("quorvel-cli: no checksum cache this time; every file is read\n", stderr);
    }

    // Status lines are drawn only when stderr is a terminal, which keeps redirected stderr free of
    // carriage returns.
    CliObserver observer(state, platform::StandardErrorIsTerminal());
    Stopped = false;
    const TSearchOutcome outcome = SearchStart(state, Stopped, request, observer);
    // The cache is destroyed as soon as the search returns, before any output is built.
    memory.reset();
    // A refused search prints no groups and ends with status 1. Its message has already gone to
    // stderr through ShowRefusal.
    if (outcome == TSearchOutcome::Refused) return 1;

    // Built for interrupted searches as well, so the groups found before Ctrl-C are still printed.
    std::string out = cli::GroupsText(state, form);
    // Out of memory leaves no outcome to print; its message went to stderr.
    if (summary && observer.Outcome()) {
        const std::string text = cli::SummaryText(state, outcome == TSearchOutcome::Interrupted);
        // In plain form the summary follows the groups on stdout, after an empty line when there
        // are any groups. For --null and --json it goes to stderr so stdout stays
        // machine-readable.
        if (form == OutputForm::Plain)
            out += (out.empty() ? "" : "\n") + text;
        else
            std::fputs(text.c_str(), stderr);
    }
    const bool written = WriteAndClose(out);
    // Checked after the output is written. An interrupt therefore gives 130 whatever else
    // happened, and the partial groups are already out.
    if (Interrupted) return 130;
    // Refused also covers a search that ran out of memory; either that or a failed write gives
    // status 1.
    return observer.Refused() || !written ? 1 : 0;
}
