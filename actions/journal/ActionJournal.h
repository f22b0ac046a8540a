// The undo journal of one file command: an append-only text file that says,
// after any crash or kill, which files the command acted on and where they
// are now.
//
// Format (version 1), one entry a line, fields separated by one space, every
// path percent-encoded (so no path holds a space or a line break), every line
// closed by " *" and the FNV-1a 32 hash of what precedes it in 8 hex digits:
//
//   quorvel-journal 1 <action> <count>
//   step <n> <action> <from> <to> <size> <dev> <ino> <mtime-ns> <ctime-ns> <mode> <atime-ns> <kept> <ksize>
//   <kdev> <kino> <kmtime-ns> done <n> <placed> <size> <dev> <ino> <mtime-ns> <ctime-ns> end
//
// <action> is trash, move, rename or link. A step is appended before its file
// is acted on and its done line after the act; the header and the end are
// flushed to the disk. A written line is in the kernel's hands, so a killed
// program loses none; a flush of every step would cost a disk round trip per
// file (a move of 10,000 files: 0.3 s became 37 s), and a machine that stops
// between two flushes leaves its files whole, only some of them not undoable. <to> is the target folder of a
// move, the target path of a rename, "-" otherwise; <kept> is the copy a link points at ("-" for the other
// actions). The stamp after a step is that of the entry at <placed> (for a link: the link). A step without
// its done line may or may not have happened; the reader leaves that to the undo, which looks.
//
// Reading is defensive: a last line cut short (a crash while it was written)
// is dropped; any other line that is cut, fails its hash or does not parse
// makes the journal damaged, and a damaged journal is never acted on.
#pragma once

#include "platform/JournalFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

enum class TJournalAction : uint8_t { Trash, Move, Rename, Link };

inline constexpr int kJournalVersion = 1;

struct TJournalStamp {
    int64_t Size = 0;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t ModifyNs = 0;
    int64_t ChangeNs = 0;
    uint32_t Mode = 0;
    int64_t AccessNs = 0;
    platform::FileIdentity Identity() const { return {Device, Inode}; }
};

TJournalStamp JournalStampOf(const platform::TFileTraits& traits);

struct TJournalStep {
    int32_t Number = 0;
    TJournalAction Action = TJournalAction::Move;
    std::string From;
    std::string To;
    TJournalStamp Before;
    std::string Kept;
    TJournalStamp KeptStamp; // Size, Device, Inode, ModifyNs
    bool Done = false;
    std::string Placed;
    TJournalStamp After; // Size, Device, Inode, ModifyNs, ChangeNs
};

struct TJournal {
    TJournalAction Action = TJournalAction::Move;
    int32_t Count = 0;
    std::vector<TJournalStep> Steps;
    bool Ended = false;    // the command came to its end
    bool TornTail = false; // the last line was cut short and dropped
};

// Writes one command's journal. Errors: every call returns 0 or the errno;
// after a failure the journal stays readable up to its last whole line.
class JournalWriter {
  public:
    // Creates `path` (never an existing file) with its header, flushed.
    int Begin(const std::string& path, TJournalAction action, int32_t count);
    // Appends `step` (its Number is set here): call before the file is acted
    // on, and act only when it returned 0.
    int Step(TJournalStep& step);
    // The step `number` is done: the file is at `placed`, with `after`.
    int Done(int32_t number, const std::string& placed, const TJournalStamp& after);
    // The command's end, flushed; the file is closed.
    int End();
    const std::string& Path() const { return path_; }

  private:
    int Line(std::string text, bool sync);

    platform::AppendOnlyFile file_;
    std::string path_;
    int32_t steps_ = 0;
};

// Reads the journal at `path`. 0, the errno of reading it, or EBADMSG when it
// is damaged, with `damage` telling where and why.
int ReadJournal(const std::string& path, TJournal& journal, std::string& damage);

// The action's name as the format writes it.
const char* JournalActionName(TJournalAction action);

} // namespace quorvel
