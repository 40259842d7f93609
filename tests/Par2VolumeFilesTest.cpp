// Volumes written as their recovery data comes, a chunk of every slice at a
// time: the same bytes as the streaming writer's, under marked names until
// finished, and nothing left behind when they are not.
#include <gtest/gtest.h>

#include <algorithm>

#include "pieces/PieceNames.h"
#include "recovery/Par2FileHasher.h"
#include "recovery/Par2VolumeFiles.h"
#include "tests/TestFiles.h"

namespace {

void FillRecovery(uint32_t exponent, uint64_t offset, unsigned char* buffer, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        buffer[i] = static_cast<unsigned char>(exponent * 13 + (offset + i) * 5 + ((offset + i) >> 8));
}

struct Fixture {
    TempDir dir;
    Par2Set set;
    std::vector<Par2Volume> volumes;

    explicit Fixture(uint32_t recoveryCount)
    {
        std::vector<Par2FileEntry> entries;
        for (int n = 0; n < 3; ++n) {
            std::string name = "f" + std::to_string(n) + ".bin";
            WriteFileBytes(dir / name, PseudoRandomBytes(n + 1, 3000 + 5000 * n));
            Par2FileEntry entry;
            EXPECT_TRUE(HashPar2File(dir / name, name, 4100, &entry));
            entries.push_back(entry);
        }
        std::string error;
        EXPECT_TRUE(MakePar2Set(4100, entries, &set, &error)) << error;
        Par2VolumeOptions options;
        options.recoveryCount = recoveryCount;
        options.firstExponent = 3;
        EXPECT_TRUE(PlanPar2Volumes("set", options, &volumes));
    }
};

}  // namespace

TEST(Par2VolumeFiles, ChunksOfEverySliceInTurnGiveTheStreamedBytes)
{
    Fixture f(7);
    CPar2Writer writer(f.set);
    CreateDirectoryW(Wide(f.dir / "streamed").c_str(), nullptr);
    CreateDirectoryW(Wide(f.dir / "chunked").c_str(), nullptr);
    writer.WriteAll(f.dir / "streamed", "set", f.volumes, FillRecovery);

    CPar2VolumeFiles files(writer, f.dir / "chunked", f.volumes);
    std::vector<unsigned char> chunk(1000);
    for (uint64_t offset = 0; offset < 4100; offset += 1000) {
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(1000, 4100 - offset));
        for (uint32_t e = 9; e >= 3; --e) {
            FillRecovery(e, offset, chunk.data(), n);
            ASSERT_TRUE(files.Write(e, offset, chunk.data(), n));
        }
        for (const std::string& path : files.Paths()) {
            EXPECT_TRUE(FileExists(MarkedPathOf(path)));
            EXPECT_FALSE(FileExists(path));
        }
    }
    ASSERT_TRUE(files.Finish());
    ASSERT_EQ(f.volumes.size(), files.Paths().size());
    for (const Par2Volume& volume : f.volumes) {
        SCOPED_TRACE(volume.name);
        EXPECT_EQ(ReadFileBytes(f.dir / "streamed\\" + volume.name), ReadFileBytes(f.dir / "chunked\\" + volume.name));
        EXPECT_FALSE(FileExists(MarkedPathOf(f.dir / "chunked\\" + volume.name)));
    }
}

// A chunk out of its slice's order or of no volume is refused; volumes not
// whole are not finished, and are removed when given up.
TEST(Par2VolumeFiles, UnfinishedVolumesLeaveNothing)
{
    Fixture f(3);
    CPar2Writer writer(f.set);
    std::vector<std::string> paths;
    {
        CPar2VolumeFiles files(writer, f.dir.Path(), f.volumes);
        paths = files.Paths();
        std::vector<unsigned char> chunk(4100, 7);
        EXPECT_FALSE(files.Write(2, 0, chunk.data(), 100));     // below the first exponent
        EXPECT_FALSE(files.Write(6, 0, chunk.data(), 100));     // past the last
        EXPECT_FALSE(files.Write(3, 100, chunk.data(), 100));   // not where the slice stands
        EXPECT_FALSE(files.Write(3, 0, chunk.data(), 4101));    // past the slice's end
        EXPECT_TRUE(files.Write(3, 0, chunk.data(), 4000));
        EXPECT_FALSE(files.Write(3, 0, chunk.data(), 100));     // again
        EXPECT_TRUE(files.Write(3, 4000, chunk.data(), 100));
        EXPECT_TRUE(files.Write(4, 0, chunk.data(), 4100));
        EXPECT_FALSE(files.Finish());  // exponent 5 has nothing
        for (const std::string& path : paths) {
            EXPECT_TRUE(FileExists(MarkedPathOf(path)));
            EXPECT_FALSE(FileExists(path));
        }
    }
    for (const std::string& path : paths) {
        EXPECT_FALSE(FileExists(MarkedPathOf(path)));
        EXPECT_FALSE(FileExists(path));
    }
    EXPECT_EQ(3u, ListDirectory(f.dir.Path()).size());  // the three input files
}
