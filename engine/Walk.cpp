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
#include "engine/Walk.h"

#include "platform/Directory.h"
#include "platform/FileSystem.h"
#include "platform/TextCompare.h"
#include "platform/TrashFolders.h"

#include <algorithm>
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
    // What the current listing has learnt about one entry.
    struct EntryState {
        bool Judged = false; // a mask matched it and the filters have spoken
        bool Examined = false;
        bool Examinable = false;
        EntryStatus Status;
    };

    Impl(TSearchState& s, const TWalkOptions& o, const std::atomic<bool>& st, SearchObserver& obs)
        : state(s), options(o), stopped(st), observer(obs) {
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
            if (!folder.empty() && dir.Open(folder, true) && dir.Status(status)) identities.push_back(status.Identity);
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
        TFileInfoType& rec = state.ScanList.emplace_back();
        rec.FileDate = platform::DosDateTimeFromTime(st->ModifyTime);
        rec.Size = st->Size;
        rec.Attributes = (st->OwnerWritable ? 0u : faReadOnly) | (name.front() == '.' ? faHidden : 0u);
        rec.Name.assign(name);
        rec.Device = st->Identity.Device;
        rec.Inode = st->Identity.Inode;
        rec.ModifyNs = st->ModifyNs;
        rec.ChangeNs = st->ChangeNs;
        rec.DirIndex = state.PathHigh();
    }

    // One folder, then everything below it. A chosen folder (`root`) is
    // opened by its path, a link followed; any other is entered by its `name`
    // from the folder it was listed in (`parentAtTop` tells whether that one
    // is the top folder of its volume), never through a link.
    void Visit(uint64_t parentDevice, bool root, std::string_view name = {}, bool parentAtTop = false) {
        if (Stopped() || IsProtected()) return;
        observer.Yield();
        if (Stopped()) return;
        if (root ? !dir.Open(path, true) : !dir.Enter(name)) return;
        SearchOpenFolder(parentDevice, root, name, parentAtTop);
        if (root)
            dir.Close();
        else
            dir.Leave();
    }

    // The open folder: its files, then its sub-folders.
    void SearchOpenFolder(uint64_t parentDevice, bool root, std::string_view name, bool parentAtTop) {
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
        dir.ReadEntries(); // a listing cut short by an error still yields what it read

        const size_t count = dir.Count();
        entries.assign(count, EntryState{});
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

        const size_t pathLength = path.size();
        const size_t realLength = realPath.size();
        for (size_t at = 0; at < folders.size();) {
            const size_t end = folders.find('\0', at);
            const std::string_view sub(folders.data() + at, end - at);
            at = end + 1;
            path.append(sub).push_back(platform::PathSeparator);
            if (realLength != 0) realPath.append(sub).push_back(platform::PathSeparator);
            Visit(self.Identity.Device, false, sub, atTop);
            path.resize(pathLength);
            realPath.resize(realLength);
            if (Stopped()) return;
        }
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

    std::string path;     // the folder being visited, ending with the separator
    std::string realPath; // the same with links resolved; empty when unknown
    uint32_t rootLength = 0; // of the chosen folder at the start of `path`
    platform::Directory dir;
    std::vector<EntryState> entries;

    IdentitySet visitedFolders;
    IdentitySet collectedFiles;
    std::vector<std::pair<uint64_t, bool>> pseudoDevices;
};

Walker::Walker(TSearchState& state, const TWalkOptions& options, const std::atomic<bool>& stopped,
               SearchObserver& observer)
    : impl_(std::make_unique<Impl>(state, options, stopped, observer)) {}

Walker::~Walker() = default;

void Walker::SearchDirectory(const std::string& folder) {
    impl_->VisitRoot(folder.empty() ? platform::GetDriveFolder(0) : folder);
}

} // namespace quorvel
