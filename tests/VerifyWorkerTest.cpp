// Checking a piece set without joining it: every piece compared with its
// digest, and nothing reported as checked that was not.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "engine/VerifyWorker.h"
#include "pieces/Descriptor.h"
#include "pieces/Md5Digest.h"
#include "tests/ScriptedMergeHost.h"  // TableSet
#include "tests/ScriptedSplitHost.h"
#include "tests/ScriptedVerifyHost.h"
#include "tests/TestFiles.h"

namespace {

class VerifyWorkerTest : public ::testing::Test {
protected:
    // Three pieces of 1000 bytes and their descriptor, in the test's directory.
    void SetUp() override
    {
        WriteFileBytes(dir / "a.bin", PatternBytes(2500, 21));
        ScriptedSplitHost split(dir / "a.bin", dir.Path(), 1000);
        ASSERT_EQ(SplitOutcome::completed, RunSplit(split).outcome);
        LoadDigestTable((dir / "a.bin.tarv.ini").c_str(), &digestCount, &digests);
        ASSERT_EQ(3, digestCount);
    }
    void TearDown() override { FreeDigestTable(digests); }

    VerifyResult Verify(int count, int tableSize, int64_t sourceLength = 2500)
    {
        PieceSet set = TableSet(1, count, digests, tableSize, sourceLength);
        VerifyInputs inputs = {"a.bin.001", count, dir.Path() + "\\", &set};
        return RunVerify(inputs, host);
    }
    std::string Piece(int n) { return dir / ("a.bin.00" + std::to_string(n)); }

    TempDir dir;
    int digestCount = 0;
    char* digests = nullptr;
    ScriptedVerifyHost host;
};

TEST_F(VerifyWorkerTest, EveryPieceMatches)
{
    VerifyResult result = Verify(3, digestCount);
    EXPECT_EQ(0, result.failed);
    EXPECT_EQ((std::vector<std::string>{
                  "MD5 OK : " + Piece(1) + " , 1000 bytes [T]",
                  "MD5 OK : " + Piece(2) + " , 1000 bytes [T]",
                  "MD5 OK : " + Piece(3) + " , 500 bytes [T]",
                  "Success. All Checked OK.",
              }),
              MaskTimings(host.log, "[T]"));
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(VerifyWorkerTest, BadMissingAndUncheckedPieces)
{
    std::vector<unsigned char> bytes = ReadFileBytes(Piece(1));
    bytes[10] ^= 1;
    WriteFileBytes(Piece(1), bytes);
    char hex[CMd5Digest::kHexSize];
    CMd5Digest digest;
    digest.Init();
    digest.Update(bytes.data(), static_cast<uint32_t>(bytes.size()));
    digest.FinalHex(hex);
    DeleteFileW(Wide(Piece(2)).c_str());

    // A table of two entries for three pieces: the third has nothing to be
    // compared with.
    VerifyResult result = Verify(3, 2);
    EXPECT_EQ(3, result.failed);
    EXPECT_EQ((std::vector<std::string>{
                  "MD5 FAILED : " + std::string(hex) + " *" + Piece(1) + " , 1000 bytes [T]",
                  "MISSING : " + Piece(2),
                  // Intact, so its digest is the descriptor's own, yet
                  // it counts as failed: it was not compared with one.
                  "NO DIGEST : " + Piece(3) + " , 500 bytes [T]",
                  "3 of 3 file(s) MD5 Check failed.",
              }),
              MaskTimings(host.log, "[T]"));
}

TEST_F(VerifyWorkerTest, AnUnreadablePieceIsReportedAndCounted)
{
    HANDLE lock = CreateFileW(Wide(Piece(2)).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    VerifyResult result = Verify(3, digestCount);
    CloseHandle(lock);
    EXPECT_EQ(1, result.failed);
    ASSERT_EQ(4u, host.log.size());
    EXPECT_EQ("UNREADABLE : " + Piece(2), host.log[1]);
    EXPECT_EQ((std::vector<RecordedBox>{
                  {"當存取 " + Piece(2) + " 時發生分享違反(Sharing Violation).", MB_OK}}),
              host.boxes);
    EXPECT_EQ("1 of 3 file(s) MD5 Check failed.", host.log[3]);
}

// A reader that shares the pieces (a player, say) does not stop the check.
TEST_F(VerifyWorkerTest, APieceThatAnotherReaderHoldsIsChecked)
{
    HANDLE reader = CreateFileW(Wide(Piece(2)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    VerifyResult result = Verify(3, digestCount);
    CloseHandle(reader);
    EXPECT_EQ(0, result.failed);
    EXPECT_EQ(3, result.checked);
    EXPECT_TRUE(host.boxes.empty());
}

// Without digests nothing is read, and nothing claims a check.
TEST_F(VerifyWorkerTest, NoDigestsIsNothingToCheck)
{
    VerifyResult result = Verify(3, 0);
    EXPECT_TRUE(result.nothingToCheck);
    EXPECT_EQ(0, result.checked);
    EXPECT_EQ(std::vector<std::string>{"沒有 MD5 資料: 未做任何檢查."}, host.log);
}

// The pieces of a whole set add up to the source's length.
TEST_F(VerifyWorkerTest, PieceSizesThatDoNotAddUpToTheSourceFail)
{
    struct Case {
        const char* what;
        int64_t sourceLength;
        int failed;
    } cases[] = {
        {"the right length", 2500, 0},
        {"a longer source", 3000000, 1},
        {"no length known", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.log.clear();
        VerifyResult result = Verify(3, digestCount, c.sourceLength);
        EXPECT_EQ(c.failed, result.failed);
        ASSERT_EQ(c.failed == 0 ? 4u : 5u, host.log.size());
        if (c.failed != 0) {
            EXPECT_EQ("長度不符: 各分割檔共 2500 位元組, 來源檔案應為 3000000 位元組.", host.log[3]);
            EXPECT_EQ("3 file(s) MD5 OK, but the length check failed.", host.log[4]);
        }
    }
}

// A count far beyond the pieces and the digests ends at once: past the
// table, the first missing piece stands for all that follow.
TEST_F(VerifyWorkerTest, ACountFarBeyondTheSetEndsAtOnce)
{
    VerifyResult result = Verify(2147483647, digestCount);
    EXPECT_EQ(2147483647 - 3, result.failed);
    EXPECT_EQ(3, result.checked);
    EXPECT_EQ((std::vector<std::string>{
                  "MD5 OK : " + Piece(1) + " , 1000 bytes [T]",
                  "MD5 OK : " + Piece(2) + " , 1000 bytes [T]",
                  "MD5 OK : " + Piece(3) + " , 500 bytes [T]",
                  "MISSING : " + Piece(4) + " (+2147483643)",
                  "2147483644 of 2147483647 file(s) MD5 Check failed.",
              }),
              MaskTimings(host.log, "[T]"));
}

}  // namespace
