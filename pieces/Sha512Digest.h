#pragma once
#include <cstddef>
#include <cstdint>

#include "pieces/ShaMessage.h"

// SHA-512 of FIPS 180-4, fed in any number of pieces, giving the 128-digit
// lowercase hex text that sha512sum prints.
class CSha512Digest {
public:
    enum { kHexSize = 129 };  // 128 hex digits and a terminator

    CSha512Digest() {}  // leaves the context unset: Init comes first

    void Init();
    void Update(const void* data, size_t length);
    // Completes the message; `text` receives 128 hex digits and a terminator.
    void FinalHex(char* text);

private:
    uint64_t m_state[8];
    CShaMessage<128> m_message;
};
