#include "recovery/Gf16.h"

namespace gf16 {

namespace {

struct Tables {
    // antilog[n] = 2^n for n < 2 * 65,535, so that the sum of two logs
    // needs no reduction.
    uint16_t antilog[2 * kGroupOrder];
    uint16_t log[65536];  // log[0] is unused
    uint16_t inputConstant[kMaxInputSlices];

    Tables()
    {
        uint32_t x = 1;
        for (uint32_t n = 0; n < kGroupOrder; ++n) {
            antilog[n] = antilog[n + kGroupOrder] = static_cast<uint16_t>(x);
            log[x] = static_cast<uint16_t>(n);
            x <<= 1;
            if (x & 0x10000)
                x ^= kPolynomial;
        }
        log[0] = 0;

        uint32_t count = 0;
        for (uint32_t n = 1; count < kMaxInputSlices; ++n) {
            if (n % 3 != 0 && n % 5 != 0 && n % 17 != 0 && n % 257 != 0)
                inputConstant[count++] = antilog[n];
        }
    }
};

const Tables& TheTables()
{
    static const Tables tables;
    return tables;
}

}  // namespace

uint16_t Multiply(uint16_t a, uint16_t b)
{
    if (a == 0 || b == 0)
        return 0;
    const Tables& t = TheTables();
    return t.antilog[t.log[a] + t.log[b]];
}

uint16_t Divide(uint16_t a, uint16_t b)
{
    if (a == 0)
        return 0;
    const Tables& t = TheTables();
    return t.antilog[t.log[a] + kGroupOrder - t.log[b]];
}

uint16_t Inverse(uint16_t a)
{
    return Divide(1, a);
}

uint16_t Power(uint16_t a, uint32_t exponent)
{
    if (exponent == 0)
        return 1;
    if (a == 0)
        return 0;
    const Tables& t = TheTables();
    const uint64_t n = static_cast<uint64_t>(t.log[a]) * exponent % kGroupOrder;
    return t.antilog[n];
}

uint16_t Exp2(uint32_t exponent)
{
    return TheTables().antilog[exponent % kGroupOrder];
}

uint16_t Log2(uint16_t a)
{
    return TheTables().log[a];
}

uint16_t InputConstant(uint32_t index)
{
    return TheTables().inputConstant[index];
}

}  // namespace gf16
