// The SHA-256 compression function on the processor's SHA extensions.
//
// Only the functions here are compiled for those instructions (and for the
// SSSE3 and SSE4.1 that go with them), through the target attribute: the
// rest of the program stays plain i686 and runs on processors without them.
// CSha256Digest calls into this file only where CPUID has reported them.
#include "pieces/Sha256Digest.h"

#include <immintrin.h>

#define SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

namespace {

// sha256rnds2 wants the working variables in two registers, {A, B, E, F}
// and {C, D, G, H}, the first letter in the highest lane: "abef" and "cdgh"
// below (names of registers here list their lanes highest first). Each call
// makes two rounds from the two words in the low lanes of its third operand,
// message words with their K added.
SHA_TARGET __attribute__((always_inline)) inline void FourRounds(
    __m128i& abef, __m128i& cdgh, __m128i words, const uint32_t* k)
{
    const __m128i wk = _mm_add_epi32(words, _mm_load_si128(reinterpret_cast<const __m128i*>(k)));
    // Two rounds on, the old {A, B, E, F} is the new {C, D, G, H}: the first
    // call leaves the new {A, B, E, F} in `cdgh` and the new {C, D, G, H} is
    // what `abef` holds; the second, with the two swapped, puts them back.
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0e));
}

// The next four schedule words W[t..t+3] from the sixteen before them,
// held four to a register oldest first, W[t-16] in the low lane of `w0`:
// sha256msg1 adds sigma0 of W[t-15..t-12] to W[t-16..t-13], the W[t-7..t-4]
// are added, and sha256msg2 adds sigma1 of the word two before each: for
// the last two of the four, words it makes itself.
SHA_TARGET __attribute__((always_inline)) inline __m128i NextWords(
    __m128i w0, __m128i w1, __m128i w2, __m128i w3)
{
    const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(w0, w1), _mm_alignr_epi8(w3, w2, 4));
    return _mm_sha256msg2_epu32(partial, w3);
}

}  // namespace

namespace sha256 {

SHA_TARGET void CompressWithShaExtensions(uint32_t state[8], const unsigned char* p, size_t count)
{
    // Bytes of each 32-bit word reversed: the message is big-endian.
    const __m128i byteSwap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);

    // From H0..H7, H0 at the lowest address and so in the lowest lane
    // ("dcba", "hgfe"), to {A, B, E, F} and {C, D, G, H}.
    const __m128i* words = reinterpret_cast<const __m128i*>(state);
    const __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(words), 0xb1);
    const __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(words + 1), 0x1b);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xf0);

    for (; count != 0; --count, p += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;

        const __m128i* block = reinterpret_cast<const __m128i*>(p);
        __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128(block), byteSwap);
        __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128(block + 1), byteSwap);
        __m128i w2 = _mm_shuffle_epi8(_mm_loadu_si128(block + 2), byteSwap);
        __m128i w3 = _mm_shuffle_epi8(_mm_loadu_si128(block + 3), byteSwap);

        const uint32_t* k = kRoundConstants;
        FourRounds(abef, cdgh, w0, k);
        FourRounds(abef, cdgh, w1, k + 4);
        FourRounds(abef, cdgh, w2, k + 8);
        FourRounds(abef, cdgh, w3, k + 12);
        for (k += 16; k != kRoundConstants + 64; k += 16) {
            w0 = NextWords(w0, w1, w2, w3);
            FourRounds(abef, cdgh, w0, k);
            w1 = NextWords(w1, w2, w3, w0);
            FourRounds(abef, cdgh, w1, k + 4);
            w2 = NextWords(w2, w3, w0, w1);
            FourRounds(abef, cdgh, w2, k + 8);
            w3 = NextWords(w3, w0, w1, w2);
            FourRounds(abef, cdgh, w3, k + 12);
        }

        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    // And back to H0..H7.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xf0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

}  // namespace sha256
