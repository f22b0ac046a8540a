// Listing one folder for the walk: the folder is opened once, read whole in
// one pass into a reused buffer, and its entries are examined relative to the
// folder's descriptor, so a name is never resolved through a long path and an
// entry whose type the listing already tells is never stat'ed.
// A sub-folder is entered relative to the descriptor of the folder it was
// listed in, which stays open meanwhile: the trail from the chosen folder
// down to the open one is never resolved by path again.
// Failures are data: an unreadable folder simply yields no entries.
// Not thread-safe; one Directory serves one walk.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::platform {

// What an entry is. `Unknown` when the file system's listing does not say and
// the entry has not been examined.
enum class EntryKind : uint8_t { Unknown, File, Folder, Link, Other };

// A file's identity: two names with equal identity are one file.
struct FileIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

inline int64_t NanosecondsOf(const struct timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

struct EntryStatus {
    EntryKind Kind = EntryKind::Unknown; // File means a regular file
    int64_t Size = 0;
    std::time_t ModifyTime = 0;
    int64_t ModifyNs = 0; // nanoseconds since the epoch
    int64_t ChangeNs = 0;
    bool OwnerWritable = false;
    uint64_t LinkCount = 0;
    FileIdentity Identity;
};

class Directory {
  public:
    struct Entry {
        uint32_t Offset;
        uint32_t Length;
        EntryKind Kind;
    };
    // A folder's listing, as ReadEntries leaves it: moved between two
    // Directory objects when one thread lists a folder for another.
    struct Listing {
        std::string Names;
        std::vector<Entry> Entries;
    };

    // How many folders of the trail below its first keep their descriptors:
    // deeper trails let the shallowest go (see Enter).
    static constexpr size_t DefaultHeldLimit = 256;

    explicit Directory(size_t heldLimit = DefaultHeldLimit);
    ~Directory() { Close(); }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    // Opens the folder `path`, however long, as the first folder of a new
    // trail (the trail before is closed). With followLink false a symbolic
    // link in the last component is refused, trailing separator or not, so a
    // folder checked as real cannot be swapped for a link before it is
    // entered. Never opens anything but a folder.
    bool Open(const std::string& path, bool followLink);

    // Opens the sub-folder `name` of the folder `folder` (a descriptor) as the
    // first folder of a new trail, never through a link.
    bool OpenBelow(int folder, std::string_view name);

    // Opens the sub-folder `name` of the open folder, relative to it and never
    // through a link (a folder swapped for a link after its parent was listed
    // is refused), and makes it the open folder, one level deeper. Past the
    // held limit, or when the process runs out of descriptors, the
    // shallowest folders of the trail (never the first) close; Enter reopens
    // them when the walk is back in them, component by component from the
    // nearest one held, never through a link, and only while each is still
    // the folder it was. So neither depth nor the open-file limit bounds the
    // trail.
    bool Enter(std::string_view name);
    // Closes the open folder; the one it was entered from is the open folder
    // again, without its listing. At the first folder, as Close.
    void Leave();
    // Closes the whole trail.
    void Close();
    bool IsOpen() const { return Fd() >= 0; }
    // The open folder's descriptor (-1 when none), for calls relative to it.
    int Descriptor() const { return Fd(); }

    // Status of the open folder itself.
    bool Status(EntryStatus& status) const;

    // True when the open folder lies on a kernel pseudo file system (proc,
    // sysfs, devtmpfs, cgroup ...), which holds no user files and must never
    // be walked.
    bool OnKernelPseudoFileSystem() const;

    // True when the open folder is the top folder of its volume (see
    // IsVolumeTop in platform/TrashFolders.h).
    bool AtVolumeTop() const;

    // Reads every entry except "." and ".." in the order the file system
    // lists them; false when the listing failed (what was read is kept).
    // Call once per Open.
    bool ReadEntries();
    size_t Count() const { return entries_.size(); }
    std::string_view Name(size_t index) const {
        return std::string_view(names_.data() + entries_[index].Offset, entries_[index].Length);
    }
    // Hands the listing over (this Directory keeps none), and takes one read
    // by another Directory of the folder that is open here.
    Listing TakeListing();
    void UseListing(Listing&& listing);
    // The kind as the listing reported it (no system call).
    EntryKind ListedKind(size_t index) const { return entries_[index].Kind; }

    // Examines one entry relative to the open folder. With followLink false a
    // link reports itself (Kind = Link); with true it reports its target.
    bool StatEntry(size_t index, EntryStatus& status, bool followLink) const;

  private:
    // One folder of the trail; `Fd` is -1 once let go, and `Identity` known
    // from then on, to check the folder opened again.
    struct Level {
        int Fd;
        std::string Name;
        FileIdentity Identity;
    };
    int Fd() const { return levels_.empty() ? -1 : levels_.back().Fd; }
    bool LetGoShallowest();
    bool Reopen();

    std::vector<Level> levels_;
    size_t firstHeld_ = 1; // levels from here on are held, those above it (but the first) let go
    size_t heldLimit_;
    std::string names_; // every name followed by a NUL, for the *at calls
    std::vector<Entry> entries_;
    std::vector<char> buffer_; // raw listing, reused from folder to folder
};

// The folder's path with every link and "." / ".." resolved, ending with the
// separator; empty when it cannot be resolved, which includes any path of
// PATH_MAX bytes or more.
std::string RealFolderPath(const std::string& path);

} // namespace quorvel::platform
