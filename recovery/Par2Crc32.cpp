#include "recovery/Par2Crc32.h"

#include <cstring>

namespace {

// Eight tables, so that eight bytes are taken per step ("slicing by 8"):
// entry k of table t is the CRC of byte k followed by t zero bytes.
struct Tables {
    uint32_t t[8][256];
    Tables()
    {
        for (uint32_t k = 0; k < 256; ++k) {
            uint32_t c = k;
            for (int bit = 0; bit < 8; ++bit)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
            t[0][k] = c;
        }
        for (uint32_t k = 0; k < 256; ++k)
            for (int n = 1; n < 8; ++n)
                t[n][k] = (t[n - 1][k] >> 8) ^ t[0][t[n - 1][k] & 0xFF];
    }
};

const Tables& CrcTables()
{
    static const Tables tables;
    return tables;
}

}  // namespace

uint32_t Par2Crc32(uint32_t crc, const void* data, size_t length)
{
    const Tables& tab = CrcTables();
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t c = ~crc;
    for (; length >= 8; length -= 8, p += 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= c;
        c = tab.t[7][lo & 0xFF] ^ tab.t[6][(lo >> 8) & 0xFF] ^ tab.t[5][(lo >> 16) & 0xFF] ^ tab.t[4][lo >> 24] ^
            tab.t[3][hi & 0xFF] ^ tab.t[2][(hi >> 8) & 0xFF] ^ tab.t[1][(hi >> 16) & 0xFF] ^ tab.t[0][hi >> 24];
    }
    for (; length != 0; --length, ++p)
        c = (c >> 8) ^ tab.t[0][(c ^ *p) & 0xFF];
    return ~c;
}
