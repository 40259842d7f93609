// The digest computed beside the writes equals the plain digest, block by
// block and piece by piece, and a block is never left half-hashed.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/BlockHasher.h"
#include "tests/TestFiles.h"

namespace {


TEST(BlockHasher, GivesThePlainDigestOfEveryPiece)
{
    std::vector<unsigned char> bytes = PatternBytes(3 << 20, 12);
    CBlockHasher hasher;
    // Pieces of different lengths, each in blocks of different sizes, with
    // the buffer reused between blocks as the split reuses its own.
    const struct {
        size_t from, to, block;
    } pieces[] = {{0, 1 << 20, 65536}, {1 << 20, (1 << 20) + 1, 1}, {(1 << 20) + 1, 3 << 20, 700001}, {0, 0, 1}};
    std::vector<unsigned char> buffer(700001);
    for (const auto& piece : pieces) {
        SCOPED_TRACE(piece.from);
        hasher.Init();
        for (size_t at = piece.from; at < piece.to; at += piece.block) {
            size_t n = piece.to - at < piece.block ? piece.to - at : piece.block;
            std::copy(bytes.begin() + at, bytes.begin() + at + n, buffer.begin());
            CBlockHashing hashing(&hasher, buffer.data(), static_cast<uint32_t>(n));
        }
        char hex[CMd5Digest::kHexSize];
        hasher.FinalHex(hex);
        EXPECT_EQ(Md5Hex(bytes.data() + piece.from, piece.to - piece.from), hex);
    }
}

TEST(BlockHasher, ABlockIsInTheDigestWhenItsWriteThrows)
{
    std::vector<unsigned char> bytes = PatternBytes(10 << 20, 13);
    CBlockHasher hasher;
    hasher.Init();
    try {
        CBlockHashing hashing(&hasher, bytes.data(), static_cast<uint32_t>(bytes.size()));
        throw std::runtime_error("write failed");
    } catch (const std::runtime_error&) {
    }
    // The buffer may change now: the block was finished before the scope ended.
    std::vector<unsigned char> copy = bytes;
    std::fill(bytes.begin(), bytes.end(), 0);
    char hex[CMd5Digest::kHexSize];
    hasher.FinalHex(hex);
    EXPECT_EQ(Md5Hex(copy.data(), copy.size()), hex);
}

}  // namespace
