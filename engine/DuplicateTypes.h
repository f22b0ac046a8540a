// The records and arrays in which the whole program keeps what it knows about
// files, the search state owned by the main window, and the global state the
// windows and dialogs hand to each other. Plain data: no locking; everything
// here is touched on the user-interface thread only (Stopped is atomic so that
// worker threads reading ahead may honour it too).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Device numbers are few: a record keeps the index of its device in this
// process's table of those seen (which never forgets one) instead of the
// number. Index 0 is device 0. Throws std::bad_alloc when the table is full.
uint32_t DeviceSlotOf(uint64_t device);
uint64_t DeviceOfSlot(uint32_t slot) noexcept;

// A file name as a record holds it, in 16 bytes where a std::string takes 32
// (a search may hold a million): up to 15 bytes inside, longer ones on the
// heap; always followed by a NUL. Native bytes, copied by value.
class TFileName {
  public:
    TFileName() noexcept { SetEmpty(); }
    TFileName(std::string_view text) {
        SetEmpty();
        assign(text);
    }
    TFileName(const std::string& text) : TFileName(std::string_view(text)) {}
    TFileName(const char* text) : TFileName(std::string_view(text)) {}
    TFileName(const TFileName& other) : TFileName(other.view()) {}
    TFileName(TFileName&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.SetEmpty();
    }
    TFileName& operator=(const TFileName& other) { return assign(other.view()); }
    TFileName& operator=(TFileName&& other) noexcept;
    ~TFileName() { Free(); }

    TFileName& assign(std::string_view text);

    size_t size() const noexcept {
        return OnHeap() ? HeapSize() : InlineRoom - static_cast<unsigned char>(bytes_[InlineRoom]);
    }
    bool empty() const noexcept { return size() == 0; }
    const char* data() const noexcept { return OnHeap() ? HeapData() : bytes_; }
    const char* c_str() const noexcept { return data(); }
    char front() const noexcept { return data()[0]; }
    char operator[](size_t i) const noexcept { return data()[i]; }
    std::string_view view() const noexcept { return {data(), size()}; }
    operator std::string_view() const noexcept { return view(); }
    operator std::string() const { return std::string(view()); }

    friend bool operator==(const TFileName& a, const TFileName& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const TFileName& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const TFileName& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const TFileName& a, const char* b) noexcept { return a.view() == b; }
    friend std::string operator+(std::string a, const TFileName& b) { return a.append(b.view()); }
    friend std::string operator+(const char* a, const TFileName& b) {
        return std::string(a).append(b.view());
    }

  private:
    static constexpr size_t InlineRoom = 15;
    static constexpr unsigned char HeapTag = 0xff;

    bool OnHeap() const noexcept { return static_cast<unsigned char>(bytes_[InlineRoom]) == HeapTag; }
    const char* HeapData() const noexcept {
        const char* p;
        std::memcpy(&p, bytes_, sizeof p);
        return p;
    }
    size_t HeapSize() const noexcept {
        uint32_t n;
        std::memcpy(&n, bytes_ + sizeof(char*), sizeof n);
        return n;
    }
    // The last byte counts the room left inside, so a full 15 bytes end in the NUL.
    void SetEmpty() noexcept {
        bytes_[0] = '\0';
        bytes_[InlineRoom] = static_cast<char>(InlineRoom);
    }
    void Free() noexcept {
        if (OnHeap()) delete[] HeapData();
    }

    alignas(8) char bytes_[16];
};

std::ostream& operator<<(std::ostream& out, const TFileName& name);

// One file found by the walk.
// The fields are ordered so that no padding is left, and our own are packed:
// a large search holds a million of these.
struct TFileInfoType {
    int64_t Size = 0;             // bytes
    TFileName Name;               // file name without folder, native bytes
    uint64_t Inode = 0;           // with Device(), the file's identity as the walk saw it: its bytes
                                  // count only when the opened file is still this one
    int64_t ModifyNs = 0;         // modification and change times in nanoseconds: with the
    int64_t ChangeNs = 0;         // size and identity they tell whether the file was written since
    int32_t FileDate = 0;         // DOS date-time in local time: date word high, time word low; 0 = unknown
    uint32_t Attributes = 0;      // faReadOnly, faHidden, ... as the walk saw them
    uint32_t Crc = 0;             // working field of the comparison
    int32_t DirIndex = 0;         // index into PathList
    int32_t Group = 0;            // 1-based group number once in DupList
    uint32_t DeviceSlot : 24 = 0; // see DeviceSlotOf
    bool Checked : 1 = false;
    bool Deleted : 1 = false;
    bool Candidate : 1 = false;
    bool Unreadable : 1 = false; // working flag of the comparison: could not be read whole, never listed
    bool Linked : 1 = false;     // replaced by a link to its group's kept copy (and so Deleted too: done)

    uint64_t Device() const noexcept { return DeviceOfSlot(DeviceSlot); }
    void SetDevice(uint64_t device) { DeviceSlot = DeviceSlotOf(device) & 0xffffff; }
};
static_assert(sizeof(TFileInfoType) == 72);

// One file of a set compared byte by byte.
struct TFileCompare {
    int32_t Index = 0; // index in ScanList
    int32_t Group = 0; // 0 = no twin or unreadable; k >= 1 = content class k
    std::string Path;
    uint64_t Device = 0; // as the walk saw the file; Inode 0 = not checked
    uint64_t Inode = 0;
};

struct TSortEntry {
    int32_t Index = 0; // DupList index shown in this row
    int32_t Band = 0;  // parity selects the row background
};

using TStringArr = std::vector<std::string>;
using TFileList = std::vector<TFileInfoType>;
using TSortList = std::vector<TSortEntry>;
using TFileCompareArr = std::vector<TFileCompare>;
using TIntArr = std::vector<int32_t>;
using TDirectoryList = std::vector<std::string>;

// Attribute bits as the listing reports them.
inline constexpr uint32_t faReadOnly = 0x01;
inline constexpr uint32_t faHidden = 0x02;
inline constexpr uint32_t faVolumeId = 0x08;
inline constexpr uint32_t faDirectory = 0x10;

// High index of a list: its size minus one, -1 when empty.
template <class V> inline int32_t HighOf(const V& list) {
    return static_cast<int32_t>(list.size()) - 1;
}

// Digit grouping and separators used for every count shown as "#,##0" and for
// the decimals of size texts. The window fills it from the system locale.
struct LocaleFormat {
    std::string ThousandSeparator = ",";
    std::string DecimalSeparator = ".";
};

// Global state shared by the windows and dialogs.
struct TGlobalState {
    std::atomic<bool> Stopped{true};
    bool CompareMode = false; // false = CRC-32 plus size, true = byte by byte
    bool SaveProgramState = true;
    // CRC mode: checksums remembered between searches, in a cache of at
    // most this many MiB.
    bool RememberChecksums = false;
    int32_t ChecksumCacheMiB = 256;
    uint8_t MaskEditMode = 0;   // 0 = add, 1 = edit
    uint8_t DialogAccepted = 0; // 0 = cancelled, otherwise the dialog's choice
    // The delete dialog's third choice (DialogAccepted 3): the kind of link,
    // 0 clone, 1 hard link, 2 symbolic link (platform::TLinkKind).
    uint8_t LinkKind = 1;
    // The settings dialog's exclusion list, carried into every search.
    std::vector<std::string> ExcludedFolders; // native bytes
    std::vector<std::string> ExcludedNames;   // folder name patterns
    std::string DialogPath;
    std::string RenameAffix;
    int32_t ActionFileCount = 0;
};

// The search state of the main window: rebuilt by every search, then read and
// changed in place by the results list, the file actions and the export.
struct TSearchState {
    TFileList ScanList;
    // Files the walk has kept and not yet moved into ScanList.
    int32_t WalkedFiles = 0;
    TStringArr PathList; // every entry ends with the path separator
    // For each PathList entry, how many of its bytes are the chosen folder it
    // was found under: the file actions follow links only within that part.
    // An entry without one is opened as its whole text says.
    std::vector<uint32_t> PathRootLengths;
    // For each PathList entry, whether it lies in a reference folder: its
    // files are never marked. Missing entries are not.
    std::vector<uint8_t> PathReference;
    TFileList DupList;
    TStringArr MaskList;
    TSortList ViewList;

    int32_t DupCount = 0; // room reserved in DupList during a search

    int64_t OriginalsSize = 0;
    int64_t DuplicatesSize = 0;
    // Groups found whose every file lies in a reference folder: nothing in
    // them could be acted on, so they are not listed.
    int32_t ReferenceGroupsLeftOut = 0;
    int64_t MinSize = 0;
    int64_t MaxSize = -1; // negative = no upper bound

    // Read by the status timer while the search yields.
    std::string TotalFilesText = "0"; // what the files-collected label shows
    bool ComparePhase = false;
    std::string CompareFile;
    std::string CurrentItem;
    int64_t StartTick = 0; // milliseconds, TickCount()

    // Folders the protect-folders switch keeps the walk out of, each ending
    // with the separator.
    TStringArr SystemFolders;
    LocaleFormat Format;
    int32_t AnchorRow = -1;
    // What the results list keeps beside DupList, one value per record (the
    // ranks and sorted orders of its columns), holds while this number is
    // unchanged. Whoever changes DupList's rows (adds, removes or reorders
    // records), a record's Name, DirIndex, FileDate or Group, or PathList's
    // texts calls ListChanged(): the search, RemoveDeletedFiles and releasing
    // the lists do. Marks and the Deleted and Linked flags (a file action, a
    // row brought back by undo) need no call.
    uint64_t ListGeneration = 0;
    void ListChanged() { ++ListGeneration; }

    int32_t ScanHigh() const { return HighOf(ScanList); }
    int32_t PathHigh() const { return HighOf(PathList); }
    int32_t DupHigh() const { return HighOf(DupList); }

    std::string FullPath(const TFileInfoType& f) const { return PathList[f.DirIndex] + f.Name; }
    // CompareFile = FullPath(f), in the string's own room: set for every file read.
    void SetCompareFile(const TFileInfoType& f) {
        CompareFile.assign(PathList[static_cast<size_t>(f.DirIndex)]).append(f.Name.view());
    }
    bool IsReference(const TFileInfoType& f) const {
        const auto i = static_cast<size_t>(f.DirIndex);
        return i < PathReference.size() && PathReference[i] != 0;
    }
    size_t RootLength(int32_t dirIndex) const {
        const auto i = static_cast<size_t>(dirIndex);
        return i < PathRootLengths.size() ? PathRootLengths[i] : PathList[i].size();
    }
};

} // namespace quorvel
