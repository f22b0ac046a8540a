// A search state built from real files in a temporary folder, as a search
// would have recorded them, and an observer that answers the dialog and the
// boxes as a script says and writes down what it was shown.
#pragma once

#include "actions/loops/FileActionObserver.h"
#include "engine/DuplicateTypes.h"
#include "platform/FileStamp.h"
#include "support/TestTree.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quorvel::test {

struct TBox {
    enum Kind { Abortable, Error, Information, Question } kind;
    std::string text;
    bool operator==(const TBox&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TBox& box) {
    static const char* const kinds[] = {"Abortable", "Error", "Information", "Question"};
    return out << kinds[box.kind] << ": " << box.text;
}

class ScriptedObserver : public FileActionObserver {
  public:
    explicit ScriptedObserver(TGlobalState& globals) : globals_(globals) {}

    // What the dialog answers; unset leaves DialogAccepted at 0 (cancelled).
    std::function<void(TGlobalState&)> dialogAnswer;
    int abortAt = 0; // answer Abort to this OK/Abort box (1-based); 0 = never
    bool answerYes = true;
    // The last-copy question is written down apart from the boxes, so the
    // tests of other things see only their own boxes.
    TLastCopyAnswer lastCopyAnswer = TLastCopyAnswer::DeleteAnyway;
    std::vector<std::pair<std::string, bool>> lastCopyQuestions; // text, whether skipping was offered

    std::vector<TActionDialog> dialogs;
    std::vector<TBox> boxes;
    int refreshes = 0;

    void ShowDialog(TActionDialog dialog) override {
        dialogs.push_back(dialog);
        if (dialogAnswer) dialogAnswer(globals_);
    }
    bool AskAbort(const std::string& message) override {
        boxes.push_back({TBox::Abortable, message});
        return ++abortable_ == abortAt;
    }
    void ShowError(const std::string& message) override { boxes.push_back({TBox::Error, message}); }
    void ShowInformation(const std::string& message) override {
        boxes.push_back({TBox::Information, message});
    }
    bool AskConfirmation(const std::string& message) override {
        boxes.push_back({TBox::Question, message});
        return answerYes;
    }
    TLastCopyAnswer AskLastCopies(const std::string& message, bool canSkip) override {
        lastCopyQuestions.emplace_back(message, canSkip);
        return lastCopyAnswer;
    }
    void RefreshList() override { ++refreshes; }

  private:
    TGlobalState& globals_;
    int abortable_ = 0;
};

inline std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Files in a temporary folder with XDG_DATA_HOME (and so the home trash)
// beside them on the same file system.
class ActionFixture : public ::testing::Test {
  protected:
    TempDir root;
    const std::string files = root / "files/";
    const std::string data = root / "data";
    TSearchState state;
    TGlobalState globals;
    ScriptedObserver observer{globals};

    void SetUp() override {
        MakeDir(files);
        MakeDir(data);
        if (const char* old = std::getenv("XDG_DATA_HOME")) savedDataHome_ = old;
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    }
    void TearDown() override {
        if (savedDataHome_)
            ::setenv("XDG_DATA_HOME", savedDataHome_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    // Writes `folder` + `name` and records it as the walk would; returns its
    // DupList index.
    int32_t Add(const std::string& folder, const std::string& name, const std::string& content,
                bool marked = true) {
        MakeDir(folder);
        WriteFile(folder + name, content);
        return Record(folder, name, marked);
    }

    // Records a file that is already there.
    int32_t Record(const std::string& folder, const std::string& name, bool marked = true) {
        int32_t dir = 0;
        while (dir <= state.PathHigh() && state.PathList[static_cast<size_t>(dir)] != folder)
            ++dir;
        if (dir > state.PathHigh()) {
            state.PathList.push_back(folder);
            // Files below `files` were found with it as the chosen folder.
            state.PathRootLengths.push_back(
                static_cast<uint32_t>(folder.starts_with(files) ? files.size() : folder.size()));
        }
        platform::TFileStamp stamp;
        EXPECT_TRUE(platform::ReadFileStamp(folder + name, stamp)) << folder + name;
        struct stat st {};
        ::lstat((folder + name).c_str(), &st);
        TFileInfoType& r = state.DupList.emplace_back();
        r.Name = name;
        r.DirIndex = dir;
        r.Group = 1;
        r.Size = stamp.Size;
        r.FileDate = stamp.FileDate;
        r.SetDevice(stamp.Identity.Device);
        r.Inode = stamp.Identity.Inode;
        r.ModifyNs = stamp.ModifyNs;
        r.ChangeNs = stamp.ChangeNs;
        r.Attributes = (st.st_mode & S_IWUSR) ? 0u : faReadOnly;
        r.Checked = marked;
        state.ViewList.push_back({state.DupHigh(), 1});
        return state.DupHigh();
    }

    const TFileInfoType& At(int32_t record) const { return state.DupList[static_cast<size_t>(record)]; }

    // The dialog answers `accepted` (and a path or an affix).
    void Answer(uint8_t accepted, std::string path = {}, std::string affix = {}) {
        observer.dialogAnswer = [=](TGlobalState& g) {
            g.DialogAccepted = accepted;
            g.DialogPath = path;
            g.RenameAffix = affix;
        };
    }

  private:
    std::optional<std::string> savedDataHome_;
};

} // namespace quorvel::test
