/*
 * Writes and reads the line-based undo journal, in which every line is a space-separated entry
 * followed by an FNV-1a 32 hash of it, so each line can be checked on its own. JournalWriter
 * builds the header, step, done and end lines, seals each through Line and appends it to one
 * AppendOnlyFile. ReadJournal splits the file into lines and checks each hash with Checked. It
 * parses the header itself and hands every later line to ParseEntry, which rebuilds the steps in
 * order. Paths are percent-encoded by PathField on writing and decoded by DecodePath on reading.
 */
#include "actions/journal/ActionJournal.h"

#include "platform/PercentEncoding.h"
#include "platform/SettingsStorage.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace quorvel {
namespace {

constexpr std::string_view kMagic = "quorvel-journal";
// "-" is always encoded in paths, so a lone "-" is the empty field.
constexpr std::string_view kPlain = "/_.!~*'()";
// Indexed by the TJournalAction value in both directions (JournalActionName and Action), so this
// order must stay that of the enum.
constexpr const char* kActionNames[] = {"trash", "move", "rename", "link"};

uint32_t Fnv1a(std::string_view text) {
    // The standard FNV-1a 32 offset basis and prime. The hash of an empty body is the basis
    // itself.
    uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string PathField(const std::string& path) {
    return path.empty() ? std::string("-") : platform::PercentEncoded(path, kPlain);
}

bool DecodePath(std::string_view field, std::string& path) {
    path.clear();
    if (field == "-") return true;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            path += field[i];
            continue;
        }
        // Each %XX becomes one byte, so "a%20b" decodes to "a b". An escape with fewer than two
        // characters after it, as in "a%4", refuses the field.
        unsigned value = 0;
        if (i + 2 >= field.size()) return false;
        const auto [end, error] = std::from_chars(field.data() + i + 1, field.data() + i + 3, value, 16);
        if (error != std::errc() || end != field.data() + i + 3) return false;
        path += static_cast<char>(value);
        i += 2;
    }
    return true;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    // An empty line gives one empty field, and two spaces in a row give an empty field between
    // them. So callers can always read the first field, and Number refuses the empty ones.
    while (start <= line.size()) {
        const size_t space = line.find(' ', start);
        const size_t end = space == std::string_view::npos ? line.size() : space;
        fields.push_back(line.substr(start, end - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    return fields;
}

template <typename T> bool Number(std::string_view field, T& value) {
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size();
}

bool Action(std::string_view field, TJournalAction& action) {
    for (size_t i = 0; i < std::size(kActionNames); ++i)
        if (field == kActionNames[i]) {
            action = static_cast<TJournalAction>(i);
            return true;
        }
    return false;
}

std::string StampFields(const TJournalStamp& s, bool traits) {
    std::string text = std::to_string(s.Size) + ' ' + std::to_string(s.Device) + ' ' +
                       std::to_string(s.Inode) + ' ' + std::to_string(s.ModifyNs) + ' ' +
                       std::to_string(s.ChangeNs);
    // With traits the stamp has seven fields, without traits five. The step's Before stamp carries
    // mode and access time; a done line's After stamp does not.
    if (traits) text += ' ' + std::to_string(s.Mode) + ' ' + std::to_string(s.AccessNs);
    return text;
}

bool ParseStamp(const std::vector<std::string_view>& f, size_t at, TJournalStamp& s, bool traits) {
    return Number(f[at], s.Size) && Number(f[at + 1], s.Device) && Number(f[at + 2], s.Inode) &&
           Number(f[at + 3], s.ModifyNs) && Number(f[at + 4], s.ChangeNs) &&
           (!traits || (Number(f[at + 5], s.Mode) && Number(f[at + 6], s.AccessNs)));
}

// One whole line of the journal, its hash checked and cut off; false when
// it does not check.
bool Checked(std::string_view line, std::string_view& body) {
    const size_t mark = line.rfind(" *");
    // The tail must be exactly " *" plus eight hex digits, 10 characters. The last " *" in the
    // line is taken as the mark.
    if (mark == std::string_view::npos || line.size() - mark != 10) return false;
    uint32_t hash = 0;
    const auto [end, error] = std::from_chars(line.data() + mark + 2, line.data() + line.size(), hash, 16);
    if (error != std::errc() || end != line.data() + line.size()) return false;
    body = line.substr(0, mark);
    return Fnv1a(body) == hash;
}

// Parses the body of the line after the header into `journal`; false when
// it is no entry of the format.
bool ParseEntry(std::string_view body, TJournal& journal) {
    const std::vector<std::string_view> f = Fields(body);
    // Nothing may follow the end line; any entry after it fails.
    if (journal.Ended) return false;
    if (f[0] == "end" && f.size() == 1) {
        journal.Ended = true;
        return true;
    }
    if (f[0] == "step" && f.size() == 17) {
        TJournalStep step;
        // Steps must arrive numbered 1, 2, 3 in order: with two steps read, the next must say 3.
        // The 17 fields are the tag, number, action, from, to, seven Before fields, kept, and four
        // KeptStamp fields.
        if (!Number(f[1], step.Number) || step.Number != static_cast<int32_t>(journal.Steps.size()) + 1 ||
            !Action(f[2], step.Action) || !DecodePath(f[3], step.From) || !DecodePath(f[4], step.To) ||
            !ParseStamp(f, 5, step.Before, true) || !DecodePath(f[12], step.Kept) ||
            !Number(f[13], step.KeptStamp.Size) || !Number(f[14], step.KeptStamp.Device) ||
            !Number(f[15], step.KeptStamp.Inode) || !Number(f[16], step.KeptStamp.ModifyNs) ||
            step.From.empty())
            return false;
        journal.Steps.push_back(std::move(step));
        return true;
    }
    if (f[0] == "done" && f.size() == 8) {
        int32_t number = 0;
        // A done line must name a step already read, so a done line before its step fails.
        if (!Number(f[1], number) || number < 1 || number > static_cast<int32_t>(journal.Steps.size()))
            return false;
        TJournalStep& step = journal.Steps[static_cast<size_t>(number - 1)];
        // Each step may be done once, and its placed path must not be empty.
        if (step.Done || !DecodePath(f[2], step.Placed) || step.Placed.empty() ||
            !ParseStamp(f, 3, step.After, false))
            return false;
        step.Done = true;
        return true;
    }
    return false;
}

} // namespace

const char* JournalActionName(TJournalAction action) {
    return kActionNames[static_cast<size_t>(action)];
}

TJournalStamp JournalStampOf(const platform::TFileTraits& traits) {
    TJournalStamp stamp;
    stamp.Size = traits.Stamp.Size;
    stamp.Device = traits.Stamp.Identity.Device;
    stamp.Inode = traits.Stamp.Identity.Inode;
    stamp.ModifyNs = traits.Stamp.ModifyNs;
    stamp.ChangeNs = traits.Stamp.ChangeNs;
    stamp.Mode = traits.Mode;
    stamp.AccessNs = traits.AccessNs;
    return stamp;
}

int JournalWriter::Line(std::string text, bool sync) {
    char hash[16];
    // " *", eight hex digits and the newline take 11 of the 16 bytes, leaving room for the
    // terminator.
    std::snprintf(hash, sizeof hash, " *%08x\n", Fnv1a(text));
    text += hash;
    return file_.Append(text, sync);
}

int JournalWriter::Begin(const std::string& path, TJournalAction action, int32_t count) {
    path_ = path;
    steps_ = 0;
    if (const int error = file_.Create(path)) return error;
    return Line(std::string(kMagic) + ' ' + std::to_string(kJournalVersion) + ' ' +
                    JournalActionName(action) + ' ' + std::to_string(count),
                true);
}

int JournalWriter::Step(TJournalStep& step) {
    // Numbers come from the writer's own count, so a step's number matches its place among the
    // written steps, as ParseEntry requires.
    step.Number = ++steps_;
    const TJournalStamp& k = step.KeptStamp;
    const int error =
        Line("step " + std::to_string(step.Number) + ' ' + JournalActionName(step.Action) + ' ' +
                 PathField(step.From) + ' ' + PathField(step.To) + ' ' + StampFields(step.Before, true) +
                 ' ' + PathField(step.Kept) + ' ' + std::to_string(k.Size) + ' ' + std::to_string(k.Device) +
                 ' ' + std::to_string(k.Inode) + ' ' + std::to_string(k.ModifyNs),
             false);
    // A step that is not in the journal is never taken, so the next one
    // takes its number.
    if (error != 0) --steps_;
    return error;
}

int JournalWriter::Done(int32_t number, const std::string& placed, const TJournalStamp& after) {
    // Five stamp fields, without mode and access time, matching ParseStamp's call with traits
    // false.
    return Line("done " + std::to_string(number) + ' ' + PathField(placed) + ' ' + StampFields(after, false),
                false);
}

int JournalWriter::End() {
    // The file is closed even when this last line failed, and that error is still returned.
    const int error = Line("end", true);
    file_.Close();
    return error;
}

int ReadJournal(const std::string& path, TJournal& journal, std::string& damage) {
    // Cleared first, so the result starts from nothing but this file's lines.
    journal = TJournal();
    std::string text;
    if (const int error = platform::ReadWholeFile(path, text)) return error;
    size_t at = 0;
    int line = 0;
    while (at < text.size()) {
        ++line;
        const size_t newline = text.find('\n', at);
        // A line is last when it has no newline or its newline ends the file. Only such a line may
        // count as torn.
        const bool last = newline == std::string::npos || newline + 1 == text.size();
        std::string_view body;
        const bool whole =
            newline != std::string::npos && Checked(std::string_view(text).substr(at, newline - at), body);
        if (!whole) {
            // Cut while it was written: nothing after it was ever written
            // (a cut header: the command never began).
            if (last) {
                journal.TornTail = true;
                return 0;
            }
            damage = "line " + std::to_string(line) + " is damaged";
            return EBADMSG;
        }
        bool parsed = false;
        if (line == 1) {
            const std::vector<std::string_view> f = Fields(body);
            int version = 0;
            parsed = f.size() == 4 && f[0] == kMagic && Number(f[1], version) && version == kJournalVersion &&
                     Action(f[2], journal.Action) && Number(f[3], journal.Count);
            // A header that starts with the journal's name but does not parse is reported by its
            // second field, the version it claims.
            if (!parsed && f.size() >= 2 && f[0] == kMagic) {
                damage = "version " + std::string(f[1]) + " is not known";
                return EBADMSG;
            }
        } else {
            parsed = ParseEntry(body, journal);
        }
        if (!parsed) {
            damage = "line " + std::to_string(line) + " is no entry of a journal";
            return EBADMSG;
        }
        at = newline + 1;
    }
    // An empty journal: the command never began.
    return 0;
}

} // namespace quorvel
