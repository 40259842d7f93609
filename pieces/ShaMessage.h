#pragma once
// What SHA-1, SHA-256 and SHA-512 of FIPS 180-4 share around their
// compression functions: the message fed in blocks of kBlock bytes (whole
// blocks straight from the caller's buffer, the partial one kept), the
// padding with the message's length in bits, big-endian, in the last
// kBlock / 8 bytes of the last block, and the state written as hex.
#include <cstddef>
#include <cstdint>
#include <cstring>

template <size_t kBlock>
class CShaMessage {
public:
    void Reset() { m_length = 0; }

    // `compress(blocks, count)` runs over `count` whole blocks.
    template <class Compress>
    void Feed(const void* data, size_t length, Compress compress)
    {
        if (length == 0)
            return;
        const unsigned char* in = static_cast<const unsigned char*>(data);
        const size_t used = static_cast<size_t>(m_length % kBlock);
        m_length += length;
        if (used != 0) {
            const size_t room = kBlock - used;
            if (length < room) {
                std::memcpy(m_buffer + used, in, length);
                return;
            }
            std::memcpy(m_buffer + used, in, room);
            compress(m_buffer, 1);
            in += room;
            length -= room;
        }
        if (length >= kBlock) {
            compress(in, length / kBlock);
            in += length - length % kBlock;
            length %= kBlock;
        }
        if (length != 0)
            std::memcpy(m_buffer, in, length);
    }

    // 0x80, zeros, then the length. Counting bytes in 64 bits covers every
    // file size; the bits above 64 of SHA-512's 128-bit length come from the
    // count's top three bits, so it is exact for every message too.
    template <class Compress>
    void Pad(Compress compress)
    {
        const size_t lengthBytes = kBlock / 8;
        unsigned char tail[kBlock / 8] = {};
        const uint64_t bitsLow = m_length << 3, bitsHigh = m_length >> 61;
        for (size_t i = 0; i < 8; ++i) {
            tail[lengthBytes - 1 - i] = static_cast<unsigned char>(bitsLow >> (8 * i));
            if (lengthBytes > 8)
                tail[lengthBytes - 9 - i] = static_cast<unsigned char>(bitsHigh >> (8 * i));
        }
        static const unsigned char kPadding[kBlock] = {0x80};
        const size_t used = static_cast<size_t>(m_length % kBlock);
        const size_t room = kBlock - lengthBytes;
        Feed(kPadding, used < room ? room - used : kBlock + room - used, compress);
        Feed(tail, lengthBytes, compress);
    }

private:
    uint64_t m_length = 0;  // bytes so far
    unsigned char m_buffer[kBlock];  // the partial block, m_length % kBlock bytes
};

// The first `bytes` bytes of the state words, each word big-endian, as
// lowercase hex with a terminator.
template <class Word>
void WriteStateHex(const Word* words, size_t bytes, char* text)
{
    static const char kHex[] = "0123456789abcdef";
    const size_t perWord = sizeof(Word);
    for (size_t i = 0; i < bytes; ++i) {
        const unsigned byte =
            static_cast<unsigned>(words[i / perWord] >> (8 * (perWord - 1 - i % perWord))) & 0xff;
        text[2 * i] = kHex[byte >> 4];
        text[2 * i + 1] = kHex[byte & 15];
    }
    text[2 * bytes] = '\0';
}
