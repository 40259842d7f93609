#include "recovery/Gf16Region.h"

#include "cpu/CpuFeatures.h"
#include "recovery/AlignedBuffer.h"
#include "recovery/Gf16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// Every path this processor offers against the field's own multiply, word
// by word, on random data and factors: at lengths on both sides of the
// vector steps (32, 64 and 128 bytes) and of the tiles (2 KiB), with buffers that
// start off the alignment of CAlignedBuffer, and with guard bytes after
// each output that no path may touch.

namespace {

const size_t kLengths[] = {0, 2, 30, 32, 34, 62, 64, 66, 126, 128, 130, 254, 2046, 2048, 2050, 2112, 4162, 6242};
const size_t kOffsets[] = {0, 2, 5};  // from a 64-byte boundary; odd ones too
const size_t kGuard = 64;
const uint8_t kGuardByte = 0xA5;

// A buffer at `offset` bytes past a 64-byte boundary, with guard bytes after
// its `bytes`.
struct Region {
    CAlignedBuffer buffer;
    uint8_t* data;
    size_t bytes;

    Region(size_t bytes, size_t offset, std::mt19937& random)
        : buffer(offset + bytes + kGuard), data(buffer.Data() + offset), bytes(bytes)
    {
        for (size_t i = 0; i < bytes; ++i)
            data[i] = static_cast<uint8_t>(random());
        std::memset(data + bytes, kGuardByte, kGuard);
    }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(data, data + bytes); }
    bool GuardIntact() const
    {
        for (size_t i = 0; i < kGuard; ++i) {
            if (data[bytes + i] != kGuardByte)
                return false;
        }
        return true;
    }
};

uint16_t Word(const uint8_t* p, size_t i)
{
    return static_cast<uint16_t>(p[2 * i] | p[2 * i + 1] << 8);
}

// dst ^= factor · src word by word, through gf16::Multiply.
void ExpectedMultiplyAdd(std::vector<uint8_t>& dst, const uint8_t* src, uint16_t factor)
{
    for (size_t i = 0; i < dst.size() / 2; ++i) {
        const uint16_t w = Word(dst.data(), i) ^ gf16::Multiply(factor, Word(src, i));
        dst[2 * i] = static_cast<uint8_t>(w);
        dst[2 * i + 1] = static_cast<uint8_t>(w >> 8);
    }
}

// Random factors, with 0, 1 and the top bits among the first.
std::vector<uint16_t> Factors(size_t count, std::mt19937& random)
{
    const uint16_t special[] = {0x8000, 1, 0, 0xFFFF};
    std::vector<uint16_t> factors(count);
    for (size_t j = 0; j < count; ++j)
        factors[j] = j < 4 && random() % 2 ? special[j] : static_cast<uint16_t>(random());
    return factors;
}

class Gf16RegionPath : public testing::TestWithParam<std::string> {
protected:
    const gf16::RegionPath* Path()
    {
        const gf16::RegionPath* path = gf16::FindPath(GetParam().c_str());
        if (path == nullptr)
            ADD_FAILURE() << GetParam() << " is not offered here";
        return path;
    }
};

}  // namespace

TEST_P(Gf16RegionPath, ScatterMatchesTheFieldsMultiply)
{
    const gf16::RegionPath* path = Path();
    if (path == nullptr)
        return;
    std::mt19937 random(11);
    const size_t kCounts[] = {1, 3, 8, 9, 20};  // past the paths' 8 tables on the stack
    for (size_t bytes : kLengths) {
        for (size_t count : kCounts) {
            const size_t srcOffset = kOffsets[random() % 3], dstOffset = kOffsets[random() % 3];
            SCOPED_TRACE(testing::Message() << bytes << " bytes, " << count << " outputs, src at +" << srcOffset
                                            << ", dst at +" << dstOffset);
            const Region src(bytes, srcOffset, random);
            const std::vector<uint16_t> factors = Factors(count, random);
            std::vector<Region> dst;
            std::vector<std::vector<uint8_t>> expected;
            std::vector<uint8_t*> dstData;
            for (size_t j = 0; j < count; ++j) {
                dst.emplace_back(bytes, dstOffset, random);
                expected.push_back(dst.back().Bytes());
                ExpectedMultiplyAdd(expected.back(), src.data, factors[j]);
            }
            for (Region& r : dst)
                dstData.push_back(r.data);

            path->scatter(dstData.data(), factors.data(), count, src.data, bytes);

            for (size_t j = 0; j < count; ++j) {
                ASSERT_EQ(expected[j], dst[j].Bytes()) << "output " << j << ", factor " << factors[j];
                ASSERT_TRUE(dst[j].GuardIntact()) << "output " << j;
            }
        }
    }
}

TEST_P(Gf16RegionPath, GatherMatchesTheFieldsMultiply)
{
    const gf16::RegionPath* path = Path();
    if (path == nullptr)
        return;
    std::mt19937 random(12);
    const size_t kCounts[] = {1, 4, 5, 9, 17};  // the paths take 4 inputs at a time
    for (size_t bytes : kLengths) {
        for (size_t count : kCounts) {
            const size_t srcOffset = kOffsets[random() % 3], dstOffset = kOffsets[random() % 3];
            SCOPED_TRACE(testing::Message() << bytes << " bytes, " << count << " inputs, src at +" << srcOffset
                                            << ", dst at +" << dstOffset);
            std::vector<Region> src;
            std::vector<const uint8_t*> srcData;
            for (size_t j = 0; j < count; ++j)
                src.emplace_back(bytes, srcOffset, random);
            for (const Region& r : src)
                srcData.push_back(r.data);
            const std::vector<uint16_t> factors = Factors(count, random);
            Region dst(bytes, dstOffset, random);
            std::vector<uint8_t> expected = dst.Bytes();
            for (size_t j = 0; j < count; ++j)
                ExpectedMultiplyAdd(expected, src[j].data, factors[j]);

            path->gather(dst.data, srcData.data(), factors.data(), count, bytes);

            ASSERT_EQ(expected, dst.Bytes());
            ASSERT_TRUE(dst.GuardIntact());
        }
    }
}

TEST_P(Gf16RegionPath, EveryFactorOnEveryWordValue)
{
    // All 65,536 word values as the source, against factors that together
    // set each bit: a fault in one table entry shows here.
    const gf16::RegionPath* path = Path();
    if (path == nullptr)
        return;
    std::mt19937 random(13);
    Region src(2 * 65536, 0, random);
    for (uint32_t w = 0; w < 65536; ++w) {
        src.data[2 * w] = static_cast<uint8_t>(w);
        src.data[2 * w + 1] = static_cast<uint8_t>(w >> 8);
    }
    for (int bit = 0; bit < 16; ++bit) {
        const uint16_t factors[] = {static_cast<uint16_t>(1u << bit), static_cast<uint16_t>(random())};
        for (uint16_t factor : factors) {
            Region dst(src.bytes, 0, random);
            std::vector<uint8_t> expected = dst.Bytes();
            ExpectedMultiplyAdd(expected, src.data, factor);
            uint8_t* out = dst.data;
            path->scatter(&out, &factor, 1, src.data, src.bytes);
            ASSERT_EQ(expected, dst.Bytes()) << "factor " << factor;
        }
    }
}

namespace {

std::vector<std::string> AllPathNames()
{
    return {"portable", "ssse3", "avx2", "gfni", "gfni512"};
}

// Only the paths this processor offers; the others cannot run here.
std::vector<std::string> OfferedPathNames()
{
    std::vector<std::string> names;
    for (const gf16::RegionPath* path : gf16::OfferedPaths())
        names.push_back(path->name);
    return names;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Offered, Gf16RegionPath, testing::ValuesIn(OfferedPathNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(Gf16Region, PathsOfferedAreThoseTheProcessorHas)
{
    const CpuFeatures& cpu = ThisCpu();
    const bool expected[] = {true, cpu.ssse3, cpu.avx2, cpu.avx2 && cpu.gfni, cpu.avx512bw && cpu.gfni};
    const std::vector<std::string> names = AllPathNames();
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(expected[i], gf16::FindPath(names[i].c_str()) != nullptr) << names[i];
    EXPECT_EQ(nullptr, gf16::FindPath("avx-1024"));
    const std::vector<const gf16::RegionPath*> offered = gf16::OfferedPaths();
    ASSERT_FALSE(offered.empty());
    EXPECT_STREQ("portable", offered.front()->name);
    EXPECT_EQ(offered.back(), &gf16::FastestPath());
}

TEST(Gf16Region, MultiplyAddGoesThroughTheFastestPath)
{
    std::mt19937 random(14);
    Region src(4162, 2, random), dst(4162, 0, random);
    std::vector<uint8_t> expected = dst.Bytes();
    ExpectedMultiplyAdd(expected, src.data, 0x4321);
    gf16::MultiplyAdd(dst.data, src.data, src.bytes, 0x4321);
    EXPECT_EQ(expected, dst.Bytes());
}
