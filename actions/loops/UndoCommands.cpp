#include "actions/loops/UndoCommands.h"

#include "actions/loops/LoopTexts.h"
#include "platform/FileActions.h"
#include "platform/FileLinks.h"
#include "platform/JournalFile.h"
#include "platform/TrashFolders.h"

#include <cerrno>
#include <functional>
#include <optional>
#include <unordered_map>

namespace quorvel {
namespace {

using texts::LineBreak;
using texts::Quoted;

constexpr std::string_view kNotWhereLeft = "It is no longer where the action left it.";
constexpr std::string_view kKeptCopyChanged =
    "The copy it was linked to has changed since: its content is no longer the file's.";

// The files of one report whose free names are listed by name.
constexpr size_t kNamedFreeNames = 10;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CannotPutBack(const std::string& from, std::string_view reason) {
    std::string text = "Cannot put back file " + Quoted(NameOf(from));
    text += LineBreak;
    text += "in folder " + Quoted(FolderOf(from));
    text += LineBreak;
    text += reason;
    return text;
}

std::string ReasonOf(int code) {
    if (code == ESTALE) return std::string(kNotWhereLeft);
    return texts::ErrorCodeLine(code);
}

bool Holds(const std::string& path, const platform::FileIdentity& identity, platform::TFileTraits& traits) {
    return platform::ReadFileTraits(path, traits) && traits.Stamp.Identity == identity;
}

// Where a step left its file. `Acted` false: it never moved (the run was
// killed before the act, or the act failed). Empty `Path` with `Acted`:
// nowhere to be found.
struct TWhere {
    bool Acted = true;
    bool AlreadyBack = false;
    std::string Path;
    platform::TFileTraits Traits;
};

TWhere Locate(const TJournalStep& step) {
    TWhere where;
    if (step.Done) {
        if (Holds(step.Placed, step.After.Identity(), where.Traits)) {
            where.Path = step.Placed;
            return where;
        }
        // Put back already (trash-restore, the user): nothing to do.
        where.AlreadyBack =
            step.Action != TJournalAction::Link && (Holds(step.From, step.After.Identity(), where.Traits) ||
                                                    Holds(step.From, step.Before.Identity(), where.Traits));
        if (where.AlreadyBack) where.Path = step.From;
        return where;
    }
    if (Holds(step.From, step.Before.Identity(), where.Traits)) {
        where.Acted = false;
        return where;
    }
    // Killed after the act, before its done line: the file is where the
    // action puts files, under a name the journal does not know.
    std::string folder;
    switch (step.Action) {
    case TJournalAction::Move:
        folder = step.To;
        break;
    case TJournalAction::Rename:
        folder = FolderOf(step.To);
        break;
    case TJournalAction::Trash:
        folder = platform::DataHome() + "/Trash/files";
        break;
    case TJournalAction::Link:
        folder = FolderOf(step.From);
        break;
    }
    const std::string name = platform::FindByIdentity(folder, step.Before.Identity());
    if (!name.empty() &&
        platform::ReadFileTraits(folder + (folder.ends_with('/') ? "" : "/") + name, where.Traits))
        where.Path = folder + (folder.ends_with('/') ? "" : "/") + name;
    return where;
}

// Puts one acted-on file back; the path it is back at, or the failure's text.
std::optional<std::string> PutBack(const TJournalStep& step, const TWhere& where, std::string& back) {
    if (step.Action == TJournalAction::Link && step.Done) {
        // A clone is a separate file already, with the file's own mode and times.
        if (where.Traits.Regular && where.Traits.Stamp.Identity != step.KeptStamp.Identity()) {
            back = step.From;
            return std::nullopt;
        }
        platform::TFileStamp kept;
        kept.Size = step.KeptStamp.Size;
        kept.ModifyNs = step.KeptStamp.ModifyNs;
        kept.Identity = step.KeptStamp.Identity();
        const int code = platform::SeparateFromLink(step.From, step.After.Identity(), step.Kept, kept,
                                                    static_cast<mode_t>(step.Before.Mode),
                                                    step.Before.AccessNs, step.Before.ModifyNs, back);
        if (code == ESTALE) return CannotPutBack(step.From, kKeptCopyChanged);
        if (code != 0) return CannotPutBack(step.From, ReasonOf(code));
        return std::nullopt;
    }
    // The file as it is now: it is put back even when written since, but
    // only while its name still leads to it.
    const platform::TListedFile now{where.Path, 0, &where.Traits.Stamp};
    if (const int code = platform::MoveWithoutOverwrite(now, step.From, back))
        return CannotPutBack(step.From, ReasonOf(code));
    // As trash-restore does: the .trashinfo goes once the file is back
    // (another tool may have removed it already).
    if (step.Action == TJournalAction::Trash && FolderOf(where.Path).ends_with("/files/"))
        platform::RemoveFile(platform::TrashInfoOf(where.Path));
    return std::nullopt;
}

const char* ActionNoun(TJournalAction action) {
    switch (action) {
    case TJournalAction::Trash:
        return "delete to the trash";
    case TJournalAction::Move:
        return "move";
    case TJournalAction::Rename:
        return "rename";
    case TJournalAction::Link:
        break;
    }
    return "replacement by links";
}

std::string FilesText(int32_t count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

std::string UndoReport(const TUndoOutcome& outcome) {
    std::string text =
        texts::Report(static_cast<int32_t>(outcome.Files.size()), outcome.Total, " files were put back.");
    size_t renamed = 0;
    for (const TPutBack& file : outcome.Files) {
        if (file.Back == file.From) continue;
        if (renamed++ == 0) {
            text += LineBreak;
            text += "Their old names were taken, so these got free names:";
        }
        if (renamed > kNamedFreeNames) continue;
        text += LineBreak;
        text += Quoted(file.From) + " -> " + Quoted(NameOf(file.Back));
    }
    if (renamed > kNamedFreeNames) {
        text += LineBreak;
        text += "... and " + std::to_string(renamed - kNamedFreeNames) + " more.";
    }
    return text;
}

// The rows of the files put back live again: not deleted, not linked,
// unmarked, at the name they are back at. Their stamps follow the file when
// its content is what the search compared (size and modification time as
// the journal found them), so later commands may act on it again.
void RowsBack(TSearchState& state, const TUndoOutcome& outcome) {
    std::unordered_map<std::string, TFileInfoType*> rows;
    for (TFileInfoType& file : state.DupList)
        if (file.Deleted) rows.emplace(state.FullPath(file), &file);
    for (const TPutBack& back : outcome.Files) {
        const auto found = rows.find(back.From);
        if (found == rows.end()) continue;
        TFileInfoType& file = *found->second;
        file.Deleted = false;
        file.Linked = false;
        file.Checked = false;
        // A free name changes the row's name: the list's prepared orders go.
        if (std::string name = NameOf(back.Back); name != file.Name) {
            file.Name = std::move(name);
            state.ListChanged();
        }
        platform::TFileTraits now;
        if (platform::ReadFileTraits(back.Back, now) && now.Stamp.Size == file.Size &&
            now.Stamp.ModifyNs == file.ModifyNs && back.Before.Size == file.Size &&
            back.Before.ModifyNs == file.ModifyNs) {
            file.SetDevice(now.Stamp.Identity.Device);
            file.Inode = now.Stamp.Identity.Inode;
            file.ChangeNs = now.Stamp.ChangeNs;
        }
        rows.erase(found);
    }
}

} // namespace

TUndoOutcome UndoJournal(const TJournal& journal, FileActionObserver& observer) {
    TUndoOutcome outcome;
    std::vector<std::pair<const TJournalStep*, TWhere>> acted;
    for (auto step = journal.Steps.rbegin(); step != journal.Steps.rend(); ++step) {
        TWhere where = Locate(*step);
        if (where.Acted) acted.emplace_back(&*step, std::move(where));
    }
    outcome.Total = static_cast<int32_t>(acted.size());
    int32_t current = 0;
    for (const auto& [step, where] : acted) {
        observer.ShowProgress(++current, outcome.Total);
        std::string back;
        std::optional<std::string> failure;
        if (where.AlreadyBack)
            back = step->From;
        else if (where.Path.empty())
            failure = CannotPutBack(step->From, kNotWhereLeft);
        else
            failure = PutBack(*step, where, back);
        if (failure) {
            if (observer.AskAbort(*failure)) break;
            continue;
        }
        outcome.Files.push_back({step->From, back, step->Before});
    }
    return outcome;
}

int32_t UndoableCommand(RunJournals& journals) {
    const auto& commands = journals.Commands();
    for (size_t i = commands.size(); i-- > 0;) {
        const RunJournals::TCommand& command = commands[i];
        if (!command.Permanent && !command.Undone && command.Done > 0) return static_cast<int32_t>(i);
    }
    return -1;
}

std::string UndoQuestion(RunJournals& journals, int32_t command) {
    const auto& commands = journals.Commands();
    const RunJournals::TCommand& undone = commands[static_cast<size_t>(command)];
    std::string text = "Undo the ";
    text += ActionNoun(undone.Action);
    text += " of " + FilesText(undone.Done) + "?";
    int32_t permanent = 0;
    for (size_t i = static_cast<size_t>(command) + 1; i < commands.size(); ++i)
        if (commands[i].Permanent && !commands[i].Undone) permanent += commands[i].Done;
    if (permanent > 0) {
        text += LineBreak;
        text += "The later delete of " + FilesText(permanent) + " for good cannot be undone; it is skipped.";
    }
    return text;
}

int32_t UndoLastAction(TSearchState& state, RunJournals& journals, FileActionObserver& observer) {
    const int32_t index = UndoableCommand(journals);
    if (index < 0) return -1;
    if (!observer.AskConfirmation(UndoQuestion(journals, index))) return -1;
    auto& commands = journals.Commands();
    // Deletes for good newer than it are passed over for good too.
    for (size_t i = static_cast<size_t>(index); i < commands.size(); ++i)
        commands[i].Undone = true;
    TJournal journal;
    std::string damage;
    if (const int code = ReadJournal(commands[static_cast<size_t>(index)].Path, journal, damage)) {
        observer.ShowError("The undo journal " + Quoted(commands[static_cast<size_t>(index)].Path) +
                           " cannot be used: " + (code == EBADMSG ? damage : texts::ErrorCodeLine(code)));
        return -1;
    }
    const TUndoOutcome outcome = UndoJournal(journal, observer);
    observer.ShowInformation(UndoReport(outcome));
    RowsBack(state, outcome);
    observer.RefreshList();
    return static_cast<int32_t>(outcome.Files.size());
}

void OfferLeftBehindUndo(const std::string& folder, FileActionObserver& observer) {
    for (const std::string& path : RunJournals::LeftBehind(folder)) {
        TJournal journal;
        std::string damage;
        if (const int code = ReadJournal(path, journal, damage)) {
            observer.ShowError("The undo journal " + Quoted(path) +
                               " of an earlier run is damaged and was left in place: " +
                               (code == EBADMSG ? damage : texts::ErrorCodeLine(code)));
            continue;
        }
        if (journal.Steps.empty()) {
            RunJournals::Forget(path);
            continue;
        }
        std::string question =
            journal.Ended ? "The last run did not close after a " : "The last run ended during a ";
        question += ActionNoun(journal.Action);
        question += " of " + FilesText(journal.Count) + ". Put them back?";
        if (observer.AskConfirmation(question))
            observer.ShowInformation(UndoReport(UndoJournal(journal, observer)));
        RunJournals::Forget(path);
    }
}

} // namespace quorvel
