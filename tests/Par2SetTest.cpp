// The set model: file IDs, par2's order of them, the set ID, and what a set
// to be written takes and leaves out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "recovery/Par2Reader.h"
#include "recovery/Par2Set.h"
#include "tests/TestFiles.h"

namespace {

Par2Id IdWith(int at, unsigned char value, unsigned char fill = 0)
{
    Par2Id id;
    std::memset(id.bytes, fill, 16);
    id.bytes[at] = value;
    return id;
}

Par2FileEntry Entry(const std::string& name, uint64_t length, uint64_t sliceSize)
{
    Par2FileEntry entry;
    entry.name = name;
    entry.length = length;
    entry.md5First16k = Md5Of(name.data(), name.size());
    entry.slices.resize(static_cast<size_t>(Par2SliceCount(length, sliceSize)));
    return entry;
}

}  // namespace

TEST(Par2Set, SliceCounts)
{
    struct Case {
        uint64_t length, sliceSize, slices;
    } cases[] = {
        {0, 4096, 0}, {1, 4096, 1}, {4095, 4096, 1}, {4096, 4096, 1}, {4097, 4096, 2},
        {12288, 4096, 3}, {5000000000ull, 4194304, 1193}, {1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.slices, Par2SliceCount(c.length, c.sliceSize)) << c.length << " / " << c.sliceSize;
}

// The MD5 of the first 16 KiB's MD5, the length in 8 little-endian bytes
// and the name's bytes, unpadded.
TEST(Par2Set, FileIdIsTheMd5OfItsFields)
{
    Par2Id first = IdWith(3, 0x5A, 0x11);
    const unsigned char length[8] = {0x00, 0xF2, 0x05, 0x2A, 0x01, 0, 0, 0};  // 5000000000
    const std::string name = "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.bin";
    std::string text = std::string(reinterpret_cast<const char*>(first.bytes), 16) +
                       std::string(reinterpret_cast<const char*>(length), 8) + name;
    std::vector<unsigned char> fields(text.begin(), text.end());
    EXPECT_EQ(Md5Hex(fields), Par2IdHex(Par2FileId(first, 5000000000ull, name)));
}

// par2 reads IDs as 128-bit little-endian numbers: byte 15 decides first.
TEST(Par2Set, IdOrderWeighsByte15Most)
{
    EXPECT_TRUE(Par2IdBefore(IdWith(15, 1), IdWith(15, 2)));
    EXPECT_TRUE(Par2IdBefore(IdWith(0, 0xFF), IdWith(15, 1)));  // byte order would say otherwise
    EXPECT_FALSE(Par2IdBefore(IdWith(15, 1), IdWith(0, 0xFF)));
    EXPECT_TRUE(Par2IdBefore(IdWith(0, 1, 7), IdWith(0, 2, 7)));
    EXPECT_FALSE(Par2IdBefore(IdWith(4, 9), IdWith(4, 9)));
}

TEST(Par2Set, MadeSetIsInPar2sOrderWithoutEmptyFiles)
{
    std::vector<Par2FileEntry> files;
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin", "f.bin"})
        files.push_back(Entry(name, 5000, 4096));
    files.push_back(Entry("empty.bin", 0, 4096));
    Par2Set set;
    std::string error;
    ASSERT_TRUE(MakePar2Set(4096, files, &set, &error)) << error;
    ASSERT_EQ(6u, set.files.size());
    for (size_t i = 0; i < set.files.size(); ++i) {
        const Par2FileEntry& file = set.files[i];
        EXPECT_NE("empty.bin", file.name);
        EXPECT_EQ(Par2FileId(file.md5First16k, file.length, file.name), file.id);
        EXPECT_TRUE(file.described && file.checksummed);
        if (i != 0) {
            EXPECT_TRUE(Par2IdBefore(set.files[i - 1].id, file.id)) << i;
        }
    }
    EXPECT_EQ(Par2SetIdOf(4096, set.FileIds()), set.setId);
    std::vector<unsigned char> body = Par2MainBody(4096, set.FileIds());
    EXPECT_EQ(Md5Of(body.data(), body.size()), set.setId);
    EXPECT_EQ(12u, set.InputSliceCount());
}

TEST(Par2Set, SetsThatCannotBeMadeAreRefused)
{
    struct Case {
        const char* what;
        uint64_t sliceSize;
        std::vector<Par2FileEntry> files;
    } cases[] = {
        {"slice size 0", 0, {Entry("a", 10, 4)}},
        {"slice size no multiple of 4", 4094, {Entry("a", 10, 4094)}},
        {"two files of one name", 4096, {Entry("a", 10, 4096), Entry("a", 20, 4096)}},
        {"no file", 4096, {}},
        {"empty files only", 4096, {Entry("a", 0, 4096), Entry("b", 0, 4096)}},
        {"checksums that do not fit the length", 4096, {Entry("a", 10000, 8192)}},
        {"32769 input slices", 4, {Entry("a", 4 * 32768, 4), Entry("b", 4, 4)}},
    };
    for (const Case& c : cases) {
        Par2Set set;
        std::string error;
        EXPECT_FALSE(MakePar2Set(c.sliceSize, c.files, &set, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    Par2Set set;
    std::string error;
    EXPECT_TRUE(MakePar2Set(4, {Entry("a", 4 * 32767, 4), Entry("b", 4, 4)}, &set, &error)) << "32768 slices";
}
