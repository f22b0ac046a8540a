// A 128-bit hash of a file's bytes (XXH3), computed in the same reads as its
// CRC-32. The CRC-32 keeps its role (its value orders the groups), but 32 bits
// collide by chance among a few hundred thousand files and can be forged at
// will; two files are listed as duplicates only when this hash agrees too.
//
// A file larger than one block is hashed as the digest of its first block
// followed by the rest of its bytes, so that the rest can be hashed later
// from where the first block's reading left off, keeping 16 bytes per file in
// between instead of the block. Files of one size are always hashed the same
// way, so equal contents always give equal hashes.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorvel {

struct TStrongHash {
    uint64_t High = 0;
    uint64_t Low = 0;
    auto operator<=>(const TStrongHash&) const = default;
};

// The hash of a whole buffer (a file of one block or less, or a first block).
TStrongHash StrongHashOf(const void* buffer, size_t count);

// A 64-bit hash of a block, to bucket blocks before comparing their bytes.
uint64_t BlockHashOf(const void* buffer, size_t count);

// The hash of a file larger than one block: Start with its first block's
// digest, Update with the rest of its bytes in order, then Digest.
class StrongHasher {
  public:
    StrongHasher();
    ~StrongHasher();
    StrongHasher(const StrongHasher&) = delete;
    StrongHasher& operator=(const StrongHasher&) = delete;

    void Start(const TStrongHash& firstBlock);
    void Update(const void* buffer, size_t count);
    TStrongHash Digest() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace quorvel
