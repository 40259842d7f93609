// The multiply-add with PSHUFB on 128-bit vectors, 32 bytes (16 words) a
// step: the words' low and high bytes are first gathered into two vectors,
// each of those split into its low and high nibbles, and each of the four
// nibble vectors looks up its share of the product's low and high bytes in
// the factor's 16-entry tables; the two product vectors are interleaved
// back into words.
//
// Only the functions here are compiled for SSSE3 (target attribute); the
// entry points realign the stack, which the 32-bit Windows ABI keeps at 4
// bytes only.
#include "recovery/Gf16RegionPaths.h"

#include <immintrin.h>

#include <algorithm>
#include <vector>

#define SSSE3_INLINE __attribute__((target("ssse3"), always_inline)) inline
#define SSSE3_ENTRY __attribute__((target("ssse3"), force_align_arg_pointer))

namespace gf16 {
namespace region {

namespace {

const size_t kBlock = 32;
const size_t kSmallCount = 8;  // tables of up to this many factors on the stack

// One block's four nibble vectors: word bits 0-3, 4-7, 8-11 and 12-15.
struct Nibbles {
    __m128i n[4];
};

SSSE3_INLINE Nibbles Split(const uint8_t* src)
{
    const __m128i evenThenOdd = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), evenThenOdd);
    const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16)), evenThenOdd);
    const __m128i lows = _mm_unpacklo_epi64(a, b);
    const __m128i highs = _mm_unpackhi_epi64(a, b);
    const __m128i mask = _mm_set1_epi8(0x0f);
    Nibbles result;
    result.n[0] = _mm_and_si128(lows, mask);
    result.n[1] = _mm_and_si128(_mm_srli_epi16(lows, 4), mask);
    result.n[2] = _mm_and_si128(highs, mask);
    result.n[3] = _mm_and_si128(_mm_srli_epi16(highs, 4), mask);
    return result;
}

SSSE3_INLINE __m128i Table(const uint8_t* row)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
}

// The product's low and high bytes of the block's 16 words.
SSSE3_INLINE void Lookup(const __m128i n[4], const NibbleTables& t, __m128i& low, __m128i& high)
{
    low = _mm_shuffle_epi8(Table(t.low[0]), n[0]);
    high = _mm_shuffle_epi8(Table(t.high[0]), n[0]);
    for (int i = 1; i < 4; ++i) {
        low = _mm_xor_si128(low, _mm_shuffle_epi8(Table(t.low[i]), n[i]));
        high = _mm_xor_si128(high, _mm_shuffle_epi8(Table(t.high[i]), n[i]));
    }
}

SSSE3_INLINE void XorInto(uint8_t* dst, __m128i low, __m128i high)
{
    __m128i* d = reinterpret_cast<__m128i*>(dst);
    _mm_storeu_si128(d, _mm_xor_si128(_mm_loadu_si128(d), _mm_unpacklo_epi8(low, high)));
    _mm_storeu_si128(d + 1, _mm_xor_si128(_mm_loadu_si128(d + 1), _mm_unpackhi_epi8(low, high)));
}

// Tables of every factor, on the stack when they are few.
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

SSSE3_ENTRY void ScatterSsse3(uint8_t* const dst[], const uint16_t factors[], size_t count, const uint8_t* src,
                              size_t bytes)
{
    const size_t whole = bytes - bytes % kBlock;
    const FactorTables tables(factors, count);

    // The tile's nibble vectors, made once for all the outputs.
    const size_t kBlocksPerTile = kTileBytes / kBlock;
    alignas(16) Nibbles tile[kBlocksPerTile];

    for (size_t at = 0; at < whole; at += kTileBytes) {
        const size_t blocks = std::min(kTileBytes, whole - at) / kBlock;
        for (size_t b = 0; b < blocks; ++b)
            tile[b] = Split(src + at + b * kBlock);
        for (size_t j = 0; j < count; ++j) {
            if (factors[j] == 0)
                continue;
            uint8_t* out = dst[j] + at;
            for (size_t b = 0; b < blocks; ++b, out += kBlock) {
                __m128i low, high;
                Lookup(tile[b].n, tables[j], low, high);
                XorInto(out, low, high);
            }
        }
    }
    for (size_t j = 0; j < count && whole < bytes; ++j) {
        uint8_t* out = dst[j] + whole;
        ScatterPortable(&out, &factors[j], 1, src + whole, bytes - whole);
    }
}

SSSE3_ENTRY void GatherSsse3(uint8_t* dst, const uint8_t* const src[], const uint16_t factors[], size_t count,
                             size_t bytes)
{
    const size_t whole = bytes - bytes % kBlock;
    const FactorTables tables(factors, count);

    // A few inputs at a time into each block of a tile, the block's sum
    // kept in registers; the tile of dst stays in the cache for the next few.
    const size_t kGroup = 4;
    for (size_t at = 0; at < whole; at += kTileBytes) {
        const size_t end = std::min(at + kTileBytes, whole);
        for (size_t first = 0; first < count; first += kGroup) {
            const size_t last = std::min(count, first + kGroup);
            for (size_t offset = at; offset < end; offset += kBlock) {
                __m128i low = _mm_setzero_si128(), high = _mm_setzero_si128();
                for (size_t j = first; j < last; ++j) {
                    const Nibbles nibbles = Split(src[j] + offset);
                    __m128i l, h;
                    Lookup(nibbles.n, tables[j], l, h);
                    low = _mm_xor_si128(low, l);
                    high = _mm_xor_si128(high, h);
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
