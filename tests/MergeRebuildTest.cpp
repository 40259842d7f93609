// The rebuild of a merge's missing and damaged pieces into its output, from
// recovery files written here: what it takes, what it writes where, how it
// proves the pieces, and what it says when the recovery falls short.
#include "engine/MergeRebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/File.h"
#include "pieces/PieceSet.h"
#include "tests/Par2ProtectedPieces.h"
#include "tests/TestFiles.h"

namespace {

const size_t kPiece = 200000;  // 4 slices of 64 KiB, the last one short
const int kPieces = 4;

// p.001 to p.004 of one source in a folder, protected by `recovery` slices.
class MergeRebuild : public ::testing::Test {
protected:
    void Make(uint32_t recovery)
    {
        source = PseudoRandomBytes(9, kPiece * kPieces);
        std::vector<std::string> names;
        for (int n = 1; n <= kPieces; ++n) {
            names.push_back(Name(n));
            WriteFileBytes(Path(n), std::vector<unsigned char>(source.begin() + (n - 1) * kPiece,
                                                               source.begin() + n * kPiece));
        }
        ProtectPieces(dir.Path(), "p", names, recovery);
        std::string problem;
        ASSERT_EQ(SetStatus::ok, FindPieceSet(Path(1), &set, &problem)) << problem;
        ASSERT_EQ(2u, set.recoveryFiles.size());
    }

    static std::string Name(int n) { return "p.00" + std::to_string(n); }
    std::string Path(int n) const { return dir / Name(n); }

    // The output as a merge leaves it: each piece there written at its
    // offset, a missing one's place left empty.
    void WriteOutput(CFile& output)
    {
        output.OpenOrThrow((dir / "out.bin").c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeReadBack);
        output.SetLength(kPiece * kPieces);
        for (int n = 1; n <= kPieces; ++n) {
            if (!FileExists(Path(n)))
                continue;
            std::vector<unsigned char> bytes = ReadFileBytes(Path(n));
            output.WriteAt((n - 1) * kPiece, bytes.data(), static_cast<UINT>(bytes.size()));
        }
    }

    // Every file of the folder and its bytes.
    std::vector<std::vector<unsigned char>> Folder() const
    {
        std::vector<std::vector<unsigned char>> files;
        for (const std::string& name : ListDirectory(dir.Path()))
            if (name != "out.bin")
                files.push_back(ReadFileBytes(dir / name));
        return files;
    }

    void Damage(int n, size_t at)
    {
        std::vector<unsigned char> bytes = ReadFileBytes(Path(n));
        bytes[at] ^= 0x5A;
        WriteFileBytes(Path(n), bytes);
    }

    TempDir dir;
    std::vector<unsigned char> source;
    PieceSet set;
};

bool NoStop()
{
    return false;
}

// A lost piece and a damaged one, rebuilt into the output at their offsets
// and proved; the folder is as it was.
TEST_F(MergeRebuild, RebuildsALostAndADamagedPieceIntoTheOutput)
{
    Make(6);
    DeleteFileW(Wide(Path(2)).c_str());
    Damage(3, 70000);
    std::vector<std::vector<unsigned char>> before = Folder();
    CMergeRebuild rebuild(set);
    uint64_t length = 0;
    ASSERT_TRUE(rebuild.Describes(2, &length));
    EXPECT_EQ(kPiece, length);
    EXPECT_FALSE(rebuild.Describes(5, &length));
    ASSERT_TRUE(rebuild.TakeMissing(2));
    const bool proved[kPieces] = {true, false, false, true};
    for (int n = 1; n <= kPieces; ++n)
        EXPECT_EQ(!proved[n - 1],
                  rebuild.Joined(n, n == 2 ? std::string() : Path(n), (n - 1) * kPiece, n != 2, proved[n - 1]));
    EXPECT_EQ((std::vector<int>{2, 3}), rebuild.Pending());
    {
        CFile output;
        WriteOutput(output);
        CMergeRebuild::Result result = rebuild.Run(output, set.digests, 2, NoStop);
        EXPECT_TRUE(result.rebuilt) << result.error;
        EXPECT_FALSE(result.notEnough);
    }
    EXPECT_EQ(source, ReadFileBytes(dir / "out.bin"));
    EXPECT_EQ(before, Folder());
}

// A piece not of its length was not written: its good slices are copied
// from it, the others rebuilt.
TEST_F(MergeRebuild, APieceNotWrittenHasItsGoodSlicesCopied)
{
    Make(2);
    std::vector<unsigned char> bytes = ReadFileBytes(Path(4));
    bytes.resize(150000);  // its last slice cut
    WriteFileBytes(Path(4), bytes);
    CMergeRebuild rebuild(set);
    for (int n = 1; n <= kPieces; ++n)
        rebuild.Joined(n, Path(n), (n - 1) * kPiece, n != 4, n != 4);
    CFile output;
    output.OpenOrThrow((dir / "out.bin").c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeReadBack);
    output.SetLength(kPiece * kPieces);
    for (int n = 1; n < kPieces; ++n) {
        std::vector<unsigned char> piece = ReadFileBytes(Path(n));
        output.WriteAt((n - 1) * kPiece, piece.data(), static_cast<UINT>(piece.size()));
    }
    CMergeRebuild::Result result = rebuild.Run(output, set.digests, 1, NoStop);
    EXPECT_TRUE(result.rebuilt) << result.error;
    output.Close();
    EXPECT_EQ(source, ReadFileBytes(dir / "out.bin"));
}

// The missing pieces are taken while the recovery slices reach; the counts
// say by how much they fall short.
TEST_F(MergeRebuild, TooLittleRecoveryIsCountedInSlices)
{
    Make(5);
    CMergeRebuild rebuild(set);
    uint64_t slices = 0, recovery = 0;
    EXPECT_TRUE(rebuild.Covers({2}, &slices, &recovery));
    EXPECT_EQ(4u, slices);
    EXPECT_EQ(5u, recovery);
    EXPECT_FALSE(rebuild.Covers({2, 3}, &slices, &recovery));
    EXPECT_EQ(8u, slices);
    EXPECT_EQ(5u, recovery);
    EXPECT_FALSE(rebuild.Covers({2, 9}, &slices, &recovery));  // no recovery file describes piece 9

    DeleteFileW(Wide(Path(2)).c_str());
    Damage(1, 0);
    Damage(1, 65536);
    EXPECT_TRUE(rebuild.TakeMissing(2));
    EXPECT_FALSE(rebuild.TakeMissing(3));  // 8 slices would then be missing
    for (int n = 1; n <= kPieces; ++n)
        rebuild.Joined(n, n == 2 ? std::string() : Path(n), (n - 1) * kPiece, n != 2, n > 2);
    CFile output;
    WriteOutput(output);
    CMergeRebuild::Result result = rebuild.Run(output, set.digests, 1, NoStop);
    EXPECT_FALSE(result.rebuilt);
    EXPECT_TRUE(result.notEnough);
    EXPECT_EQ(6u, result.missingSlices);
    EXPECT_EQ(5u, result.recoverySlices);
}

// A stop asked for while the rebuilt slices come gives the rebuild up
// before anything of them is written; without it the same rebuild is done.
TEST_F(MergeRebuild, AStopGivesTheRebuildUp)
{
    Make(4);
    DeleteFileW(Wide(Path(3)).c_str());
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "not stopped");
        CMergeRebuild rebuild(set);
        ASSERT_TRUE(rebuild.TakeMissing(3));
        for (int n = 1; n <= kPieces; ++n)
            rebuild.Joined(n, n == 3 ? std::string() : Path(n), (n - 1) * kPiece, n != 3, n != 3);
        CFile output;
        WriteOutput(output);
        CMergeRebuild::Result result = rebuild.Run(output, set.digests, 1, [stop] { return stop; });
        EXPECT_EQ(!stop, result.rebuilt) << result.error;
        EXPECT_FALSE(result.notEnough);
        output.Close();
        std::vector<unsigned char> out = ReadFileBytes(dir / "out.bin");
        EXPECT_EQ(!stop, std::equal(source.begin() + 2 * kPiece, source.begin() + 3 * kPiece, out.begin() + 2 * kPiece));
    }
}

}  // namespace
