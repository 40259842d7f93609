// The GFNI multiply-add of Gf16RegionGfni.cpp on 512-bit vectors, 128 bytes
// (64 words) a step: the same steps, each 128-bit lane on its own.
//
// Only the functions here are compiled for GFNI and AVX-512 (target
// attribute); as there, the entry points realign the stack, the tile is
// aligned by hand and the data's loads and stores are unaligned.
#include "recovery/Gf16RegionPaths.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// Some AVX-512 intrinsics of GCC 12 pass a deliberately undefined vector as
// the unused operand of a masked instruction, and -Wmaybe-uninitialized
// says so where they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#define GFNI512_INLINE __attribute__((target("gfni,avx512f,avx512bw"), always_inline)) inline
#define GFNI512_ENTRY __attribute__((target("gfni,avx512f,avx512bw"), force_align_arg_pointer))

namespace gf16 {
namespace region {

namespace {

const size_t kBlock = 128;
const size_t kSmallCount = 8;

GFNI512_INLINE __m512i Load(const void* p)
{
    return _mm512_loadu_si512(static_cast<const __m512i*>(p));
}

GFNI512_INLINE void Store(void* p, __m512i v)
{
    _mm512_storeu_si512(static_cast<__m512i*>(p), v);
}

GFNI512_INLINE void Split(const uint8_t* src, __m512i& lows, __m512i& highs)
{
    const __m512i evenThenOdd = _mm512_broadcast_i32x4(
        _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15));
    const __m512i a = _mm512_shuffle_epi8(Load(src), evenThenOdd);
    const __m512i b = _mm512_shuffle_epi8(Load(src + 64), evenThenOdd);
    lows = _mm512_unpacklo_epi64(a, b);
    highs = _mm512_unpackhi_epi64(a, b);
}

GFNI512_INLINE void Multiply(__m512i lows, __m512i highs, const AffineBlocks& m, __m512i& low, __m512i& high)
{
    low = _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(lows, _mm512_set1_epi64(m.lowFromLow), 0),
                           _mm512_gf2p8affine_epi64_epi8(highs, _mm512_set1_epi64(m.lowFromHigh), 0));
    high = _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(lows, _mm512_set1_epi64(m.highFromLow), 0),
                            _mm512_gf2p8affine_epi64_epi8(highs, _mm512_set1_epi64(m.highFromHigh), 0));
}

GFNI512_INLINE void XorInto(uint8_t* dst, __m512i low, __m512i high)
{
    Store(dst, _mm512_xor_si512(Load(dst), _mm512_unpacklo_epi8(low, high)));
    Store(dst + 64, _mm512_xor_si512(Load(dst + 64), _mm512_unpackhi_epi8(low, high)));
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

GFNI512_ENTRY void ScatterGfni512(uint8_t* const dst[], const uint16_t factors[], size_t count, const uint8_t* src,
                            size_t bytes)
{
    const size_t whole = bytes - bytes % kBlock;
    const FactorBlocks blocks(factors, count);

    // The tile with its words' low and high bytes apart, made once for all
    // the outputs.
    uint8_t raw[kTileBytes + 64];
    uint8_t* const tile = raw + (-reinterpret_cast<uintptr_t>(raw) & 63);

    for (size_t at = 0; at < whole; at += kTileBytes) {
        const size_t length = std::min(kTileBytes, whole - at);
        for (size_t offset = 0; offset < length; offset += kBlock) {
            __m512i lows, highs;
            Split(src + at + offset, lows, highs);
            Store(tile + offset, lows);
            Store(tile + offset + 64, highs);
        }
        for (size_t j = 0; j < count; ++j) {
            if (factors[j] == 0)
                continue;
            uint8_t* out = dst[j] + at;
            for (size_t offset = 0; offset < length; offset += kBlock) {
                __m512i low, high;
                Multiply(Load(tile + offset), Load(tile + offset + 64), blocks[j], low, high);
                XorInto(out + offset, low, high);
            }
        }
    }
    for (size_t j = 0; j < count && whole < bytes; ++j) {
        uint8_t* out = dst[j] + whole;
        ScatterPortable(&out, &factors[j], 1, src + whole, bytes - whole);
    }
}

GFNI512_ENTRY void GatherGfni512(uint8_t* dst, const uint8_t* const src[], const uint16_t factors[], size_t count,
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
                __m512i low = _mm512_setzero_si512(), high = _mm512_setzero_si512();
                for (size_t j = first; j < last; ++j) {
                    __m512i lows, highs, l, h;
                    Split(src[j] + offset, lows, highs);
                    Multiply(lows, highs, blocks[j], l, h);
                    low = _mm512_xor_si512(low, l);
                    high = _mm512_xor_si512(high, h);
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
