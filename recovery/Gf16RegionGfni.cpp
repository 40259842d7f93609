// The multiply-add with GF2P8AFFINEQB on 256-bit vectors, 64 bytes (32
// words) a step. Multiplication by a factor is linear over GF(2): a 16x16
// bit matrix, four 8x8 blocks (MakeAffineBlocks). With the words' low bytes
// gathered into one vector and their high bytes into another (in each
// 128-bit lane on its own, as the AVX2 code does), each block is one affine
// instruction: the product's low bytes are A(low) ^ B(high), its high bytes
// C(low) ^ D(high).
//
// Only the functions here are compiled for GFNI and AVX2 (target
// attribute); as in the AVX2 code, the entry points realign the stack, the
// tile is aligned by hand and the data's loads and stores are unaligned.
#include "recovery/Gf16RegionPaths.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#define GFNI_INLINE __attribute__((target("gfni,avx2"), always_inline)) inline
#define GFNI_ENTRY __attribute__((target("gfni,avx2"), force_align_arg_pointer))

namespace gf16 {
namespace region {

namespace {

const size_t kBlock = 64;
const size_t kSmallCount = 8;

GFNI_INLINE __m256i Load(const void* p)
{
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

GFNI_INLINE void Store(void* p, __m256i v)
{
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

GFNI_INLINE void Split(const uint8_t* src, __m256i& lows, __m256i& highs)
{
    const __m256i evenThenOdd = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15,
                                                 0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m256i a = _mm256_shuffle_epi8(Load(src), evenThenOdd);
    const __m256i b = _mm256_shuffle_epi8(Load(src + 32), evenThenOdd);
    lows = _mm256_unpacklo_epi64(a, b);
    highs = _mm256_unpackhi_epi64(a, b);
}

GFNI_INLINE void Multiply(__m256i lows, __m256i highs, const AffineBlocks& m, __m256i& low, __m256i& high)
{
    low = _mm256_xor_si256(_mm256_gf2p8affine_epi64_epi8(lows, _mm256_set1_epi64x(m.lowFromLow), 0),
                           _mm256_gf2p8affine_epi64_epi8(highs, _mm256_set1_epi64x(m.lowFromHigh), 0));
    high = _mm256_xor_si256(_mm256_gf2p8affine_epi64_epi8(lows, _mm256_set1_epi64x(m.highFromLow), 0),
                            _mm256_gf2p8affine_epi64_epi8(highs, _mm256_set1_epi64x(m.highFromHigh), 0));
}

GFNI_INLINE void XorInto(uint8_t* dst, __m256i low, __m256i high)
{
    Store(dst, _mm256_xor_si256(Load(dst), _mm256_unpacklo_epi8(low, high)));
    Store(dst + 32, _mm256_xor_si256(Load(dst + 32), _mm256_unpackhi_epi8(low, high)));
}

class FactorBlocks {
public:
    FactorBlocks(const uint16_t factors[], size_t count)
    {
        if (count > kSmallCount) {
            m_large.resize(count);
            m_blocks = m_large.data();
        }
        for (size_t j = 0; j < count; ++j)
            MakeAffineBlocks(factors[j], m_blocks[j]);
    }
    const AffineBlocks& operator[](size_t j) const { return m_blocks[j]; }

private:
    AffineBlocks m_small[kSmallCount];
    std::vector<AffineBlocks> m_large;
    AffineBlocks* m_blocks = m_small;
};

}  // namespace

GFNI_ENTRY void ScatterGfni(uint8_t* const dst[], const uint16_t factors[], size_t count, const uint8_t* src,
                            size_t bytes)
{
    const size_t whole = bytes - bytes % kBlock;
    const FactorBlocks blocks(factors, count);

    // The tile with its words' low and high bytes apart, made once for all
    // the outputs.
    uint8_t raw[kTileBytes + 32];
    uint8_t* const tile = raw + (-reinterpret_cast<uintptr_t>(raw) & 31);

    for (size_t at = 0; at < whole; at += kTileBytes) {
        const size_t length = std::min(kTileBytes, whole - at);
        for (size_t offset = 0; offset < length; offset += kBlock) {
            __m256i lows, highs;
            Split(src + at + offset, lows, highs);
            Store(tile + offset, lows);
            Store(tile + offset + 32, highs);
        }
        for (size_t j = 0; j < count; ++j) {
            if (factors[j] == 0)
                continue;
            uint8_t* out = dst[j] + at;
            for (size_t offset = 0; offset < length; offset += kBlock) {
                __m256i low, high;
                Multiply(Load(tile + offset), Load(tile + offset + 32), blocks[j], low, high);
                XorInto(out + offset, low, high);
            }
        }
    }
    for (size_t j = 0; j < count && whole < bytes; ++j) {
        uint8_t* out = dst[j] + whole;
        ScatterPortable(&out, &factors[j], 1, src + whole, bytes - whole);
    }
}

GFNI_ENTRY void GatherGfni(uint8_t* dst, const uint8_t* const src[], const uint16_t factors[], size_t count,
                           size_t bytes)
{
    const size_t whole = bytes - bytes % kBlock;
    const FactorBlocks blocks(factors, count);

    const size_t kGroup = 4;
    for (size_t at = 0; at < whole; at += kTileBytes) {
        const size_t end = std::min(at + kTileBytes, whole);
        for (size_t first = 0; first < count; first += kGroup) {
            const size_t last = std::min(count, first + kGroup);
            for (size_t offset = at; offset < end; offset += kBlock) {
                __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
                for (size_t j = first; j < last; ++j) {
                    __m256i lows, highs, l, h;
                    Split(src[j] + offset, lows, highs);
                    Multiply(lows, highs, blocks[j], l, h);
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
