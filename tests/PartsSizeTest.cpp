// The piece size that --parts N asks for, against every size tried.
#include "app/tarv/PartsSize.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

uint64_t PiecesOf(uint64_t length, uint64_t size)
{
    return length / size + (length % size != 0 ? 1 : 0);
}

TEST(PartsSize, GivesExactlyNPiecesOrSaysThatNoSizeDoes)
{
    const struct {
        uint64_t length, parts;
        PartsFit fit;
        uint64_t size, made;
    } cases[] = {
        {10, 1, PartsFit::ok, 10, 1},
        {10, 2, PartsFit::ok, 5, 2},
        {10, 3, PartsFit::ok, 4, 3},   // 4 + 4 + 2
        {10, 4, PartsFit::ok, 3, 4},   // 3 + 3 + 3 + 1
        {10, 5, PartsFit::ok, 2, 5},
        {10, 6, PartsFit::noSizeGivesIt, 2, 5},  // 2 makes 5, 1 makes 10
        {10, 9, PartsFit::noSizeGivesIt, 2, 5},
        {10, 10, PartsFit::ok, 1, 10},
        {10, 11, PartsFit::moreThanBytes, 0, 0},
        {0, 1, PartsFit::moreThanBytes, 0, 0},  // an empty source has no piece that is not empty
        {1, 1, PartsFit::ok, 1, 1},
        // Beyond 32 bits: 4.5 GiB in 2 pieces of 2.25 GiB, in 1 of 4.5 GiB.
        {4831838208ull, 2, PartsFit::ok, 2415919104ull, 2},
        {4831838208ull, 1, PartsFit::ok, 4831838208ull, 1},
        {UINT64_MAX, 2, PartsFit::ok, (UINT64_MAX >> 1) + 1, 2},
        {UINT64_MAX, UINT64_MAX, PartsFit::ok, 1, UINT64_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes in " << c.parts);
        uint64_t size = 7, made = 7;
        EXPECT_EQ(c.fit, PieceSizeForParts(c.length, c.parts, &size, &made));
        EXPECT_EQ(c.size, size);
        EXPECT_EQ(c.made, made);
    }
}

// Against every size of every short length: a count is refused exactly
// when no size gives it, and the size given is the smallest that does.
TEST(PartsSize, AgreesWithEverySizeTried)
{
    for (uint64_t length = 1; length <= 60; ++length) {
        for (uint64_t parts = 1; parts <= length; ++parts) {
            SCOPED_TRACE(testing::Message() << length << " bytes in " << parts);
            uint64_t smallest = 0;
            for (uint64_t size = length; size >= 1; --size)
                if (PiecesOf(length, size) == parts)
                    smallest = size;
            uint64_t size = 0, made = 0;
            PartsFit fit = PieceSizeForParts(length, parts, &size, &made);
            EXPECT_EQ(smallest != 0 ? PartsFit::ok : PartsFit::noSizeGivesIt, fit);
            if (smallest != 0) {
                EXPECT_EQ(smallest, size);
            }
            EXPECT_EQ(PiecesOf(length, size), made);
        }
    }
}

}  // namespace
