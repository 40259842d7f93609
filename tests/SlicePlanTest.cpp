#include "recovery/SlicePlan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const uint64_t kMiB = 1u << 20;
const uint64_t kGiB = 1u << 30;
const uint64_t kBound = 512 * kMiB;

std::vector<uint64_t> Pieces(uint64_t count, uint64_t size, uint64_t last)
{
    std::vector<uint64_t> lengths(count, size);
    lengths.push_back(last);
    return lengths;
}

}  // namespace

TEST(SlicePlanTest, ParsesPercentagesAndPieceCounts)
{
    const struct {
        const char* text;
        bool accepted;
        RecoveryRequest::Kind kind;
        uint32_t amount;
    } cases[] = {
        {"10%", true, RecoveryRequest::Kind::percent, 10},
        {"1%", true, RecoveryRequest::Kind::percent, 1},
        {"100%", true, RecoveryRequest::Kind::percent, 100},
        {"2pieces", true, RecoveryRequest::Kind::files, 2},
        {"1piece", true, RecoveryRequest::Kind::files, 1},
        {"0%", false, {}, 0},
        {"101%", false, {}, 0},
        {"0pieces", false, {}, 0},
        {"10", false, {}, 0},
        {"%", false, {}, 0},
        {"-5%", false, {}, 0},
        {"10 %", false, {}, 0},
        {"2blocks", false, {}, 0},
        {"99999999%", false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RecoveryRequest request;
        ASSERT_EQ(c.accepted, ParseRecoveryRequest(c.text, &request));
        if (c.accepted) {
            EXPECT_EQ(c.kind, request.kind);
            EXPECT_EQ(c.amount, request.amount);
        }
    }
}

TEST(SlicePlanTest, ChoosesSizesAndCounts)
{
    const RecoveryRequest tenPercent = {RecoveryRequest::Kind::percent, 10};
    const RecoveryRequest onePercent = {RecoveryRequest::Kind::percent, 1};
    const RecoveryRequest onePiece = {RecoveryRequest::Kind::files, 1};
    const RecoveryRequest twoPieces = {RecoveryRequest::Kind::files, 2};
    const struct {
        const char* what;
        std::vector<uint64_t> lengths;
        RecoveryRequest request;
        uint64_t sliceSize;
        uint32_t inputSlices;
        uint32_t recoverySlices;
    } cases[] = {
        // A tiny file: the smallest slices, at least one recovery slice.
        {"100 bytes", {100}, tenPercent, 4, 25, 3},
        {"5 bytes", {5}, tenPercent, 8, 1, 1},
        {"3 bytes", {3}, onePiece, 4, 1, 1},
        // Zero-length files take no slice.
        {"an empty file beside", {0, 100, 0}, tenPercent, 4, 25, 3},
        // 700 MiB pieces: 4 MiB slices cut them exactly.
        {"700 MiB pieces", Pieces(3, 700 * kMiB, 50 * kMiB), tenPercent, 4 * kMiB, 3 * 175 + 13, 54},
        {"700 MiB pieces, two rebuilt", Pieces(3, 700 * kMiB, 50 * kMiB), twoPieces, 4 * kMiB, 3 * 175 + 13, 350},
        // 100,000,000-byte pieces: the target (3,906,276) does not divide them, 4,000,000 does.
        {"decimal pieces", Pieces(20, 100000000, 12345), tenPercent, 4000000, 20 * 25 + 1, 51},
        // A short last piece: the others are whole slices.
        {"short last piece", {1000, 1000, 300}, onePiece, 4, 575, 250},
        // 2 GiB in one piece.
        {"2 GiB", {2 * kGiB}, tenPercent, 4 * kMiB, 512, 52},
        // 200 GiB: the slices grow past the target to stay within 32,768.
        {"200 GiB", {200 * kGiB}, onePercent, 6553600, 32768, 328},
        // As many one-byte files as there are constants.
        {"32768 files", std::vector<uint64_t>(32768, 1), onePercent, 4, 32768, 328},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SlicePlan plan;
        std::string error;
        ASSERT_TRUE(PlanSlices(c.lengths, c.request, kBound, &plan, &error)) << error;
        EXPECT_EQ(c.sliceSize, plan.sliceSize);
        EXPECT_EQ(c.inputSlices, plan.inputSlices);
        EXPECT_EQ(c.recoverySlices, plan.recoverySlices);
        EXPECT_EQ(0u, plan.sliceSize % 4);
        // Every pass within the bound, all passes together every slice.
        EXPECT_LE(plan.slicesPerPass * plan.sliceSize, kBound);
        EXPECT_GE(uint64_t(plan.passes) * plan.slicesPerPass, plan.recoverySlices);
        EXPECT_LT(uint64_t(plan.passes - 1) * plan.slicesPerPass, plan.recoverySlices);
    }
}

TEST(SlicePlanTest, RefusesWhatCannotBeMade)
{
    const RecoveryRequest tenPercent = {RecoveryRequest::Kind::percent, 10};
    const RecoveryRequest threePieces = {RecoveryRequest::Kind::files, 3};
    const struct {
        const char* what;
        std::vector<uint64_t> lengths;
        RecoveryRequest request;
        uint64_t bound;
    } cases[] = {
        {"no file", {}, tenPercent, kBound},
        {"only empty files", {0, 0}, tenPercent, kBound},
        {"more files than constants", std::vector<uint64_t>(32769, 1), tenPercent, kBound},
        {"more pieces asked than there are", {100, 100}, threePieces, kBound},
        // 3 x 32,766 slices would pass the exponents.
        {"too many exponents", {128 * kGiB, 1, 1}, threePieces, kBound},
        {"a slice larger than the bound", {2 * kGiB}, tenPercent, 1 * kMiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SlicePlan plan;
        std::string error;
        EXPECT_FALSE(PlanSlices(c.lengths, c.request, c.bound, &plan, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(SlicePlanTest, DividesRecoveryDataIntoPassesThatFitTheBound)
{
    const struct {
        uint64_t bound;
        uint32_t passes;
        uint32_t perPass;
    } cases[] = {
        {52 * 4 * kMiB, 1, 52},
        {51 * 4 * kMiB, 2, 51},
        {10 * kMiB, 26, 2},
        {4 * kMiB, 52, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        SlicePlan plan;
        std::string error;
        ASSERT_TRUE(PlanSlices({2 * kGiB}, {RecoveryRequest::Kind::percent, 10}, c.bound, &plan, &error));
        EXPECT_EQ(c.passes, plan.passes);
        EXPECT_EQ(c.perPass, plan.slicesPerPass);
    }
}

TEST(SlicePlanTest, BoundLeavesRoomInTheAddressSpace)
{
    uint64_t bound = RecoveryMemoryBound();
    EXPECT_GT(bound, 0u);
    EXPECT_LE(bound, 512 * kMiB);
}
