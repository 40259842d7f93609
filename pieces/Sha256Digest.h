#pragma once
#include <cstddef>
#include <cstdint>

#include "pieces/ShaMessage.h"

// SHA-256 of FIPS 180-4, fed in any number of pieces, giving the 64-digit
// lowercase hex text that sha256sum prints.
//
// Where the processor has the SHA extensions, the blocks go through them;
// elsewhere through portable code. Both give the same digest.
class CSha256Digest {
public:
    enum { kHexSize = 65 };  // 64 hex digits and a terminator

    // `allowShaExtensions` false keeps this object on the portable code
    // whatever the processor has (the tests compare the two). The context
    // is left unset: Init comes first.
    explicit CSha256Digest(bool allowShaExtensions = true);

    void Init();
    void Update(const void* data, size_t length);
    // Completes the message; `text` receives 64 hex digits and a terminator.
    void FinalHex(char* text);

    // Whether this object's blocks go through the SHA extensions.
    bool UsesShaExtensions() const;

private:
    typedef void (*Compressor)(uint32_t state[8], const unsigned char* blocks, size_t count);

    Compressor m_compress;
    uint32_t m_state[8];
    CShaMessage<64> m_message;
};

// Whether this processor has the SHA extensions and the SSSE3 and SSE4.1
// that their use needs, as CPUID tells; checked once.
bool Sha256UsesShaExtensions();

namespace sha256 {

// The round constants K of FIPS 180-4, shared by both compressors; aligned
// for the SSE loads of the one with the SHA extensions.
alignas(16) extern const uint32_t kRoundConstants[64];

// The compression function over `count` consecutive 64-byte blocks, with the
// state in FIPS 180-4's order H0..H7. CompressWithShaExtensions may run only
// where Sha256UsesShaExtensions() is true.
void CompressPortable(uint32_t state[8], const unsigned char* blocks, size_t count);
void CompressWithShaExtensions(uint32_t state[8], const unsigned char* blocks, size_t count);

}  // namespace sha256
