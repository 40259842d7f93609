#include "recovery/Gf16Solver.h"

#include "recovery/Gf16.h"
#include "recovery/Gf16Region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

// Repairs end to end: recovery slices computed from random input slices
// with the kernels, some inputs erased, the plan solved and the inputs
// rebuilt, then compared with what was erased.

namespace {

typedef std::vector<uint8_t> Slice;

std::vector<Slice> RandomSlices(size_t count, size_t bytes, std::mt19937& random)
{
    std::vector<Slice> slices(count, Slice(bytes));
    for (Slice& s : slices) {
        for (uint8_t& b : s)
            b = static_cast<uint8_t>(random());
    }
    return slices;
}

// Recovery slice i = the sum over k of c_k^exponents[i] · inputs[k], each
// input read once for all of them.
std::vector<Slice> RecoverySlices(const std::vector<Slice>& inputs, const std::vector<uint32_t>& exponents)
{
    const size_t bytes = inputs.front().size();
    std::vector<Slice> recovery(exponents.size(), Slice(bytes, 0));
    std::vector<uint8_t*> outputs;
    for (Slice& r : recovery)
        outputs.push_back(r.data());
    std::vector<uint16_t> factors(exponents.size());
    for (size_t k = 0; k < inputs.size(); ++k) {
        for (size_t i = 0; i < exponents.size(); ++i)
            factors[i] = gf16::Power(gf16::InputConstant(static_cast<uint32_t>(k)), exponents[i]);
        gf16::FastestPath().scatter(outputs.data(), factors.data(), factors.size(), inputs[k].data(), bytes);
    }
    return recovery;
}

const Slice& RecoveryOf(uint32_t exponent, const std::vector<uint32_t>& exponents, const std::vector<Slice>& recovery)
{
    return recovery[std::find(exponents.begin(), exponents.end(), exponent) - exponents.begin()];
}

// Rebuilds the plan's missing slices the first way: the present inputs'
// share taken out of each chosen recovery slice, then the inverse applied.
std::vector<Slice> RebuildFromRemainders(const RepairPlan& plan, const std::vector<Slice>& inputs,
                                         const std::vector<uint32_t>& exponents, const std::vector<Slice>& recovery)
{
    const size_t m = plan.missing.size(), bytes = inputs.front().size();
    std::vector<Slice> remainders;
    for (uint32_t e : plan.exponents)
        remainders.push_back(RecoveryOf(e, exponents, recovery));
    std::vector<uint8_t*> outputs;
    for (Slice& r : remainders)
        outputs.push_back(r.data());
    std::vector<uint16_t> factors(m);
    for (uint32_t k = 0; k < inputs.size(); ++k) {
        if (std::find(plan.missing.begin(), plan.missing.end(), k) != plan.missing.end())
            continue;
        for (size_t i = 0; i < m; ++i)
            factors[i] = gf16::Power(gf16::InputConstant(k), plan.exponents[i]);
        gf16::FastestPath().scatter(outputs.data(), factors.data(), m, inputs[k].data(), bytes);
    }
    std::vector<const uint8_t*> sources(outputs.begin(), outputs.end());
    std::vector<Slice> rebuilt(m, Slice(bytes, 0));
    for (size_t j = 0; j < m; ++j) {
        std::vector<uint16_t> row(m);
        for (size_t i = 0; i < m; ++i)
            row[i] = plan.Factor(j, i);
        gf16::FastestPath().gather(rebuilt[j].data(), sources.data(), row.data(), m, bytes);
    }
    return rebuilt;
}

// The second way: each missing slice in one pass over the chosen recovery
// slices and the present inputs as they are.
std::vector<Slice> RebuildInOnePass(const RepairPlan& plan, const std::vector<Slice>& inputs,
                                    const std::vector<uint32_t>& exponents, const std::vector<Slice>& recovery)
{
    const size_t m = plan.missing.size(), bytes = inputs.front().size();
    std::vector<Slice> rebuilt(m, Slice(bytes, 0));
    for (size_t j = 0; j < m; ++j) {
        std::vector<const uint8_t*> sources;
        std::vector<uint16_t> factors;
        for (size_t i = 0; i < m; ++i) {
            sources.push_back(RecoveryOf(plan.exponents[i], exponents, recovery).data());
            factors.push_back(plan.Factor(j, i));
        }
        for (uint32_t k = 0; k < inputs.size(); ++k) {
            if (std::find(plan.missing.begin(), plan.missing.end(), k) != plan.missing.end())
                continue;
            sources.push_back(inputs[k].data());
            factors.push_back(plan.PresentFactor(j, k));
        }
        gf16::FastestPath().gather(rebuilt[j].data(), sources.data(), factors.data(), factors.size(), bytes);
    }
    return rebuilt;
}

void ExpectRebuilt(const std::vector<Slice>& original, const RepairPlan& plan, const std::vector<Slice>& rebuilt)
{
    ASSERT_EQ(plan.missing.size(), rebuilt.size());
    for (size_t j = 0; j < rebuilt.size(); ++j)
        EXPECT_TRUE(original[plan.missing[j]] == rebuilt[j]) << "slice " << plan.missing[j];
}

// Erases the missing inputs, as a repair would see them.
std::vector<Slice> WithoutMissing(std::vector<Slice> inputs, const std::vector<uint32_t>& missing)
{
    for (uint32_t k : missing)
        std::fill(inputs[k].begin(), inputs[k].end(), 0xEE);
    return inputs;
}

}  // namespace

TEST(Gf16Solver, ExponentsZeroAnd257CannotRebuildSlices0And128)
{
    // Slice 0's constant is 2^1, slice 128's 2^256 (256 is the 129th
    // exponent prime to 65,535). Raised to 257 they are 2^257 and 2^(256 ·
    // 257), one element, as 255 · 257 = 65,535: the rows of exponents 0 and
    // 257 are (1, 1) and (x, x).
    EXPECT_EQ(gf16::Exp2(256), gf16::InputConstant(128));
    EXPECT_EQ(gf16::Power(gf16::InputConstant(0), 257), gf16::Power(gf16::InputConstant(128), 257));

    RepairPlan plan;
    plan.exponents = {99};
    EXPECT_FALSE(SolveRepair({0, 128}, {0, 257}, plan));
    EXPECT_TRUE(plan.exponents.empty());
    EXPECT_TRUE(plan.inverse.empty());
}

TEST(Gf16Solver, PassesOverTheDependentExponentAndRepairs)
{
    // 500 slices of 4 bytes, 0 and 128 lost, recovery slices 0, 257 and 300
    // there: 257 depends on the first one taken, so 300 comes in for it.
    std::mt19937 random(21);
    const std::vector<Slice> inputs = RandomSlices(500, 4, random);
    const std::vector<uint32_t> exponents = {0, 257, 300};
    const std::vector<Slice> recovery = RecoverySlices(inputs, exponents);
    const std::vector<Slice> damaged = WithoutMissing(inputs, {0, 128});

    struct Case {
        std::vector<uint32_t> available;
        std::vector<uint32_t> taken;
    };
    const Case kCases[] = {
        {{0, 257, 300}, {0, 300}},
        {{257, 0, 300}, {257, 300}},
        {{300, 257, 0}, {300, 257}},
    };
    for (const Case& c : kCases) {
        RepairPlan plan;
        ASSERT_TRUE(SolveRepair({0, 128}, c.available, plan)) << testing::PrintToString(c.available);
        EXPECT_EQ(c.taken, plan.exponents);
        ExpectRebuilt(inputs, plan, RebuildFromRemainders(plan, damaged, exponents, recovery));
        ExpectRebuilt(inputs, plan, RebuildInOnePass(plan, damaged, exponents, recovery));
    }
}

TEST(Gf16Solver, TooFewRecoverySlices)
{
    RepairPlan plan;
    EXPECT_FALSE(SolveRepair({3, 4, 5}, {0, 1}, plan));
    EXPECT_FALSE(SolveRepair({3}, {}, plan));
    // Exponents equal modulo 65,535 give the same row: only one counts.
    EXPECT_FALSE(SolveRepair({3, 4}, {7, 7 + 65535}, plan));
    EXPECT_TRUE(SolveRepair({3, 4}, {7, 7 + 65535, 8}, plan));
    EXPECT_EQ((std::vector<uint32_t>{7, 8}), plan.exponents);
}

TEST(Gf16Solver, NothingMissingNeedsNothing)
{
    RepairPlan plan;
    EXPECT_TRUE(SolveRepair({}, {5}, plan));
    EXPECT_TRUE(plan.exponents.empty());
}

TEST(Gf16Solver, InverseTimesMatrixIsTheIdentity)
{
    // 40 of 3,000 slices, scattered, against exponents taken at random.
    std::mt19937 random(22);
    std::vector<uint32_t> missing;
    while (missing.size() < 40) {
        const uint32_t k = random() % 3000;
        if (std::find(missing.begin(), missing.end(), k) == missing.end())
            missing.push_back(k);
    }
    std::vector<uint32_t> available;
    for (int i = 0; i < 50; ++i)
        available.push_back(random() % 70000);

    RepairPlan plan;
    ASSERT_TRUE(SolveRepair(missing, available, plan));
    const size_t m = missing.size();
    ASSERT_EQ(m, plan.exponents.size());
    for (size_t j = 0; j < m; ++j) {
        for (size_t col = 0; col < m; ++col) {
            uint16_t sum = 0;
            for (size_t i = 0; i < m; ++i)
                sum ^= gf16::Multiply(plan.Factor(j, i), gf16::Power(gf16::InputConstant(missing[col]), plan.exponents[i]));
            ASSERT_EQ(j == col ? 1 : 0, sum) << "row " << j << ", column " << col;
        }
    }
}

TEST(Gf16Solver, RandomRepairRoundTrip)
{
    // Slices longer than a tile and not a whole number of vector steps; the
    // exponents in no order, one repeated modulo 65,535.
    std::mt19937 random(23);
    const std::vector<Slice> inputs = RandomSlices(60, 4100, random);
    const std::vector<uint32_t> exponents = {9, 2, 65535 + 2, 0, 40, 7, 1000, 65534, 31, 5, 12};
    const std::vector<Slice> recovery = RecoverySlices(inputs, exponents);

    for (int round = 0; round < 4; ++round) {
        std::vector<uint32_t> missing;
        const size_t count = 6 + round;
        while (missing.size() < count) {
            const uint32_t k = random() % inputs.size();
            if (std::find(missing.begin(), missing.end(), k) == missing.end())
                missing.push_back(k);
        }
        SCOPED_TRACE(testing::PrintToString(missing));
        RepairPlan plan;
        ASSERT_TRUE(SolveRepair(missing, exponents, plan));
        EXPECT_EQ(missing, plan.missing);
        const std::vector<Slice> damaged = WithoutMissing(inputs, missing);
        ExpectRebuilt(inputs, plan, RebuildFromRemainders(plan, damaged, exponents, recovery));
        ExpectRebuilt(inputs, plan, RebuildInOnePass(plan, damaged, exponents, recovery));
    }
}
