// The multiply-add with VPSHUFB on 256-bit vectors, 64 bytes (32 words) a
// step; the same steps as the SSSE3 code (Gf16RegionSsse3.cpp), each
// 128-bit lane on its own: the lanes' words come back to the lanes they
// came from.
//
// Only the functions here are compiled for AVX2 (target attribute). The
// 32-bit Windows ABI keeps the stack 4-byte aligned and GCC may not align
// spilled 256-bit registers there: the entry points realign the stack, the
// tile of nibble vectors is aligned by hand, and every load and store of
// data or tables is an unaligned one.
#include "recovery/Gf16RegionPaths.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#define AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#define AVX2_ENTRY __attribute__((target("avx2"), force_align_arg_pointer))

namespace gf16 {
namespace region {

namespace {

const size_t kBlock = 64;
const size_t kSmallCount = 8;  // tables of up to this many factors on the stack

AVX2_INLINE __m256i Load(const void* p)
{
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

AVX2_INLINE void Store(void* p, __m256i v)
{
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

// The block's nibble vectors, word bits 0-3, 4-7, 8-11 and 12-15, into
// n[0..3].
AVX2_INLINE void Split(const uint8_t* src, __m256i n[4])
{
    const __m256i evenThenOdd = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15,
                                                 0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m256i a = _mm256_shuffle_epi8(Load(src), evenThenOdd);
    const __m256i b = _mm256_shuffle_epi8(Load(src + 32), evenThenOdd);
    const __m256i lows = _mm256_unpacklo_epi64(a, b);
    const __m256i highs = _mm256_unpackhi_epi64(a, b);
    const __m256i mask = _mm256_set1_epi8(0x0f);
    n[0] = _mm256_and_si256(lows, mask);
    n[1] = _mm256_and_si256(_mm256_srli_epi16(lows, 4), mask);
    n[2] = _mm256_and_si256(highs, mask);
    n[3] = _mm256_and_si256(_mm256_srli_epi16(highs, 4), mask);
}

AVX2_INLINE __m256i Table(const uint8_t* row)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)));
}

AVX2_INLINE void Lookup(const __m256i n[4], const NibbleTables& t, __m256i& low, __m256i& high)
{
    low = _mm256_shuffle_epi8(Table(t.low[0]), n[0]);
    high = _mm256_shuffle_epi8(Table(t.high[0]), n[0]);
    for (int i = 1; i < 4; ++i) {
        low = _mm256_xor_si256(low, _mm256_shuffle_epi8(Table(t.low[i]), n[i]));
        high = _mm256_xor_si256(high, _mm256_shuffle_epi8(Table(t.high[i]), n[i]));
    }
}

AVX2_INLINE void XorInto(uint8_t* dst, __m256i low, __m256i high)
{
    Store(dst, _mm256_xor_si256(Load(dst), _mm256_unpacklo_epi8(low, high)));
    Store(dst + 32, _mm256_xor_si256(Load(dst + 32), _mm256_unpackhi_epi8(low, high)));
}

class FactorTables {
public:
    FactorTables(const uint16_t factors[], size_t count)
    {
        if (count > kSmallCount) {
            m_large.resize(count);
            m_tables = m_large.data();
        }
        for (size_t j = 0; j < count; ++j)
            MakeNibbleTables(factors[j], m_tables[j]);
    }
    const NibbleTables& operator[](size_t j) const { return m_tables[j]; }

private:
    NibbleTables m_small[kSmallCount];
    std::vector<NibbleTables> m_large;
    NibbleTables* m_tables = m_small;
};

}  // namespace

AVX2_ENTRY void ScatterAvx2(uint8_t* const dst[], const uint16_t factors[], size_t count, const uint8_t* src,
                            size_t bytes)
{
    const size_t whole = bytes - bytes % kBlock;
    const FactorTables tables(factors, count);

    // The tile's nibble vectors, made once for all the outputs: four
    // vectors of 32 bytes a block.
    const size_t kBlocksPerTile = kTileBytes / kBlock;
    const size_t kTileVectorBytes = kBlocksPerTile * 4 * 32;
    uint8_t raw[kTileVectorBytes + 32];
    uint8_t* const tile = raw + (-reinterpret_cast<uintptr_t>(raw) & 31);

    for (size_t at = 0; at < whole; at += kTileBytes) {
        const size_t blocks = std::min(kTileBytes, whole - at) / kBlock;
        for (size_t b = 0; b < blocks; ++b) {
            __m256i n[4];
            Split(src + at + b * kBlock, n);
            for (int i = 0; i < 4; ++i)
                Store(tile + (4 * b + i) * 32, n[i]);
        }
        for (size_t j = 0; j < count; ++j) {
            if (factors[j] == 0)
                continue;
            uint8_t* out = dst[j] + at;
            for (size_t b = 0; b < blocks; ++b, out += kBlock) {
                const __m256i n[4] = {Load(tile + 4 * b * 32), Load(tile + (4 * b + 1) * 32),
                                      Load(tile + (4 * b + 2) * 32), Load(tile + (4 * b + 3) * 32)};
                __m256i low, high;
                Lookup(n, tables[j], low, high);
                XorInto(out, low, high);
            }
        }
    }
    for (size_t j = 0; j < count && whole < bytes; ++j) {
        uint8_t* out = dst[j] + whole;
        ScatterPortable(&out, &factors[j], 1, src + whole, bytes - whole);
    }
}

AVX2_ENTRY void GatherAvx2(uint8_t* dst, const uint8_t* const src[], const uint16_t factors[], size_t count,
                           size_t bytes)
{
    const size_t whole = bytes - bytes % kBlock;
    const FactorTables tables(factors, count);

    const size_t kGroup = 4;
    for (size_t at = 0; at < whole; at += kTileBytes) {
        const size_t end = std::min(at + kTileBytes, whole);
        for (size_t first = 0; first < count; first += kGroup) {
            const size_t last = std::min(count, first + kGroup);
            for (size_t offset = at; offset < end; offset += kBlock) {
                __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
                for (size_t j = first; j < last; ++j) {
                    __m256i n[4];
                    Split(src[j] + offset, n);
                    __m256i l, h;
                    Lookup(n, tables[j], l, h);
                    low = _mm256_xor_si256(low, l);
                    high = _mm256_xor_si256(high, h);
                }
                XorInto(dst + offset, low, high);
            }
        }
    }
    if (whole < bytes) {
        std::vector<const uint8_t*> tails(src, src + count);
        for (const uint8_t*& p : tails)
            p += whole;
        GatherPortable(dst + whole, tails.data(), factors, count, bytes - whole);
    }
}

}  // namespace region
}  // namespace gf16
