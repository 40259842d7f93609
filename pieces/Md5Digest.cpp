#include "pieces/Md5Digest.h"

#include <cstring>
#include <string.h>

namespace {

inline uint32_t Rotl(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// x86 is little-endian, so a plain 4-byte copy is the word MD5 wants; the
// compiler turns it into a single unaligned load.
inline uint32_t Word(const unsigned char* p, int i)
{
    uint32_t w;
    std::memcpy(&w, p + 4 * i, 4);
    return w;
}

// The round functions are written so that as little as possible waits for b,
// the value computed by the step just before: F with one operation fewer than
// (x & y) | (~x & z), and G as a sum of two terms that do not share a bit.
#define MD5_STEP_F(a, b, c, d, k, t, s)                         \
    a += Word(p, k) + t + ((d) ^ ((b) & ((c) ^ (d))));          \
    a = Rotl(a, s) + b;
#define MD5_STEP_G(a, b, c, d, k, t, s)                         \
    a += Word(p, k) + t + (~(d) & (c));                         \
    a += (b) & (d);                                             \
    a = Rotl(a, s) + b;
#define MD5_STEP_H(a, b, c, d, k, t, s)                         \
    a += Word(p, k) + t + ((b) ^ (c) ^ (d));                    \
    a = Rotl(a, s) + b;
#define MD5_STEP_I(a, b, c, d, k, t, s)                         \
    a += Word(p, k) + t + ((c) ^ ((b) | ~(d)));                 \
    a = Rotl(a, s) + b;

// Runs the compression function over `blocks` consecutive 64-byte blocks.
void Compress(uint32_t state[4], const unsigned char* p, uint32_t blocks)
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; blocks != 0; --blocks, p += 64) {
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

        MD5_STEP_F(a, b, c, d,  0, 0xd76aa478,  7)
        MD5_STEP_F(d, a, b, c,  1, 0xe8c7b756, 12)
        MD5_STEP_F(c, d, a, b,  2, 0x242070db, 17)
        MD5_STEP_F(b, c, d, a,  3, 0xc1bdceee, 22)
        MD5_STEP_F(a, b, c, d,  4, 0xf57c0faf,  7)
        MD5_STEP_F(d, a, b, c,  5, 0x4787c62a, 12)
        MD5_STEP_F(c, d, a, b,  6, 0xa8304613, 17)
        MD5_STEP_F(b, c, d, a,  7, 0xfd469501, 22)
        MD5_STEP_F(a, b, c, d,  8, 0x698098d8,  7)
        MD5_STEP_F(d, a, b, c,  9, 0x8b44f7af, 12)
        MD5_STEP_F(c, d, a, b, 10, 0xffff5bb1, 17)
        MD5_STEP_F(b, c, d, a, 11, 0x895cd7be, 22)
        MD5_STEP_F(a, b, c, d, 12, 0x6b901122,  7)
        MD5_STEP_F(d, a, b, c, 13, 0xfd987193, 12)
        MD5_STEP_F(c, d, a, b, 14, 0xa679438e, 17)
        MD5_STEP_F(b, c, d, a, 15, 0x49b40821, 22)

        MD5_STEP_G(a, b, c, d,  1, 0xf61e2562,  5)
        MD5_STEP_G(d, a, b, c,  6, 0xc040b340,  9)
        MD5_STEP_G(c, d, a, b, 11, 0x265e5a51, 14)
        MD5_STEP_G(b, c, d, a,  0, 0xe9b6c7aa, 20)
        MD5_STEP_G(a, b, c, d,  5, 0xd62f105d,  5)
        MD5_STEP_G(d, a, b, c, 10, 0x02441453,  9)
        MD5_STEP_G(c, d, a, b, 15, 0xd8a1e681, 14)
        MD5_STEP_G(b, c, d, a,  4, 0xe7d3fbc8, 20)
        MD5_STEP_G(a, b, c, d,  9, 0x21e1cde6,  5)
        MD5_STEP_G(d, a, b, c, 14, 0xc33707d6,  9)
        MD5_STEP_G(c, d, a, b,  3, 0xf4d50d87, 14)
        MD5_STEP_G(b, c, d, a,  8, 0x455a14ed, 20)
        MD5_STEP_G(a, b, c, d, 13, 0xa9e3e905,  5)
        MD5_STEP_G(d, a, b, c,  2, 0xfcefa3f8,  9)
        MD5_STEP_G(c, d, a, b,  7, 0x676f02d9, 14)
        MD5_STEP_G(b, c, d, a, 12, 0x8d2a4c8a, 20)

        MD5_STEP_H(a, b, c, d,  5, 0xfffa3942,  4)
        MD5_STEP_H(d, a, b, c,  8, 0x8771f681, 11)
        MD5_STEP_H(c, d, a, b, 11, 0x6d9d6122, 16)
        MD5_STEP_H(b, c, d, a, 14, 0xfde5380c, 23)
        MD5_STEP_H(a, b, c, d,  1, 0xa4beea44,  4)
        MD5_STEP_H(d, a, b, c,  4, 0x4bdecfa9, 11)
        MD5_STEP_H(c, d, a, b,  7, 0xf6bb4b60, 16)
        MD5_STEP_H(b, c, d, a, 10, 0xbebfbc70, 23)
        MD5_STEP_H(a, b, c, d, 13, 0x289b7ec6,  4)
        MD5_STEP_H(d, a, b, c,  0, 0xeaa127fa, 11)
        MD5_STEP_H(c, d, a, b,  3, 0xd4ef3085, 16)
        MD5_STEP_H(b, c, d, a,  6, 0x04881d05, 23)
        MD5_STEP_H(a, b, c, d,  9, 0xd9d4d039,  4)
        MD5_STEP_H(d, a, b, c, 12, 0xe6db99e5, 11)
        MD5_STEP_H(c, d, a, b, 15, 0x1fa27cf8, 16)
        MD5_STEP_H(b, c, d, a,  2, 0xc4ac5665, 23)

        MD5_STEP_I(a, b, c, d,  0, 0xf4292244,  6)
        MD5_STEP_I(d, a, b, c,  7, 0x432aff97, 10)
        MD5_STEP_I(c, d, a, b, 14, 0xab9423a7, 15)
        MD5_STEP_I(b, c, d, a,  5, 0xfc93a039, 21)
        MD5_STEP_I(a, b, c, d, 12, 0x655b59c3,  6)
        MD5_STEP_I(d, a, b, c,  3, 0x8f0ccc92, 10)
        MD5_STEP_I(c, d, a, b, 10, 0xffeff47d, 15)
        MD5_STEP_I(b, c, d, a,  1, 0x85845dd1, 21)
        MD5_STEP_I(a, b, c, d,  8, 0x6fa87e4f,  6)
        MD5_STEP_I(d, a, b, c, 15, 0xfe2ce6e0, 10)
        MD5_STEP_I(c, d, a, b,  6, 0xa3014314, 15)
        MD5_STEP_I(b, c, d, a, 13, 0x4e0811a1, 21)
        MD5_STEP_I(a, b, c, d,  4, 0xf7537e82,  6)
        MD5_STEP_I(d, a, b, c, 11, 0xbd3af235, 10)
        MD5_STEP_I(c, d, a, b,  2, 0x2ad7d2bb, 15)
        MD5_STEP_I(b, c, d, a,  9, 0xeb86d391, 21)

        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef MD5_STEP_F
#undef MD5_STEP_G
#undef MD5_STEP_H
#undef MD5_STEP_I

}  // namespace

void CMd5Digest::Init()
{
    m_context.state[0] = 0x67452301;
    m_context.state[1] = 0xefcdab89;
    m_context.state[2] = 0x98badcfe;
    m_context.state[3] = 0x10325476;
    m_context.count[0] = 0;
    m_context.count[1] = 0;
}

void CMd5Digest::Update(const void* data, uint32_t length)
{
    if (length == 0)
        return;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    uint32_t used = (m_context.count[0] >> 3) & 63;

    const uint32_t bits = length << 3;
    m_context.count[0] += bits;
    if (m_context.count[0] < bits)
        ++m_context.count[1];
    m_context.count[1] += length >> 29;

    if (used != 0) {
        const uint32_t room = 64 - used;
        if (length < room) {
            std::memcpy(m_context.buffer + used, in, length);
            return;
        }
        std::memcpy(m_context.buffer + used, in, room);
        Compress(m_context.state, m_context.buffer, 1);
        in += room;
        length -= room;
    }
    if (length >= 64) {
        Compress(m_context.state, in, length / 64);
        in += length & ~63u;
        length &= 63;
    }
    if (length != 0)
        std::memcpy(m_context.buffer, in, length);
}

void CMd5Digest::FinalHex(char* text)
{
    unsigned char lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<unsigned char>(m_context.count[i / 4] >> (8 * (i % 4)));

    // 0x80 then zeros up to 56 bytes into a block, leaving room for the length.
    static const unsigned char kPadding[64] = {0x80};
    const uint32_t used = (m_context.count[0] >> 3) & 63;
    Update(kPadding, used < 56 ? 56 - used : 120 - used);
    Update(lengthBytes, 8);

    for (int i = 0; i < 16; ++i)
        m_digest[i] = static_cast<unsigned char>(m_context.state[i / 4] >> (8 * (i % 4)));

    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = kHex[m_digest[i] >> 4];
        text[2 * i + 1] = kHex[m_digest[i] & 15];
    }
    text[32] = '\0';
}

bool DigestsMatch(const char* computed, const char* stored)
{
    return _strnicmp(computed, stored, 32) == 0;
}
