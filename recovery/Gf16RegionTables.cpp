#include "recovery/Gf16.h"
#include "recovery/Gf16RegionPaths.h"

namespace gf16 {
namespace region {

void BitProducts(uint16_t factor, uint16_t products[16])
{
    uint32_t p = factor;
    for (int k = 0; k < 16; ++k) {
        products[k] = static_cast<uint16_t>(p);
        p <<= 1;
        if (p & 0x10000)
            p ^= kPolynomial;
    }
}

void MakeNibbleTables(uint16_t factor, NibbleTables& tables)
{
    uint16_t products[16];
    BitProducts(factor, products);
    for (int i = 0; i < 4; ++i) {
        // Each value's product is that of the value less its lowest bit,
        // plus the product of that bit.
        uint16_t p[16];
        p[0] = 0;
        for (unsigned v = 1; v < 16; ++v)
            p[v] = p[v & (v - 1)] ^ products[4 * i + __builtin_ctz(v)];
        for (int v = 0; v < 16; ++v) {
            tables.low[i][v] = static_cast<uint8_t>(p[v]);
            tables.high[i][v] = static_cast<uint8_t>(p[v] >> 8);
        }
    }
}

namespace {

// The 8x8 block of the product's bits `outShift`..+7 against the word's
// bits `inShift`..+7; result bit r's row is byte 7 - r, and bit j of a row
// says whether input bit j flips that result bit.
uint64_t AffineBlock(const uint16_t products[16], int outShift, int inShift)
{
    // Byte j: what input bit j does to the eight result bits, a column.
    uint64_t x = 0;
    for (int j = 0; j < 8; ++j)
        x |= static_cast<uint64_t>((products[inShift + j] >> outShift) & 0xff) << (8 * j);

    // Transposed (bit k of byte i to bit i of byte k) by swapping the
    // corners of 2x2, then 4x4, then 8x8 blocks: byte r becomes row r.
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return __builtin_bswap64(x);
}

}  // namespace

void MakeAffineBlocks(uint16_t factor, AffineBlocks& blocks)
{
    uint16_t products[16];
    BitProducts(factor, products);
    blocks.lowFromLow = AffineBlock(products, 0, 0);
    blocks.lowFromHigh = AffineBlock(products, 0, 8);
    blocks.highFromLow = AffineBlock(products, 8, 0);
    blocks.highFromHigh = AffineBlock(products, 8, 8);
}

}  // namespace region
}  // namespace gf16
