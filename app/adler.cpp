#include "app/adler.h"

#include <zlib.h>

#include <algorithm>

#include "support/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t adlerbase = 65521;
// The most bytes after which the sums, taken modulo adlerbase before, still fit 32 bits.
constexpr size_t adlerrun = 5552;
// 32-byte blocks in such a run.
constexpr size_t runblocks = adlerrun / 32;

#if defined(__x86_64__)
__attribute__((target("avx2"))) uint32_t lanesum(__m256i v) {
    const __m128i half = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    const __m128i pair = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0x4E));
    return (uint32_t)_mm_cvtsi128_si32(_mm_add_epi32(pair, _mm_shuffle_epi32(pair, 0xB1)));
}

// Blocks of 32 bytes: over a block, the first sum grows by the bytes and the second by 32 times
// the first sum at the block's start plus the bytes weighted 32, 31, ..., 1.
__attribute__((target("avx2"))) uint32_t adler32avx2(uint32_t adler, const uint8_t* bytes,
                                                     size_t size) {
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    const __m256i weights =
        _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                         13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    while (size >= 32) {
        const size_t blocks = std::min(size / 32, runblocks);
        __m256i sums = zero;     // the bytes so far in this run, by lane
        __m256i earlier = zero;  // for each block, the bytes of the run before it, added up
        __m256i weighted = zero; // the bytes, weighted within their block
        for (size_t k = 0; k < blocks; ++k) {
            const __m256i v = _mm256_loadu_si256((const __m256i*)(bytes + 32 * k));
            earlier = _mm256_add_epi32(earlier, sums);
            sums = _mm256_add_epi32(sums, _mm256_sad_epu8(v, zero));
            weighted = _mm256_add_epi32(weighted,
                                        _mm256_madd_epi16(_mm256_maddubs_epi16(v, weights), ones));
        }
        const uint64_t total = lanesum(sums);
        const uint64_t second =
            (uint64_t)b + 32 * ((uint64_t)a * blocks + lanesum(earlier)) + lanesum(weighted);
        a = (uint32_t)((a + total) % adlerbase);
        b = (uint32_t)(second % adlerbase);
        bytes += 32 * blocks;
        size -= 32 * blocks;
    }
    for (; size > 0; --size) {
        a += *bytes++;
        b += a;
    }
    return (b % adlerbase) << 16 | (a % adlerbase);
}
#endif

} // namespace

uint32_t adler32of(uint32_t adler, const uint8_t* bytes, size_t size) {
#if defined(__x86_64__)
    if (cpufeatures().avx2) return adler32avx2(adler, bytes, size);
#endif
    return (uint32_t)adler32_z(adler, bytes, size);
}
