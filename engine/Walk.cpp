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
// With more threads, the others list folders ahead of the walk: the
// sub-folders of each folder listed wait in a shared queue, and the listing
// threads always take the one the walk comes to first, so they go down the
// tree in the walk's own order; whichever thread comes to a folder first
// lists it and examines the entries the walk will ask about. The walk itself stays on the search's thread and
// takes the folders in the same order as alone, so every decision (filters,
// a file or folder met twice, trashes, reference and excluded folders) is
// made in that order and the lists come out exactly the same. A listing made
// ahead is used only for the folder the walk opened itself, known by its
// identity, and the sub-folders listed below it only when the walk finds
// the same ones; anything else is dropped and listed again.
#include "engine/Walk.h"

#include "platform/Directory.h"
#include "platform/FileReader.h"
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

// A descriptor of a folder whose sub-folders wait to be listed; closed, and
// given back to `spare`, once none of them needs it.
struct HeldFolder {
    int Fd;
    std::atomic<int64_t>& spare;
    HeldFolder(int fd, std::atomic<int64_t>& s) : Fd(fd), spare(s) {}
    ~HeldFolder() {
        platform::Calls().Close(Fd);
        spare.fetch_add(1);
    }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
};

// One sub-folder waiting to be listed, and its listing once made.
struct Ahead {
    enum class Stage : uint8_t { Queued, Listing, Done, Gone };
    Stage stage = Stage::Queued;
    bool abandoned = false; // the walk has passed it while it was being listed
    bool listed = false;    // the listing is whole
    std::shared_ptr<HeldFolder> parent;
    std::string name;
    uint64_t parentDevice = 0;
    size_t depth = 0; // as the walk counts it once inside
    // Where the walk comes to it: the index of each folder on the way down
    // among its parent's sub-folders, so that walk order is this order.
    std::vector<uint32_t> order;
    FileIdentity identity;
    platform::Directory::Listing listing;
    std::vector<EntryState> entries;
    // Its sub-folders as the walk will name them (each followed by a NUL),
    // and, when these were queued, one Ahead each.
    std::string folders;
    std::vector<std::shared_ptr<Ahead>> below;
};

// Below this depth sub-folders are not listed ahead: each waiting one holds
// its parent's descriptor, and the trail needs them past it.
constexpr size_t MostDepthAhead = 32;

// One Ahead for each sub-folder named in `folders` (each followed by a NUL)
// of a folder at `depth` and `order`, held open as `parent` on `device`.
std::vector<std::shared_ptr<Ahead>> AheadOf(const std::string& folders,
                                            const std::shared_ptr<HeldFolder>& parent, uint64_t device,
                                            size_t depth, const std::vector<uint32_t>& order) {
    std::vector<std::shared_ptr<Ahead>> below;
    for (size_t at = 0; at < folders.size();) {
        const size_t end = folders.find('\0', at);
        Ahead& sub = *below.emplace_back(std::make_shared<Ahead>());
        sub.parent = parent;
        sub.name.assign(folders, at, end - at);
        sub.parentDevice = device;
        sub.depth = depth + 1;
        sub.order.reserve(order.size() + 1);
        sub.order = order;
        sub.order.push_back(static_cast<uint32_t>(below.size() - 1));
        at = end + 1;
    }
    return below;
}

// The folder the walk comes to first is the greater priority.
struct Later {
    bool operator()(const std::shared_ptr<Ahead>& a, const std::shared_ptr<Ahead>& b) const {
        return a->order > b->order;
    }
};

// A listed entry the walk will take for a sub-folder to enter.
bool IsSubFolder(EntryKind listed, const EntryState& e) {
    if (listed != EntryKind::Unknown) return listed == EntryKind::Folder;
    return e.Examinable && e.Status.Kind == EntryKind::Folder;
}

bool ExcludedByName(std::string_view name, const std::vector<std::string>& patterns) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& pattern) { return MatchesMask(name, pattern); });
}

// The listing threads and the queue they take folders from.
class Lister {
  public:
    // `holds` bounds the folders held open for sub-folders waiting to be
    // listed, by the walk and the listing threads together. Throws
    // std::system_error when not even one thread can start.
    Lister(const std::vector<std::string>& masks, const std::vector<std::string>& excludedNames,
           const std::atomic<bool>& stopped, int threads, int64_t holds)
        : masks_(masks), excludedNames_(excludedNames), stopped_(stopped), spareHolds_(holds) {
        threads_.reserve(static_cast<size_t>(threads)); // so that only a thread's start can fail
        try {
            for (int i = 0; i < threads; ++i)
                threads_.emplace_back([this] { Run(); });
        } catch (const std::system_error&) {
            if (threads_.empty()) throw;
        }
    }
    ~Lister() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        work_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    Lister(const Lister&) = delete;
    Lister& operator=(const Lister&) = delete;

    // Sub-folders in walk order. The walk enters the first at once, so that
    // one is left to it: the listing threads start on the next.
    void Push(const std::vector<std::shared_ptr<Ahead>>& folders) {
        std::lock_guard lock(mutex_);
        for (auto it = folders.begin() + 1; it != folders.end(); ++it)
            Queue(*it);
        folders.front()->stage = Ahead::Stage::Gone;
        Wake(folders.size() - 1);
    }

    // The open folder `fd` held open again for its sub-folders; null when
    // no more may be held or the system refuses.
    std::shared_ptr<HeldFolder> Hold(int fd) {
        if (spareHolds_.fetch_sub(1) <= 0) {
            spareHolds_.fetch_add(1);
            return nullptr;
        }
        const int held = platform::Calls().OpenAt(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (held < 0) {
            spareHolds_.fetch_add(1);
            return nullptr;
        }
        try {
            return std::make_shared<HeldFolder>(held, spareHolds_);
        } catch (const std::bad_alloc&) {
            platform::Calls().Close(held);
            spareHolds_.fetch_add(1);
            throw;
        }
    }

    // The walk is at `folder`: a folder nobody has begun is left to the walk.
    void Claim(Ahead& folder) {
        std::lock_guard lock(mutex_);
        if (folder.stage == Ahead::Stage::Queued) folder.stage = Ahead::Stage::Gone;
    }

    // The listing made ahead for the folder the walk has open as `identity`,
    // waited for when under way, with the sub-folders already queued
    // below it (`folders`, `below`); false when there is none to use.
    bool Take(Ahead& folder, const FileIdentity& identity, platform::Directory& dir,
              std::vector<EntryState>& entries, std::string& folders,
              std::vector<std::shared_ptr<Ahead>>& below) {
        std::unique_lock lock(mutex_);
        awaited_ = &folder;
        listed_.wait(lock, [&] { return folder.stage != Ahead::Stage::Listing; });
        awaited_ = nullptr;
        if (folder.stage != Ahead::Stage::Done) return false;
        Consume(folder);
        const bool usable = folder.listed && folder.identity == identity;
        if (!usable) DropBelow(folder);
        Wake(MostAhead);
        lock.unlock();
        if (!usable) return false;
        dir.UseListing(std::move(folder.listing));
        entries = std::move(folder.entries);
        folders = std::move(folder.folders);
        below = std::move(folder.below);
        return true;
    }

    // The walk is done with these folders, visited or not.
    void Release(const std::vector<std::shared_ptr<Ahead>>& folders) {
        std::lock_guard lock(mutex_);
        for (const auto& folder : folders)
            Drop(*folder);
        Wake(MostAhead);
    }
    void Release(Ahead& folder) {
        std::lock_guard lock(mutex_);
        Drop(folder);
        Wake(MostAhead);
    }

  private:
    // Listings made and not yet used, at most: the listing threads run no
    // further ahead than that.
    static constexpr size_t MostAhead = 64;

    // Under the lock: up to `most` waiting listing threads are woken, when
    // there is a folder for them to list. Each wait of the walk and of the
    // listing threads has a condition of its own, so that a folder listed
    // wakes only the walk waiting for it, and work only threads without any.
    void Wake(size_t most) {
        if (idle_ == 0 || most == 0 || done_ >= MostAhead || !Queued()) return;
        if (most >= idle_) {
            work_.notify_all();
            return;
        }
        for (size_t i = 0; i < most; ++i)
            work_.notify_one();
    }

    void Consume(Ahead& folder) {
        folder.stage = Ahead::Stage::Gone;
        --done_;
    }

    // What nobody will use, down to the last folder listed below it.
    void Drop(Ahead& folder) {
        if (folder.stage == Ahead::Stage::Listing) {
            folder.abandoned = true;
        } else if (folder.stage == Ahead::Stage::Done) {
            Consume(folder);
            DropBelow(folder);
        } else {
            folder.stage = Ahead::Stage::Gone;
        }
    }
    void DropBelow(Ahead& folder) {
        for (const auto& sub : folder.below)
            Drop(*sub);
        folder.below.clear();
    }

    void Queue(const std::shared_ptr<Ahead>& folder) {
        queue_.push_back(folder);
        std::push_heap(queue_.begin(), queue_.end(), Later());
    }
    std::shared_ptr<Ahead> Unqueue() {
        std::pop_heap(queue_.begin(), queue_.end(), Later());
        std::shared_ptr<Ahead> folder = std::move(queue_.back());
        queue_.pop_back();
        return folder;
    }

    bool Queued() {
        while (!queue_.empty() && queue_.front()->stage != Ahead::Stage::Queued)
            Unqueue();
        return !queue_.empty();
    }

    void Run() {
        platform::Directory dir; // its own listing buffer
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            work_.wait(lock, [&] { return quit_ || (done_ < MostAhead && Queued()); });
            --idle_;
            if (quit_) return;
            std::shared_ptr<Ahead> folder = Unqueue();
            folder->stage = Ahead::Stage::Listing;
            lock.unlock();
            try {
                List(dir, *folder);
            } catch (const std::bad_alloc&) {
                // Out of memory here is not the search's end: the walk lists
                // the folder itself, and meets the shortage where it can tell.
                dir.Close();
                folder->listed = false;
                folder->below.clear();
            }
            folder->parent.reset();
            lock.lock();
            size_t queued = 0;
            if (folder->abandoned) {
                folder->stage = Ahead::Stage::Gone;
                folder->below.clear();
            } else {
                folder->stage = Ahead::Stage::Done;
                ++done_;
                try {
                    for (const auto& sub : folder->below) {
                        Queue(sub);
                        ++queued;
                    }
                } catch (const std::bad_alloc&) {
                    // A sub-folder left out of the queue stays for the walk
                    // to list when it comes to it.
                }
            }
            if (awaited_ == folder.get()) listed_.notify_one();
            // This thread takes the next folder itself.
            if (queued > 1) Wake(queued - 1);
        }
    }

    // Lists the folder and examines what the walk will: the entries a mask
    // lets through that may be files, and those the listing does not tell.
    // Its sub-folders are made ready for the queue. Another volume is left
    // to the walk, which decides whether it may be entered at all.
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
            for (size_t i = 0; i < dir.Count(); ++i)
                if (IsSubFolder(dir.ListedKind(i), folder.entries[i]) &&
                    !ExcludedByName(dir.Name(i), excludedNames_))
                    folder.folders.append(dir.Name(i)).push_back('\0');
            folder.identity = self.Identity;
            MakeBelow(dir, folder, self.Identity.Device);
            folder.listing = dir.TakeListing();
            folder.listed = !stopped_.load(std::memory_order_relaxed);
        }
        dir.Close();
    }

    void MakeBelow(const platform::Directory& dir, Ahead& folder, uint64_t device) {
        if (folder.folders.empty() || folder.depth > MostDepthAhead) return;
        if (const std::shared_ptr<HeldFolder> parent = Hold(dir.Descriptor()))
            folder.below = AheadOf(folder.folders, parent, device, folder.depth, folder.order);
    }

    const std::vector<std::string>& masks_;
    const std::vector<std::string>& excludedNames_;
    const std::atomic<bool>& stopped_;
    std::atomic<int64_t> spareHolds_; // before the folders, which give theirs back
    std::mutex mutex_;
    std::condition_variable work_;   // listing threads: a folder to list, or the end
    std::condition_variable listed_; // the walk: the folder it waits for is listed
    const Ahead* awaited_ = nullptr;
    size_t idle_ = 0; // listing threads waiting on work_
    // Folders waiting to be listed, a heap in walk order: the listing threads
    // always take the one the walk comes to first.
    std::vector<std::shared_ptr<Ahead>> queue_;
    size_t done_ = 0;
    bool quit_ = false;
    std::vector<std::thread> threads_; // last: they start once the rest is ready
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
    Impl(TSearchState& s, const TWalkOptions& o, const std::atomic<bool>& st, SearchObserver& obs)
        : state(s), options(o), stopped(st), observer(obs) {
        platform::ReturnLargeBlocksWhenFreed(); // each chunk of `kept`, once moved
        // Without a second thread the walk simply lists every folder itself.
        // The listing ahead takes no more than a quarter of the spare
        // descriptors, so that the walk's own trail never runs short of
        // them: one for each listing thread, the rest to hold folders open.
        const int64_t handles = options.Threads > 1 ? platform::SpareFileHandles() / 4 : 0;
        const int threads = static_cast<int>(std::min<int64_t>(options.Threads - 1, handles / 2));
        if (threads > 0) {
            try {
                lister = std::make_unique<Lister>(state.MaskList, options.ExcludedNames, stopped, threads,
                                                  handles - threads);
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
    // the queue for the listing threads; empty when they are not.
    std::vector<std::shared_ptr<Ahead>> ListAhead(const std::string& folders, uint64_t device) {
        if (!lister || folders.find('\0') + 1 == folders.size() || depth > MostDepthAhead) return {};
        const std::shared_ptr<HeldFolder> parent = lister->Hold(dir.Descriptor());
        if (!parent) return {};
        std::vector<std::shared_ptr<Ahead>> ahead = AheadOf(folders, parent, device, depth, order);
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
        // Sub-folder names are kept here, not in the listing, which the
        // visits below reuse.
        std::string folders, foldersAhead;
        std::vector<std::shared_ptr<Ahead>> below;
        if (!ahead || !lister->Take(*ahead, self.Identity, dir, entries, foldersAhead, below)) {
            dir.ReadEntries(); // a listing cut short by an error still yields what it read
            entries.assign(dir.Count(), EntryState{});
        }
        struct ReleaseBelow {
            Lister* lister;
            const std::vector<std::shared_ptr<Ahead>>& folders;
            ~ReleaseBelow() {
                if (!folders.empty()) lister->Release(folders);
            }
        } release{lister.get(), below};
        const size_t count = dir.Count();
        bool recorded = false;
        for (const std::string& mask : state.MaskList) {
            for (size_t i = 0; i < count; ++i) {
                if (!entries[i].Judged && MatchesMask(dir.Name(i), mask)) Judge(i, recorded);
                if (Stopped()) return;
            }
        }

        // Only a trash's name makes it worth asking where the volume's top is.
        bool atTop = false, topKnown = false;
        for (size_t i = 0; i < count; ++i) {
            const EntryKind kind = dir.ListedKind(i);
            if (kind == EntryKind::Unknown) Examine(i);
            if (!IsSubFolder(kind, entries[i]) || ExcludedByName(dir.Name(i), options.ExcludedNames))
                continue;
            if (!topKnown && platform::IsVolumeTrashName(dir.Name(i))) {
                atTop = dir.AtVolumeTop();
                topKnown = true;
            }
            folders.append(dir.Name(i)).push_back('\0');
        }

        if (folders != foldersAhead && !below.empty()) {
            lister->Release(below);
            below.clear();
        }
        if (below.empty()) below = ListAhead(folders, self.Identity.Device);
        const size_t pathLength = path.size();
        const size_t realLength = realPath.size();
        for (size_t at = 0, k = 0; at < folders.size(); ++k) {
            const size_t end = folders.find('\0', at);
            const std::string_view sub(folders.data() + at, end - at);
            at = end + 1;
            path.append(sub).push_back(platform::PathSeparator);
            if (realLength != 0) realPath.append(sub).push_back(platform::PathSeparator);
            order.push_back(static_cast<uint32_t>(k));
            Visit(self.Identity.Device, false, sub, atTop, below.empty() ? nullptr : below[k].get());
            order.pop_back();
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
        order.assign(1, roots++);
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
    std::vector<uint32_t> order;    // of the open folder (see Ahead)
    uint32_t roots = 0;             // chosen folders visited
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
