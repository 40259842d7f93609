// The piece sizes and counts that tarv split reads from its command line.
#include "app/tarv/SizeArgument.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

const uint64_t KiB = 1024, MiB = KiB << 10, GiB = MiB << 10;

TEST(SizeArgument, ReadsEveryUnitAndMediumAndRefusesTheRest)
{
    const struct {
        const char* text;
        SizeRead read;
        uint64_t bytes;  // when read is ok
    } cases[] = {
        // Bytes, alone or with B.
        {"1", SizeRead::ok, 1},
        {"100B", SizeRead::ok, 100},
        {"100b", SizeRead::ok, 100},
        {"007", SizeRead::ok, 7},
        // K, M and G, each alone, with B or with iB, in any case: binary.
        {"1K", SizeRead::ok, KiB},
        {"1k", SizeRead::ok, KiB},
        {"1KB", SizeRead::ok, KiB},
        {"1kib", SizeRead::ok, KiB},
        {"1KiB", SizeRead::ok, KiB},
        {"1M", SizeRead::ok, MiB},
        {"1MB", SizeRead::ok, MiB},
        {"1MiB", SizeRead::ok, MiB},
        {"700mb", SizeRead::ok, 700 * MiB},
        {"1G", SizeRead::ok, GiB},
        {"1gB", SizeRead::ok, GiB},
        {"1GIB", SizeRead::ok, GiB},
        // Beyond the window's 2047 MB, and beyond 32 bits.
        {"2048M", SizeRead::ok, 2048 * MiB},
        {"4095M", SizeRead::ok, 4095 * MiB},
        {"4G", SizeRead::ok, 4 * GiB},
        {"4294967296", SizeRead::ok, 4294967296ull},
        // The media, in any case.
        {"fat32", SizeRead::ok, 4294967295ull},
        {"FAT32", SizeRead::ok, 4294967295ull},
        {"cd", SizeRead::ok, 737280000ull},
        {"dvd", SizeRead::ok, 4700372992ull},
        {"DVD-DL", SizeRead::ok, 8543666176ull},
        {"bd", SizeRead::ok, 25025314816ull},
        {"Bd-Dl", SizeRead::ok, 50050629632ull},
        // The edge of 64 bits: the largest size of each unit, and one more.
        {"18446744073709551615", SizeRead::ok, UINT64_MAX},
        {"18446744073709551616", SizeRead::tooLarge, 0},
        {"99999999999999999999999", SizeRead::tooLarge, 0},
        {"18014398509481983K", SizeRead::ok, 18014398509481983ull * KiB},
        {"18014398509481984K", SizeRead::tooLarge, 0},
        {"17592186044415M", SizeRead::ok, 17592186044415ull * MiB},
        {"17592186044416MiB", SizeRead::tooLarge, 0},
        {"17179869183G", SizeRead::ok, 17179869183ull * GiB},
        {"17179869184G", SizeRead::tooLarge, 0},
        // No piece holds nothing.
        {"0", SizeRead::zero, 0},
        {"0K", SizeRead::zero, 0},
        {"000", SizeRead::zero, 0},
        // Not a size, however many digits come first.
        {"", SizeRead::notASize, 0},
        {"M", SizeRead::notASize, 0},
        {"iB", SizeRead::notASize, 0},
        {"12x", SizeRead::notASize, 0},
        {"-5", SizeRead::notASize, 0},
        {"+5", SizeRead::notASize, 0},
        {"1.5M", SizeRead::notASize, 0},
        {" 1M", SizeRead::notASize, 0},
        {"1M ", SizeRead::notASize, 0},
        {"1 M", SizeRead::notASize, 0},
        {"1iB", SizeRead::notASize, 0},
        {"1Mi", SizeRead::notASize, 0},
        {"1MBB", SizeRead::notASize, 0},
        {"1T", SizeRead::notASize, 0},
        {"99999999999999999999999x", SizeRead::notASize, 0},
        {"dvd+r", SizeRead::notASize, 0},
        {"fat", SizeRead::notASize, 0},
        {"fat32x", SizeRead::notASize, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        uint64_t bytes = 12345;
        EXPECT_EQ(c.read, ParseSizeArgument(c.text, &bytes));
        EXPECT_EQ(c.read == SizeRead::ok ? c.bytes : 12345u, bytes);
    }
}

// Each medium's figure is whole sectors of 2048 bytes (FAT32's is its
// largest file), and no two names are the same.
TEST(SizeArgument, EachMediumHoldsWholeSectorsUnderItsOwnName)
{
    std::set<std::string> names;
    for (size_t i = 0; i < kMediumSizeCount; ++i) {
        const MediumSize& medium = kMediumSizes[i];
        SCOPED_TRACE(medium.name);
        EXPECT_TRUE(names.insert(medium.name).second);
        if (std::string(medium.name) != "fat32") {
            EXPECT_EQ(0u, medium.bytes % 2048);
        }
        uint64_t read = 0;
        EXPECT_EQ(SizeRead::ok, ParseSizeArgument(medium.name, &read));
        EXPECT_EQ(medium.bytes, read);
    }
}

TEST(SizeArgument, ACountIsDigitsAlone)
{
    const struct {
        const char* text;
        SizeRead read;
        uint64_t count;
    } cases[] = {
        {"1", SizeRead::ok, 1},
        {"6", SizeRead::ok, 6},
        {"2147483648", SizeRead::ok, 2147483648ull},
        {"18446744073709551615", SizeRead::ok, UINT64_MAX},
        {"18446744073709551616", SizeRead::tooLarge, 0},
        {"0", SizeRead::zero, 0},
        {"", SizeRead::notASize, 0},
        {"3K", SizeRead::notASize, 0},
        {"-3", SizeRead::notASize, 0},
        {"3 ", SizeRead::notASize, 0},
        {"fat32", SizeRead::notASize, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        uint64_t count = 12345;
        EXPECT_EQ(c.read, ParseCountArgument(c.text, &count));
        EXPECT_EQ(c.read == SizeRead::ok ? c.count : 12345u, count);
    }
}

}  // namespace
