#pragma once
#include <cstddef>
#include <cstdint>

#include "pieces/ShaMessage.h"

// SHA-1 of FIPS 180-4, fed in any number of pieces, giving the 40-digit
// lowercase hex text that sha1sum prints.
class CSha1Digest {
public:
    enum { kHexSize = 41 };  // 40 hex digits and a terminator

    CSha1Digest() {}  // leaves the context unset: Init comes first

    void Init();
    void Update(const void* data, size_t length);
    // Completes the message; `text` receives 40 hex digits and a terminator.
    void FinalHex(char* text);

private:
    uint32_t m_state[5];
    CShaMessage<64> m_message;
};
