// The digests of files given one by one: each kind's digest of every file,
// reported in the order given whatever lane ends first, a file that cannot
// be read reported in its turn, a stop, and the bytes told on the way.
#include "engine/DigestWorker.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/LaneLimit.h"
#include "tests/RecordingDigestHost.h"
#include "tests/TestFiles.h"

namespace {

const size_t MiB = 1 << 20;

// "abc" and the empty file, in each kind: the digests that the GNU tools
// give them.
TEST(DigestWorker, EachKindGivesTheKnownDigestOfEveryFile)
{
    const struct {
        DigestKind kind;
        const char* abc;
        const char* empty;
    } cases[] = {
        {DigestKind::md5, "900150983cd24fb0d6963f7d28e17f72", "d41d8cd98f00b204e9800998ecf8427e"},
        {DigestKind::sha1, "a9993e364706816aba3e25717850c26c9cd0d89d", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {DigestKind::sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {DigestKind::sha512,
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
         "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
    };
    TempDir dir;
    WriteFileText(dir / "abc.txt", "abc");
    WriteFileText(dir / "empty.txt", "");
    const std::vector<std::string> files = {dir / "abc.txt", dir / "empty.txt", dir / "abc.txt"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.abc);
        RecordingDigestHost host;
        DigestResult result = RunDigests(files, 6, host, c.kind);
        EXPECT_EQ((std::vector<std::string>{std::string("0 ") + c.abc, std::string("1 ") + c.empty,
                                            std::string("2 ") + c.abc}),
                  host.lines);
        EXPECT_EQ(3, result.done);
        EXPECT_EQ(0, result.failed);
        EXPECT_FALSE(result.stopped);
        EXPECT_EQ(1, host.ended);
    }
}

// A long file first and short ones after it: the short ones end first
// beside it, but every report waits for those before it.
TEST(DigestWorker, ReportsComeInTheOrderGivenWhateverEndsFirst)
{
    TempDir dir;
    std::vector<std::string> files, expected;
    for (unsigned n = 0; n < 8; ++n) {
        std::vector<unsigned char> bytes = PatternBytes(n == 0 ? 24 * MiB : 1000 + n, n + 1);
        files.push_back(dir / PieceName("file.bin", n));
        WriteFileBytes(files.back(), bytes);
        expected.push_back(std::to_string(n) + " " + Md5Hex(bytes));
    }
    for (int lanes : {1, 4}) {
        SCOPED_TRACE(lanes);
        LaneLimit limit(lanes);
        RecordingDigestHost host;
        DigestResult result = RunDigests(files, 0, host);
        EXPECT_EQ(expected, host.lines);
        EXPECT_EQ(lanes, result.lanes);
        EXPECT_EQ(8, result.done);
        EXPECT_EQ(1, host.ended);
    }
}

// A missing file and a directory among readable files: each is reported in
// its turn with the reason, naming it, and the files after it are still read.
TEST(DigestWorker, AFileThatCannotBeReadIsReportedInItsTurn)
{
    TempDir dir;
    WriteFileText(dir / "a.txt", "abc");
    WriteFileText(dir / "d.txt", "");
    ASSERT_TRUE(CreateDirectoryW(Wide(dir / "sub").c_str(), nullptr));
    const std::vector<std::string> files = {dir / "a.txt", dir / "missing.txt", dir / "sub", dir / "d.txt"};
    const std::vector<std::string> expected = {
        "0 900150983cd24fb0d6963f7d28e17f72",
        "1 沒有找到 " + dir / "missing.txt" + " .",
        "2 " + dir / "sub" + " 是一個目錄, 不是檔案.",
        "3 d41d8cd98f00b204e9800998ecf8427e",
    };
    for (int lanes : {1, 4}) {
        SCOPED_TRACE(lanes);
        LaneLimit limit(lanes);
        RecordingDigestHost host;
        DigestResult result = RunDigests(files, 0, host);
        EXPECT_EQ(expected, host.lines);
        EXPECT_EQ(4, result.done);
        EXPECT_EQ(2, result.failed);
        EXPECT_FALSE(result.stopped);
        EXPECT_TRUE(host.boxes.empty());
    }
}

// A stop asked for after two reports: the job ends with what it reported so
// far, the files in order from the first, and not all of them.
TEST(DigestWorker, AStopEndsTheJobAfterARunOfReportsFromTheFirst)
{
    TempDir dir;
    std::vector<std::string> files, expected;
    for (unsigned n = 0; n < 8; ++n) {
        std::vector<unsigned char> bytes = PatternBytes(12 * MiB, n + 7);
        files.push_back(dir / PieceName("file.bin", n));
        WriteFileBytes(files.back(), bytes);
        expected.push_back(std::to_string(n) + " " + Md5Hex(bytes));
    }
    for (int lanes : {1, 4}) {
        SCOPED_TRACE(lanes);
        LaneLimit limit(lanes);
        RecordingDigestHost host;
        host.stopAfter = 2;
        DigestResult result = RunDigests(files, 0, host);
        EXPECT_TRUE(result.stopped);
        EXPECT_EQ(static_cast<int>(host.lines.size()), result.done);
        ASSERT_GE(host.lines.size(), 2u);
        ASSERT_LT(host.lines.size(), files.size());
        EXPECT_EQ(std::vector<std::string>(expected.begin(), expected.begin() + host.lines.size()), host.lines);
        EXPECT_EQ(1, host.ended);
    }
}

// The bytes told climb to the total given and never pass it, also when the
// files hold more than the caller thought; an empty list ends at once.
TEST(DigestWorker, TheBytesToldClimbToTheTotalAndNeverPassIt)
{
    TempDir dir;
    std::vector<std::string> files;
    for (unsigned n = 0; n < 3; ++n) {
        files.push_back(dir / PieceName("file.bin", n));
        WriteFileBytes(files.back(), PatternBytes(11 * MiB, n + 3));
    }
    const uint64_t whole = 33 * MiB;
    for (uint64_t total : {whole, whole / 2}) {
        SCOPED_TRACE(total);
        RecordingDigestHost host;
        RunDigests(files, total, host);
        ASSERT_FALSE(host.bytes.empty());
        uint64_t before = 0;
        for (const auto& told : host.bytes) {
            EXPECT_EQ(total, told.second);
            EXPECT_LE(before, told.first);
            EXPECT_LE(told.first, total);
            before = told.first;
        }
        EXPECT_EQ(total, host.bytes.back().first);
    }

    RecordingDigestHost none;
    DigestResult result = RunDigests({}, 0, none);
    EXPECT_EQ(0, result.done);
    EXPECT_TRUE(none.lines.empty());
    EXPECT_EQ(1, none.ended);
}

}  // namespace
