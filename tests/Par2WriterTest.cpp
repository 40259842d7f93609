// Writing a set's index and volumes: under their own names once whole and
// under marked names until then, the recovery data asked for in the file's
// order a chunk at a time, and a failure that leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "framework/FileException.h"
#include "pieces/PieceNames.h"
#include "recovery/Par2FileHasher.h"
#include "recovery/Par2Layout.h"
#include "recovery/Par2Reader.h"
#include "recovery/Par2Writer.h"
#include "tests/TestFiles.h"

namespace {

// A byte of recovery slice `exponent` at `offset`: any value the test can
// tell apart from the others.
unsigned char RecoveryByte(uint32_t exponent, uint64_t offset)
{
    return static_cast<unsigned char>(exponent * 31 + offset * 7 + (offset >> 9));
}

void FillRecovery(uint32_t exponent, uint64_t offset, unsigned char* buffer, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        buffer[i] = RecoveryByte(exponent, offset + i);
}

Par2Set SetOf(const TempDir& dir, const std::vector<std::pair<std::string, size_t>>& files, uint64_t sliceSize)
{
    std::vector<Par2FileEntry> entries;
    uint32_t seed = 1;
    for (const auto& file : files) {
        WriteFileBytes(dir / file.first, PseudoRandomBytes(seed++, file.second));
        Par2FileEntry entry;
        EXPECT_TRUE(HashPar2File(dir / file.first, file.first, sliceSize, &entry));
        entries.push_back(entry);
    }
    Par2Set set;
    std::string error;
    EXPECT_TRUE(MakePar2Set(sliceSize, entries, &set, &error)) << error;
    return set;
}

}  // namespace

TEST(Par2Writer, IndexAndVolumesReadBackAsTheSet)
{
    TempDir dir;
    Par2Set set = SetOf(dir, {{"a.bin", 8192}, {"b.bin", 10000}, {"c.bin", 300}}, 4096);
    Par2VolumeOptions options;
    options.recoveryCount = 5;
    std::vector<Par2Volume> volumes;
    ASSERT_TRUE(PlanPar2Volumes("set", options, &volumes));
    CPar2Writer writer(set);
    writer.WriteAll(dir.Path(), "set", volumes, FillRecovery);

    std::vector<std::string> names = ListDirectory(dir.Path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"a.bin", "b.bin", "c.bin", "set.par2", "set.vol0+1.par2",
                                        "set.vol1+2.par2", "set.vol3+2.par2"}),
              names);

    CPar2Packets packets;
    for (const char* name : {"set.par2", "set.vol0+1.par2", "set.vol1+2.par2", "set.vol3+2.par2"})
        ASSERT_TRUE(packets.AddFile(dir / name));
    // Every packet is whole: 7 critical ones and the creator in the index,
    // and in the volumes as the layout repeats them.
    uint64_t written = 0;
    for (uint32_t count : {0u, 1u, 2u, 2u})
        written += Par2FileLayout(writer.CriticalPackets().size(), count).size();
    EXPECT_EQ(written, packets.Counts().taken);
    EXPECT_EQ(0u, packets.Counts().refused);

    std::vector<Par2ReadSet> sets = packets.Sets();
    ASSERT_EQ(1u, sets.size());
    const Par2Set& read = sets[0].set;
    EXPECT_EQ(set.setId, read.setId);
    EXPECT_EQ(4096u, read.sliceSize);
    ASSERT_EQ(set.files.size(), read.files.size());
    for (size_t i = 0; i < set.files.size(); ++i) {
        SCOPED_TRACE(set.files[i].name);
        EXPECT_EQ(set.files[i].id, read.files[i].id);
        EXPECT_EQ(set.files[i].name, read.files[i].name);
        EXPECT_EQ(set.files[i].length, read.files[i].length);
        EXPECT_EQ(set.files[i].md5, read.files[i].md5);
        EXPECT_EQ(set.files[i].md5First16k, read.files[i].md5First16k);
        ASSERT_EQ(set.files[i].slices.size(), read.files[i].slices.size());
        for (size_t k = 0; k < set.files[i].slices.size(); ++k) {
            EXPECT_EQ(set.files[i].slices[k].md5, read.files[i].slices[k].md5);
            EXPECT_EQ(set.files[i].slices[k].crc32, read.files[i].slices[k].crc32);
        }
    }
    EXPECT_TRUE(sets[0].Complete());
    EXPECT_EQ(std::vector<std::string>{Par2CreatorText()}, sets[0].creators);
    EXPECT_EQ(4u, sets[0].sources.size());

    // Each recovery slice is where the set says, with the bytes it was given.
    ASSERT_EQ(5u, read.recovery.size());
    const char* holders[] = {"set.vol0+1.par2", "set.vol1+2.par2", "set.vol1+2.par2", "set.vol3+2.par2",
                             "set.vol3+2.par2"};
    for (uint32_t e = 0; e < 5; ++e) {
        const Par2RecoverySlice& slice = read.recovery[e];
        EXPECT_EQ(e, slice.exponent);
        EXPECT_EQ(dir / holders[e], slice.path);
        std::vector<unsigned char> bytes = ReadFileBytes(slice.path);
        ASSERT_LE(slice.dataOffset + 4096, bytes.size());
        std::vector<unsigned char> expected(4096);
        FillRecovery(e, 0, expected.data(), 4096);
        EXPECT_EQ(expected, std::vector<unsigned char>(bytes.begin() + slice.dataOffset,
                                                       bytes.begin() + slice.dataOffset + 4096))
            << "exponent " << e;
    }
}

// One slice after another in the file's order, each from its start, in
// chunks of at most 1 MiB; while it is asked, the file lies under its mark.
TEST(Par2Writer, RecoveryDataIsAskedInFileOrderUnderTheMarkedName)
{
    TempDir dir;
    const uint64_t sliceSize = (1 << 20) + 1028;
    Par2Set set = SetOf(dir, {{"a.bin", 3000000}}, sliceSize);
    CPar2Writer writer(set);
    const std::string path = dir / "a.vol7+3.par2";
    std::vector<std::pair<uint32_t, uint64_t>> calls;
    std::vector<uint32_t> lengths;
    bool markedMeanwhile = true;
    writer.WriteVolume(path, 7, 3, [&](uint32_t exponent, uint64_t offset, unsigned char* buffer, uint32_t length) {
        calls.push_back({exponent, offset});
        lengths.push_back(length);
        markedMeanwhile = markedMeanwhile && FileExists(MarkedPathOf(path)) && !FileExists(path);
        FillRecovery(exponent, offset, buffer, length);
    });
    EXPECT_TRUE(markedMeanwhile);
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint64_t>>{
                  {7, 0}, {7, 1 << 20}, {8, 0}, {8, 1 << 20}, {9, 0}, {9, 1 << 20}}),
              calls);
    EXPECT_EQ((std::vector<uint32_t>{1 << 20, 1028, 1 << 20, 1028, 1 << 20, 1028}), lengths);
    EXPECT_TRUE(FileExists(path));
    EXPECT_FALSE(FileExists(MarkedPathOf(path)));

    CPar2Packets packets;
    ASSERT_TRUE(packets.AddFile(path));
    std::vector<Par2ReadSet> sets = packets.Sets();
    ASSERT_EQ(1u, sets.size());
    ASSERT_EQ(3u, sets[0].set.recovery.size());
    EXPECT_EQ(9u, sets[0].set.recovery[2].exponent);
    EXPECT_EQ(0u, packets.Counts().refused);
}

TEST(Par2Writer, AFailureLeavesNoFileAndAnOlderOneIsReplaced)
{
    TempDir dir;
    Par2Set set = SetOf(dir, {{"a.bin", 20000}}, 4096);
    CPar2Writer writer(set);
    const std::string path = dir / "a.vol0+3.par2";
    auto failing = [&](uint32_t exponent, uint64_t offset, unsigned char* buffer, uint32_t length) {
        if (exponent == 2)
            throw CFileException(CFileException::hardIO, ERROR_CRC, (dir / "a.bin").c_str());
        FillRecovery(exponent, offset, buffer, length);
    };
    EXPECT_THROW(writer.WriteVolume(path, 0, 3, failing), CFileException);
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(FileExists(MarkedPathOf(path)));

    WriteFileText(dir / "a.par2", "an older index");
    writer.WriteIndex(dir / "a.par2");
    std::vector<unsigned char> index = ReadFileBytes(dir / "a.par2");
    size_t expected = 0;
    for (const std::vector<unsigned char>& packet : writer.CriticalPackets())
        expected += packet.size();
    expected += Par2PacketOf(set.setId, Par2Type::kCreator, Par2CreatorBody(Par2CreatorText())).size();
    EXPECT_EQ(expected, index.size());
    EXPECT_FALSE(FileExists(MarkedPathOf(dir / "a.par2")));
}

// The creator packet holds the client's text, padded as any text.
TEST(Par2Writer, CreatorPacketNamesTheProgram)
{
    EXPECT_EQ("Created by Tarvell version 1.00", Par2CreatorText());
    TempDir dir;
    Par2Set set = SetOf(dir, {{"a.bin", 100}}, 4096);
    CPar2Writer(set, "Made by a test").WriteIndex(dir / "a.par2");
    CPar2Packets packets;
    ASSERT_TRUE(packets.AddFile(dir / "a.par2"));
    ASSERT_EQ(1u, packets.Sets().size());
    EXPECT_EQ(std::vector<std::string>{"Made by a test"}, packets.Sets()[0].creators);
}
