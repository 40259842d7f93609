#pragma once
#include <cstddef>
#include <cstdint>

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
    uint64_t m_length;  // bytes so far; the bit count is this times 8
    unsigned char m_buffer[64];  // the partial block, m_length % 64 bytes
};
