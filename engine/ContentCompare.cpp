// The byte-by-byte comparison reads all files of an equal-size set in step,
// one block per file per pass. After each pass a file's class is the set of
// files that agreed with it in every block so far; classes narrow pass by
// pass and a file drops out (class -1) at the first block in which it agrees
// with no other file of its class. Class numbers are handed out afresh every
// pass, in the order of each class's first file, which is what the pairwise
// "compare each file with every later one of its class" rule produces.
//
// Memory and handles stay bounded however large the set. A pass reads one
// file's block at a time and buckets it by its previous class and a hash of
// the block; it is then compared byte for byte (memcmp) with the distinct
// contents met in its bucket so far. Those contents are kept while a fixed
// budget allows; past it only their hash is kept and the block is read again
// when a later file lands in the same bucket (its hash must come out the
// same, or that file changed under us and drops out). Files beyond the handle
// budget are reopened for every block, checked again against the walk.
#include "engine/ContentCompare.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace quorvel {

namespace {

// What one read asks for: a whole block, or the whole file when it is
// smaller. Never 0 bytes, so that a read at the end still notices growth.
size_t ReadSizeFor(int64_t expectedSize) {
    return static_cast<size_t>(std::clamp<int64_t>(expectedSize, 1, ReadBlockSize));
}

// Working record of one file of a byte-by-byte set.
struct Member {
    int32_t cls = 0;  // this pass: 0 = unmatched, k >= 1 = class k, -1 = finished
    int32_t prev = 0; // class after the previous pass; -1 = takes no part
    platform::FileReader file;
    bool reopen = false;  // has no handle of its own; opened for each block
    bool changed = false; // its block read again came out different
    uint64_t hash = 0;    // of this pass's block
};

class ContentComparison {
  public:
    ContentComparison(TFileCompareArr& set, int64_t expectedSize, const std::atomic<bool>& stopped,
                      SearchObserver& observer, const TCompareLimits& limits, TFileOpener& opener)
        : set_(set), members_(set.size()), expectedSize_(expectedSize), readSize_(ReadSizeFor(expectedSize)),
          stopped_(stopped), observer_(observer), limits_(limits), opener_(opener) {}

    TCompareOutcome Prepare() {
        scratch_.resize(readSize_);
        for (size_t i = 0; i < members_.size(); ++i) {
            Member& m = members_[i];
            if (expectedSize_ < 0) {
                m.cls = m.prev = -1;
                continue;
            }
            if (kept_.size() >= limits_.Handles) {
                m.reopen = true;
                continue;
            }
            if (opener_.Open(m.file, i)) {
                m.file.AdviseSequential();
                kept_.push_back(i);
            } else if (m.file.OutOfHandles()) {
                // Leave a few handles to the rest of the process as well.
                for (int k = 0; k < 16; ++k)
                    ReleaseKept();
                m.reopen = true;
            } else {
                m.cls = m.prev = -1;
            }
        }
        return TCompareOutcome::Done;
    }

    // One pass. `more` tells whether another pass is wanted.
    TCompareOutcome Pass(bool& more) {
        more = false;
        const auto passLength =
            static_cast<size_t>(std::min<int64_t>(expectedSize_ - offset_, ReadBlockSize));
        for (Member& m : members_) {
            m.prev = m.cls;
            if (m.cls < 0) {
                m.file.Close();
                continue;
            }
            m.cls = 0;
            m.changed = false;
        }
        std::vector<size_t> first(members_.size());
        std::vector<int32_t> matches(members_.size(), 0);
        std::unordered_map<Key, std::vector<size_t>, KeyHash> buckets;
        held_.clear();
        held_.reserve(std::min(limits_.HeldBytes, members_.size() * passLength));
        heldAt_.assign(members_.size(), -1);
        againOf_ = -1;
        for (size_t i = 0; i < members_.size(); ++i) {
            Member& m = members_[i];
            if (m.prev < 0) continue;
            // A pass over a large set takes long: the window stays live and
            // a stop takes effect within one block.
            if (i > 0) observer_.Yield();
            if (stopped_.load(std::memory_order_relaxed)) return TCompareOutcome::Stopped;
            int64_t n = 0;
            const TCompareOutcome read = ReadBlock(i, scratch_.data(), n);
            if (read != TCompareOutcome::Done) return read;
            if (n != static_cast<int64_t>(passLength)) {
                // Failed, or the file changed length since the walk.
                Drop(m);
                continue;
            }
            m.hash = BlockHashOf(scratch_.data(), passLength);
            std::vector<size_t>& distinct = buckets[Key{m.prev, m.hash}];
            first[i] = i;
            for (size_t d : distinct) {
                const unsigned char* bytes = nullptr;
                const TCompareOutcome got = BytesOf(d, passLength, bytes);
                if (got != TCompareOutcome::Done) return got;
                if (bytes && std::memcmp(bytes, scratch_.data(), passLength) == 0) {
                    first[i] = d;
                    break;
                }
            }
            if (first[i] == i) {
                distinct.push_back(i);
                Hold(i, passLength);
            }
            ++matches[first[i]];
        }
        ForgetChanged(first, matches);

        int32_t next = 1;
        for (size_t i = 0; i < members_.size(); ++i) {
            Member& m = members_[i];
            if (m.prev < 0 || m.cls != 0) continue;
            if (first[i] != i)
                m.cls = members_[first[i]].cls;
            else if (matches[i] > 1)
                m.cls = next++;
        }
        for (Member& m : members_) {
            if (m.prev >= 0 && m.cls == 0) m.cls = -1;
        }
        offset_ += static_cast<int64_t>(passLength);
        more = next > 1 && passLength != 0;
        return TCompareOutcome::Done;
    }

    void Finish() {
        for (size_t i = 0; i < members_.size(); ++i) {
            set_[i].Group = members_[i].cls > 0 ? members_[i].cls : 0;
            members_[i].file.Close();
        }
    }

  private:
    struct Key {
        int32_t prev;
        uint64_t hash;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return static_cast<size_t>(k.hash ^ (static_cast<uint64_t>(k.prev) * 0x9E3779B97F4A7C15u));
        }
    };

    static void Drop(Member& m) {
        m.cls = m.prev = -1;
        m.file.Close();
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

    // Reads the block at the pass's offset into `to`; `n` = bytes read, -1
    // when the file cannot be read.
    TCompareOutcome ReadBlock(size_t i, unsigned char* to, int64_t& n) {
        Member& m = members_[i];
        if (!m.reopen) {
            n = m.file.ReadAt(to, readSize_, offset_);
            return TCompareOutcome::Done;
        }
        n = -1;
        switch (OpenFile(opener_, m.file, i, [this] { return ReleaseKept(); })) {
        case TOpened::Yes:
            break;
        case TOpened::No:
            return stopped_.load() ? TCompareOutcome::Stopped : TCompareOutcome::Done;
        case TOpened::HandedBack:
            return TCompareOutcome::OutOfHandles;
        }
        n = m.file.ReadAt(to, readSize_, offset_);
        m.file.Close();
        return TCompareOutcome::Done;
    }

    // Keeps the block just read as member i's, while the budget allows.
    void Hold(size_t i, size_t length) {
        if (length == 0 || held_.size() + length > std::max(limits_.HeldBytes, length)) return;
        heldAt_[i] = static_cast<int64_t>(held_.size());
        held_.insert(held_.end(), scratch_.begin(), scratch_.begin() + static_cast<ptrdiff_t>(length));
    }

    // Member d's block of this pass, kept or read again; null when it can no
    // longer be read or came out different (then d has changed).
    TCompareOutcome BytesOf(size_t d, size_t length, const unsigned char*& bytes) {
        bytes = nullptr;
        Member& m = members_[d];
        if (m.changed) return TCompareOutcome::Done;
        if (length == 0) {
            bytes = scratch_.data(); // nothing to compare; any valid address
            return TCompareOutcome::Done;
        }
        if (heldAt_[d] >= 0) {
            bytes = held_.data() + heldAt_[d];
            return TCompareOutcome::Done;
        }
        if (againOf_ != static_cast<int64_t>(d)) {
            again_.resize(readSize_);
            int64_t n = 0;
            const TCompareOutcome read = ReadBlock(d, again_.data(), n);
            if (read != TCompareOutcome::Done) return read;
            if (n != static_cast<int64_t>(length) || BlockHashOf(again_.data(), length) != m.hash) {
                m.changed = true;
                return TCompareOutcome::Done;
            }
            againOf_ = static_cast<int64_t>(d);
        }
        bytes = again_.data();
        return TCompareOutcome::Done;
    }

    // A file whose block changed between two reads drops out; the files that
    // matched it (each against the same hash) stay together without it.
    void ForgetChanged(std::vector<size_t>& first, std::vector<int32_t>& matches) {
        for (size_t d = 0; d < members_.size(); ++d) {
            if (!members_[d].changed) continue;
            size_t lead = d;
            for (size_t i = d + 1; i < members_.size(); ++i) {
                if (members_[i].prev < 0 || first[i] != d) continue;
                if (lead == d) lead = i;
                first[i] = lead;
                ++matches[lead];
            }
            matches[d] = 0;
            Drop(members_[d]);
        }
    }

    TFileCompareArr& set_;
    std::vector<Member> members_;
    const int64_t expectedSize_;
    const size_t readSize_;
    const std::atomic<bool>& stopped_;
    SearchObserver& observer_;
    const TCompareLimits limits_;
    TFileOpener& opener_;
    int64_t offset_ = 0;
    std::vector<size_t> kept_; // members holding a handle, in the order opened
    std::vector<unsigned char> scratch_, again_, held_;
    std::vector<int64_t> heldAt_;
    int64_t againOf_ = -1; // the member whose block is in again_
};

} // namespace

TCompareOutcome CompareFilesByContent(TFileCompareArr& set, int64_t expectedSize,
                                      const std::atomic<bool>& stopped, SearchObserver& observer,
                                      const TCompareLimits& limits, TFileOpener* opener) {
    SetOpener byPath(set, expectedSize, stopped, observer);
    ContentComparison comparison(set, expectedSize, stopped, observer, limits, opener ? *opener : byPath);
    TCompareOutcome outcome = comparison.Prepare();
    while (outcome == TCompareOutcome::Done) {
        bool more = false;
        outcome = comparison.Pass(more);
        observer.Yield();
        if (outcome == TCompareOutcome::Done && (stopped.load() || !more)) break;
    }
    if (outcome == TCompareOutcome::Done && stopped.load()) outcome = TCompareOutcome::Stopped;
    comparison.Finish();
    return outcome;
}

} // namespace quorvel
