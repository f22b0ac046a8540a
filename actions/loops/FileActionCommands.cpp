#include "actions/loops/FileActionCommands.h"

#include "actions/loops/LoopTexts.h"
#include "actions/loops/ShellFileOperation.h"
#include "engine/TextHelpers.h"
#include "platform/FileActions.h"
#include "platform/FileLinks.h"
#include "platform/FileStamp.h"
#include "platform/FileSystem.h"
#include "platform/JournalFile.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace quorvel {
namespace {

using texts::ErrorCodeLine;
using texts::LineBreak;
using texts::Quoted;

// Many files of a search share a name: the folder tells which one it was.
std::string FolderLine(const TSearchState& state, const TFileInfoType& file) {
    std::string text(LineBreak);
    text += "in folder " + Quoted(state.PathList[static_cast<size_t>(file.DirIndex)]);
    return text;
}

std::string CannotFindMessage(const TSearchState& state, const TFileInfoType& file) {
    return "Cannot find file " + Quoted(file.Name) + FolderLine(state, file);
}

// "Cannot <verb> file "name"", its folder on the next line, then on its own
// line either the error code or why the file was left alone.
std::string FailureMessage(std::string_view verb, const TSearchState& state, const TFileInfoType& file,
                           std::string_view reason) {
    std::string text = "Cannot ";
    text += verb;
    text += " file " + Quoted(file.Name);
    text += FolderLine(state, file);
    text += LineBreak;
    text += reason;
    return text;
}

// Why an operation failed, in the words the user needs: the codes the file
// actions give a meaning of their own get that meaning.
std::string ReasonLine(int code, const platform::TTrashFailure& trash = {}) {
    if (code == ESTALE) return std::string(kChangedSinceSearch);
    if (code == platform::kAlreadyInTrash) return std::string(kAlreadyInTrashReason);
    if (!trash.TrashFolder.empty()) {
        std::string text = "No trash can take this file: the trash at " + Quoted(trash.TrashFolder);
        text += " could not be used.";
        text += LineBreak;
        text += ErrorCodeLine(code);
        return text;
    }
    return ErrorCodeLine(code);
}

// The record's stamp, as the walk saw the file.
platform::TFileStamp SearchedStamp(const TFileInfoType& file) {
    platform::TFileStamp stamp;
    stamp.Size = file.Size;
    stamp.FileDate = file.FileDate;
    stamp.ModifyNs = file.ModifyNs;
    stamp.ChangeNs = file.ChangeNs;
    stamp.Identity = {file.Device(), file.Inode};
    return stamp;
}

// The record's file as the file actions reach it, checked against `stamp`.
platform::TListedFile Listed(const TSearchState& state, const TFileInfoType& file,
                             const platform::TFileStamp& stamp) {
    return {state.FullPath(file), state.RootLength(file.DirIndex), &stamp};
}

using texts::Report;

// Still the file the search compared: the same file, not written since
// (platform::SameFileUnchanged). The actions check it again just before
// they act, relative to the folder they act in.
bool UnchangedSinceSearch(const std::string& path, const TFileInfoType& file) {
    platform::TFileStamp now;
    return platform::ReadFileStamp(path, now) && platform::SameFileUnchanged(now, SearchedStamp(file));
}

// The groups a delete would leave with no copy of their content: every file
// of them that is still exactly as the search saw it at its listed place is
// one that `goes` or is marked. What the list remembers does not count; each
// candidate keeper is checked now.
struct TLastCopies {
    std::unordered_set<int32_t> Groups;
    std::string Example; // full path of one file that would go
};

TLastCopies FindLastCopies(const TSearchState& state, const std::function<bool(const TFileInfoType&)>& goes) {
    // Group -> one of its files that would go, while no keeper is known.
    std::unordered_map<int32_t, const TFileInfoType*> exposed;
    for (const TFileInfoType& file : state.DupList)
        if (!file.Deleted && goes(file)) exposed.emplace(file.Group, &file);
    for (const TFileInfoType& file : state.DupList) {
        if (file.Checked || file.Deleted || goes(file)) continue;
        const auto found = exposed.find(file.Group);
        if (found == exposed.end()) continue;
        if (UnchangedSinceSearch(state.FullPath(file), file)) exposed.erase(found);
    }
    TLastCopies copies;
    // The example is the first such file in list order, so the question is
    // the same every time it is asked.
    for (const TFileInfoType& file : state.DupList) {
        if (file.Deleted || !goes(file) || !exposed.contains(file.Group)) continue;
        if (copies.Groups.empty()) copies.Example = state.FullPath(file);
        copies.Groups.insert(file.Group);
    }
    return copies;
}

std::string LastCopiesQuestion(const TLastCopies& copies) {
    const size_t count = copies.Groups.size();
    std::string text =
        "The delete would leave " + std::to_string(count) + (count == 1 ? " group" : " groups");
    text += " without any copy: every file of ";
    text += count == 1 ? "it" : "them";
    text += " that is still unchanged at its place is marked or deleted.";
    text += LineBreak;
    text += "For example: " + Quoted(copies.Example);
    return text;
}

// Steps 1 to 3 of every command: nothing below two records or without a
// mark; otherwise ActionFileCount is set and the dialog asked. True when the
// user accepted it.
bool AskDialog(TSearchState& state, TGlobalState& globals, FileActionObserver& observer,
               TActionDialog dialog) {
    if (state.DupHigh() <= 0) return false;
    globals.ActionFileCount = static_cast<int32_t>(std::count_if(
        state.DupList.begin(), state.DupList.end(), [](const TFileInfoType& f) { return f.Checked; }));
    if (globals.ActionFileCount == 0) return false;
    globals.DialogAccepted = 0;
    if (dialog == TActionDialog::Move) globals.DialogPath.clear();
    if (dialog == TActionDialog::Rename) globals.RenameAffix.clear();
    observer.ShowDialog(dialog);
    return globals.DialogAccepted != 0;
}

// The journal's side of one file's step: the step writes its intent just
// before it acts, and says where the file ended; the loop marks it done.
class StepJournal {
  public:
    StepJournal(JournalWriter* writer, TJournalAction action, const std::string& from) : writer_(writer) {
        step_.Action = action;
        step_.From = from;
    }
    // Appended and flushed before the act: 0, or the errno, and then the
    // file must not be acted on (a crash would leave it where no journal
    // tells).
    int Intent(std::string to = {}, std::string kept = {}, const TJournalStamp& keptStamp = {}) {
        if (!writer_) return 0;
        platform::TFileTraits traits;
        if (!platform::ReadFileTraits(step_.From, traits)) return errno;
        step_.Before = JournalStampOf(traits);
        step_.To = std::move(to);
        step_.Kept = std::move(kept);
        step_.KeptStamp = keptStamp;
        const int error = writer_->Step(step_);
        written_ = error == 0;
        return error;
    }
    // The file ended at `placed` (empty: at its own place).
    std::string Placed;
    void Done() {
        if (!written_) return;
        const std::string& at = Placed.empty() ? step_.From : Placed;
        platform::TFileTraits traits;
        platform::ReadFileTraits(at, traits);
        writer_->Done(step_.Number, at, JournalStampOf(traits));
    }

  private:
    JournalWriter* writer_;
    TJournalStep step_;
    bool written_ = false;
};

std::string JournalFailure(int code) {
    std::string text = "The undo journal cannot be written.";
    text += LineBreak;
    text += ErrorCodeLine(code);
    return text;
}

// What one file's operation came to: nothing on success, else the text of
// its error box. A step that succeeds without taking the file from its place
// clears `gone`.
using TFileStep = std::function<std::optional<std::string>(
    TFileInfoType& file, const platform::TListedFile& listed, bool& gone, StepJournal& journal)>;

// Where a command's steps are journalled: `Writer` null writes nothing.
struct TJournalling {
    JournalWriter* Writer = nullptr;
    TJournalAction Action = TJournalAction::Move;
};

TJournalling BeginJournal(RunJournals* journals, TJournalAction action, int32_t count) {
    return {journals ? journals->Begin(action, count) : nullptr, action};
}

void FinishJournal(RunJournals* journals, const TJournalling& journalling, int32_t done) {
    if (journals && journalling.Writer) journals->Finish(done);
}

// The loop the three commands share: every marked record in DupList order,
// but those of the `skipped` groups, which stay marked. A file changed since
// the search is never acted on.
int32_t ForEachMarkedFile(TSearchState& state, FileActionObserver& observer, std::string_view verb,
                          const TJournalling& journalling, const TFileStep& step,
                          const std::unordered_set<int32_t>& skipped = {}) {
    int32_t done = 0;
    const int32_t total = static_cast<int32_t>(std::count_if(
        state.DupList.begin(), state.DupList.end(), [](const TFileInfoType& f) { return f.Checked; }));
    int32_t current = 0;
    for (TFileInfoType& file : state.DupList) {
        if (!file.Checked) continue;
        observer.ShowProgress(++current, total);
        if (skipped.contains(file.Group)) continue;
        const std::string path = state.FullPath(file);
        const platform::TFileStamp stamp = SearchedStamp(file);
        std::optional<std::string> failure;
        bool gone = true;
        StepJournal journal(journalling.Writer, journalling.Action, path);
        if (!platform::FilePresent(path))
            failure = CannotFindMessage(state, file);
        else if (!UnchangedSinceSearch(path, file))
            failure = FailureMessage(verb, state, file, kChangedSinceSearch);
        else
            failure = step(file, Listed(state, file, stamp), gone, journal);
        if (failure) {
            if (observer.AskAbort(*failure)) break;
            continue;
        }
        journal.Done();
        file.Checked = false;
        file.Deleted = gone;
        ++done;
    }
    return done;
}

// One file's delete: when it would take its group's last copy, the question
// without the choice to skip.
bool AllowedToGo(const TSearchState& state, const TFileInfoType& file, FileActionObserver& observer) {
    const TLastCopies lastCopies = FindLastCopies(state, [&](const TFileInfoType& f) { return &f == &file; });
    return lastCopies.Groups.empty() ||
           observer.AskLastCopies(LastCopiesQuestion(lastCopies), false) == TLastCopyAnswer::DeleteAnyway;
}

// The kept copy of `file`'s group: the first file in list order that is not
// marked, not done and still exactly as the search saw it, looked at now.
TFileInfoType* KeptCopyOf(TSearchState& state, const TFileInfoType& file) {
    // A group's records are adjacent: only its own are looked at.
    TFileList& list = state.DupList;
    size_t first = static_cast<size_t>(&file - list.data());
    while (first > 0 && list[first - 1].Group == file.Group)
        --first;
    for (size_t i = first; i < list.size() && list[i].Group == file.Group; ++i) {
        TFileInfoType& other = list[i];
        if (&other != &file && !other.Checked && !other.Deleted &&
            UnchangedSinceSearch(state.FullPath(other), other))
            return &other;
    }
    return nullptr;
}

// The text of a symbolic link from `file` to `kept`: relative to the file's
// folder when both lie under one chosen folder (the tree can move as one),
// else the kept copy's full path.
std::string SymbolicText(const TSearchState& state, const TFileInfoType& file, const TFileInfoType& kept) {
    const std::string& from = state.PathList[static_cast<size_t>(file.DirIndex)];
    const std::string& to = state.PathList[static_cast<size_t>(kept.DirIndex)];
    const size_t root = state.RootLength(file.DirIndex);
    if (root != state.RootLength(kept.DirIndex) || from.compare(0, root, to, 0, root) != 0)
        return state.FullPath(kept);
    // Past the common folders: one ".." for each of the file's own.
    size_t common = root;
    for (size_t i = root; i < from.size() && i < to.size() && from[i] == to[i]; ++i)
        if (from[i] == '/') common = i + 1;
    std::string text;
    for (size_t i = common; i < from.size(); ++i)
        if (from[i] == '/') text += "../";
    return text + to.substr(common) + kept.Name;
}

std::string LinkReason(int code, platform::TLinkKind kind) {
    if (kind == platform::TLinkKind::Clone &&
        (code == EOPNOTSUPP || code == EXDEV || code == EINVAL || code == ENOTTY))
        return std::string(kCannotClone);
    if (kind == platform::TLinkKind::Hard && code == EXDEV) return std::string(kCannotHardLink);
    return ReasonLine(code);
}

int32_t ReplaceWithLinks(TSearchState& state, TGlobalState& globals, FileActionObserver& observer,
                         RunJournals* journals) {
    const auto kind = static_cast<platform::TLinkKind>(std::min<uint8_t>(globals.LinkKind, 2));
    int64_t freed = 0;
    const TJournalling journalling = BeginJournal(journals, TJournalAction::Link, globals.ActionFileCount);
    const int32_t done = ForEachMarkedFile(
        state, observer, "replace", journalling,
        [&](TFileInfoType& file, const platform::TListedFile& listed, bool& gone,
            StepJournal& journal) -> std::optional<std::string> {
            TFileInfoType* kept = KeptCopyOf(state, file);
            if (!kept) return FailureMessage("replace", state, file, kNoCopyToLinkTo);
            const platform::TFileStamp keptStamp = SearchedStamp(*kept);
            TJournalStamp keptJournal;
            keptJournal.Size = keptStamp.Size;
            keptJournal.Device = keptStamp.Identity.Device;
            keptJournal.Inode = keptStamp.Identity.Inode;
            keptJournal.ModifyNs = keptStamp.ModifyNs;
            if (const int error = journal.Intent({}, state.FullPath(*kept), keptJournal))
                return FailureMessage("replace", state, file, JournalFailure(error));
            const int code = platform::ReplaceWithLink(listed, Listed(state, *kept, keptStamp), kind,
                                                       SymbolicText(state, file, *kept));
            if (code != 0) return FailureMessage("replace", state, file, LinkReason(code, kind));
            // A hard link moved the kept copy's change time, not its content:
            // it stays the kept copy for the rest of its group.
            platform::TFileStamp now;
            if (kind == platform::TLinkKind::Hard && platform::ReadFileStamp(state.FullPath(*kept), now) &&
                now.Identity == keptStamp.Identity && now.Size == keptStamp.Size &&
                now.ModifyNs == keptStamp.ModifyNs)
                kept->ChangeNs = now.ChangeNs;
            // Done, though not gone: a link is at its place.
            gone = true;
            file.Linked = true;
            freed += file.Size;
            return std::nullopt;
        });
    FinishJournal(journals, journalling, done);
    observer.ShowInformation(Report(done, globals.ActionFileCount, " files were replaced by links (") +
                             SizeToStr(freed, state.Format) + " freed).");
    observer.RefreshList();
    return done;
}

} // namespace

std::string RenamedName(std::string_view name, std::string_view affix, bool postfix) {
    std::string renamed;
    if (!postfix) {
        renamed = affix;
        renamed += name;
        return renamed;
    }
    const platform::TNameParts parts = platform::SplitExtension(name);
    renamed = parts.Stem;
    renamed += affix;
    renamed += parts.Extension;
    return renamed;
}

int32_t DeleteSelected(TSearchState& state, TGlobalState& globals, FileActionObserver& observer,
                       RunJournals* journals) {
    if (!AskDialog(state, globals, observer, TActionDialog::Delete)) return 0;
    // The content stays: no last copy is at stake.
    if (globals.DialogAccepted == 3) return ReplaceWithLinks(state, globals, observer, journals);
    const bool permanent = globals.DialogAccepted == 2;
    TLastCopies lastCopies = FindLastCopies(state, [](const TFileInfoType& f) { return f.Checked; });
    if (!lastCopies.Groups.empty()) {
        switch (observer.AskLastCopies(LastCopiesQuestion(lastCopies), true)) {
        case TLastCopyAnswer::DeleteAnyway:
            lastCopies.Groups.clear();
            break;
        case TLastCopyAnswer::SkipThoseGroups:
            break;
        case TLastCopyAnswer::Cancel:
            return 0;
        }
    }
    platform::FreeNameMemo names;
    // A delete for good has nothing to take back: no journal.
    const TJournalling journalling =
        permanent ? TJournalling{} : BeginJournal(journals, TJournalAction::Trash, globals.ActionFileCount);
    const int32_t done = ForEachMarkedFile(
        state, observer, "delete", journalling,
        [&](TFileInfoType& file, const platform::TListedFile& listed, bool&,
            StepJournal& journal) -> std::optional<std::string> {
            int code = journal.Intent();
            if (code != 0) return FailureMessage("delete", state, file, JournalFailure(code));
            platform::TTrashFailure trash;
            if (permanent)
                code = platform::RemoveFile(listed);
            else if (!ShellFileOperation(listed, {}, FO_DELETE, &journal.Placed, &names, &trash))
                code = errno;
            if (code != 0) return FailureMessage("delete", state, file, ReasonLine(code, trash));
            return std::nullopt;
        },
        lastCopies.Groups);
    if (permanent && journals) journals->AddPermanent(done);
    FinishJournal(journals, journalling, done);
    observer.ShowInformation(Report(done, globals.ActionFileCount, " files was deleted."));
    observer.RefreshList();
    return done;
}

int32_t MoveSelected(TSearchState& state, TGlobalState& globals, FileActionObserver& observer,
                     RunJournals* journals) {
    if (!AskDialog(state, globals, observer, TActionDialog::Move)) return 0;
    const std::string folder = globals.DialogPath;
    if (HasControlCharacter(folder) || !platform::FolderExists(folder)) {
        observer.ShowError("Directory " + Quoted(folder) + " is not exist.");
        return -1;
    }
    platform::FreeNameMemo names;
    const TJournalling journalling = BeginJournal(journals, TJournalAction::Move, globals.ActionFileCount);
    const int32_t done =
        ForEachMarkedFile(state, observer, "move", journalling,
                          [&](TFileInfoType& file, const platform::TListedFile& listed, bool& gone,
                              StepJournal& journal) -> std::optional<std::string> {
                              if (const int error = journal.Intent(folder))
                                  return FailureMessage("move", state, file, JournalFailure(error));
                              if (ShellFileOperation(listed, folder, FO_MOVE, &journal.Placed, &names)) {
                                  // Moved into the folder it is in: still at its listed place.
                                  gone = journal.Placed != listed.Path;
                                  return std::nullopt;
                              }
                              const int code = errno;
                              return FailureMessage("move", state, file, ReasonLine(code));
                          });
    FinishJournal(journals, journalling, done);
    observer.ShowInformation(Report(done, globals.ActionFileCount, " files were moved to specified folder."));
    observer.RefreshList();
    return done;
}

int32_t RenameSelected(TSearchState& state, TGlobalState& globals, FileActionObserver& observer,
                       RunJournals* journals) {
    if (!AskDialog(state, globals, observer, TActionDialog::Rename)) return 0;
    const bool postfix = globals.DialogAccepted == 1;
    const std::string affix = globals.RenameAffix;
    // A separator would move the file, a control character cut its name.
    if (!IsValidFileName(affix)) {
        observer.ShowError(std::string(kNotAcceptableInNames));
        return -1;
    }
    platform::FreeNameMemo names;
    const TJournalling journalling = BeginJournal(journals, TJournalAction::Rename, globals.ActionFileCount);
    const int32_t done =
        ForEachMarkedFile(state, observer, "rename", journalling,
                          [&](TFileInfoType& file, const platform::TListedFile& listed, bool&,
                              StepJournal& journal) -> std::optional<std::string> {
                              const std::string target =
                                  state.PathList[file.DirIndex] + RenamedName(file.Name, affix, postfix);
                              if (const int error = journal.Intent(target))
                                  return FailureMessage("rename", state, file, JournalFailure(error));
                              if (ShellFileOperation(listed, target, FO_RENAME, &journal.Placed, &names))
                                  return std::nullopt;
                              const int code = errno;
                              return FailureMessage("rename", state, file, ReasonLine(code));
                          });
    FinishJournal(journals, journalling, done);
    observer.ShowInformation(Report(done, globals.ActionFileCount, " files were renamed."));
    observer.RefreshList();
    return done;
}

bool DeleteThisFile(TSearchState& state, int32_t record, FileActionObserver& observer,
                    RunJournals* journals) {
    bool deleted = false;
    // A deleted record's file is no longer at its place: whatever is there now
    // was never compared.
    // A reference file is the copy kept: never one to delete.
    if (record >= 0 && record <= state.DupHigh() && !state.DupList[static_cast<size_t>(record)].Deleted &&
        !state.IsReference(state.DupList[static_cast<size_t>(record)])) {
        TFileInfoType& file = state.DupList[static_cast<size_t>(record)];
        if (observer.AskConfirmation("Do you really want to delete " + Quoted(file.Name)) &&
            AllowedToGo(state, file, observer)) {
            const std::string path = state.FullPath(file);
            const platform::TFileStamp stamp = SearchedStamp(file);
            platform::TTrashFailure trash;
            if (!platform::FilePresent(path)) {
                observer.ShowError(CannotFindMessage(state, file));
            } else if (!UnchangedSinceSearch(path, file)) {
                observer.ShowError(FailureMessage("delete", state, file, kChangedSinceSearch));
            } else {
                const TJournalling journalling = BeginJournal(journals, TJournalAction::Trash, 1);
                StepJournal journal(journalling.Writer, journalling.Action, path);
                if (const int error = journal.Intent()) {
                    observer.ShowError(FailureMessage("delete", state, file, JournalFailure(error)));
                } else if (ShellFileOperation(Listed(state, file, stamp), {}, FO_DELETE, &journal.Placed,
                                              nullptr, &trash)) {
                    journal.Done();
                    file.Checked = false;
                    file.Deleted = true;
                    deleted = true;
                } else {
                    const int code = errno;
                    observer.ShowError(FailureMessage("delete", state, file, ReasonLine(code, trash)));
                }
                FinishJournal(journals, journalling, deleted ? 1 : 0);
                if (deleted) {
                    std::string done = "File " + Quoted(file.Name) + " deleted successfully";
                    done += LineBreak;
                    observer.ShowInformation(done);
                }
            }
        }
    }
    observer.RefreshList();
    return deleted;
}

} // namespace quorvel
