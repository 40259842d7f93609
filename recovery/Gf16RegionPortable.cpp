// The table code: the product of a word is the XOR of the products of its
// two bytes, each looked up in a 256-entry table of the factor.
#include "recovery/Gf16RegionPaths.h"

#include <algorithm>
#include <cstring>

namespace gf16 {
namespace region {

namespace {

// Tables of this many factors at once (8 KiB on the stack).
const size_t kGroup = 8;

struct ByteTables {
    uint16_t low[256];   // factor · v
    uint16_t high[256];  // factor · (v << 8)
};

void MakeByteTables(uint16_t factor, ByteTables& t)
{
    uint16_t products[16];
    BitProducts(factor, products);
    t.low[0] = t.high[0] = 0;
    for (unsigned v = 1; v < 256; ++v) {
        const unsigned lowest = __builtin_ctz(v);
        t.low[v] = t.low[v & (v - 1)] ^ products[lowest];
        t.high[v] = t.high[v & (v - 1)] ^ products[8 + lowest];
    }
}

void MultiplyAddWords(uint8_t* dst, const uint8_t* src, size_t bytes, const ByteTables& t)
{
    for (size_t i = 0; i + 2 <= bytes; i += 2) {
        uint16_t s, d;
        std::memcpy(&s, src + i, 2);
        std::memcpy(&d, dst + i, 2);
        d ^= t.low[s & 0xff] ^ t.high[s >> 8];
        std::memcpy(dst + i, &d, 2);
    }
}

}  // namespace

void ScatterPortable(uint8_t* const dst[], const uint16_t factors[], size_t count, const uint8_t* src,
                     size_t bytes)
{
    ByteTables tables[kGroup];
    for (size_t first = 0; first < count; first += kGroup) {
        const size_t n = std::min(kGroup, count - first);
        for (size_t j = 0; j < n; ++j)
            MakeByteTables(factors[first + j], tables[j]);
        for (size_t at = 0; at < bytes; at += kTileBytes) {
            const size_t length = std::min(kTileBytes, bytes - at);
            for (size_t j = 0; j < n; ++j) {
                if (factors[first + j] != 0)
                    MultiplyAddWords(dst[first + j] + at, src + at, length, tables[j]);
            }
        }
    }
}

void GatherPortable(uint8_t* dst, const uint8_t* const src[], const uint16_t factors[], size_t count,
                    size_t bytes)
{
    ByteTables tables[kGroup];
    for (size_t first = 0; first < count; first += kGroup) {
        const size_t n = std::min(kGroup, count - first);
        for (size_t j = 0; j < n; ++j)
            MakeByteTables(factors[first + j], tables[j]);
        for (size_t at = 0; at < bytes; at += kTileBytes) {
            const size_t length = std::min(kTileBytes, bytes - at);
            for (size_t j = 0; j < n; ++j) {
                if (factors[first + j] != 0)
                    MultiplyAddWords(dst + at, src[first + j] + at, length, tables[j]);
            }
        }
    }
}

}  // namespace region
}  // namespace gf16
