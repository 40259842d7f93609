// The digest computed beside the writes equals the plain digest, block by
// block and piece by piece, and a block is never left half-hashed: on the
// hasher's own thread, and on the caller's, where a lane adds its block
// while the block's write is under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/BlockHasher.h"
#include "tests/TestFiles.h"

namespace {

const struct {
    bool ownThread;
    const char* name;
} kModes[] = {{true, "own thread"}, {false, "caller's thread"}};

TEST(BlockHasher, GivesThePlainDigestOfEveryPiece)
{
    std::vector<unsigned char> bytes = PatternBytes(3 << 20, 12);
    // Pieces of different lengths, each in blocks of different sizes, with
    // the buffer reused between blocks as the split reuses its own.
    const struct {
        size_t from, to, block;
    } pieces[] = {{0, 1 << 20, 65536}, {1 << 20, (1 << 20) + 1, 1}, {(1 << 20) + 1, 3 << 20, 700001}, {0, 0, 1}};
    std::vector<unsigned char> buffer(700001);
    for (const auto& mode : kModes) {
        SCOPED_TRACE(mode.name);
        CBlockHasher hasher(mode.ownThread);
        for (const auto& piece : pieces) {
            SCOPED_TRACE(piece.from);
            hasher.Init();
            for (size_t at = piece.from; at < piece.to; at += piece.block) {
                size_t n = piece.to - at < piece.block ? piece.to - at : piece.block;
                std::copy(bytes.begin() + at, bytes.begin() + at + n, buffer.begin());
                CBlockHashing hashing(&hasher, buffer.data(), static_cast<uint32_t>(n));
                // Every other block is added before its scope ends, and
                // then once only, however often it is asked.
                if ((at / piece.block) % 2 == 1) {
                    hasher.AddPending();
                    hasher.AddPending();
                }
            }
            char hex[CMd5Digest::kHexSize];
            hasher.FinalHex(hex);
            EXPECT_EQ(Md5Hex(bytes.data() + piece.from, piece.to - piece.from), hex);
        }
    }
}

TEST(BlockHasher, ABlockIsInTheDigestWhenItsWriteThrows)
{
    const std::vector<unsigned char> original = PatternBytes(10 << 20, 13);
    for (const auto& mode : kModes) {
        SCOPED_TRACE(mode.name);
        std::vector<unsigned char> bytes = original;
        CBlockHasher hasher(mode.ownThread);
        hasher.Init();
        try {
            CBlockHashing hashing(&hasher, bytes.data(), static_cast<uint32_t>(bytes.size()));
            throw std::runtime_error("write failed");
        } catch (const std::runtime_error&) {
        }
        // The buffer may change now: the block was finished before the scope ended.
        std::fill(bytes.begin(), bytes.end(), 0);
        char hex[CMd5Digest::kHexSize];
        hasher.FinalHex(hex);
        EXPECT_EQ(Md5Hex(original.data(), original.size()), hex);
    }
}

}  // namespace
