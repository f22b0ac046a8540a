#include "actions/loops/FileActionCommands.h"

#include "actions/loops/ShellFileOperation.h"
#include "platform/FileActions.h"
#include "platform/FileStamp.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>

namespace quorvel {
namespace {

// Line breaks inside messages are LF CR.
constexpr std::string_view LineBreak = "\n\r";

std::string Quoted(std::string_view name) {
    std::string text = "\"";
    text += name;
    text += '"';
    return text;
}

std::string CannotFindMessage(const TFileInfoType& file) {
    return "Cannot find file " + Quoted(file.Name);
}

// "Cannot <verb> file "name"", then on its own line either the error code or
// why the file was left alone.
std::string FailureMessage(std::string_view verb, const TFileInfoType& file, std::string_view reason) {
    std::string text = "Cannot ";
    text += verb;
    text += " file " + Quoted(file.Name);
    text += LineBreak;
    text += reason;
    return text;
}

std::string ErrorCodeLine(int code) {
    return "Error code: " + std::to_string(code);
}

std::string Report(int32_t done, int32_t marked, std::string_view tail) {
    std::string text = std::to_string(done) + " of " + std::to_string(marked);
    text += tail;
    return text;
}

// Still the file the search compared: same size and time, and the same file
// (not another one put in its place) where the record knows which it was.
bool UnchangedSinceSearch(const std::string& path, const TFileInfoType& file) {
    platform::TFileStamp now;
    if (!platform::ReadFileStamp(path, now)) return false;
    if (now.Size != file.Size || now.FileDate != file.FileDate) return false;
    if (file.Inode != 0 && (now.Identity.Device != file.Device || now.Identity.Inode != file.Inode))
        return false;
    return true;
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

// What one file's operation came to: nothing on success, else the text of
// its error box. A step that succeeds without taking the file from its place
// clears `gone`.
using TFileStep =
    std::function<std::optional<std::string>(TFileInfoType& file, const std::string& path, bool& gone)>;

// The loop the three commands share: every marked record in DupList order.
int32_t ForEachMarkedFile(TSearchState& state, FileActionObserver& observer, const TFileStep& step) {
    int32_t done = 0;
    for (TFileInfoType& file : state.DupList) {
        if (!file.Checked) continue;
        const std::string path = state.FullPath(file);
        std::optional<std::string> failure;
        bool gone = true;
        if (!platform::FilePresent(path))
            failure = CannotFindMessage(file);
        else
            failure = step(file, path, gone);
        if (failure) {
            if (observer.AskAbort(*failure)) break;
            continue;
        }
        file.Checked = false;
        file.Deleted = gone;
        ++done;
    }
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

int32_t DeleteSelected(TSearchState& state, TGlobalState& globals, FileActionObserver& observer) {
    if (!AskDialog(state, globals, observer, TActionDialog::Delete)) return 0;
    const bool permanent = globals.DialogAccepted == 2;
    const int32_t done = ForEachMarkedFile(
        state, observer,
        [&](TFileInfoType& file, const std::string& path, bool&) -> std::optional<std::string> {
            if (!UnchangedSinceSearch(path, file)) return FailureMessage("delete", file, kChangedSinceSearch);
            int code = 0;
            if (permanent) {
                if (file.Attributes & faReadOnly) {
                    file.Attributes &= ~faReadOnly;
                    platform::SetAttributes(path, file.Attributes);
                }
                code = platform::RemoveFile(path);
            } else if (!ShellFileOperation(path, {}, FO_DELETE)) {
                code = errno;
            }
            if (code != 0) return FailureMessage("delete", file, ErrorCodeLine(code));
            return std::nullopt;
        });
    observer.ShowInformation(Report(done, globals.ActionFileCount, " files was deleted."));
    observer.RefreshList();
    return done;
}

int32_t MoveSelected(TSearchState& state, TGlobalState& globals, FileActionObserver& observer) {
    if (!AskDialog(state, globals, observer, TActionDialog::Move)) return 0;
    const std::string folder = globals.DialogPath;
    if (!platform::FolderExists(folder)) {
        observer.ShowError("Directory " + Quoted(folder) + " is not exist.");
        return -1;
    }
    const int32_t done = ForEachMarkedFile(
        state, observer,
        [&](TFileInfoType& file, const std::string& path, bool& gone) -> std::optional<std::string> {
            std::string placed;
            if (ShellFileOperation(path, folder, FO_MOVE, &placed)) {
                // Moved into the folder it is in: still at its listed place.
                gone = placed != path;
                return std::nullopt;
            }
            const int code = errno;
            return FailureMessage("move", file, ErrorCodeLine(code));
        });
    observer.ShowInformation(Report(done, globals.ActionFileCount, " files were moved to specified folder."));
    observer.RefreshList();
    return done;
}

int32_t RenameSelected(TSearchState& state, TGlobalState& globals, FileActionObserver& observer) {
    if (!AskDialog(state, globals, observer, TActionDialog::Rename)) return 0;
    const bool postfix = globals.DialogAccepted == 1;
    const std::string affix = globals.RenameAffix;
    const int32_t done = ForEachMarkedFile(
        state, observer,
        [&](TFileInfoType& file, const std::string& path, bool&) -> std::optional<std::string> {
            const std::string target = state.PathList[file.DirIndex] + RenamedName(file.Name, affix, postfix);
            if (ShellFileOperation(path, target, FO_RENAME)) return std::nullopt;
            const int code = errno;
            return FailureMessage("rename", file, ErrorCodeLine(code));
        });
    observer.ShowInformation(Report(done, globals.ActionFileCount, " files were renamed."));
    observer.RefreshList();
    return done;
}

bool DeleteThisFile(TSearchState& state, int32_t record, FileActionObserver& observer) {
    bool deleted = false;
    // A deleted record's file is no longer at its place: whatever is there now
    // was never compared.
    if (record >= 0 && record <= state.DupHigh() && !state.DupList[static_cast<size_t>(record)].Deleted) {
        TFileInfoType& file = state.DupList[static_cast<size_t>(record)];
        if (observer.AskConfirmation("Do you really want to delete " + Quoted(file.Name))) {
            const std::string path = state.FullPath(file);
            if (!platform::FilePresent(path)) {
                observer.ShowError(CannotFindMessage(file));
            } else if (!UnchangedSinceSearch(path, file)) {
                observer.ShowError(FailureMessage("delete", file, kChangedSinceSearch));
            } else if (ShellFileOperation(path, {}, FO_DELETE)) {
                file.Checked = false;
                file.Deleted = true;
                deleted = true;
                std::string done = "File " + Quoted(file.Name) + " deleted successfully";
                done += LineBreak;
                observer.ShowInformation(done);
            } else {
                const int code = errno;
                observer.ShowError(FailureMessage("delete", file, ErrorCodeLine(code)));
            }
        }
    }
    observer.RefreshList();
    return deleted;
}

} // namespace quorvel
