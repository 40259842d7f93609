#pragma once
#include <cstddef>
#include <cstdint>

// What the region paths share: their entry points, the tile size and the
// tables each builds from a factor. Only the files of the paths and the
// dispatch in Gf16Region.cpp include this.
namespace gf16 {
namespace region {

// The scatter form works through its input a tile at a time, all outputs
// for each tile: the tile (and whatever a path derives from it) stays in
// the first-level cache while every output takes its share.
const size_t kTileBytes = 2048;

// factor · x^k for k = 0..15: the products of the 16 one-bit words, from
// which every table below is XORed together (the product is linear).
void BitProducts(uint16_t factor, uint16_t products[16]);

// The product bytes of every value of each nibble of a word: nibble i
// (bits 4i..4i+3) with value v contributes low[i][v] | high[i][v] << 8.
struct NibbleTables {
    alignas(16) uint8_t low[4][16];
    alignas(16) uint8_t high[4][16];
};
void MakeNibbleTables(uint16_t factor, NibbleTables& tables);

// Multiplication by a factor as four 8x8 bit matrices over GF(2), each in
// the form GF2P8AFFINEQB takes (the row of result bit r in byte 7 - r):
// lowFromHigh maps the high byte of a word to its part of the product's low
// byte, and so on.
struct AffineBlocks {
    uint64_t lowFromLow, lowFromHigh, highFromLow, highFromHigh;
};
void MakeAffineBlocks(uint16_t factor, AffineBlocks& blocks);

typedef void ScatterFunction(uint8_t* const dst[], const uint16_t factors[], size_t count,
                             const uint8_t* src, size_t bytes);
typedef void GatherFunction(uint8_t* dst, const uint8_t* const src[], const uint16_t factors[],
                            size_t count, size_t bytes);

// The table code; also the vector paths' tails.
ScatterFunction ScatterPortable;
GatherFunction GatherPortable;

// Each only where ThisCpu() has what it needs (Gf16Region.cpp checks).
ScatterFunction ScatterSsse3;
GatherFunction GatherSsse3;
ScatterFunction ScatterAvx2;
GatherFunction GatherAvx2;
ScatterFunction ScatterGfni;
GatherFunction GatherGfni;
ScatterFunction ScatterGfni512;
GatherFunction GatherGfni512;

}  // namespace region
}  // namespace gf16
