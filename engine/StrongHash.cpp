#include "engine/StrongHash.h"

#define XXH_STATIC_LINKING_ONLY // the state's layout, to hold it by value
#include <xxhash.h>
#if defined(__x86_64__) || defined(__i386__)
// The library picks SSE2, AVX2 or AVX-512 at run time, as the CRC-32 does.
#include <xxh_x86dispatch.h>
#define QUORVEL_XXH(name) name##_dispatch
#else
#define QUORVEL_XXH(name) name
#endif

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
    return FromDigest(QUORVEL_XXH(XXH3_128bits)(buffer, count));
}

uint64_t BlockHashOf(const void* buffer, size_t count) {
    return QUORVEL_XXH(XXH3_64bits)(buffer, count);
}

StrongHasher::StrongHasher() : state_(std::make_unique<State>()) {}

StrongHasher::~StrongHasher() = default;

void StrongHasher::Start(const TStrongHash& firstBlock) {
    XXH3_128bits_reset(&state_->xxh);
    const uint64_t words[2] = {firstBlock.High, firstBlock.Low};
    QUORVEL_XXH(XXH3_128bits_update)(&state_->xxh, words, sizeof words);
}

void StrongHasher::Update(const void* buffer, size_t count) {
    QUORVEL_XXH(XXH3_128bits_update)(&state_->xxh, buffer, count);
}

TStrongHash StrongHasher::Digest() const {
    return FromDigest(XXH3_128bits_digest(&state_->xxh));
}

} // namespace quorvel
