#include "recovery/RecoveryEncoder.h"

#include "recovery/Gf16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "tests/AddressSpaceHog.h"

// The encoder against recovery slices summed by hand with the field's
// Multiply, the input given as blocks of random lengths (odd ones, ones
// that cross slice edges), shuffled, from several threads.

namespace {

typedef std::vector<uint8_t> Bytes;

struct Input {
    uint64_t sliceSize;
    std::vector<Bytes> files;
    std::vector<uint32_t> firstSlice;  // of each file
    std::vector<uint64_t> lengths;
};

Input RandomInput(uint64_t sliceSize, const std::vector<size_t>& lengths, std::mt19937& random)
{
    Input input = {sliceSize, {}, {}, {}};
    uint32_t slices = 0;
    for (size_t length : lengths) {
        Bytes file(length);
        for (uint8_t& b : file)
            b = static_cast<uint8_t>(random());
        input.files.push_back(file);
        input.firstSlice.push_back(slices);
        input.lengths.push_back(length);
        slices += static_cast<uint32_t>((length + sliceSize - 1) / sliceSize);
    }
    return input;
}

// recovery_e = the sum over input slices k of c_k^e · slice_k, word by
// word, the last slice of each file padded with zeros.
std::vector<Bytes> SlowRecovery(const Input& input, uint32_t firstExponent, uint32_t count)
{
    const size_t size = static_cast<size_t>(input.sliceSize);
    std::vector<Bytes> recovery(count, Bytes(size, 0));
    for (size_t f = 0; f < input.files.size(); ++f) {
        const Bytes& file = input.files[f];
        for (size_t start = 0; start < file.size(); start += size) {
            uint32_t k = input.firstSlice[f] + static_cast<uint32_t>(start / size);
            Bytes slice(size, 0);
            std::copy(file.begin() + start, file.begin() + std::min(file.size(), start + size), slice.begin());
            for (uint32_t j = 0; j < count; ++j) {
                uint16_t factor = gf16::Power(gf16::InputConstant(k), firstExponent + j);
                for (size_t w = 0; w < size; w += 2) {
                    uint16_t word = static_cast<uint16_t>(slice[w] | slice[w + 1] << 8);
                    uint16_t product = gf16::Multiply(factor, word);
                    recovery[j][w] ^= static_cast<uint8_t>(product);
                    recovery[j][w + 1] ^= static_cast<uint8_t>(product >> 8);
                }
            }
        }
    }
    return recovery;
}

struct Block {
    uint32_t firstSlice;
    uint64_t offset;
    const uint8_t* data;
    size_t bytes;
};

// Each file cut into blocks of 1 to 2.5 slices' bytes, all shuffled.
std::vector<Block> ShuffledBlocks(const Input& input, std::mt19937& random)
{
    std::vector<Block> blocks;
    std::uniform_int_distribution<size_t> length(1, static_cast<size_t>(input.sliceSize * 5 / 2));
    for (size_t f = 0; f < input.files.size(); ++f) {
        const Bytes& file = input.files[f];
        for (size_t at = 0; at < file.size();) {
            size_t bytes = std::min(length(random), file.size() - at);
            blocks.push_back({input.firstSlice[f], at, file.data() + at, bytes});
            at += bytes;
        }
    }
    std::shuffle(blocks.begin(), blocks.end(), random);
    return blocks;
}

void Feed(CRecoveryEncoder& encoder, const std::vector<Block>& blocks, unsigned threads)
{
    std::atomic<size_t> next(0);
    std::vector<std::thread> feeders;
    for (unsigned t = 0; t < threads; ++t) {
        feeders.emplace_back([&] {
            for (size_t i = next++; i < blocks.size(); i = next++)
                encoder.Add(blocks[i].firstSlice, blocks[i].offset, blocks[i].data, blocks[i].bytes);
        });
    }
    for (std::thread& feeder : feeders)
        feeder.join();
    encoder.Finish();
}

std::vector<Bytes> SlicesOf(const CRecoveryEncoder& encoder)
{
    std::vector<Bytes> slices;
    for (uint32_t j = 0; j < encoder.Count(); ++j)
        slices.emplace_back(encoder.Slice(j), encoder.Slice(j) + encoder.SliceSize());
    return slices;
}

}  // namespace

TEST(RecoveryEncoderTest, EqualsTheSumsOfProducts)
{
    const struct {
        uint64_t sliceSize;
        std::vector<size_t> lengths;
        uint32_t firstExponent;
        uint32_t count;
        unsigned workers;
        unsigned feeders;
    } cases[] = {
        {4, {1, 7, 12}, 0, 3, 1, 1},
        {36, {100, 36, 35}, 0, 5, 3, 4},
        // Exponents around 257, a factor of the group order.
        {2052, {5000, 2052, 1}, 250, 10, 4, 3},
        {8196, {20000, 8196 * 2}, 0, 8, 8, 4},
        // Stripes of 64 KiB: the workers own several units of a slice.
        {140000, {300001, 140000}, 0, 4, 2, 3},
        // More recovery slices than the kernels keep on their stack.
        {64, {6400, 63}, 0, 40, 3, 2},
    };
    std::mt19937 random(20261226);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slice size " << c.sliceSize << ", workers " << c.workers);
        Input input = RandomInput(c.sliceSize, c.lengths, random);
        CRecoveryEncoder encoder(c.sliceSize, input.lengths, c.firstExponent, c.count, c.workers);
        EXPECT_LE(encoder.Workers(), c.workers);
        EXPECT_EQ(c.firstExponent, encoder.FirstExponent());
        Feed(encoder, ShuffledBlocks(input, random), c.feeders);
        std::vector<Bytes> expected = SlowRecovery(input, c.firstExponent, c.count);
        std::vector<Bytes> got = SlicesOf(encoder);
        ASSERT_EQ(expected.size(), got.size());
        for (uint32_t j = 0; j < c.count; ++j)
            EXPECT_TRUE(expected[j] == got[j]) << "exponent " << c.firstExponent + j;
    }
}

TEST(RecoveryEncoderTest, PassesOfExponentRangesEqualOnePass)
{
    std::mt19937 random(7);
    Input input = RandomInput(2052, {5000, 2052, 3001}, random);
    CRecoveryEncoder whole(2052, input.lengths, 0, 10, 4);
    Feed(whole, ShuffledBlocks(input, random), 2);
    std::vector<Bytes> onePass = SlicesOf(whole);

    const uint32_t passes[][2] = {{0, 3}, {3, 4}, {7, 3}};
    std::vector<Bytes> chunked;
    for (const auto& pass : passes) {
        CRecoveryEncoder part(2052, input.lengths, pass[0], pass[1], 3);
        Feed(part, ShuffledBlocks(input, random), 3);
        std::vector<Bytes> slices = SlicesOf(part);
        chunked.insert(chunked.end(), slices.begin(), slices.end());
    }
    EXPECT_TRUE(onePass == chunked);
    // Not all zero: the comparison above compares something.
    EXPECT_NE(Bytes(2052, 0), onePass[9]);
}

TEST(RecoveryEncoderTest, AWholeFileInOneBlockEqualsItsSlicesOneByOne)
{
    std::mt19937 random(11);
    Input input = RandomInput(4096, {4096 * 5 + 7}, random);
    CRecoveryEncoder atOnce(4096, input.lengths, 0, 6, 4);
    atOnce.Add(0, 0, input.files[0].data(), input.files[0].size());
    atOnce.Finish();
    CRecoveryEncoder bySlice(4096, input.lengths, 0, 6, 1);
    for (size_t at = 0; at < input.files[0].size(); at += 4096)
        bySlice.Add(static_cast<uint32_t>(at / 4096), 0, input.files[0].data() + at,
                    std::min<size_t>(4096, input.files[0].size() - at));
    bySlice.Finish();
    EXPECT_TRUE(SlicesOf(atOnce) == SlicesOf(bySlice));
    EXPECT_TRUE(SlicesOf(atOnce) == SlowRecovery(input, 0, 6));
}

TEST(RecoveryEncoderTest, BlocksGivenAgainCancel)
{
    // A piece begun again takes back what its first attempt gave by giving
    // it once more: staged or already multiplied in, the sum is the same.
    std::mt19937 random(13);
    Input input = RandomInput(64, {64 * 100 + 10, 640}, random);
    std::vector<Block> blocks = ShuffledBlocks(input, random);
    CRecoveryEncoder encoder(64, input.lengths, 0, 5, 3);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        encoder.Add(b.firstSlice, b.offset, b.data, b.bytes);
        if (i % 3 == 0) {
            encoder.Add(b.firstSlice, b.offset, b.data, b.bytes);
            encoder.Add(b.firstSlice, b.offset, b.data, b.bytes);
        }
    }
    // And a whole file given twice more, long after.
    encoder.Add(input.firstSlice[1], 0, input.files[1].data(), input.files[1].size());
    encoder.Add(input.firstSlice[1], 0, input.files[1].data(), input.files[1].size());
    encoder.Finish();
    EXPECT_TRUE(SlicesOf(encoder) == SlowRecovery(input, 0, 5));
}

TEST(RecoveryEncoderTest, StagingStaysWithinItsBound)
{
    const struct {
        uint64_t sliceSize;
        size_t batch;
        uint64_t staging;
    } cases[] = {
        {64, 16, 36 * 64},
        {4u << 20, 16, 128u << 20},
        {6553600, 10, 20 * 6553600ull},
        {32u << 20, 2, 4 * (32ull << 20)},
        {64u << 20, 1, 3 * (64ull << 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sliceSize);
        CRecoveryEncoder encoder(c.sliceSize, {c.sliceSize}, 0, 1, 2);
        EXPECT_EQ(c.batch, encoder.BatchSlices());
        EXPECT_EQ(c.staging, encoder.StagingBytes());
    }
}

// With the address space taken, the encoder is made again and again as it
// is given back a block at a time: each time it is refused (std::bad_alloc)
// or computes the right slices with the workers whose threads started; and
// on the way there is room for the slices but not for every thread.
TEST(RecoveryEncoderTest, WorksOnWithTheThreadsThatStartWhenTheAddressSpaceRunsOut)
{
    const unsigned kWorkers = 16;
    const uint64_t sliceSize = 256 << 10;  // a stripe unit for each of 16 workers
    std::mt19937 random(11);
    Input input = RandomInput(sliceSize, {600000, 400000}, random);
    const uint32_t count = 2;
    const std::vector<Bytes> expected = SlowRecovery(input, 0, count);
    struct Outcome {
        bool refused;
        unsigned workers;
        bool right;
    };
    size_t taken = 0;
    bool threadAtFirst = true;
    const std::vector<Outcome> outcomes = AttemptsAsRoomComesBack<Outcome>(
        [&] {
            Outcome outcome = {false, 0, false};
            try {
                CRecoveryEncoder encoder(sliceSize, input.lengths, 0, count, kWorkers);
                outcome.workers = encoder.Workers();
                for (size_t f = 0; f < input.files.size(); ++f)
                    encoder.Add(input.firstSlice[f], 0, input.files[f].data(), input.files[f].size());
                encoder.Finish();
                outcome.right = true;
                for (uint32_t j = 0; j < count; ++j)
                    outcome.right = outcome.right && std::memcmp(encoder.Slice(j), expected[j].data(), sliceSize) == 0;
            } catch (const std::bad_alloc&) {
                outcome.refused = true;
            }
            return outcome;
        },
        [&](const Outcome& outcome) { return outcome.workers == kWorkers; }, &threadAtFirst, &taken);
    ASSERT_GT(taken, size_t(1) << 30) << "the address space was not taken";
    EXPECT_FALSE(threadAtFirst) << "the first encoder had room for its threads";
    ASSERT_FALSE(outcomes.empty());
    bool refused = false, fewer = false;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const Outcome& outcome = outcomes[i];
        refused = refused || outcome.refused;
        if (outcome.refused)
            continue;
        EXPECT_TRUE(outcome.right) << "attempt " << i << ", " << outcome.workers << " workers";
        EXPECT_GE(outcome.workers, 1u);
        fewer = fewer || outcome.workers < kWorkers;
    }
    EXPECT_TRUE(refused) << "the encoder never ran short";
    EXPECT_TRUE(fewer) << "no attempt started fewer threads than asked";
    EXPECT_EQ(kWorkers, outcomes.back().workers);
}
