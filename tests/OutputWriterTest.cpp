// The one thread that writes every lane's blocks into a merge's output:
// blocks handed over by several threads at once each land whole in their
// place, out of order as lanes write them, each lane's digest of them
// taken while they are written, and a write's error reaches the
// thread that handed the block over, with the file's name and the cause,
// while the writer goes on serving the others.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/BlockHasher.h"
#include "engine/OutputWriter.h"
#include "framework/File.h"
#include "framework/FileException.h"
#include "tests/TestFiles.h"

namespace {

TEST(OutputWriter, BlocksOfSeveralThreadsLandWholeInTheirPlaces)
{
    TempDir dir;
    std::string path = dir / "joined.bin";
    const uint32_t block = 48 * 1024 + 12;  // parts of no round size
    const int threads = 6, blocksEach = 20;
    std::vector<unsigned char> bytes = PatternBytes(static_cast<size_t>(block) * threads * blocksEach, 5);
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    // Each thread hashes its blocks as a lane does, while the writer writes
    // them: the digest is of its blocks in the order it handed them over.
    std::vector<std::string> digests(threads), expected(threads);
    {
        COutputWriter writer(file);
        std::vector<std::thread> lanes;
        for (int t = 0; t < threads; ++t)
            lanes.emplace_back([&, t] {
                CBlockHasher hasher(false);
                hasher.Init();
                std::vector<unsigned char> order;
                // Each thread its own range, from the far end back.
                for (int b = blocksEach - 1; b >= 0; --b) {
                    size_t at = (static_cast<size_t>(t) * blocksEach + b) * block;
                    const char* data = reinterpret_cast<const char*>(bytes.data()) + at;
                    CBlockHashing hashing(&hasher, data, block);
                    writer.Write(at, data, block, t % 2 == 0 ? &hasher : nullptr);
                    order.insert(order.end(), bytes.begin() + at, bytes.begin() + at + block);
                }
                char hex[CMd5Digest::kHexSize];
                hasher.FinalHex(hex);
                digests[t] = hex;
                expected[t] = Md5Hex(order.data(), order.size());
            });
        for (std::thread& lane : lanes)
            lane.join();
    }
    file.Close();
    EXPECT_EQ(bytes, ReadFileBytes(path));
    EXPECT_EQ(expected, digests);
}

TEST(OutputWriter, AWritesErrorReachesTheThreadThatHandedTheBlockOver)
{
    TempDir dir;
    std::string path = dir / "readonly.bin";
    WriteFileText(path, "there");
    // A handle that may not write: every write fails as the system says.
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    COutputWriter writer(file);
    const char data[4] = {'a', 'b', 'c', 'd'};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        try {
            writer.Write(0, data, sizeof data);
            ADD_FAILURE() << "the write into a read-only handle passed";
        } catch (const CFileException& error) {
            EXPECT_EQ(CFileException::accessDenied, error.m_cause);
            EXPECT_EQ(ERROR_ACCESS_DENIED, error.m_lOsError);
            EXPECT_EQ(path, error.m_strFileName);
        }
    }
    EXPECT_EQ("there", ReadFileText(path));
}

TEST(OutputWriter, AFullDiskIsAFullDiskOnTheLanesThread)
{
    ScratchDir dir("U:\\", "writer-full");
    if (!dir.Ok() || FreeBytes("U:\\") > (2u << 20))
        GTEST_SKIP() << "drive U: is not the 1 MiB test disk";
    std::string path = dir.Path() + "\\joined.bin";
    std::vector<unsigned char> large = PatternBytes(3 << 20, 9);
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    COutputWriter writer(file);
    bool full = false;
    std::thread lane([&] {
        try {
            writer.Write(0, reinterpret_cast<const char*>(large.data()), static_cast<uint32_t>(large.size()));
        } catch (const CFileException& error) {
            full = error.m_cause == CFileException::diskFull && error.m_strFileName == path;
        }
    });
    lane.join();
    EXPECT_TRUE(full) << "the write of 3 MiB onto a 1 MiB disk did not fail as a full disk of " << path;
}

}  // namespace
