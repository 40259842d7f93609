#pragma once
#include <cstddef>
#include <cstdint>

// Arithmetic in GF(2^16), the field of the recovery slices: 16-bit elements,
// addition is XOR, multiplication is of polynomials over GF(2) modulo
// x^16 + x^12 + x^3 + x + 1 (0x1100B). 2 (the polynomial x) generates the
// multiplicative group, of order 65,535.
//
// The log and antilog tables are built on the first use, from any thread.
namespace gf16 {

const uint32_t kPolynomial = 0x1100B;
const uint32_t kGroupOrder = 65535;  // nonzero elements

// Input slices can be given at most this many distinct constants (below).
const uint32_t kMaxInputSlices = 32768;

uint16_t Multiply(uint16_t a, uint16_t b);
// a / b; b must not be 0.
uint16_t Divide(uint16_t a, uint16_t b);
// a^-1; a must not be 0.
uint16_t Inverse(uint16_t a);
// a^exponent, with 0^0 = 1.
uint16_t Power(uint16_t a, uint32_t exponent);
// 2^exponent.
uint16_t Exp2(uint32_t exponent);
// The n with 2^n = a, 0 <= n < 65,535; a must not be 0.
uint16_t Log2(uint16_t a);

// The constant of input slice `index` (0 for the first slice of the set):
// 2^n, n the (index + 1)-th positive integer that is not a multiple of 3, 5,
// 17 or 257, so that every constant generates the whole group. Those are the
// exponents prime to 65,535; there are kMaxInputSlices of them, and `index`
// must be below that.
uint16_t InputConstant(uint32_t index);

}  // namespace gf16
