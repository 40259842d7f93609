#include "pieces/Sha1Digest.h"

#include <cstring>

namespace {

inline uint32_t Rotl(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// SHA-1 reads its words big-endian; x86 is little-endian.
inline uint32_t BigEndianWord(const unsigned char* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return __builtin_bswap32(w);
}

// The schedule needs only the last 16 words, so it is kept in a ring of 16
// and each word is replaced as its successor is made.
#define SHA1_SCHEDULE(t)                                                    \
    (w[(t) & 15] = Rotl(w[((t) - 3) & 15] ^ w[((t) - 8) & 15] ^             \
                        w[((t) - 14) & 15] ^ w[(t) & 15], 1))

// Rather than moving the five variables each round, the rounds rename
// them: the caller passes them rotated by one each time.
#define SHA1_ROUND(a, b, c, d, e, f, k, word)                               \
    e += Rotl(a, 5) + (f) + (k) + (word);                                   \
    b = Rotl(b, 30);

// Ch and Maj in forms with one operation fewer than FIPS 180-4 writes them;
// they give the same bits.
#define SHA1_CH(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define SHA1_PARITY(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_MAJ(b, c, d) (((b) & (c)) | ((d) & ((b) | (c))))

#define SHA1_FIVE(f, k, word, t)                                            \
    SHA1_ROUND(a, b, c, d, e, f(b, c, d), k, word(t))                       \
    SHA1_ROUND(e, a, b, c, d, f(a, b, c), k, word((t) + 1))                 \
    SHA1_ROUND(d, e, a, b, c, f(e, a, b), k, word((t) + 2))                 \
    SHA1_ROUND(c, d, e, a, b, f(d, e, a), k, word((t) + 3))                 \
    SHA1_ROUND(b, c, d, e, a, f(c, d, e), k, word((t) + 4))

#define SHA1_LOAD(t) (w[t] = BigEndianWord(p + 4 * (t)))

// Runs the compression function over `blocks` consecutive 64-byte blocks.
void Compress(uint32_t state[5], const unsigned char* p, size_t blocks)
{
    uint32_t w[16];
    for (; blocks != 0; --blocks, p += 64) {
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

        SHA1_FIVE(SHA1_CH, 0x5a827999, SHA1_LOAD, 0)
        SHA1_FIVE(SHA1_CH, 0x5a827999, SHA1_LOAD, 5)
        SHA1_FIVE(SHA1_CH, 0x5a827999, SHA1_LOAD, 10)
        SHA1_ROUND(a, b, c, d, e, SHA1_CH(b, c, d), 0x5a827999, SHA1_LOAD(15))
        SHA1_ROUND(e, a, b, c, d, SHA1_CH(a, b, c), 0x5a827999, SHA1_SCHEDULE(16))
        SHA1_ROUND(d, e, a, b, c, SHA1_CH(e, a, b), 0x5a827999, SHA1_SCHEDULE(17))
        SHA1_ROUND(c, d, e, a, b, SHA1_CH(d, e, a), 0x5a827999, SHA1_SCHEDULE(18))
        SHA1_ROUND(b, c, d, e, a, SHA1_CH(c, d, e), 0x5a827999, SHA1_SCHEDULE(19))

        SHA1_FIVE(SHA1_PARITY, 0x6ed9eba1, SHA1_SCHEDULE, 20)
        SHA1_FIVE(SHA1_PARITY, 0x6ed9eba1, SHA1_SCHEDULE, 25)
        SHA1_FIVE(SHA1_PARITY, 0x6ed9eba1, SHA1_SCHEDULE, 30)
        SHA1_FIVE(SHA1_PARITY, 0x6ed9eba1, SHA1_SCHEDULE, 35)

        SHA1_FIVE(SHA1_MAJ, 0x8f1bbcdc, SHA1_SCHEDULE, 40)
        SHA1_FIVE(SHA1_MAJ, 0x8f1bbcdc, SHA1_SCHEDULE, 45)
        SHA1_FIVE(SHA1_MAJ, 0x8f1bbcdc, SHA1_SCHEDULE, 50)
        SHA1_FIVE(SHA1_MAJ, 0x8f1bbcdc, SHA1_SCHEDULE, 55)

        SHA1_FIVE(SHA1_PARITY, 0xca62c1d6, SHA1_SCHEDULE, 60)
        SHA1_FIVE(SHA1_PARITY, 0xca62c1d6, SHA1_SCHEDULE, 65)
        SHA1_FIVE(SHA1_PARITY, 0xca62c1d6, SHA1_SCHEDULE, 70)
        SHA1_FIVE(SHA1_PARITY, 0xca62c1d6, SHA1_SCHEDULE, 75)

        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

#undef SHA1_SCHEDULE
#undef SHA1_ROUND
#undef SHA1_CH
#undef SHA1_PARITY
#undef SHA1_MAJ
#undef SHA1_FIVE
#undef SHA1_LOAD

}  // namespace

void CSha1Digest::Init()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_state[4] = 0xc3d2e1f0;
    m_message.Reset();
}

void CSha1Digest::Update(const void* data, size_t length)
{
    auto compress = [this](const unsigned char* blocks, size_t count) { Compress(m_state, blocks, count); };
    m_message.Feed(data, length, compress);
}

void CSha1Digest::FinalHex(char* text)
{
    auto compress = [this](const unsigned char* blocks, size_t count) { Compress(m_state, blocks, count); };
    m_message.Pad(compress);
    WriteStateHex(m_state, 20, text);
}
