// File collection.
//
// Each folder is listed once. Its entries are then taken mask by mask, in
// listing order, so the files come out exactly as if the folder had been
// listed once per mask; an entry is judged at the first mask it matches
// (kept or dropped for good, since no filter depends on the mask), which also
// keeps a file matched by two masks from being collected twice. Only entries a
// mask lets through are stat'ed, plus those that may be folders and whose type
// the listing does not tell.
//
// Only regular files are collected. Symbolic links met inside a chosen folder
// are never followed, so every file listed lies inside the folders the user
// chose; a chosen folder that is itself a link is searched at its target.
// Every folder's (device, inode) is remembered so none is walked twice (chosen
// folders that meet through links, bind-mount loops), and so is every
// collected file's: a file met again through a hard link or a bind mount
// holds no second copy. Kernel pseudo file systems are never entered, nor
// is a trash met below a chosen folder (a chosen folder inside a trash is
// searched, as asked).
//
// Folders excluded by name are passed over before they are opened, those
// excluded by path (identity) before they are listed; a chosen folder is
// searched even so. Every recorded folder notes whether it lies in a
// reference folder.
//
// Only a chosen folder is opened by its path (in pieces past PATH_MAX); every
// folder below it is entered from the folder it was listed in, which stays
// open meanwhile. So a folder swapped for a link between the listing and the
// visit leads nowhere, whatever its depth, and a level costs the same at any
// depth.
//
// With two threads, a second one lists folders ahead of the walk: the
// sub-folders of each folder go on a shared stack, first one on top, and
// whichever thread comes to a folder first lists it and examines the entries
// the walk will ask about. The walk itself stays on the search's thread and
// takes the folders in the same order as alone, so every decision (filters,
// a file or folder met twice, trashes, reference and excluded folders) is
// made in that order and the lists come out exactly the same. A listing made
// ahead is used only for the folder the walk opened itself, known by its
// identity; any other is dropped and the folder listed again.
#include "engine/Walk.h"

#include "platform/Directory.h"
#include "platform/FileSystem.h"
#include "platform/Memory.h"
#include "platform/SystemCalls.h"
#include "platform/TextCompare.h"
#include "platform/TrashFolders.h"

#include <algorithm>
#include <condition_variable>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

using platform::EntryKind;
using platform::EntryStatus;
using platform::FileIdentity;

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// "*" any run, "?" exactly one unit, other units equal once folded.
// Greedy with a single back-track point: linear for one star, O(n*m) at worst.
template <class Unit, class Fold>
bool MatchWildcards(std::basic_string_view<Unit> name, std::basic_string_view<Unit> mask, Fold fold) {
    size_t n = 0, m = 0;
    size_t starMask = std::basic_string_view<Unit>::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == Unit('*')) {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == Unit('?') || fold(mask[m]) == fold(name[n]))) {
            ++m;
            ++n;
        } else if (starMask != std::basic_string_view<Unit>::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == Unit('*'))
        ++m;
    return m == mask.size();
}

template <class Unit, class Fold>
bool MatchesMaskUnits(std::basic_string_view<Unit> name, std::basic_string_view<Unit> mask, Fold fold) {
    if (MatchWildcards(name, mask, fold)) return true;
    // A closing ".*" also stands for "no extension at all", which is what makes
    // "*.*" match every name, dotted or not.
    const size_t size = mask.size();
    if (size >= 2 && mask[size - 2] == Unit('.') && mask[size - 1] == Unit('*'))
        return MatchWildcards(name, mask.substr(0, size - 2), fold);
    return false;
}

bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Bytes may stand for characters when the mask holds neither a letter (some
// non-ASCII letters fold to ASCII ones, as the Kelvin sign to "k") nor a "?"
// (one character, not one byte): ASCII bytes never occur inside a UTF-8
// sequence, so "*" and the other literals land on character boundaries.
bool BytesSuffice(std::string_view name, std::string_view mask) {
    if (!IsAscii(mask)) return false;
    if (IsAscii(name)) return true;
    for (char c : mask) {
        const char folded = FoldAscii(c);
        if (c == '?' || (folded >= 'a' && folded <= 'z')) return false;
    }
    return true;
}

// (device, inode) pairs, kept compact: a pair whose device is one of the first
// 65535 seen and whose inode fits in 48 bits is packed into one 64-bit key of
// an open-addressing table (about 16 bytes an entry); anything else goes to a
// plain set, so nothing is ever confused with something else.
class IdentitySet {
  public:
    // True when the identity was not there yet.
    bool Insert(const FileIdentity& id) {
        const uint64_t key = Pack(id);
        if (key == 0) return overflow_.insert(id).second;
        if ((used_ + 1) * 2 > slots_.size()) Grow();
        size_t i = Slot(key);
        while (slots_[i] != 0) {
            if (slots_[i] == key) return false;
            i = (i + 1) & (slots_.size() - 1);
        }
        slots_[i] = key;
        ++used_;
        return true;
    }

  private:
    static constexpr uint64_t InodeBits = 48;
    static constexpr size_t MaxDevices = 0xffff;

    struct Hash {
        size_t operator()(const FileIdentity& id) const noexcept {
            return static_cast<size_t>(Mix(id.Inode ^ (id.Device << 1)));
        }
    };

    static uint64_t Mix(uint64_t x) {
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ull;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebull;
        return x ^ (x >> 31);
    }

    size_t Slot(uint64_t key) const { return static_cast<size_t>(Mix(key)) & (slots_.size() - 1); }

    // 0 when the identity does not pack.
    uint64_t Pack(const FileIdentity& id) {
        if (id.Inode >> InodeBits) return 0;
        size_t index = lastDevice_;
        if (index >= devices_.size() || devices_[index] != id.Device) {
            index = 0;
            while (index < devices_.size() && devices_[index] != id.Device)
                ++index;
            if (index == devices_.size()) {
                if (devices_.size() >= MaxDevices) return 0;
                devices_.push_back(id.Device);
            }
            lastDevice_ = index;
        }
        return (static_cast<uint64_t>(index + 1) << InodeBits) | id.Inode;
    }

    void Grow() {
        std::vector<uint64_t> old = std::move(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
        for (uint64_t key : old) {
            if (key == 0) continue;
            size_t i = Slot(key);
            while (slots_[i] != 0)
                i = (i + 1) & (slots_.size() - 1);
            slots_[i] = key;
        }
    }

    std::vector<uint64_t> slots_;
    size_t used_ = 0;
    std::vector<uint64_t> devices_;
    size_t lastDevice_ = 0;
    std::unordered_set<FileIdentity, Hash> overflow_;
};

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// What a folder's listing has learnt about one entry.
struct EntryState {
    bool Judged = false; // a mask matched it and the filters have spoken
    bool Examined = false;
    bool Examinable = false;
    EntryStatus Status;
};

bool MatchesAnyMask(std::string_view name, const std::vector<std::string>& masks) {
    for (const std::string& mask : masks)
        if (MatchesMask(name, mask)) return true;
    return false;
}

// A descriptor of a folder whose sub-folders wait on the stack; closed once
// none of them needs it.
struct HeldFolder {
    int Fd;
    explicit HeldFolder(int fd) : Fd(fd) {}
    ~HeldFolder() { platform::Calls().Close(Fd); }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
};

// One sub-folder on the stack, and its listing once made.
struct Ahead {
    enum class Stage : uint8_t { Queued, Listing, Done, Gone };
    Stage stage = Stage::Queued;
    bool abandoned = false; // the walk has passed it while it was being listed
    bool listed = false;    // the listing is whole
    std::shared_ptr<HeldFolder> parent;
    std::string name;
    uint64_t parentDevice = 0;
    FileIdentity identity;
    platform::Directory::Listing listing;
    std::vector<EntryState> entries;
};

// The second thread and the stack it takes folders from.
class Lister {
  public:
    Lister(const std::vector<std::string>& masks, const std::atomic<bool>& stopped)
        : masks_(masks), stopped_(stopped), thread_([this] { Run(); }) {}
    ~Lister() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    Lister(const Lister&) = delete;
    Lister& operator=(const Lister&) = delete;

    // Sub-folders in walk order. The walk enters the first at once, so that
    // one is left to it: the second thread starts on the next.
    void Push(const std::vector<std::shared_ptr<Ahead>>& folders) {
        {
            std::lock_guard lock(mutex_);
            for (auto it = folders.rbegin(); it != folders.rend(); ++it)
                if (it + 1 != folders.rend()) stack_.push_back(*it);
            folders.front()->stage = Ahead::Stage::Gone;
        }
        changed_.notify_all();
    }

    // The walk is at `folder`: a folder nobody has begun is left to the walk.
    void Claim(Ahead& folder) {
        std::lock_guard lock(mutex_);
        if (folder.stage == Ahead::Stage::Queued) folder.stage = Ahead::Stage::Gone;
    }

    // The listing made ahead for the folder the walk has open as `identity`,
    // waited for when under way; false when there is none to use.
    bool Take(Ahead& folder, const FileIdentity& identity, platform::Directory& dir,
              std::vector<EntryState>& entries) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return folder.stage != Ahead::Stage::Listing; });
        if (folder.stage != Ahead::Stage::Done) return false;
        Consume(folder);
        lock.unlock();
        changed_.notify_all();
        if (!folder.listed || !(folder.identity == identity)) return false;
        dir.UseListing(std::move(folder.listing));
        entries = std::move(folder.entries);
        return true;
    }

    // The walk is done with these folders, visited or not.
    void Release(const std::vector<std::shared_ptr<Ahead>>& folders) {
        {
            std::lock_guard lock(mutex_);
            for (const auto& folder : folders)
                Drop(*folder);
        }
        changed_.notify_all();
    }
    void Release(Ahead& folder) {
        {
            std::lock_guard lock(mutex_);
            Drop(folder);
        }
        changed_.notify_all();
    }

  private:
    // Listings made and not yet used, at most: the second thread runs no
    // further ahead than that.
    static constexpr size_t MostAhead = 64;

    void Consume(Ahead& folder) {
        folder.stage = Ahead::Stage::Gone;
        --done_;
    }

    void Drop(Ahead& folder) {
        if (folder.stage == Ahead::Stage::Listing)
            folder.abandoned = true;
        else if (folder.stage == Ahead::Stage::Done)
            Consume(folder);
        else
            folder.stage = Ahead::Stage::Gone;
    }

    bool Queued() {
        while (!stack_.empty() && stack_.back()->stage != Ahead::Stage::Queued)
            stack_.pop_back();
        return !stack_.empty();
    }

    void Run() {
        platform::Directory dir; // its own listing buffer
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return quit_ || (done_ < MostAhead && Queued()); });
            if (quit_) return;
            std::shared_ptr<Ahead> folder = std::move(stack_.back());
            stack_.pop_back();
            folder->stage = Ahead::Stage::Listing;
            lock.unlock();
            try {
                List(dir, *folder);
            } catch (const std::bad_alloc&) {
                // Out of memory here is not the search's end: the walk lists
                // the folder itself, and meets the shortage where it can tell.
                dir.Close();
                folder->listed = false;
            }
            folder->parent.reset();
            lock.lock();
            if (folder->abandoned) {
                folder->stage = Ahead::Stage::Gone;
            } else {
                folder->stage = Ahead::Stage::Done;
                ++done_;
            }
            changed_.notify_all();
        }
    }

    // Lists the folder and examines what the walk will: the entries a mask
    // lets through that may be files, and those the listing does not tell.
    // Another volume is left to the walk, which decides whether it may be
    // entered at all.
    void List(platform::Directory& dir, Ahead& folder) {
        if (stopped_.load(std::memory_order_relaxed) || !dir.OpenBelow(folder.parent->Fd, folder.name))
            return;
        EntryStatus self;
        if (dir.Status(self) && self.Identity.Device == folder.parentDevice) {
            dir.ReadEntries();
            folder.entries.assign(dir.Count(), EntryState{});
            for (size_t i = 0; i < dir.Count() && !stopped_.load(std::memory_order_relaxed); ++i) {
                const EntryKind kind = dir.ListedKind(i);
                if (kind != EntryKind::Unknown &&
                    (kind != EntryKind::File || !MatchesAnyMask(dir.Name(i), masks_)))
                    continue;
                EntryState& e = folder.entries[i];
                e.Examined = true;
                e.Examinable = dir.StatEntry(i, e.Status, false);
            }
            folder.identity = self.Identity;
            folder.listing = dir.TakeListing();
            folder.listed = !stopped_.load(std::memory_order_relaxed);
        }
        dir.Close();
    }

    const std::vector<std::string>& masks_;
    const std::atomic<bool>& stopped_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<Ahead>> stack_;
    size_t done_ = 0;
    bool quit_ = false;
    std::thread thread_; // last: starts once the rest is ready
};

} // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
    // The walk matches every name: names and masks in plain ASCII, the usual
    // case, never reach the folding.
    if (BytesSuffice(name, mask)) return MatchesMaskUnits(name, mask, FoldAscii);
    thread_local std::u32string foldedName, foldedMask;
    // The walk tries one mask on a whole folder before the next one: fold it once.
    thread_local std::string lastMask;
    thread_local bool maskFolded = false; // false also after a bad_alloc halfway
    if (!maskFolded || mask != lastMask) {
        maskFolded = false;
        platform::CaseFoldUtf8(mask, foldedMask);
        lastMask = mask;
        maskFolded = true;
    }
    platform::CaseFoldUtf8(name, foldedName);
    return MatchesMaskUnits(std::u32string_view(foldedName), std::u32string_view(foldedMask),
                            [](char32_t c) { return c; });
}

struct Walker::Impl {
    // Below this depth sub-folders are not listed ahead: each waiting one
    // holds its parent's descriptor, and the trail needs them past it.
    static constexpr size_t MostDepthAhead = 32;

    Impl(TSearchState& s, const TWalkOptions& o, const std::atomic<bool>& st, SearchObserver& obs)
        : state(s), options(o), stopped(st), observer(obs) {
        platform::ReturnLargeBlocksWhenFreed(); // each chunk of `kept`, once moved
        // Without a second thread the walk simply lists every folder itself.
        if (options.Threads > 1) {
            try {
                lister = std::make_unique<Lister>(state.MaskList, stopped);
            } catch (const std::system_error&) {
            }
        }
        for (std::string folder : state.SystemFolders) {
            if (folder.empty()) continue;
            if (folder.back() != platform::PathSeparator) folder.push_back(platform::PathSeparator);
            protectedFolders.push_back(std::move(folder));
        }
        referenceFolders = IdentitiesOf(options.ReferenceFolders);
        excludedFolders = IdentitiesOf(options.ExcludedFolders);
    }

    // Folders that are not there (yet) simply match nothing.
    static std::vector<FileIdentity> IdentitiesOf(const std::vector<std::string>& folders) {
        std::vector<FileIdentity> identities;
        platform::Directory dir;
        EntryStatus status;
        for (const std::string& folder : folders)
            if (!folder.empty() && dir.Open(folder, true) && dir.Status(status))
                identities.push_back(status.Identity);
        return identities;
    }
    static bool Holds(const std::vector<FileIdentity>& identities, const FileIdentity& id) {
        return std::find(identities.begin(), identities.end(), id) != identities.end();
    }
    bool ExcludedByName(std::string_view name) const {
        return std::any_of(options.ExcludedNames.begin(), options.ExcludedNames.end(),
                           [&](const std::string& pattern) { return MatchesMask(name, pattern); });
    }

    bool Stopped() const { return stopped.load(std::memory_order_relaxed); }

    // Whole path components: every protected text ends with the separator.
    // The resolved path is tested too, so a link or a ".." cannot lead the
    // search into a protected folder under another name.
    bool IsProtected() const {
        if (!options.ProtectSysFolders) return false;
        for (const std::string& folder : protectedFolders)
            if (StartsWith(path, folder) || (!realPath.empty() && StartsWith(realPath, folder))) return true;
        return false;
    }

    bool IsPseudoDevice(uint64_t device) {
        for (const auto& [dev, pseudo] : pseudoDevices)
            if (dev == device) return pseudo;
        const bool pseudo = dir.OnKernelPseudoFileSystem();
        pseudoDevices.emplace_back(device, pseudo);
        return pseudo;
    }

    const EntryStatus* Examine(size_t index) {
        EntryState& e = entries[index];
        if (!e.Examined) {
            e.Examined = true;
            e.Examinable = dir.StatEntry(index, e.Status, false);
        }
        return e.Examinable ? &e.Status : nullptr;
    }

    bool PassesFilters(std::string_view name, const EntryStatus& st) const {
        if (options.ExcludeZero && st.Size == 0) return false;
        if (st.Size < state.MinSize) return false;
        if (state.MaxSize >= 0 && st.Size > state.MaxSize) return false;
        if (options.ProtectSysFiles)
            for (const char* ext : {"*.dll", "*.sys", "*.ocx", "*.drv"})
                if (MatchesMask(name, ext)) return false;
        return true;
    }

    void Judge(size_t index, bool& recorded) {
        entries[index].Judged = true;
        const EntryKind listed = dir.ListedKind(index);
        if (listed != EntryKind::File && listed != EntryKind::Unknown) return;
        const EntryStatus* st = Examine(index);
        if (!st || st->Kind != EntryKind::File) return;
        const std::string_view name = dir.Name(index);
        if (!PassesFilters(name, *st)) return;
        // A file met again, through a hard link or a bind mount (which keeps
        // its link count at 1), holds no second copy.
        if (!collectedFiles.Insert(st->Identity)) return;

        if (!recorded) {
            state.PathList.push_back(path);
            state.PathRootLengths.push_back(rootLength);
            // Kept only where reference folders were given: the others read as none.
            if (!referenceFolders.empty()) state.PathReference.push_back(inReference ? 1 : 0);
            recorded = true;
            observer.Yield();
        }
        if (kept.empty() || kept.back().size() == ChunkRecords) kept.emplace_back().reserve(ChunkRecords);
        TFileInfoType& rec = kept.back().emplace_back();
        ++state.WalkedFiles;
        rec.FileDate = platform::DosDateTimeFromTime(st->ModifyTime);
        rec.Size = st->Size;
        rec.Attributes = (st->OwnerWritable ? 0u : faReadOnly) | (name.front() == '.' ? faHidden : 0u);
        rec.Name.assign(name);
        rec.SetDevice(st->Identity.Device);
        rec.Inode = st->Identity.Inode;
        rec.ModifyNs = st->ModifyNs;
        rec.ChangeNs = st->ChangeNs;
        rec.DirIndex = state.PathHigh();
    }

    // One folder, then everything below it. A chosen folder (`root`) is
    // opened by its path, a link followed; any other is entered by its `name`
    // from the folder it was listed in (`parentAtTop` tells whether that one
    // is the top folder of its volume), never through a link.
    void Visit(uint64_t parentDevice, bool root, std::string_view name = {}, bool parentAtTop = false,
               Ahead* ahead = nullptr) {
        struct ReleaseOwn {
            Lister* lister;
            Ahead* ahead;
            ~ReleaseOwn() {
                if (ahead) lister->Release(*ahead);
            }
        } release{lister.get(), ahead};
        if (ahead) lister->Claim(*ahead);
        if (Stopped() || IsProtected()) return;
        observer.Yield();
        if (Stopped()) return;
        if (root ? !dir.Open(path, true) : !dir.Enter(name)) return;
        ++depth;
        SearchOpenFolder(parentDevice, root, name, parentAtTop, ahead);
        --depth;
        if (root)
            dir.Close();
        else
            dir.Leave();
    }

    // The sub-folders named in `folders` (each followed by a NUL), put on
    // the stack for the second thread; empty when they are not.
    std::vector<std::shared_ptr<Ahead>> ListAhead(const std::string& folders, uint64_t device) {
        std::vector<std::shared_ptr<Ahead>> ahead;
        if (!lister || folders.find('\0') + 1 == folders.size() || depth > MostDepthAhead) return ahead;
        const int fd = platform::Calls().OpenAt(dir.Descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (fd < 0) return ahead;
        auto parent = std::make_shared<HeldFolder>(fd);
        for (size_t at = 0; at < folders.size();) {
            const size_t end = folders.find('\0', at);
            auto& folder = *ahead.emplace_back(std::make_shared<Ahead>());
            folder.parent = parent;
            folder.name.assign(folders, at, end - at);
            folder.parentDevice = device;
            at = end + 1;
        }
        lister->Push(ahead);
        return ahead;
    }

    // The open folder: its files, then its sub-folders.
    void SearchOpenFolder(uint64_t parentDevice, bool root, std::string_view name, bool parentAtTop,
                          Ahead* ahead) {
        EntryStatus self;
        if (!dir.Status(self)) return;
        // Before it counts as visited: the trash may be chosen as well.
        if (!root && trashFolders.IsTrash(name, self.Identity, parentAtTop)) return;
        if (!root && Holds(excludedFolders, self.Identity)) return;
        // Everything below a reference folder is one too.
        const bool wasReference = inReference;
        inReference = inReference || Holds(referenceFolders, self.Identity);
        struct Restore {
            bool& flag;
            bool value;
            ~Restore() { flag = value; }
        } restore{inReference, wasReference};
        if (!visitedFolders.Insert(self.Identity)) return;
        if ((root || self.Identity.Device != parentDevice) && IsPseudoDevice(self.Identity.Device)) return;
        if (!ahead || !lister->Take(*ahead, self.Identity, dir, entries)) {
            dir.ReadEntries(); // a listing cut short by an error still yields what it read
            entries.assign(dir.Count(), EntryState{});
        }
        const size_t count = dir.Count();
        bool recorded = false;
        for (const std::string& mask : state.MaskList) {
            for (size_t i = 0; i < count; ++i) {
                if (!entries[i].Judged && MatchesMask(dir.Name(i), mask)) Judge(i, recorded);
                if (Stopped()) return;
            }
        }

        // Sub-folder names are kept here, not in the listing, which the
        // visits below reuse.
        std::string folders;
        // Only a trash's name makes it worth asking where the volume's top is.
        bool atTop = false, topKnown = false;
        for (size_t i = 0; i < count; ++i) {
            EntryKind kind = dir.ListedKind(i);
            if (kind == EntryKind::Unknown) {
                const EntryStatus* st = Examine(i);
                kind = st ? st->Kind : EntryKind::Other;
            }
            if (kind != EntryKind::Folder || ExcludedByName(dir.Name(i))) continue;
            if (!topKnown && platform::IsVolumeTrashName(dir.Name(i))) {
                atTop = dir.AtVolumeTop();
                topKnown = true;
            }
            folders.append(dir.Name(i)).push_back('\0');
        }

        const std::vector<std::shared_ptr<Ahead>> below = ListAhead(folders, self.Identity.Device);
        struct ReleaseBelow {
            Lister* lister;
            const std::vector<std::shared_ptr<Ahead>>& folders;
            ~ReleaseBelow() {
                if (!folders.empty()) lister->Release(folders);
            }
        } release{lister.get(), below};
        const size_t pathLength = path.size();
        const size_t realLength = realPath.size();
        for (size_t at = 0, k = 0; at < folders.size(); ++k) {
            const size_t end = folders.find('\0', at);
            const std::string_view sub(folders.data() + at, end - at);
            at = end + 1;
            path.append(sub).push_back(platform::PathSeparator);
            if (realLength != 0) realPath.append(sub).push_back(platform::PathSeparator);
            Visit(self.Identity.Device, false, sub, atTop, below.empty() ? nullptr : below[k].get());
            path.resize(pathLength);
            realPath.resize(realLength);
            if (Stopped()) return;
        }
    }

    // The kept files go to ScanList, which gets exactly the room they need;
    // each chunk goes as soon as it is moved.
    void HandOver() {
        visitedFolders = IdentitySet();
        collectedFiles = IdentitySet();
        size_t total = state.ScanList.size();
        for (const TFileList& chunk : kept)
            total += chunk.size();
        state.ScanList.reserve(total);
        for (TFileList& chunk : kept) {
            std::move(chunk.begin(), chunk.end(), std::back_inserter(state.ScanList));
            TFileList().swap(chunk);
        }
        kept.clear();
        state.WalkedFiles = 0;
    }

    void VisitRoot(std::string folder) {
        if (folder.empty()) return;
        if (folder.back() != platform::PathSeparator) folder.push_back(platform::PathSeparator);
        path = std::move(folder);
        rootLength = static_cast<uint32_t>(path.size());
        realPath = platform::RealFolderPath(path);
        Visit(0, true);
        path.clear();
        realPath.clear();
    }

    TSearchState& state;
    const TWalkOptions options;
    const std::atomic<bool>& stopped;
    SearchObserver& observer;
    std::vector<std::string> protectedFolders;
    std::vector<FileIdentity> referenceFolders;
    std::vector<FileIdentity> excludedFolders;
    bool inReference = false; // the folder being visited lies in a reference folder
    const platform::TrashFolders trashFolders;

    std::string path;        // the folder being visited, ending with the separator
    std::string realPath;    // the same with links resolved; empty when unknown
    uint32_t rootLength = 0; // of the chosen folder at the start of `path`
    platform::Directory dir;
    std::vector<EntryState> entries;

    IdentitySet visitedFolders;
    IdentitySet collectedFiles;
    // The files kept, in walk order, until HandOver. In chunks rather than
    // one list grown by doubling, which at each growth holds its old and its
    // new room at once.
    static constexpr size_t ChunkRecords = 16384;
    static_assert(ChunkRecords * sizeof(TFileInfoType) >= platform::LargeBlockBytes);
    std::vector<TFileList> kept;
    std::vector<std::pair<uint64_t, bool>> pseudoDevices;
    size_t depth = 0;               // of the open folder below the chosen one
    std::unique_ptr<Lister> lister; // last: its thread ends before the rest goes
};

Walker::Walker(TSearchState& state, const TWalkOptions& options, const std::atomic<bool>& stopped,
               SearchObserver& observer)
    : impl_(std::make_unique<Impl>(state, options, stopped, observer)) {}

Walker::~Walker() {
    try {
        Finish();
    } catch (const std::bad_alloc&) {
        // What was kept is lost; a search calls Finish itself and learns of it.
    }
}

void Walker::Finish() {
    impl_->HandOver();
}

void Walker::SearchDirectory(const std::string& folder) {
    impl_->VisitRoot(folder.empty() ? platform::GetDriveFolder(0) : folder);
}

} // namespace quorvel
