// The slice checksums' CRC-32: known vectors (as zlib and gzip compute
// them), and the same value however the bytes are handed over.
#include <gtest/gtest.h>

#include <string>

#include "recovery/Par2Crc32.h"
#include "tests/TestFiles.h"

TEST(Par2Crc32, KnownVectors)
{
    struct Case {
        const char* text;
        uint32_t crc;
    } cases[] = {
        {"", 0x00000000},
        {"a", 0xE8B7BE43},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.crc, Par2Crc32(0, c.text, std::string(c.text).size())) << c.text;
}

// Eight bytes at a step and one at a time meet at every length and split.
TEST(Par2Crc32, PiecesGiveTheWholesCrc)
{
    std::vector<unsigned char> bytes = PseudoRandomBytes(7, 100);
    for (size_t length = 0; length <= bytes.size(); ++length) {
        uint32_t whole = Par2Crc32(0, bytes.data(), length);
        uint32_t byByte = 0;
        for (size_t i = 0; i < length; ++i)
            byByte = Par2Crc32(byByte, bytes.data() + i, 1);
        EXPECT_EQ(whole, byByte) << length;
        for (size_t split = 0; split <= length; split += 3)
            EXPECT_EQ(whole, Par2Crc32(Par2Crc32(0, bytes.data(), split), bytes.data() + split, length - split))
                << length << " split at " << split;
    }
}
