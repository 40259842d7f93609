#include "pieces/Sha512Digest.h"

#include <cstring>

namespace {

const uint64_t kRoundConstants[80] = {
    0x428a2f98d728ae22ull, 0x7137449123ef65cdull,
    0xb5c0fbcfec4d3b2full, 0xe9b5dba58189dbbcull,
    0x3956c25bf348b538ull, 0x59f111f1b605d019ull,
    0x923f82a4af194f9bull, 0xab1c5ed5da6d8118ull,
    0xd807aa98a3030242ull, 0x12835b0145706fbeull,
    0x243185be4ee4b28cull, 0x550c7dc3d5ffb4e2ull,
    0x72be5d74f27b896full, 0x80deb1fe3b1696b1ull,
    0x9bdc06a725c71235ull, 0xc19bf174cf692694ull,
    0xe49b69c19ef14ad2ull, 0xefbe4786384f25e3ull,
    0x0fc19dc68b8cd5b5ull, 0x240ca1cc77ac9c65ull,
    0x2de92c6f592b0275ull, 0x4a7484aa6ea6e483ull,
    0x5cb0a9dcbd41fbd4ull, 0x76f988da831153b5ull,
    0x983e5152ee66dfabull, 0xa831c66d2db43210ull,
    0xb00327c898fb213full, 0xbf597fc7beef0ee4ull,
    0xc6e00bf33da88fc2ull, 0xd5a79147930aa725ull,
    0x06ca6351e003826full, 0x142929670a0e6e70ull,
    0x27b70a8546d22ffcull, 0x2e1b21385c26c926ull,
    0x4d2c6dfc5ac42aedull, 0x53380d139d95b3dfull,
    0x650a73548baf63deull, 0x766a0abb3c77b2a8ull,
    0x81c2c92e47edaee6ull, 0x92722c851482353bull,
    0xa2bfe8a14cf10364ull, 0xa81a664bbc423001ull,
    0xc24b8b70d0f89791ull, 0xc76c51a30654be30ull,
    0xd192e819d6ef5218ull, 0xd69906245565a910ull,
    0xf40e35855771202aull, 0x106aa07032bbd1b8ull,
    0x19a4c116b8d2d0c8ull, 0x1e376c085141ab53ull,
    0x2748774cdf8eeb99ull, 0x34b0bcb5e19b48a8ull,
    0x391c0cb3c5c95a63ull, 0x4ed8aa4ae3418acbull,
    0x5b9cca4f7763e373ull, 0x682e6ff3d6b2b8a3ull,
    0x748f82ee5defb2fcull, 0x78a5636f43172f60ull,
    0x84c87814a1f0ab72ull, 0x8cc702081a6439ecull,
    0x90befffa23631e28ull, 0xa4506cebde82bde9ull,
    0xbef9a3f7b2c67915ull, 0xc67178f2e372532bull,
    0xca273eceea26619cull, 0xd186b8c721c0c207ull,
    0xeada7dd6cde0eb1eull, 0xf57d4f7fee6ed178ull,
    0x06f067aa72176fbaull, 0x0a637dc5a2c898a6ull,
    0x113f9804bef90daeull, 0x1b710b35131c471bull,
    0x28db77f523047d84ull, 0x32caab7b40c72493ull,
    0x3c9ebe0a15c9bebcull, 0x431d67c49c100d4cull,
    0x4cc5d4becb3e42b6ull, 0x597f299cfc657e2aull,
    0x5fcb6fab3ad6faecull, 0x6c44198c4a475817ull,
};

inline uint64_t Rotr(uint64_t x, int s) { return (x >> s) | (x << (64 - s)); }

// SHA-512 reads its words big-endian; x86 is little-endian.
inline uint64_t BigEndianWord(const unsigned char* p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    return __builtin_bswap64(w);
}

inline uint64_t BigSigma0(uint64_t x) { return Rotr(x, 28) ^ Rotr(x, 34) ^ Rotr(x, 39); }
inline uint64_t BigSigma1(uint64_t x) { return Rotr(x, 14) ^ Rotr(x, 18) ^ Rotr(x, 41); }
inline uint64_t SmallSigma0(uint64_t x) { return Rotr(x, 1) ^ Rotr(x, 8) ^ (x >> 7); }
inline uint64_t SmallSigma1(uint64_t x) { return Rotr(x, 19) ^ Rotr(x, 61) ^ (x >> 6); }

// Ch and Maj in forms with one operation fewer than FIPS 180-4 writes them;
// they give the same bits.
inline uint64_t Ch(uint64_t x, uint64_t y, uint64_t z) { return z ^ (x & (y ^ z)); }
inline uint64_t Maj(uint64_t x, uint64_t y, uint64_t z) { return (x & y) | (z & (x | y)); }

// The schedule needs only the last 16 words, so it is kept in a ring of 16;
// `t` counts rounds within a group of 16, so that the ring's indexes are
// constants. Rather than moving the eight variables each round, the rounds
// rename them: the round's new `a` goes into the variable that held `h`, and
// its new `e` into the one that held `d`.
#define SHA512_ROUND(a, b, c, d, e, f, g, h, t, word)                       \
    h += BigSigma1(e) + Ch(e, f, g) + k[t] + (word);                        \
    d += h;                                                                 \
    h += BigSigma0(a) + Maj(a, b, c);

#define SHA512_LOAD(t) (w[t] = BigEndianWord(p + 8 * (t)))
#define SHA512_SCHEDULE(t)                                                  \
    (w[(t) & 15] += SmallSigma1(w[((t) - 2) & 15]) + w[((t) - 7) & 15] +    \
                    SmallSigma0(w[((t) - 15) & 15]))

#define SHA512_EIGHT(t, word)                                               \
    SHA512_ROUND(a, b, c, d, e, f, g, h, (t), word(t))                      \
    SHA512_ROUND(h, a, b, c, d, e, f, g, (t) + 1, word((t) + 1))            \
    SHA512_ROUND(g, h, a, b, c, d, e, f, (t) + 2, word((t) + 2))            \
    SHA512_ROUND(f, g, h, a, b, c, d, e, (t) + 3, word((t) + 3))            \
    SHA512_ROUND(e, f, g, h, a, b, c, d, (t) + 4, word((t) + 4))            \
    SHA512_ROUND(d, e, f, g, h, a, b, c, (t) + 5, word((t) + 5))            \
    SHA512_ROUND(c, d, e, f, g, h, a, b, (t) + 6, word((t) + 6))            \
    SHA512_ROUND(b, c, d, e, f, g, h, a, (t) + 7, word((t) + 7))

// Runs the compression function over `count` consecutive 128-byte blocks.
void Compress(uint64_t state[8], const unsigned char* p, size_t count)
{
    uint64_t w[16];
    for (; count != 0; --count, p += 128) {
        uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint64_t e = state[4], f = state[5], g = state[6], h = state[7];

        // Rounds 0 to 15 take the block's words; each 16 after them, the
        // words the schedule makes in place of those, with `k` moved on.
        const uint64_t* k = kRoundConstants;
        SHA512_EIGHT(0, SHA512_LOAD)
        SHA512_EIGHT(8, SHA512_LOAD)
        for (k += 16; k != kRoundConstants + 80; k += 16) {
            SHA512_EIGHT(0, SHA512_SCHEDULE)
            SHA512_EIGHT(8, SHA512_SCHEDULE)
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

#undef SHA512_ROUND
#undef SHA512_LOAD
#undef SHA512_SCHEDULE
#undef SHA512_EIGHT

}  // namespace

void CSha512Digest::Init()
{
    static const uint64_t kInitial[8] = {
        0x6a09e667f3bcc908ull, 0xbb67ae8584caa73bull,
        0x3c6ef372fe94f82bull, 0xa54ff53a5f1d36f1ull,
        0x510e527fade682d1ull, 0x9b05688c2b3e6c1full,
        0x1f83d9abfb41bd6bull, 0x5be0cd19137e2179ull,
    };
    std::memcpy(m_state, kInitial, sizeof m_state);
    m_message.Reset();
}

void CSha512Digest::Update(const void* data, size_t length)
{
    auto compress = [this](const unsigned char* blocks, size_t count) { Compress(m_state, blocks, count); };
    m_message.Feed(data, length, compress);
}

void CSha512Digest::FinalHex(char* text)
{
    auto compress = [this](const unsigned char* blocks, size_t count) { Compress(m_state, blocks, count); };
    m_message.Pad(compress);
    WriteStateHex(m_state, 64, text);
}
