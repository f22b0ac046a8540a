// CRC-32 (reflected polynomial 0xEDB88320) by folding with carry-less
// multiplication, after Intel's "Fast CRC Computation for Generic Polynomials
// Using PCLMULQDQ".
//
// Algorithm: the data is taken in 128-bit lanes. A lane that lies N bits
// before another is moved forward onto it by multiplying its two 64-bit
// halves with x^(N+32) and x^(N-32) mod P (bit-reflected) and XOR-ing the two
// products into the later lane; this keeps the CRC unchanged. Several lanes
// are carried side by side (4 x 128 bits with SSE, 4 x 512 bits with
// AVX-512) so that the multiplier's latency is hidden, then folded into one
// lane, reduced to 64 bits and Barrett-reduced to 32. Pieces shorter than a
// lane, and whole inputs too short to pay for the set-up, go through the table.
//
// The routines carry target attributes, so the rest of the build needs no
// -m flags; Crc32ClmulRoutine decides at run time which one this processor
// can run.
#include "engine/Crc32Clmul.h"

#include "engine/Crc32.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUORVEL_HAVE_CLMUL 1
#endif

namespace quorvel {

namespace {

// x^n mod P in normal bit order, P = 0x104C11DB7.
constexpr uint64_t XPowModP(int n) {
    uint64_t r = 1;
    for (int i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x100000000ull) r ^= 0x104C11DB7ull;
    }
    return r;
}

constexpr uint64_t Reflect32(uint64_t v) {
    uint64_t r = 0;
    for (int i = 0; i < 32; ++i)
        if (v & (1ull << i)) r |= 1ull << (31 - i);
    return r;
}

// The multiplier for a reflected 64-bit half that is to move `n` bits forward.
constexpr uint64_t FoldConstant(int n) {
    return Reflect32(XPowModP(n)) << 1;
}

// Fold distances: 4 x 128 bits (one SSE round), 128 bits (one lane), 4 x 512
// bits (one AVX-512 round); k5 takes 64 bits to 32.
constexpr uint64_t K1 = FoldConstant(512 + 32), K2 = FoldConstant(512 - 32);
constexpr uint64_t K3 = FoldConstant(128 + 32), K4 = FoldConstant(128 - 32);
constexpr uint64_t K5 = FoldConstant(64);
constexpr uint64_t K2048Lo = FoldConstant(2048 + 32), K2048Hi = FoldConstant(2048 - 32);
// Barrett: P' and u = floor(x^64 / P), both reflected to 33 bits.
constexpr uint64_t PolyP = 0x1DB710641ull, PolyU = 0x1F7011641ull;
static_assert(K1 == 0x154442BD4ull && K2 == 0x1C6E41596ull && K3 == 0x1751997D0ull && K4 == 0x0CCAA009Eull &&
              K5 == 0x163CD6124ull);

} // namespace

#ifdef QUORVEL_HAVE_CLMUL

namespace {

#define QUORVEL_SSE_TARGET __attribute__((target("pclmul,sse4.1")))
#define QUORVEL_AVX512_TARGET __attribute__((target("avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1")))

QUORVEL_SSE_TARGET inline __m128i Load128(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

QUORVEL_SSE_TARGET inline __m128i Fold128(__m128i x, __m128i k, __m128i next) {
    const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// Folds the remaining whole lanes into `x`, then reduces it to the 32-bit
// running value. `count` is a multiple of 16.
QUORVEL_SSE_TARGET uint32_t FinishLanes(__m128i x, const unsigned char* p, size_t count) {
    const __m128i k3k4 = _mm_set_epi64x(static_cast<long long>(K4), static_cast<long long>(K3));
    for (; count >= 16; p += 16, count -= 16)
        x = Fold128(x, k3k4, Load128(p));

    // 128 -> 64 bits.
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i t = _mm_clmulepi64_si128(x, k3k4, 0x10);
    x = _mm_xor_si128(_mm_srli_si128(x, 8), t);
    const __m128i k5 = _mm_set_epi64x(0, static_cast<long long>(K5));
    t = _mm_srli_si128(x, 4);
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32), k5, 0x00), t);

    // Barrett reduction, 64 -> 32 bits.
    const __m128i poly = _mm_set_epi64x(static_cast<long long>(PolyU), static_cast<long long>(PolyP));
    t = _mm_and_si128(x, mask32);
    t = _mm_clmulepi64_si128(t, poly, 0x10);
    t = _mm_and_si128(t, mask32);
    t = _mm_clmulepi64_si128(t, poly, 0x00);
    x = _mm_xor_si128(x, t);
    return static_cast<uint32_t>(_mm_extract_epi32(x, 1));
}

// `count` >= 64 and a multiple of 16.
QUORVEL_SSE_TARGET uint32_t FoldSse(const unsigned char* p, size_t count, uint32_t crc) {
    __m128i x1 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load128(p + 16);
    __m128i x3 = Load128(p + 32);
    __m128i x4 = Load128(p + 48);
    p += 64;
    count -= 64;
    const __m128i k1k2 = _mm_set_epi64x(static_cast<long long>(K2), static_cast<long long>(K1));
    for (; count >= 64; p += 64, count -= 64) {
        x1 = Fold128(x1, k1k2, Load128(p));
        x2 = Fold128(x2, k1k2, Load128(p + 16));
        x3 = Fold128(x3, k1k2, Load128(p + 32));
        x4 = Fold128(x4, k1k2, Load128(p + 48));
    }
    const __m128i k3k4 = _mm_set_epi64x(static_cast<long long>(K4), static_cast<long long>(K3));
    x1 = Fold128(x1, k3k4, x2);
    x1 = Fold128(x1, k3k4, x3);
    x1 = Fold128(x1, k3k4, x4);
    return FinishLanes(x1, p, count);
}

QUORVEL_AVX512_TARGET inline __m512i Load512(const unsigned char* p) {
    return _mm512_loadu_si512(p);
}

// {lo, hi} in every 128-bit lane.
QUORVEL_AVX512_TARGET inline __m512i Broadcast512(uint64_t lo, uint64_t hi) {
    const auto l = static_cast<long long>(lo), h = static_cast<long long>(hi);
    return _mm512_set_epi64(h, l, h, l, h, l, h, l);
}

QUORVEL_AVX512_TARGET inline __m512i Fold512(__m512i x, __m512i k, __m512i next) {
    const __m512i lo = _mm512_clmulepi64_epi128(x, k, 0x00);
    const __m512i hi = _mm512_clmulepi64_epi128(x, k, 0x11);
    return _mm512_ternarylogic_epi64(lo, hi, next, 0x96); // lo ^ hi ^ next
}

// `count` >= 256 and a multiple of 16.
QUORVEL_AVX512_TARGET uint32_t FoldAvx512(const unsigned char* p, size_t count, uint32_t crc) {
    __m512i x0 =
        _mm512_xor_si512(Load512(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
    __m512i x1 = Load512(p + 64);
    __m512i x2 = Load512(p + 128);
    __m512i x3 = Load512(p + 192);
    p += 256;
    count -= 256;
    const __m512i k2048 = Broadcast512(K2048Lo, K2048Hi);
    for (; count >= 256; p += 256, count -= 256) {
        x0 = Fold512(x0, k2048, Load512(p));
        x1 = Fold512(x1, k2048, Load512(p + 64));
        x2 = Fold512(x2, k2048, Load512(p + 128));
        x3 = Fold512(x3, k2048, Load512(p + 192));
    }
    const __m512i k512 = Broadcast512(K1, K2);
    x0 = Fold512(x0, k512, x1);
    x0 = Fold512(x0, k512, x2);
    x0 = Fold512(x0, k512, x3);
    for (; count >= 64; p += 64, count -= 64)
        x0 = Fold512(x0, k512, Load512(p));

    const __m128i k3k4 = _mm_set_epi64x(static_cast<long long>(K4), static_cast<long long>(K3));
    alignas(64) unsigned char lanes[64];
    _mm512_store_si512(lanes, x0);
    __m128i x = Load128(lanes);
    x = Fold128(x, k3k4, Load128(lanes + 16));
    x = Fold128(x, k3k4, Load128(lanes + 32));
    x = Fold128(x, k3k4, Load128(lanes + 48));
    return FinishLanes(x, p, count);
}

} // namespace

bool HasCrc32Pclmul() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

bool HasCrc32Vpclmul() {
    static const bool has = HasCrc32Pclmul() && __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("vpclmulqdq");
    return has;
}

uint32_t UpdateCrc32Pclmul(const void* buffer, size_t count, uint32_t crc) {
    const auto* p = static_cast<const unsigned char*>(buffer);
    if (count < 64) return UpdateCrc32Table(p, count, crc);
    const size_t whole = count & ~size_t{15};
    crc = FoldSse(p, whole, crc);
    return UpdateCrc32Table(p + whole, count - whole, crc);
}

uint32_t UpdateCrc32Vpclmul(const void* buffer, size_t count, uint32_t crc) {
    const auto* p = static_cast<const unsigned char*>(buffer);
    if (count < 512) return UpdateCrc32Pclmul(p, count, crc);
    const size_t whole = count & ~size_t{15};
    crc = FoldAvx512(p, whole, crc);
    return UpdateCrc32Table(p + whole, count - whole, crc);
}

Crc32ClmulFunc Crc32ClmulRoutine() {
    if (HasCrc32Vpclmul()) return UpdateCrc32Vpclmul;
    if (HasCrc32Pclmul()) return UpdateCrc32Pclmul;
    return nullptr;
}

#else // no carry-less multiply on this architecture

bool HasCrc32Pclmul() {
    return false;
}
bool HasCrc32Vpclmul() {
    return false;
}
uint32_t UpdateCrc32Pclmul(const void* buffer, size_t count, uint32_t crc) {
    return UpdateCrc32Table(buffer, count, crc);
}
uint32_t UpdateCrc32Vpclmul(const void* buffer, size_t count, uint32_t crc) {
    return UpdateCrc32Table(buffer, count, crc);
}
Crc32ClmulFunc Crc32ClmulRoutine() {
    return nullptr;
}

#endif

} // namespace quorvel
