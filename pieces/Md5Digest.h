#pragma once
#include <cstdint>

// MD5 of RFC 1321, fed in any number of pieces, giving the 32-digit
// lowercase hex text.
class CMd5Digest {
public:
    enum { kHexSize = 33 };  // 32 hex digits and a terminator

    CMd5Digest() {}  // leaves the context unset: Init comes first
    virtual ~CMd5Digest() {}

    void Init();
    void Update(const void* data, uint32_t length);
    // Completes the message; `text` receives 32 hex digits and a terminator.
    void FinalHex(char* text);

    unsigned char m_digest[16];
    struct Context {
        uint32_t state[4];
        uint32_t count[2];  // length in bits, low word first
        unsigned char buffer[64];
    } m_context;
};

// Whether a computed hex text and a stored digest agree over 32 characters,
// regardless of letter case.
bool DigestsMatch(const char* computed, const char* stored);
