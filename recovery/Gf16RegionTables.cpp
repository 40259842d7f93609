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
        for (int v = 0; v < 16; ++v) {
            uint16_t p = 0;
            for (int bit = 0; bit < 4; ++bit) {
                if (v & (1 << bit))
                    p ^= products[4 * i + bit];
            }
            tables.low[i][v] = static_cast<uint8_t>(p);
            tables.high[i][v] = static_cast<uint8_t>(p >> 8);
        }
    }
}

namespace {

// The 8x8 block of the product's bits `outShift`..+7 against the word's
// bits `inShift`..+7; result bit r's row is byte 7 - r, and bit j of a row
// says whether input bit j flips that result bit.
uint64_t AffineBlock(const uint16_t products[16], int outShift, int inShift)
{
    uint64_t block = 0;
    for (int r = 0; r < 8; ++r) {
        uint64_t row = 0;
        for (int j = 0; j < 8; ++j)
            row |= static_cast<uint64_t>((products[inShift + j] >> (outShift + r)) & 1) << j;
        block |= row << (8 * (7 - r));
    }
    return block;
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
