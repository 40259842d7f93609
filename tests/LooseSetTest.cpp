// A set given by a piece: its descriptor beside it, the pieces that follow
// one another, and the digests of an md5sum file matched by name.
#include "engine/LooseSet.h"

#include <gtest/gtest.h>

#include <string>

#include "pieces/Descriptor.h"
#include "tests/TestFiles.h"

namespace {

// Checks how a split set is recognised from the path of one piece, using small files written to a
// temporary directory. The tests go from the path text alone, to the neighbouring files on disk,
// to digest files in several md5sum layouts whose lines must end up in piece order. The file
// contents are a bare "x", so what is tested is names and digest text, not hashing.
const char kHex1[] = "0123456789abcdef0123456789abcdef";
const char kHex2[] = "fedcba9876543210fedcba9876543210";
const char kHex3[] = "00112233445566778899aabbccddeeff";

TEST(LooseSet, APiecePathEndsInANumber)
{
    // Only digits after the last dot of the file name count, in any of the lengths shown (1, 3 or
    // 4); the digits in the folder p.001 do not make movie a piece.
    const struct {
        const char* path;
        bool piece;
    } cases[] = {
        {"D:\\p\\movie.avi.001", true}, {"movie.avi.1000", true}, {"D:\\p\\成功.avi.7", true},
        {"D:\\p\\movie.avi.tarv.ini", false}, {"D:\\p\\movie.avi", false}, {"D:\\p\\movie.avi.", false},
        {"D:\\p.001\\movie", false}, {"movie.avi.00a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.piece, IsPiecePath(c.path)) << c.path;
}

TEST(LooseSet, TheDescriptorBesideAPieceAndThePiecesInARow)
{
    TempDir dir;
    for (const char* name : {"かな.bin.001", "かな.bin.002", "かな.bin.003", "かな.bin.005"})
        WriteFileText(dir / name, "x");
    // Starts non-empty so that the check below shows a failed lookup clears the output.
    std::string descriptor = "stale";
    EXPECT_FALSE(DescriptorBeside(dir / "かな.bin.002", &descriptor));
    EXPECT_EQ("", descriptor);
    EXPECT_EQ(3, ConsecutivePieces(dir / "かな.bin.001"));  // .004 is missing
    EXPECT_EQ(2, ConsecutivePieces(dir / "かな.bin.002"));
    EXPECT_EQ(0, ConsecutivePieces(dir / "かな.bin.004"));

    // The descriptor's name is the piece's with .001 replaced by .tarv.ini, so asking from piece 2
    // finds it as well.
    WriteFileText(dir / "かな.bin.tarv.ini", "かな.bin.001\r\n3\r\n\r\n");
    ASSERT_TRUE(DescriptorBeside(dir / "かな.bin.002", &descriptor));
    EXPECT_EQ(dir / "かな.bin.tarv.ini", descriptor);
}

// The table packs 32 characters per piece with no separators, so j counts from 0 and piece 2
// starts at offset 32.
std::string Entry(const char* digests, int j)
{
    return std::string(digests + 32 * j, 32);
}

TEST(LooseSet, Md5sumDigestsAreMatchedByName)
{
    TempDir dir;
    for (const char* name : {"movie.avi.001", "movie.avi.002", "movie.avi.003"})
        WriteFileText(dir / name, "x");
    // expected[j] belongs to piece j + 1 whatever the order of the lines; kDamagedDigest marks a
    // piece for which no line was accepted.
    const struct {
        const char* what;
        std::string file, text;
        std::string expected[3];
    } cases[] = {
        {"text mode, out of order", "movie.avi.md5",
         std::string(kHex2) + "  movie.avi.002\n" + kHex1 + "  movie.avi.001\n" + kHex3 + "  movie.avi.003\n",
         {kHex1, kHex2, kHex3}},
        {"binary mode with CR LF, from another directory, another case", "sums.md5",
         std::string(kHex1) + " *pieces/MOVIE.AVI.001\r\n" + kHex3 + " *pieces/movie.avi.003\r\n",
         {kHex1, kDamagedDigest, kHex3}},
        {"--tag", "sums.md5", "MD5 (movie.avi.001) = " + std::string(kHex1) + "\nMD5 (movie.avi.002) = " + kHex2 + "\n",
         {kHex1, kHex2, kDamagedDigest}},
        {"lines that are no digest lines are passed over", "sums.md5",
         "# made by hand\n" + std::string(kHex1) + "  movie.avi.001\nnot a line\n" + kHex2 + "x movie.avi.002\n",
         {kHex1, kDamagedDigest, kDamagedDigest}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileText(dir / c.file, c.text);
        int count = 0;
        char* digests = nullptr;
        std::string used;
        ASSERT_TRUE(LoadMd5Digests(dir / "movie.avi.001", 3, &count, &digests, &used));
        EXPECT_EQ(dir / c.file, used);
        ASSERT_EQ(3, count);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(c.expected[j], Entry(digests, j)) << "piece " << j + 1;
        FreeDigestTable(digests);
        // The loader looks for the digest file itself, so each case's file must go before the next
        // is written.
        RemoveTree(dir / c.file);
    }

    // A digest file of another set is not taken for this one's.
    WriteFileText(dir / "other.md5", std::string(kHex1) + "  other.bin.001\n");
    // A non-zero start shows that failure resets the count.
    int count = 7;
    char* digests = nullptr;
    std::string used = "stale";
    EXPECT_FALSE(LoadMd5Digests(dir / "movie.avi.001", 3, &count, &digests, &used));
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, digests);
    EXPECT_EQ("", used);
}

}  // namespace
