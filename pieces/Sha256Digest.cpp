#include "pieces/Sha256Digest.h"

#include "cpu/CpuFeatures.h"

#include <cstring>

namespace sha256 {

alignas(16) const uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5,
    0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3,
    0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc,
    0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
    0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3,
    0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5,
    0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

namespace {

inline uint32_t Rotr(uint32_t x, int s) { return (x >> s) | (x << (32 - s)); }

// SHA-256 reads its words big-endian; x86 is little-endian.
inline uint32_t BigEndianWord(const unsigned char* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return __builtin_bswap32(w);
}

inline uint32_t BigSigma0(uint32_t x) { return Rotr(x, 2) ^ Rotr(x, 13) ^ Rotr(x, 22); }
inline uint32_t BigSigma1(uint32_t x) { return Rotr(x, 6) ^ Rotr(x, 11) ^ Rotr(x, 25); }
inline uint32_t SmallSigma0(uint32_t x) { return Rotr(x, 7) ^ Rotr(x, 18) ^ (x >> 3); }
inline uint32_t SmallSigma1(uint32_t x) { return Rotr(x, 17) ^ Rotr(x, 19) ^ (x >> 10); }

// Ch and Maj in forms with one operation fewer than FIPS 180-4 writes them;
// they give the same bits.
inline uint32_t Ch(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t Maj(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (z & (x | y)); }

}  // namespace

// The schedule needs only the last 16 words, so it is kept in a ring of 16;
// `t` counts rounds within a group of 16, so that the ring's indexes are
// constants.
// Rather than moving the eight variables each round, the rounds rename them:
// the round's new `a` goes into the variable that held `h`, and its new `e`
// into the one that held `d`.
#define SHA256_ROUND(a, b, c, d, e, f, g, h, t, word)                       \
    h += BigSigma1(e) + Ch(e, f, g) + k[t] + (word);                        \
    d += h;                                                                 \
    h += BigSigma0(a) + Maj(a, b, c);

#define SHA256_LOAD(t) (w[t] = BigEndianWord(p + 4 * (t)))
#define SHA256_SCHEDULE(t)                                                  \
    (w[(t) & 15] += SmallSigma1(w[((t) - 2) & 15]) + w[((t) - 7) & 15] +    \
                    SmallSigma0(w[((t) - 15) & 15]))

#define SHA256_EIGHT(t, word)                                               \
    SHA256_ROUND(a, b, c, d, e, f, g, h, (t), word(t))                      \
    SHA256_ROUND(h, a, b, c, d, e, f, g, (t) + 1, word((t) + 1))            \
    SHA256_ROUND(g, h, a, b, c, d, e, f, (t) + 2, word((t) + 2))            \
    SHA256_ROUND(f, g, h, a, b, c, d, e, (t) + 3, word((t) + 3))            \
    SHA256_ROUND(e, f, g, h, a, b, c, d, (t) + 4, word((t) + 4))            \
    SHA256_ROUND(d, e, f, g, h, a, b, c, (t) + 5, word((t) + 5))            \
    SHA256_ROUND(c, d, e, f, g, h, a, b, (t) + 6, word((t) + 6))            \
    SHA256_ROUND(b, c, d, e, f, g, h, a, (t) + 7, word((t) + 7))

void CompressPortable(uint32_t state[8], const unsigned char* p, size_t count)
{
    uint32_t w[16];
    for (; count != 0; --count, p += 64) {
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];

        // Rounds 0 to 15 take the block's words; each 16 after them, the
        // words the schedule makes in place of those, with `k` moved on.
        const uint32_t* k = kRoundConstants;
        SHA256_EIGHT(0, SHA256_LOAD)
        SHA256_EIGHT(8, SHA256_LOAD)
        for (k += 16; k != kRoundConstants + 64; k += 16) {
            SHA256_EIGHT(0, SHA256_SCHEDULE)
            SHA256_EIGHT(8, SHA256_SCHEDULE)
        }

        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#undef SHA256_ROUND
#undef SHA256_LOAD
#undef SHA256_SCHEDULE
#undef SHA256_EIGHT

}  // namespace sha256

namespace {

bool ProcessorHasShaExtensions()
{
    const CpuFeatures& cpu = ThisCpu();
    return cpu.ssse3 && cpu.sse41 && cpu.sha;
}

}  // namespace

bool Sha256UsesShaExtensions()
{
    static const bool uses = ProcessorHasShaExtensions();
    return uses;
}

CSha256Digest::CSha256Digest(bool allowShaExtensions)
    : m_compress(allowShaExtensions && Sha256UsesShaExtensions()
                     ? sha256::CompressWithShaExtensions
                     : sha256::CompressPortable)
{
}

bool CSha256Digest::UsesShaExtensions() const
{
    return m_compress == sha256::CompressWithShaExtensions;
}

void CSha256Digest::Init()
{
    static const uint32_t kInitial[8] = {
        0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
    };
    std::memcpy(m_state, kInitial, sizeof m_state);
    m_message.Reset();
}

void CSha256Digest::Update(const void* data, size_t length)
{
    auto compress = [this](const unsigned char* blocks, size_t count) { m_compress(m_state, blocks, count); };
    m_message.Feed(data, length, compress);
}

void CSha256Digest::FinalHex(char* text)
{
    auto compress = [this](const unsigned char* blocks, size_t count) { m_compress(m_state, blocks, count); };
    m_message.Pad(compress);
    WriteStateHex(m_state, 32, text);
}
