#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Multiply-add over regions of GF(2^16) elements: buffers of little-endian
// 16-bit words, as slices hold them.
//
// Buffers: any address will do (the vector code loads and stores unaligned),
// but those of CAlignedBuffer (64-byte aligned) run fastest. Lengths are in
// bytes and must be a multiple of 2, whole words; the vector code takes 32,
// 64 or 128 bytes at a time and hands a shorter tail to the table code. A buffer
// written (dst) must not overlap one read.
//
// Every path gives the same bytes; the fastest that this processor offers
// is the one to use, the others are there for the tests and the bench.
// All are plain functions, safe on any thread at once.
namespace gf16 {

struct RegionPath {
    const char* name;  // "portable", "ssse3", "avx2", "gfni", "gfni512"

    // dst[j] ^= factors[j] · src for j < count: a recovery computation's
    // step, each input tile read once for all the outputs.
    void (*scatter)(uint8_t* const dst[], const uint16_t factors[], size_t count, const uint8_t* src,
                    size_t bytes);

    // dst ^= the sum of factors[j] · src[j] for j < count: a repair's step,
    // one output from several inputs.
    void (*gather)(uint8_t* dst, const uint8_t* const src[], const uint16_t factors[], size_t count,
                   size_t bytes);
};

// The paths this processor can run, the portable one first, the fastest
// last.
std::vector<const RegionPath*> OfferedPaths();

// The path of this name if this processor offers it, else null.
const RegionPath* FindPath(const char* name);

// The last of OfferedPaths().
const RegionPath& FastestPath();

// dst ^= factor · src, through the fastest path.
void MultiplyAdd(uint8_t* dst, const uint8_t* src, size_t bytes, uint16_t factor);

}  // namespace gf16
