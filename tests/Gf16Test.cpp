#include "recovery/Gf16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

// The field against its defining identities and against a multiply written
// from the definition: polynomials over GF(2), reduced by 0x1100B bit by
// bit.

namespace {

uint16_t ShiftAndReduce(uint16_t a, uint16_t b)
{
    uint32_t product = 0;
    uint32_t shifted = a;
    for (int bit = 0; bit < 16; ++bit) {
        if (b & (1u << bit))
            product ^= shifted;
        shifted <<= 1;
        if (shifted & 0x10000)
            shifted ^= 0x1100B;
    }
    return static_cast<uint16_t>(product);
}

uint16_t RandomElement(std::mt19937& random)
{
    return static_cast<uint16_t>(random());
}

}  // namespace

TEST(Gf16, MultiplyMatchesShiftAndReduce)
{
    // Every element against a few that exercise each bit of the reduction,
    // then random pairs.
    const uint16_t fixed[] = {0, 1, 2, 3, 0x100B, 0x8000, 0xFFFF, 0x1234};
    for (uint32_t a = 0; a < 65536; ++a) {
        for (uint16_t b : fixed) {
            ASSERT_EQ(ShiftAndReduce(static_cast<uint16_t>(a), b), gf16::Multiply(static_cast<uint16_t>(a), b))
                << a << " * " << b;
        }
    }
    std::mt19937 random(1);
    for (int i = 0; i < 200000; ++i) {
        const uint16_t a = RandomElement(random), b = RandomElement(random);
        ASSERT_EQ(ShiftAndReduce(a, b), gf16::Multiply(a, b)) << a << " * " << b;
    }
}

TEST(Gf16, EveryNonzeroElementHasItsInverse)
{
    for (uint32_t a = 1; a < 65536; ++a) {
        const uint16_t inverse = gf16::Inverse(static_cast<uint16_t>(a));
        ASSERT_EQ(1, ShiftAndReduce(static_cast<uint16_t>(a), inverse)) << a;
    }
}

TEST(Gf16, DivideUndoesMultiply)
{
    std::mt19937 random(2);
    for (int i = 0; i < 100000; ++i) {
        const uint16_t a = RandomElement(random);
        uint16_t b = RandomElement(random);
        if (b == 0)
            b = 1;
        ASSERT_EQ(a, gf16::Divide(gf16::Multiply(a, b), b)) << a << ", " << b;
        ASSERT_EQ(a, gf16::Multiply(gf16::Divide(a, b), b)) << a << ", " << b;
    }
    EXPECT_EQ(0, gf16::Divide(0, 7));
}

TEST(Gf16, DistributiveAndAssociative)
{
    std::mt19937 random(3);
    for (int i = 0; i < 100000; ++i) {
        const uint16_t a = RandomElement(random), b = RandomElement(random), c = RandomElement(random);
        ASSERT_EQ(gf16::Multiply(a, b ^ c), gf16::Multiply(a, b) ^ gf16::Multiply(a, c)) << a << b << c;
        ASSERT_EQ(gf16::Multiply(gf16::Multiply(a, b), c), gf16::Multiply(a, gf16::Multiply(b, c))) << a << b << c;
        ASSERT_EQ(gf16::Multiply(a, b), gf16::Multiply(b, a));
    }
}

TEST(Gf16, TwoGeneratesTheWholeGroup)
{
    std::vector<bool> seen(65536, false);
    uint16_t x = 1;
    for (uint32_t n = 0; n < 65535; ++n) {
        ASSERT_FALSE(seen[x]) << "2^" << n << " came before";
        seen[x] = true;
        ASSERT_EQ(x, gf16::Exp2(n));
        ASSERT_EQ(n, gf16::Log2(x));
        x = ShiftAndReduce(x, 2);
    }
    EXPECT_EQ(1, x);  // 2^65535
    EXPECT_FALSE(seen[0]);
}

TEST(Gf16, PowerIsRepeatedMultiplication)
{
    std::mt19937 random(4);
    for (int i = 0; i < 2000; ++i) {
        const uint16_t a = RandomElement(random);
        uint16_t expected = 1;
        for (uint32_t e = 0; e < 40; ++e) {
            ASSERT_EQ(expected, gf16::Power(a, e)) << a << "^" << e;
            expected = ShiftAndReduce(expected, a);
        }
        if (a != 0) {
            // Exponents count modulo the order of the group, however large.
            EXPECT_EQ(1, gf16::Power(a, 65535));
            EXPECT_EQ(gf16::Power(a, 7), gf16::Power(a, 7 + 65535u * 65000u));
        }
    }
    EXPECT_EQ(1, gf16::Power(0, 0));
    EXPECT_EQ(0, gf16::Power(0, 5));
}

TEST(Gf16, FirstInputConstants)
{
    // 2^1, 2^2, 2^4, 2^7, 2^8, 2^11, 2^13, 2^14, 2^16, 2^19: 3, 5, 6, 9,
    // 10, 12, 15, 17 and 18 are multiples of 3, 5 or 17. 2^16 is reduced
    // to x^12 + x^3 + x + 1.
    const uint16_t expected[] = {2, 4, 16, 128, 256, 2048, 8192, 16384, 0x100B, 0x8058};
    for (uint32_t k = 0; k < sizeof expected / sizeof expected[0]; ++k)
        EXPECT_EQ(expected[k], gf16::InputConstant(k)) << "slice " << k;
}

TEST(Gf16, InputConstantsAreDistinctGeneratorsUpToTheLimit)
{
    EXPECT_EQ(32768u, gf16::kMaxInputSlices);
    std::vector<bool> seen(65536, false);
    for (uint32_t k = 0; k < gf16::kMaxInputSlices; ++k) {
        const uint16_t constant = gf16::InputConstant(k);
        ASSERT_FALSE(seen[constant]) << "slice " << k;
        seen[constant] = true;
        const uint32_t n = gf16::Log2(constant);
        ASSERT_TRUE(n % 3 != 0 && n % 5 != 0 && n % 17 != 0 && n % 257 != 0) << "slice " << k << ": 2^" << n;
        if (k > 0) {
            ASSERT_GT(n, gf16::Log2(gf16::InputConstant(k - 1))) << "slice " << k;
        }
    }
    // The last exponent prime to 65,535 below it is 65,534: 2^-1.
    EXPECT_EQ(gf16::Inverse(2), gf16::InputConstant(gf16::kMaxInputSlices - 1));
}
