// What a search may remember of a file's checksums between searches, and the
// key under which it does: the file's identity and times as the walk saw
// them. A file whose key differs in any field is a different file for this
// purpose and is read again; a remembered value is only ever used for the
// exact key it was stored under.
//
// Only the CRC mode asks: byte by byte always compares the bytes.
//
// Errors: a memory that cannot answer (not there, damaged, busy) answers
// "not remembered" and forgets what it is told; the search never fails nor
// changes its groups because of it.
//
// Threading: the search's thread only.
#pragma once

#include "engine/RunReader.h"

#include <cstdint>

namespace quorvel {

struct TChecksumKey {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifyNs = 0;
    int64_t ChangeNs = 0;
};

class ChecksumMemory {
  public:
    virtual ~ChecksumMemory() = default;
    // Fills the first-block values (FirstCrc, FirstStrong, FirstRead) and the
    // whole-file values (Crc, Strong, Read) remembered for `key`, whichever
    // are; leaves the rest of `values` alone. False when nothing is.
    virtual bool Recall(const TChecksumKey& key, TFileValues& values) = 0;
    // Keeps whichever of those values `values` holds (FirstRead, Read) for
    // `key`.
    virtual void Remember(const TChecksumKey& key, const TFileValues& values) = 0;
};

} // namespace quorvel
