// Checking a piece set without joining it: every piece compared with its
// digest, and nothing reported as checked that was not.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "engine/VerifyWorker.h"
#include "pieces/Descriptor.h"
#include "pieces/Md5Digest.h"
#include "tests/ScriptedSplitHost.h"
#include "tests/TestFiles.h"

namespace {

class ScriptedVerifyHost : public IVerifyHost {
public:
    std::vector<std::string> log;
    std::vector<RecordedBox> boxes;
    void AddLogLine(const char* line) override { log.push_back(line); }
    void SetStatusText(const char*) override {}
    void SetProgressRange(int) override {}
    void SetProgressPos(int) override {}
    int ShowMessageBox(const char* text, UINT type) override
    {
        boxes.push_back({text, type});
        return IDOK;
    }
    void RecalcPieces() override {}
    bool IsStopRequested() override { return false; }
};

class VerifyWorkerTest : public ::testing::Test {
protected:
    // Three pieces of 1000 bytes and their descriptor, in the test's directory.
    void SetUp() override
    {
        WriteFileBytes(dir / "a.bin", PatternBytes(2500, 21));
        ScriptedSplitHost split(dir / "a.bin", dir.Path(), 1000, 3);
        ASSERT_EQ(SplitOutcome::completed, RunSplit(split));
        LoadDigestTable((dir / "a.bin.tarv.ini").c_str(), &digestCount, &digests);
        ASSERT_EQ(3, digestCount);
    }
    void TearDown() override { FreeDigestTable(digests); }

    VerifyResult Verify(int count, int tableSize)
    {
        VerifyInputs inputs = {"a.bin.001", count, dir.Path() + "\\", tableSize, digests};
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
    DeleteFileA(Piece(2).c_str());

    // A table of two entries for three pieces: the third has nothing to be
    // compared with.
    VerifyResult result = Verify(3, 2);
    EXPECT_EQ(3, result.failed);
    EXPECT_EQ((std::vector<std::string>{
                  "MD5 FAILED : " + std::string(hex) + " *" + Piece(1) + " , 1000 bytes [T]",
                  "MISSING : " + Piece(2),
                  // Intact, so its digest is the descriptor's own, yet
                  // it counts as failed: it was not compared with one.
                  "MD5 FAILED : " + std::string(digests + 64, 32) + " *" + Piece(3) + " , 500 bytes [T]",
                  "3 of 3 file(s) MD5 Check failed.",
              }),
              MaskTimings(host.log, "[T]"));
}

TEST_F(VerifyWorkerTest, AnUnreadablePieceIsReportedAndCounted)
{
    HANDLE lock = CreateFileA(Piece(2).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    VerifyResult result = Verify(3, digestCount);
    CloseHandle(lock);
    EXPECT_EQ(1, result.failed);
    ASSERT_EQ(4u, host.log.size());
    EXPECT_EQ("UNREADABLE : " + Piece(2), host.log[1]);
    EXPECT_EQ((std::vector<RecordedBox>{{"沒有找到 " + Piece(2) + " .", MB_OK}}), host.boxes);
    EXPECT_EQ("1 of 3 file(s) MD5 Check failed.", host.log[3]);
}

}  // namespace
