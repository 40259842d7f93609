// What the checks of a merge and a verify come to, on real sets with the
// check files people publish beside them: each piece compared with every
// digest of its number, the joined file with its own digest (computed from
// the bytes in order while lanes work side by side), and a closing line
// that says success only on proof.
#include "engine/PieceChecks.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "engine/MergeWorker.h"
#include "engine/SplitWorker.h"
#include "engine/VerifyWorker.h"
#include "pieces/PieceSet.h"
#include "pieces/Sha256Digest.h"
#include "tests/LaneLimit.h"
#include "tests/ScriptedMergeHost.h"
#include "tests/ScriptedSplitHost.h"
#include "tests/ScriptedVerifyHost.h"
#include "tests/TestFiles.h"

namespace {

std::string Sha256Hex(const std::vector<unsigned char>& bytes)
{
    CSha256Digest digest;
    digest.Init();
    digest.Update(bytes.data(), bytes.size());
    char hex[CSha256Digest::kHexSize];
    digest.FinalHex(hex);
    return hex;
}

std::vector<unsigned char> Slice(const std::vector<unsigned char>& bytes, size_t from, size_t to)
{
    return std::vector<unsigned char>(bytes.begin() + from, bytes.begin() + std::min(to, bytes.size()));
}

TEST(PieceChecks, APiecesPrefixSaysWhatWasCompared)
{
    CMultiDigest computed;
    computed.Init(KindBit(DigestKind::md5) | KindBit(DigestKind::sha256));
    computed.Update("abc", 3);
    computed.Final();
    const std::string md5 = computed.Hex(DigestKind::md5), sha = computed.Hex(DigestKind::sha256);
    std::string upper = sha;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string wrong(64, '0');
    const struct {
        const char* what;
        std::vector<ExpectedDigest> expected;
        PieceCheck check;
        std::string prefix;
    } cases[] = {
        {"one kind", {{DigestKind::md5, md5, "a"}}, PieceCheck::matched, "MD5 OK : "},
        {"two kinds, upper case", {{DigestKind::md5, md5, "a"}, {DigestKind::sha256, upper, "b"}},
         PieceCheck::matched, "MD5+SHA256 OK : "},
        {"the second kind fails", {{DigestKind::md5, md5, "a"}, {DigestKind::sha256, wrong, "b"}},
         PieceCheck::failed, "SHA256 FAILED : " + sha + " *"},
        {"a damaged line", {{DigestKind::md5, "", "a"}}, PieceCheck::failed, "MD5 FAILED : " + md5 + " *"},
        {"none", {}, PieceCheck::noDigest, "NO DIGEST : "},
    };
    for (const auto& c : cases) {
        std::string prefix;
        EXPECT_EQ(c.check, CheckPiece(&c.expected, computed, &prefix)) << c.what;
        EXPECT_EQ(c.prefix, prefix) << c.what;
    }
}

TEST(PieceChecks, OnlyProofClosesAsSuccess)
{
    auto tally = [](auto change) {
        CheckTally t;
        t.verifying = true;
        t.count = 5;
        t.pieceKinds = KindBit(DigestKind::md5);
        change(t);
        return t;
    };
    const struct {
        const char* what;
        CheckTally tally;
        const char* line;
    } cases[] = {
        {"every piece", tally([](CheckTally&) {}), "Success. All Checked OK."},
        {"nothing to check", tally([](CheckTally& t) { t.verifying = false; }), "沒有 MD5 資料: 未做任何檢查."},
        {"a failed piece", tally([](CheckTally& t) { t.failed = 1; }), "1 of 5 file(s) MD5 Check failed."},
        {"the whole file's digest", tally([](CheckTally& t) { t.wholeChecked = t.wholeFailed = true; }),
         "Every piece checked OK, but the whole file's digest failed."},
        {"pieces without digests, proved by the whole file",
         tally([](CheckTally& t) { t.unchecked = 5, t.wholeChecked = true; }), "Success. All Checked OK."},
        {"pieces without digests, the whole file's failed",
         tally([](CheckTally& t) { t.unchecked = 5, t.wholeChecked = t.wholeFailed = true; }),
         "The whole file's digest failed; 5 of 5 piece(s) have no digest of their own."},
        {"a piece failed its SHA-256", tally([](CheckTally& t) { t.failed = 1, t.pieceKinds |= KindBit(DigestKind::sha256); }),
         "1 of 5 file(s) failed their check."},
        {"a length, checked with SHA-1", tally([](CheckTally& t) { t.lengthFailed = true, t.pieceKinds = KindBit(DigestKind::sha1); }),
         "5 file(s) checked OK, but the length check failed."},
        {"pieces without digests, no whole file", tally([](CheckTally& t) { t.unchecked = 2; }),
         "2 of 5 piece(s) have no digest: the file is not proved whole."},
        {"a piece the check files do not name", tally([](CheckTally& t) { t.notNamed = "big.bin.006"; }),
         "The set and its digests disagree: big.bin.006 lies beside the set, and no check file names it."},
        {"part of the set", tally([](CheckTally& t) {
             t.partial = true, t.from = "a.002", t.to = "a.006", t.setCount = 9;
         }),
         "Pieces a.002 to a.006 joined, 5 of the set's 9, all checked OK: not the whole file."},
        {"part of the set, a piece failed", tally([](CheckTally& t) {
             t.partial = true, t.from = "a.001", t.to = "a.005", t.setCount = 9, t.failed = 2;
         }),
         "2 of 5 file(s) MD5 Check failed. Pieces a.001 to a.005 joined, 5 of the set's 9: not the whole file."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.line, ClosingLine(c.tally)) << c.what;
        EXPECT_EQ(std::string(c.line) == "Success. All Checked OK.", ProvedWhole(c.tally)) << c.what;
    }
}

// big.bin in three pieces of 1000 bytes, cut by the real split, with check
// files beside them as people write them.
class SetChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = PatternBytes(2500, 41);
        WriteFileBytes(dir / "big.bin", source);
        CreateDirectoryW(Wide(dir / "set").c_str(), nullptr);
        ScriptedSplitHost split(dir / "big.bin", dir / "set", 1000);
        ASSERT_EQ(SplitOutcome::completed, RunSplit(split).outcome);
        for (int n = 1; n <= 3; ++n)
            pieceSha.push_back(Sha256Hex(Slice(source, (n - 1) * 1000, n * 1000)));
        wholeSha = Sha256Hex(source);
    }
    std::string Piece(int n) { return dir / ("set\\big.bin.00" + std::to_string(n)); }

    TempDir dir;
    std::vector<unsigned char> source;
    std::vector<std::string> pieceSha;
    std::string wholeSha;
};

TEST_F(SetChecks, MergeAndVerifyCheckEveryDigestTheSetsFilesGive)
{
    const std::string wrong(64, 'e');
    const struct {
        const char* what;
        bool descriptor;  // the set's own descriptor stays
        std::string sha256sums;  // SHA256SUMS beside the pieces ("" for none)
        std::string prefix;      // of every piece line
        std::string wholeLine;   // "" for none
        std::string closing;
        int failed;
    } cases[] = {
        {"a descriptor and the file's SHA-256", true, wholeSha + "  big.bin\n", "MD5 OK : ",
         "SHA256 OK : $OUT ($SUMS line 1)", "Success. All Checked OK.", 0},
        {"a descriptor and a wrong SHA-256 of the file", true, wrong + "  big.bin\n", "MD5 OK : ",
         "SHA256 FAILED : " + wholeSha + " * $OUT ($SUMS line 1 gives " + wrong + ")",
         "Every piece checked OK, but the whole file's digest failed.", 1},
        {"sha256sum of the pieces alone", false,
         pieceSha[0] + "  big.bin.001\n" + pieceSha[1] + "  big.bin.002\n" + pieceSha[2] + "  big.bin.003\n",
         "SHA256 OK : ", "", "Success. All Checked OK.", 0},
        {"both the descriptor's MD5 and sha256sum's", true,
         pieceSha[2] + " *big.bin.003\r\n" + pieceSha[0] + " *big.bin.001\r\n" + pieceSha[1] + " *big.bin.002\r\n",
         "MD5+SHA256 OK : ", "", "Success. All Checked OK.", 0},
        {"only the file's SHA-256: the pieces are proved by it", false, wholeSha + "  big.bin\n", "NO DIGEST : ",
         "SHA256 OK : $OUT ($SUMS line 1)", "Success. All Checked OK.", 0},
        {"only a wrong SHA-256 of the file", false, "SHA256 (big.bin) = " + wrong + "\n", "NO DIGEST : ",
         "SHA256 FAILED : " + wholeSha + " * $OUT ($SUMS line 1 gives " + wrong + ")",
         "The whole file's digest failed; 3 of 3 piece(s) have no digest of their own.", 1},
    };
    auto expand = [&](std::string line, const std::string& out) {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"$OUT", out},
                                         std::pair<std::string, std::string>{"$SUMS", dir / "set\\SHA256SUMS"}}) {
            size_t at = line.find(key);
            if (at != std::string::npos)
                line.replace(at, key.size(), value);
        }
        return line;
    };
    const std::string descriptorText = ReadFileText(dir / "set\\big.bin.tarv.ini");
    for (const auto& c : cases) {
        for (int lanes : {1, 3}) {
            SCOPED_TRACE(std::string(c.what) + ", lanes " + std::to_string(lanes));
            LaneLimit limit(lanes);
            if (c.descriptor)
                WriteFileText(dir / "set\\big.bin.tarv.ini", descriptorText);
            else
                DeleteFileW(Wide(dir / "set\\big.bin.tarv.ini").c_str());
            WriteFileText(dir / "set\\SHA256SUMS", c.sha256sums);
            RemoveTree(dir / "out");
            CreateDirectoryW(Wide(dir / "out").c_str(), nullptr);

            ScriptedMergeHost host(Piece(1), "3", dir / "out");
            std::string problem;
            ASSERT_EQ(SetStatus::ok, FindPieceSet(Piece(2), &host.set, &problem)) << problem;
            host.useSet = true;
            MergeResult merged = RunMerge(host);
            EXPECT_EQ(MergeOutcome::completed, merged.outcome);
            EXPECT_EQ(c.failed, merged.failedChecks);
            EXPECT_EQ(c.failed == 0, ProvedWhole(merged.checks));
            // A failed digest of the file leaves the output as a failed piece does: whole.
            EXPECT_EQ(source, ReadFileBytes(dir / "out\\big.bin"));
            std::vector<std::string> log;
            for (int n = 1; n <= 3; ++n) {
                log.push_back(c.prefix + Piece(n) + " , " + (n < 3 ? "1000" : "500") + " bytes [T]");
                log.push_back("");
            }
            if (!c.wholeLine.empty())
                log.push_back(expand(c.wholeLine, dir / "out\\big.bin"));
            log.push_back(c.closing);
            log.push_back("File \"" + (dir / "out\\big.bin") + "\" Saved.\n");
            EXPECT_EQ(log, MaskTimings(host.log, "[T]"));

            ScriptedVerifyHost verifyHost;
            VerifyInputs inputs = {Piece(1), 3, std::string(), &host.set};
            VerifyResult checked = RunVerify(inputs, verifyHost);
            EXPECT_EQ(c.failed, checked.failed);
            EXPECT_EQ(c.failed == 0, ProvedWhole(checked.checks));
            std::vector<std::string> verifyLog;
            for (int n = 1; n <= 3; ++n)
                verifyLog.push_back(c.prefix + Piece(n) + " , " + (n < 3 ? "1000" : "500") + " bytes [T]");
            if (!c.wholeLine.empty())
                verifyLog.push_back(expand(c.wholeLine, "big.bin"));
            verifyLog.push_back(c.closing);
            EXPECT_EQ(verifyLog, MaskTimings(verifyHost.log, "[T]"));
        }
    }
}

// The joined file's digest is of the whole set only: a merge of part of it,
// or one added to an output that held data, does not check it, and does not
// read as the whole file.
TEST_F(SetChecks, TheFilesDigestIsOfTheWholeSetOnly)
{
    DeleteFileW(Wide(dir / "set\\big.bin.tarv.ini").c_str());
    WriteFileText(dir / "set\\big.bin.sha256", wholeSha + " *big.bin\n");
    CreateDirectoryW(Wide(dir / "out").c_str(), nullptr);
    {
        ScriptedMergeHost host(Piece(2), "2", dir / "out");
        std::string problem;
        ASSERT_EQ(SetStatus::ok, FindPieceSet(Piece(2), &host.set, &problem)) << problem;
        host.useSet = true;
        MergeResult result = RunMerge(host);
        EXPECT_EQ(MergeOutcome::completed, result.outcome);
        EXPECT_FALSE(ProvedWhole(result.checks));
        EXPECT_EQ("Pieces big.bin.002 to big.bin.003 joined, 2 of the set's 3, nothing checked: not the whole file.",
                  host.log[host.log.size() - 2]);
    }
    {
        // Appended to what the first merge left.
        ScriptedMergeHost host(Piece(1), "3", dir / "out");
        std::string problem;
        ASSERT_EQ(SetStatus::ok, FindPieceSet(Piece(1), &host.set, &problem)) << problem;
        host.useSet = true;
        host.fileExistsAnswers.push_back(IMergeHost::FileExistsAnswer::append);
        MergeResult result = RunMerge(host);
        EXPECT_EQ(MergeOutcome::completed, result.outcome);
        EXPECT_FALSE(result.checks.verifying);
        EXPECT_EQ("The joined file's digest (" + (dir / "set\\big.bin.sha256") +
                      " line 1) is not checked: it holds only for the whole set joined into an empty file.",
                  host.log[host.log.size() - 3]);
        EXPECT_EQ("沒有 MD5 資料: 未做任何檢查.", host.log[host.log.size() - 2]);
    }
}

}  // namespace
