// Reading file contents for the comparison phase.
//
// The checksums read a file front to back in blocks of ReadBlockSize and
// yield after every block. A file counts as read only when every read
// succeeded and exactly `expectedSize` bytes came back: a file that grew or
// shrank since the walk is not the file that was sized, so it is reported
// unreadable rather than given a checksum of something else.
//
// The byte-by-byte comparison reads all files of an equal-size set in step,
// one block per file per pass. After each pass a file's class is the set of
// files that agreed with it in every block so far; classes narrow pass by
// pass and a file drops out (class -1) at the first block in which it agrees
// with no other file of its class. Class numbers are handed out afresh every
// pass, in the order of each class's first file, which is what the pairwise
// "compare each file with every later one of its class" rule produces. To
// keep a pass linear for thousands of small files, files are bucketed by a
// hash of their block within their previous class and each is checked with
// memcmp against the bucket's distinct contents only; the classes and their
// numbers come out the same as the pairwise rule's.
//
// Handles: every file of a set stays open while the process has handles to
// spare. When opening runs into the open-file limit (after raising it), some
// files give their handle back and are reopened for each block at the offset
// of the pass instead, so a set larger than the limit is still compared whole.
#include "engine/ContentCompare.h"

#include "engine/Crc32.h"
#include "platform/FileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvel {

namespace {

// What one read asks for: a whole block, or the whole file when it is
// smaller. Never 0 bytes, so that a read at the end still notices growth.
size_t ReadSizeFor(int64_t expectedSize) {
    return static_cast<size_t>(std::clamp<int64_t>(expectedSize, 1, ReadBlockSize));
}

bool OutOfHandles(const platform::FileReader& file) {
    return file.OpenError() == EMFILE || file.OpenError() == ENFILE;
}

} // namespace

bool FileCrc32(const std::string& path, int64_t expectedSize, uint32_t& crc, const std::atomic<bool>& stopped,
               SearchObserver& observer) {
    crc = 0;
    platform::FileReader file;
    if (expectedSize < 0 || !file.Open(path) || file.Size() != expectedSize) return false;
    file.AdviseSequential();
    std::vector<unsigned char> buffer(ReadSizeFor(expectedSize));
    uint32_t running = 0xFFFFFFFFu;
    int64_t total = 0;
    for (;;) {
        const int64_t n = file.Read(buffer.data(), buffer.size());
        if (n < 0) return false;
        running = UpdateCrc32(buffer.data(), static_cast<size_t>(n), running);
        total += n;
        observer.Yield();
        if (stopped.load() || total > expectedSize) return false;
        // A short count means the end of the file was reached.
        if (static_cast<size_t>(n) < buffer.size()) break;
    }
    if (total != expectedSize) return false;
    crc = ~running;
    return true;
}

bool FirstBlockCrc32(const std::string& path, int64_t expectedSize, uint32_t& crc,
                     const std::atomic<bool>& stopped, SearchObserver& observer) {
    crc = 0;
    platform::FileReader file;
    if (expectedSize < 0 || !file.Open(path) || file.Size() != expectedSize) return false;
    const size_t want = static_cast<size_t>(std::min<int64_t>(expectedSize, ReadBlockSize));
    std::vector<unsigned char> buffer(ReadSizeFor(expectedSize));
    const int64_t n = file.Read(buffer.data(), want);
    file.Close();
    if (n != static_cast<int64_t>(want)) return false;
    crc = ~UpdateCrc32(buffer.data(), want, 0xFFFFFFFFu);
    observer.Yield();
    return !stopped.load();
}

namespace {

// Working record of one file of a byte-by-byte set.
struct Member {
    int32_t cls = 0;  // this pass: 0 = unmatched, k >= 1 = class k, -1 = finished
    int32_t prev = 0; // class after the previous pass; -1 = takes no part
    platform::FileReader file;
    bool reopen = false; // has no handle of its own; opened for each block
    std::vector<unsigned char> buffer;

    void Finish() {
        file.Close();
        std::vector<unsigned char>().swap(buffer);
    }
};

class ContentComparison {
  public:
    ContentComparison(TFileCompareArr& set, int64_t expectedSize)
        : set_(set), members_(set.size()), expectedSize_(expectedSize), readSize_(ReadSizeFor(expectedSize)) {
    }

    void Prepare() {
        for (size_t i = 0; i < members_.size(); ++i) {
            Member& m = members_[i];
            const bool opened = expectedSize_ >= 0 && Acquire(m, set_[i].Path);
            if (!opened) {
                m.cls = m.prev = -1;
                continue;
            }
            if (m.reopen) {
                m.file.Close();
            } else {
                m.file.AdviseSequential();
                kept_.push_back(i);
            }
        }
    }

    // One pass; false when no further pass is wanted (ignoring a stop).
    bool Pass() {
        const auto passLength =
            static_cast<size_t>(std::min<int64_t>(expectedSize_ - offset_, ReadBlockSize));
        for (size_t i = 0; i < members_.size(); ++i) {
            Member& m = members_[i];
            m.prev = m.cls;
            if (m.cls < 0) {
                m.Finish();
                continue;
            }
            m.cls = 0;
            if (ReadBlock(m, set_[i].Path) != static_cast<int64_t>(passLength)) {
                // Failed, or the file changed length since the walk.
                m.cls = m.prev = -1;
                m.Finish();
            }
        }
        const int32_t handedOut = AssignClasses(passLength);
        for (Member& m : members_) {
            if (m.prev >= 0 && m.cls == 0) m.cls = -1;
        }
        offset_ += static_cast<int64_t>(passLength);
        return handedOut > 0 && passLength != 0;
    }

    void Finish() {
        for (size_t i = 0; i < members_.size(); ++i) {
            set_[i].Group = members_[i].cls > 0 ? members_[i].cls : 0;
            members_[i].Finish();
        }
    }

  private:
    // Opens the member's file and checks its length. When the process is out
    // of handles, files kept open give theirs back one by one until this one
    // can be opened; the member then reads by reopening.
    bool Acquire(Member& m, const std::string& path) {
        for (;;) {
            if (m.file.Open(path)) {
                if (m.file.Size() == expectedSize_) return true;
                m.file.Close();
                return false;
            }
            if (!OutOfHandles(m.file)) return false;
            m.reopen = true;
            if (!shortOfHandles_) {
                // Leave a few handles to the rest of the process as well.
                shortOfHandles_ = true;
                for (int k = 0; k < 16; ++k)
                    ReleaseKept();
            }
            if (!ReleaseKept()) return false;
        }
    }

    bool ReleaseKept() {
        while (!kept_.empty()) {
            Member& k = members_[kept_.back()];
            kept_.pop_back();
            if (k.file.IsOpen()) {
                k.file.Close();
                k.reopen = true;
                return true;
            }
        }
        return false;
    }

    // Reads the block at the pass's offset; -1 when it cannot be read.
    int64_t ReadBlock(Member& m, const std::string& path) {
        if (m.buffer.empty()) m.buffer.resize(readSize_);
        if (!m.reopen) return m.file.Read(m.buffer.data(), m.buffer.size());
        if (!Acquire(m, path)) return -1;
        const int64_t n = m.file.Seek(offset_) ? m.file.Read(m.buffer.data(), m.buffer.size()) : -1;
        m.file.Close();
        return n;
    }

    // Gives every file that agrees with another file of its previous class
    // the class number of that content; returns how many numbers were used.
    int32_t AssignClasses(size_t length) {
        std::vector<int32_t> classSize;
        for (const Member& m : members_) {
            if (m.prev >= 0 && m.cls == 0) {
                if (static_cast<size_t>(m.prev) >= classSize.size())
                    classSize.resize(static_cast<size_t>(m.prev) + 1, 0);
                ++classSize[static_cast<size_t>(m.prev)];
            }
        }
        // Bucket key: previous class and a hash of the block. Small classes
        // skip the hashing; a short linear scan with memcmp is cheaper.
        struct Key {
            int32_t prev;
            size_t hash;
            bool operator==(const Key&) const = default;
        };
        struct KeyHash {
            size_t operator()(const Key& k) const {
                return k.hash ^ (static_cast<size_t>(k.prev) * 0x9E3779B97F4A7C15u);
            }
        };
        std::unordered_map<Key, std::vector<size_t>, KeyHash> buckets;
        std::vector<size_t> first(members_.size());       // first file of the same content
        std::vector<int32_t> matches(members_.size(), 0); // files sharing that content
        for (size_t i = 0; i < members_.size(); ++i) {
            const Member& m = members_[i];
            if (m.prev < 0 || m.cls != 0) continue;
            size_t hash = 0;
            if (classSize[static_cast<size_t>(m.prev)] > 8)
                hash = std::hash<std::string_view>{}(
                    std::string_view(reinterpret_cast<const char*>(m.buffer.data()), length));
            std::vector<size_t>& distinct = buckets[Key{m.prev, hash}];
            first[i] = i;
            for (size_t d : distinct) {
                if (std::memcmp(members_[d].buffer.data(), m.buffer.data(), length) == 0) {
                    first[i] = d;
                    break;
                }
            }
            if (first[i] == i) distinct.push_back(i);
            ++matches[first[i]];
        }
        int32_t next = 1;
        for (size_t i = 0; i < members_.size(); ++i) {
            Member& m = members_[i];
            if (m.prev < 0 || m.cls != 0) continue;
            if (first[i] != i)
                m.cls = members_[first[i]].cls;
            else if (matches[i] > 1)
                m.cls = next++;
        }
        return next - 1;
    }

    TFileCompareArr& set_;
    std::vector<Member> members_;
    int64_t expectedSize_;
    size_t readSize_;
    int64_t offset_ = 0;
    std::vector<size_t> kept_; // members holding a handle, in the order opened
    bool shortOfHandles_ = false;
};

} // namespace

void CompareFilesByContent(TFileCompareArr& set, int64_t expectedSize, const std::atomic<bool>& stopped,
                           SearchObserver& observer) {
    ContentComparison comparison(set, expectedSize);
    comparison.Prepare();
    for (;;) {
        const bool more = comparison.Pass();
        observer.Yield();
        if (stopped.load() || !more) break;
    }
    comparison.Finish();
}

} // namespace quorvel
