/*
 * Keeps the history of this run's file commands with their journals, and finds and removes
 * journals that earlier runs left behind. A run is named once from its start time and process id.
 * Begin takes the run's lock file on first use and creates numbered journals beside it, Finish
 * ends the current writer, and CloseRun deletes the journals and then the lock. The static
 * LeftBehind and Forget work only from the file names in a folder: a journal counts as left behind
 * while nobody holds its run's lock.
 */
#include "actions/journal/RunJournals.h"

#include "platform/FileActions.h"

#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace quorvel {
namespace {

constexpr std::string_view kJournalSuffix = ".journal";
constexpr std::string_view kLockSuffix = ".lock";

// "<run>-<n>.journal" -> "<run>"; empty for any other name.
std::string RunOf(const std::string& name) {
    if (!name.ends_with(kJournalSuffix)) return {};
    const size_t dash = name.rfind('-');
    // For "run17_42-3.journal" the last dash gives "run17_42". A lock file's name lacks the
    // journal suffix, so it never yields a run.
    return dash == std::string::npos || dash == 0 ? std::string() : name.substr(0, dash);
}

// The journals' order is the order of their numbers within a run.
int32_t NumberOf(const std::string& name) {
    const size_t dash = name.rfind('-');
    int32_t n = 0;
    // Reads the digits after the last dash up to the first non-digit, so "run17_42-12.journal"
    // gives 12. It is called only on names RunOf accepted, so a dash is there.
    for (size_t i = dash + 1; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
        n = n * 10 + (name[i] - '0');
    return n;
}

} // namespace

RunJournals::RunJournals(std::string folder)
    : folder_(folder.empty() ? platform::JournalFolder() : std::move(folder)) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Names of runs sort by their start (nanoseconds have 19 digits until 2286).
    run_ = "run" + std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) + "_" +
           std::to_string(::getpid());
}

RunJournals::~RunJournals() = default;

JournalWriter* RunJournals::Begin(TJournalAction action, int32_t count) {
    // Any earlier writer is dropped first, so a failed Begin leaves no writer for Finish to end.
    writer_.reset();
    if (folder_.empty()) return nullptr;
    if (!locked_) {
        if (platform::MakeJournalFolder(folder_) != 0) return nullptr;
        if (lock_.Take(folder_ + "/" + run_ + std::string(kLockSuffix)) != 0) return nullptr;
        locked_ = true;
    }
    auto writer = std::make_unique<JournalWriter>();
    const std::string path =
        folder_ + "/" + run_ + "-" + std::to_string(commands_.size() + 1) + std::string(kJournalSuffix);
    if (writer->Begin(path, action, count) != 0) {
        platform::RemoveFile(path);
        return nullptr;
    }
    writer_ = std::move(writer);
    TCommand command;
    command.Path = path;
    command.Action = action;
    commands_.push_back(std::move(command));
    return writer_.get();
}

void RunJournals::Finish(int32_t done) {
    if (!writer_) return;
    writer_->End();
    writer_.reset();
    commands_.back().Done = done;
}

void RunJournals::AddPermanent(int32_t done) {
    TCommand command;
    command.Permanent = true;
    command.Done = done;
    commands_.push_back(std::move(command));
}

void RunJournals::CloseRun() {
    writer_.reset();
    // Journals go while the lock is still held, so LeftBehind in another process never sees them
    // as left behind.
    for (const TCommand& command : commands_)
        if (!command.Path.empty()) platform::RemoveFile(command.Path);
    commands_.clear();
    if (locked_) {
        platform::RemoveFile(folder_ + "/" + run_ + std::string(kLockSuffix));
        lock_.Release();
        locked_ = false;
    }
}

std::vector<std::string> RunJournals::LeftBehind(const std::string& folder) {
    std::vector<std::string> names;
    for (std::string& name : platform::FolderNames(folder)) {
        const std::string run = RunOf(name);
        if (!run.empty() && !platform::LockHeld(folder + "/" + run + std::string(kLockSuffix)))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string runA = RunOf(a), runB = RunOf(b);
        // Runs compare as strings, which is their start order. Within a run the numbers compare as
        // numbers, so -9 comes before -10.
        return runA != runB ? runA < runB : NumberOf(a) < NumberOf(b);
    });
    for (std::string& name : names)
        name = folder + "/" + name;
    return names;
}

void RunJournals::Forget(const std::string& journal) {
    platform::RemoveFile(journal);
    const size_t slash = journal.rfind('/');
    const std::string folder = journal.substr(0, slash);
    const std::string run = RunOf(journal.substr(slash + 1));
    for (const std::string& name : platform::FolderNames(folder))
        if (RunOf(name) == run) return;
    platform::RemoveFile(folder + "/" + run + std::string(kLockSuffix));
}

} // namespace quorvel
