#include "engine/StrongHash.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace quorvel {

struct StrongHasher::State {
    XXH3_state_t xxh;
};

namespace {

TStrongHash FromDigest(const XXH128_hash_t& d) {
    return TStrongHash{d.high64, d.low64};
}

} // namespace

TStrongHash StrongHashOf(const void* buffer, size_t count) {
    return FromDigest(XXH3_128bits(buffer, count));
}

StrongHasher::StrongHasher() : state_(std::make_unique<State>()) {}

StrongHasher::~StrongHasher() = default;

void StrongHasher::Start(const TStrongHash& firstBlock) {
    XXH3_128bits_reset(&state_->xxh);
    const uint64_t words[2] = {firstBlock.High, firstBlock.Low};
    XXH3_128bits_update(&state_->xxh, words, sizeof words);
}

void StrongHasher::Update(const void* buffer, size_t count) {
    XXH3_128bits_update(&state_->xxh, buffer, count);
}

TStrongHash StrongHasher::Digest() const {
    return FromDigest(XXH3_128bits_digest(&state_->xxh));
}

} // namespace quorvel
