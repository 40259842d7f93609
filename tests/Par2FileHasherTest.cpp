// A file's description and slice checksums from its bytes: the MD5 of the
// whole and of its first 16 KiB, and per slice the MD5 and CRC-32 of the
// slice padded with zeros, whatever pieces the bytes come in.
#include <gtest/gtest.h>

#include <algorithm>

#include "recovery/Par2Crc32.h"
#include "recovery/Par2FileHasher.h"
#include "recovery/Par2Reader.h"
#include "tests/TestFiles.h"

namespace {

void ExpectEntryOf(const std::vector<unsigned char>& bytes, uint64_t sliceSize, const Par2FileEntry& entry)
{
    const size_t size = bytes.size();
    EXPECT_EQ(size, entry.length);
    EXPECT_EQ(Md5Hex(bytes), Par2IdHex(entry.md5));
    EXPECT_EQ(Md5Hex(bytes.data(), std::min<size_t>(size, 16384)), Par2IdHex(entry.md5First16k));
    ASSERT_EQ(Par2SliceCount(size, sliceSize), entry.slices.size());
    for (size_t k = 0; k < entry.slices.size(); ++k) {
        std::vector<unsigned char> slice(bytes.begin() + k * sliceSize,
                                         bytes.begin() + std::min<size_t>(size, (k + 1) * sliceSize));
        slice.resize(static_cast<size_t>(sliceSize), 0);
        EXPECT_EQ(Md5Hex(slice), Par2IdHex(entry.slices[k].md5)) << "slice " << k;
        EXPECT_EQ(Par2Crc32(0, slice.data(), slice.size()), entry.slices[k].crc32) << "slice " << k;
    }
}

}  // namespace

TEST(Par2FileHasher, SizesAroundTheSliceAndThe16KiB)
{
    const uint64_t sliceSize = 4096;
    for (size_t size : {0, 1, 3, 4095, 4096, 4097, 12288, 16383, 16384, 16385, 20000, 40964}) {
        std::vector<unsigned char> bytes = PseudoRandomBytes(static_cast<uint32_t>(size), size);
        CPar2FileHasher whole(sliceSize);
        whole.Update(bytes.data(), bytes.size());
        SCOPED_TRACE(size);
        Par2FileEntry entry = whole.Finish("f.bin");
        EXPECT_EQ("f.bin", entry.name);
        ExpectEntryOf(bytes, sliceSize, entry);
        // In pieces of sizes that straddle slice ends.
        CPar2FileHasher pieces(sliceSize);
        for (size_t at = 0, step = 1; at < size; at += step, step = step * 3 + 1)
            pieces.Update(bytes.data() + at, std::min(step, size - at));
        ExpectEntryOf(bytes, sliceSize, pieces.Finish("f.bin"));
    }
}

// A slice larger than the zeros padded at once.
TEST(Par2FileHasher, LongPaddingOfALargeSlice)
{
    std::vector<unsigned char> bytes = PseudoRandomBytes(5, 70000);
    CPar2FileHasher hasher(65536);
    hasher.Update(bytes.data(), bytes.size());
    ExpectEntryOf(bytes, 65536, hasher.Finish("f"));
}

// Left to a caller that has it, the whole file's MD5 is not computed; the
// rest is as ever.
TEST(Par2FileHasher, WholeDigestLeftToTheCaller)
{
    std::vector<unsigned char> bytes = PseudoRandomBytes(11, 20000);
    CPar2FileHasher hasher(4096, false);
    hasher.Update(bytes.data(), bytes.size());
    Par2FileEntry entry = hasher.Finish("f");
    EXPECT_EQ(Par2Id(), entry.md5);
    entry.md5 = Md5Of(bytes.data(), bytes.size());
    ExpectEntryOf(bytes, 4096, entry);
}

TEST(Par2FileHasher, ReadsAFile)
{
    TempDir dir;
    std::vector<unsigned char> bytes = PseudoRandomBytes(9, 3000000);
    WriteFileBytes(dir / "big.bin", bytes);
    Par2FileEntry entry;
    ASSERT_TRUE(HashPar2File(dir / "big.bin", "big.bin", 1 << 20, &entry));
    ExpectEntryOf(bytes, 1 << 20, entry);
    EXPECT_FALSE(HashPar2File(dir / "none.bin", "none.bin", 4096, &entry));
}
