// The split job, driven through a scripted host on real files: piece
// contents, the descriptor, the reports in order, and every way it can fail.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/SplitWorker.h"
#include "framework/File.h"
#include "framework/Thread.h"
#include "pieces/Descriptor.h"
#include "pieces/Md5Digest.h"
#include "pieces/Sha256Digest.h"
#include "tests/LaneLimit.h"
#include "tests/ScriptedSplitHost.h"
#include "tests/TestFiles.h"
#include "tests/WindowText.h"

namespace {

const char kDone[] = "分割完成";
const RecordedBox kDoneBox = {kDone, MB_ICONINFORMATION};
const RecordedBox Report(const std::string& text) { return {text, MB_OK}; }


// An empty source makes one empty piece, so that joining gives it back.
uint64_t CountFor(uint64_t length, uint64_t size)
{
    uint64_t count = length / size + (length % size ? 1 : 0);
    return count != 0 ? count : 1;
}

// The descriptor text that a complete split of `source` writes: code page
// 950 bytes when the names have a form there, else UTF-8 behind a mark.
std::string DescriptorText(const std::string& base, const std::string& sourceDir,
                           const std::vector<unsigned char>& source, uint64_t size,
                           uint64_t count)
{
    char line2[96];
    std::snprintf(line2, sizeof line2, "%llu %llu %llu %llu\r\n",
                  static_cast<unsigned long long>(count),
                  static_cast<unsigned long long>(source.size()), static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(source.size() % size));
    std::string text = base + ".001\r\n" + line2 + sourceDir + "\r\n";
    bool cp950 = !Cp950(base).empty() && (sourceDir.empty() || !Cp950(sourceDir).empty());
    for (uint64_t n = 1; n <= count && count <= 0x7fffffff; ++n) {
        size_t from = static_cast<size_t>(std::min<uint64_t>((n - 1) * size, source.size()));
        size_t to = static_cast<size_t>(std::min<uint64_t>(source.size() - from, size)) + from;
        text += Md5Hex(source.data() + from, to - from) + " *" + PieceName(base, static_cast<unsigned>(n)) + "\r\n";
    }
    return cp950 ? Cp950(text) : "\xEF\xBB\xBF" + text;
}

// Checks every piece of a complete split against the source's bytes.
void ExpectPieces(const std::string& dir, const std::string& base,
                  const std::vector<unsigned char>& source, uint64_t size, uint64_t count)
{
    for (uint64_t n = 1; n <= count; ++n) {
        SCOPED_TRACE(n);
        size_t from = static_cast<size_t>((n - 1) * size);
        size_t to = static_cast<size_t>(std::min<uint64_t>(source.size() - from, size)) + from;
        std::vector<unsigned char> expected(source.begin() + from, source.begin() + to);
        EXPECT_EQ(expected, ReadFileBytes(dir + "\\" + PieceName(base, static_cast<unsigned>(n))));
    }
    EXPECT_FALSE(FileExists(dir + "\\" + PieceName(base, static_cast<unsigned>(count + 1))));
}

std::vector<std::string> SplittingStatuses(unsigned count, bool done)
{
    std::vector<std::string> statuses;
    for (unsigned n = 1; n <= count; ++n)
        statuses.push_back("分割檔案 " + std::to_string(n));
    if (done)
        statuses.push_back(kDone);
    return statuses;
}

struct Shape {
    const char* what;
    size_t length;
    uint64_t pieceSize;
    int range;                 // the progress bar's maximum
    std::vector<int> positions; // one per block
};

TEST(SplitWorker, PiecesDescriptorAndReportsForEveryShape)
{
    const uint32_t MiB = 1 << 20;
    const Shape shapes[] = {
        {"exact multiple", 3 * MiB, MiB, 100, {33, 66, 100}},
        {"last piece shorter", 2500000, MiB, 100, {41, 83, 100}},
        {"piece larger than the source", 1000, MiB, 100, {100}},
        // Sizes beyond 32 bits reach the job and the descriptor whole.
        {"a piece size of 4 GiB", 1000, 1ull << 32, 100, {100}},
        {"the largest piece size", 1000, UINT64_MAX, 100, {100}},
        // The last piece reads only what the source still holds: no empty reads.
        {"pieces of 25 MiB, blocks of 10 + 10 + 5", 60 * MiB, 25 * MiB, 100,
         {16, 33, 41, 58, 75, 83, 100}},
        {"source below 100 bytes", 37, 10, 37, {10, 20, 30, 37}},
        {"one-byte pieces", 5, 1, 5, {1, 2, 3, 4, 5}},
        {"empty source in one empty piece", 0, MiB, 0, {}},
    };
    for (int lanes : {1, 4})
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        SCOPED_TRACE("lanes " + std::to_string(lanes));
        LaneLimit limit(lanes);
        TempDir dir;
        std::vector<unsigned char> bytes = PatternBytes(shape.length, 7);
        WriteFileBytes(dir / "movie.avi", bytes);
        ScratchDir out(dir.Path(), "\\out");
        uint64_t count = CountFor(shape.length, shape.pieceSize);

        ScriptedSplitHost host(dir / "movie.avi", out.Path(), shape.pieceSize);
        SplitResult result = RunSplit(host);
        EXPECT_EQ(SplitOutcome::completed, result.outcome);
        EXPECT_EQ(count < static_cast<uint64_t>(lanes) ? static_cast<int>(count) : lanes, result.lanes);

        ExpectPieces(out.Path(), "movie.avi", bytes, shape.pieceSize, count);
        EXPECT_EQ(DescriptorText("movie.avi", dir.Path(), bytes, shape.pieceSize, count),
                  ReadFileText(out.Path() + "\\movie.avi.tarv.ini"));
        EXPECT_EQ(SplittingStatuses(static_cast<unsigned>(count), true), host.statuses);
        EXPECT_EQ(std::vector<int>{shape.range}, host.ranges);
        // One stream reports every block; lanes report what they have
        // done together, as often as the job looks.
        if (lanes == 1)
            EXPECT_EQ(shape.positions, host.positions);
        else
            EXPECT_TRUE(MovesForwardToTheEnd(host.positions, shape.range)) << ::testing::PrintToString(host.positions);
        EXPECT_EQ(std::vector<RecordedBox>{kDoneBox}, host.boxes);
        EXPECT_EQ(1, host.endings);
    }
}

TEST(SplitWorker, TheWorkedExampleGivesA197ByteDescriptor)
{
    CreateDirectoryW(Wide("C:\\data").c_str(), nullptr);
    std::vector<unsigned char> bytes = PatternBytes(2500000, 11);
    WriteFileBytes("C:\\data\\movie.avi", bytes);
    TempDir out;

    ScriptedSplitHost host("C:\\data\\movie.avi", out.Path(), 1048576);
    EXPECT_EQ(SplitOutcome::completed, RunSplit(host).outcome);
    DeleteFileW(Wide("C:\\data\\movie.avi").c_str());

    std::string text = ReadFileText(out / "movie.avi.tarv.ini");
    EXPECT_EQ(197u, text.size());
    EXPECT_EQ(0u, text.find("movie.avi.001\r\n3 2500000 1048576 402848\r\nC:\\data\r\n"));
    EXPECT_EQ(1048576u, FileSize(out / "movie.avi.001"));
    EXPECT_EQ(1048576u, FileSize(out / "movie.avi.002"));
    EXPECT_EQ(402848u, FileSize(out / "movie.avi.003"));
    EXPECT_EQ(DescriptorText("movie.avi", "C:\\data", bytes, 1048576, 3), text);
}

// Where the source lies decides line 3 and the base name.
TEST(SplitWorker, SourceDirectoryAndBaseName)
{
    TempDir dir;
    std::vector<unsigned char> bytes = PatternBytes(3000, 5);

    struct Case {
        const char* what;
        std::string source;  // as the host gives it
        std::string file;    // where the test puts it
        std::string base;
        std::string sourceDir;
    };
    std::string rootFile = "S:\\root-" + std::to_string(GetCurrentProcessId()) + ".bin";
    const Case cases[] = {
        {"no separator", "plain.bin", dir / "plain.bin", "plain.bin", ""},
        {"drive root", rootFile, rootFile, rootFile.substr(3), "S:"},
        // The second byte of "功" is the code of '\\'.
        {"double-byte name", dir / "成功.avi", dir / "成功.avi", "成功.avi", dir.Path()},
    };
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    SetCurrentDirectoryW(Wide(dir.Path()).c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(c.file, bytes);
        ScratchDir out(dir.Path(), "\\out");
        ScriptedSplitHost host(c.source, out.Path(), 1024);
        EXPECT_EQ(SplitOutcome::completed, RunSplit(host).outcome);
        ExpectPieces(out.Path(), c.base, bytes, 1024, 3);
        EXPECT_EQ(DescriptorText(c.base, c.sourceDir, bytes, 1024, 3),
                  ReadFileText(out.Path() + "\\" + c.base + ".tarv.ini"));
        DeleteFileW(Wide(c.file).c_str());
    }
    SetCurrentDirectoryW(Wide(saved).c_str());
}

TEST(SplitWorker, ReplacesPiecesAndKeepsHigherOnesOfAnEarlierSplit)
{
    TempDir dir;
    ScratchDir out(dir.Path(), "\\out");
    std::vector<unsigned char> older = PatternBytes(5000, 1);
    std::vector<unsigned char> newer = PatternBytes(3000, 2);
    ScriptedSplitHost first(dir / "a.bin", out.Path(), 1000);
    WriteFileBytes(first.source, older);
    EXPECT_EQ(SplitOutcome::completed, RunSplit(first).outcome);

    WriteFileBytes(first.source, newer);
    ScriptedSplitHost second(first.source, out.Path(), 1000);
    EXPECT_EQ(SplitOutcome::completed, RunSplit(second).outcome);

    for (unsigned n = 1; n <= 3; ++n)
        EXPECT_EQ(std::vector<unsigned char>(newer.begin() + (n - 1) * 1000, newer.begin() + n * 1000),
                  ReadFileBytes(out.Path() + "\\" + PieceName("a.bin", n)));
    EXPECT_EQ(std::vector<unsigned char>(older.begin() + 3000, older.begin() + 4000),
              ReadFileBytes(out.Path() + "\\a.bin.004"));
    EXPECT_TRUE(FileExists(out.Path() + "\\a.bin.005"));
    EXPECT_EQ(DescriptorText("a.bin", dir.Path(), newer, 1000, 3),
              ReadFileText(out.Path() + "\\a.bin.tarv.ini"));
}

// A file held open for reading with no writer let in, as another program
// reading it would hold it: a job that wrote or replaced it would fail.
class HeldAgainstWriters {
public:
    explicit HeldAgainstWriters(const std::string& path)
        : m_handle(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~HeldAgainstWriters()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    HeldAgainstWriters(const HeldAgainstWriters&) = delete;
    HeldAgainstWriters& operator=(const HeldAgainstWriters&) = delete;
    bool Ok() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

void CutFile(const std::string& path, uint64_t length)
{
    CFile file;
    file.OpenOrThrow(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
    file.SetLength(length);
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// The line that sha256sum -b writes for `bytes` as the file `name`.
std::string Sha256Line(const std::vector<unsigned char>& bytes, const std::string& name)
{
    CSha256Digest digest;
    digest.Init();
    digest.Update(bytes.data(), bytes.size());
    char hex[CSha256Digest::kHexSize];
    digest.FinalHex(hex);
    return std::string(hex) + " *" + name + "\n";
}

// Asked for, the whole source's SHA-256 lies beside the pieces, written by
// one stream and by lanes, for every shape of set, and again by a resume,
// which reads the pieces it keeps and not the digest file it finds.
TEST(SplitWorker, TheWholeSourcesSha256LiesBesideThePieces)
{
    const uint32_t MiB = 1 << 20;
    const struct {
        const char* what;
        size_t length;
        uint32_t pieceSize;
    } shapes[] = {
        {"pieces of several blocks, the last shorter", 25 * MiB + 3, 12 * MiB},
        {"many small pieces", 2500007, 100000},
        {"one piece", 1000, MiB},
        {"an empty source", 0, MiB},
    };
    for (int lanes : {1, 4})
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        SCOPED_TRACE("lanes " + std::to_string(lanes));
        LaneLimit limit(lanes);
        TempDir dir;
        std::vector<unsigned char> bytes = PatternBytes(shape.length, 21);
        WriteFileBytes(dir / "movie.avi", bytes);
        ScratchDir out(dir.Path(), "\\out");
        uint64_t count = CountFor(shape.length, shape.pieceSize);

        ScriptedSplitHost host(dir / "movie.avi", out.Path(), shape.pieceSize);
        host.sourceDigest = true;
        SplitResult result = RunSplit(host);
        EXPECT_EQ(SplitOutcome::completed, result.outcome);
        EXPECT_TRUE(result.sourceDigestWritten);
        EXPECT_EQ(Sha256Line(bytes, "movie.avi"), ReadFileText(out.Path() + "\\movie.avi.sha256"));
        ExpectPieces(out.Path(), "movie.avi", bytes, shape.pieceSize, count);
        EXPECT_EQ(count + 2, ListDirectory(out.Path()).size());  // no file left under a marked name
        EXPECT_EQ(std::vector<RecordedBox>{kDoneBox}, host.boxes);

        if (count > 1) {
            std::vector<unsigned char> changed = ReadFileBytes(out.Path() + "\\movie.avi.002");
            changed.back() ^= 1;
            WriteFileBytes(out.Path() + "\\movie.avi.002", changed);
        }
        WriteFileText(out.Path() + "\\movie.avi.sha256", Sha256Line({1, 2, 3}, "movie.avi"));
        ScriptedSplitHost resumed(dir / "movie.avi", out.Path(), shape.pieceSize);
        resumed.resume = true;
        resumed.sourceDigest = true;
        result = RunSplit(resumed);
        EXPECT_EQ(SplitOutcome::completed, result.outcome);
        EXPECT_EQ(count > 1 ? count - 1 : count, result.piecesKept);
        EXPECT_EQ(Sha256Line(bytes, "movie.avi"), ReadFileText(out.Path() + "\\movie.avi.sha256"));
        ExpectPieces(out.Path(), "movie.avi", bytes, shape.pieceSize, count);
    }
}

// A split that does not end whole leaves no digest beside its pieces: not
// its own, and not one of an earlier source under the same name. Not asked
// for a digest, a split leaves the file as it found it.
TEST(SplitWorker, ASplitThatDoesNotEndWholeLeavesNoDigestOfTheSource)
{
    LaneLimit limit(1);
    TempDir dir;
    std::vector<unsigned char> bytes = PatternBytes(30 << 20, 4);
    WriteFileBytes(dir / "a.bin", bytes);
    const std::string earlier = Sha256Line({1, 2, 3}, "a.bin");
    ScratchDir out(dir.Path(), "\\out");
    WriteFileText(out.Path() + "\\a.bin.sha256", earlier);

    ScriptedSplitHost stopped(dir / "a.bin", out.Path(), 12 << 20);
    stopped.sourceDigest = true;
    stopped.stopAtProgress = 3;
    SplitResult result = RunSplit(stopped);
    EXPECT_EQ(SplitOutcome::stopped, result.outcome);
    EXPECT_FALSE(result.sourceDigestWritten);
    EXPECT_EQ(Sorted({"a.bin.001", "a.bin.tarv.ini"}), Sorted(ListDirectory(out.Path())));

    WriteFileText(out.Path() + "\\a.bin.sha256", earlier);
    ScriptedSplitHost plain(dir / "a.bin", out.Path(), 12 << 20);
    EXPECT_EQ(SplitOutcome::completed, RunSplit(plain).outcome);
    EXPECT_EQ(earlier, ReadFileText(out.Path() + "\\a.bin.sha256"));
}

// A directory under the digest file's name stops the split before any
// piece, as the descriptor does; one under its marked name fails it at the
// end, with every piece whole and listed, and no digest under its name.
TEST(SplitWorker, ADigestFileThatCannotBeWrittenFailsTheSplit)
{
    const struct {
        const char* what;
        const char* directory;
        std::vector<std::string> left;
    } cases[] = {
        {"its name", "a.bin.sha256", {"a.bin.sha256", "a.bin.tarv.ini"}},
        {"its marked name", "a.bin.sha256.tarv-part",
         {"a.bin.001", "a.bin.002", "a.bin.003", "a.bin.sha256.tarv-part", "a.bin.tarv.ini"}},
    };
    for (int lanes : {1, 4})
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE("lanes " + std::to_string(lanes));
        LaneLimit limit(lanes);
        TempDir dir;
        std::vector<unsigned char> bytes = PatternBytes(3000, 6);
        WriteFileBytes(dir / "a.bin", bytes);
        ScratchDir out(dir.Path(), "\\out");
        ASSERT_TRUE(CreateDirectoryW(Wide(out.Path() + "\\" + c.directory).c_str(), nullptr));
        ScriptedSplitHost host(dir / "a.bin", out.Path(), 1000);
        host.sourceDigest = true;
        SplitResult result = RunSplit(host);
        EXPECT_EQ(SplitOutcome::fileError, result.outcome);
        EXPECT_FALSE(result.sourceDigestWritten);
        ASSERT_EQ(1u, host.boxes.size());
        EXPECT_NE(std::string::npos, host.boxes[0].text.find(out.Path() + "\\a.bin.sha256 ")) << host.boxes[0].text;
        EXPECT_EQ(Sorted(c.left), Sorted(ListDirectory(out.Path())));
        if (c.left.size() > 2) {
            EXPECT_EQ(DescriptorText("a.bin", dir.Path(), bytes, 1000, 3), ReadFileText(out.Path() + "\\a.bin.tarv.ini"));
        }
    }
}

// Every split clears what a split ended by force left of its set: the
// pieces it was writing under their marked names, whatever their size.
TEST(SplitWorker, RemovesTheMarkedPiecesOfItsSetThatAnEarlierSplitLeft)
{
    for (int lanes : {1, 4}) {
        SCOPED_TRACE("lanes " + std::to_string(lanes));
        LaneLimit limit(lanes);
        TempDir dir;
        std::vector<unsigned char> bytes = PatternBytes(3000, 3);
        WriteFileBytes(dir / "a.bin", bytes);
        ScratchDir out(dir.Path(), "\\out");
        const char* marked[] = {"a.bin.002.tarv-part", "a.bin.040.tarv-part"};
        const char* others[] = {"b.bin.001.tarv-part", "a.bin.02.tarv-part", "a.bin.003.tarv-part.keep"};
        for (const char* name : marked)
            WriteFileText(out.Path() + "\\" + name, "unfinished");
        for (const char* name : others)
            WriteFileText(out.Path() + "\\" + name, "someone else's");
        ScriptedSplitHost host(dir / "a.bin", out.Path(), 1000);
        SplitResult result = RunSplit(host);
        EXPECT_EQ(SplitOutcome::completed, result.outcome);
        EXPECT_EQ(0u, result.piecesKept);
        ExpectPieces(out.Path(), "a.bin", bytes, 1000, 3);
        EXPECT_EQ(Sorted({"a.bin.001", "a.bin.002", "a.bin.003", "a.bin.tarv.ini", others[0], others[1], others[2]}),
                  Sorted(ListDirectory(out.Path())));
    }
}

// A resumed split compares each piece there with its range of the source:
// a whole one is kept (held against writers here, so that a job that wrote
// it would fail), one with a changed byte, one cut short and one missing
// are written, and the descriptor lists every piece as a split writes it.
TEST(SplitWorker, AResumeKeepsTheWholePiecesAndWritesTheOthers)
{
    // Pieces of several compared blocks, beside lanes and alone; the
    // changed byte lies in the last block of its piece.
    const uint32_t size = 3 << 20;
    for (int lanes : {1, 4}) {
        SCOPED_TRACE("lanes " + std::to_string(lanes));
        LaneLimit limit(lanes);
        TempDir dir;
        std::vector<unsigned char> bytes = PatternBytes(5 * size + 1000, 12);
        WriteFileBytes(dir / "a.bin", bytes);
        ScratchDir out(dir.Path(), "\\out");
        ScriptedSplitHost first(dir / "a.bin", out.Path(), size);
        ASSERT_EQ(SplitOutcome::completed, RunSplit(first).outcome);

        const std::string piece = out.Path() + "\\a.bin.";
        std::vector<unsigned char> changed = ReadFileBytes(piece + "002");
        changed.back() ^= 0x20;
        WriteFileBytes(piece + "002", changed);
        CutFile(piece + "004", size - 1);
        DeleteFileW(Wide(piece + "006").c_str());
        WriteFileText(piece + "003.tarv-part", "unfinished");
        WriteFileText(piece + "009.tarv-part", "unfinished, of smaller pieces");
        HeldAgainstWriters kept1(piece + "001"), kept3(piece + "003"), kept5(piece + "005");
        ASSERT_TRUE(kept1.Ok() && kept3.Ok() && kept5.Ok());

        ScriptedSplitHost host(dir / "a.bin", out.Path(), size);
        host.resume = true;
        SplitResult result = RunSplit(host);
        EXPECT_EQ(SplitOutcome::completed, result.outcome);
        EXPECT_EQ(6u, result.piecesWritten);
        EXPECT_EQ(3u, result.piecesKept);
        EXPECT_EQ(0u, result.piecesBeyond);
        EXPECT_EQ(std::vector<RecordedBox>{kDoneBox}, host.boxes);
        EXPECT_EQ(SplittingStatuses(6, true), host.statuses);
        // The bytes of the piece that was compared, then written, count
        // once: the total is reached only by the last report.
        ASSERT_FALSE(host.bytes.empty());
        EXPECT_EQ(std::make_pair(uint64_t(bytes.size()), uint64_t(bytes.size())), host.bytes.back());
        EXPECT_EQ(1, std::count_if(host.bytes.begin(), host.bytes.end(),
                                   [](const std::pair<uint64_t, uint64_t>& b) { return b.first == b.second; }));
        ExpectPieces(out.Path(), "a.bin", bytes, size, 6);
        EXPECT_EQ(DescriptorText("a.bin", dir.Path(), bytes, size, 6), ReadFileText(out.Path() + "\\a.bin.tarv.ini"));
        EXPECT_EQ(Sorted({"a.bin.001", "a.bin.002", "a.bin.003", "a.bin.004", "a.bin.005", "a.bin.006",
                          "a.bin.tarv.ini"}),
                  Sorted(ListDirectory(out.Path())));
    }
}

// Resumed with another piece size, no piece there has its length: each is
// written; the earlier, smaller pieces numbered past the new last are left
// and not listed. Resumed once more, the set is whole and nothing is written.
TEST(SplitWorker, AResumeWithAnotherSizeWritesEveryPieceAndLeavesThoseBeyond)
{
    for (int lanes : {1, 4}) {
        SCOPED_TRACE("lanes " + std::to_string(lanes));
        LaneLimit limit(lanes);
        TempDir dir;
        std::vector<unsigned char> bytes = PatternBytes(5000, 21);
        WriteFileBytes(dir / "a.bin", bytes);
        ScratchDir out(dir.Path(), "\\out");
        ScriptedSplitHost smaller(dir / "a.bin", out.Path(), 700);
        ASSERT_EQ(SplitOutcome::completed, RunSplit(smaller).outcome);

        struct Run {
            uint64_t kept;
        } runs[] = {{0}, {3}};
        for (const Run& run : runs) {
            SCOPED_TRACE("kept " + std::to_string(run.kept));
            std::unique_ptr<HeldAgainstWriters> held[3];
            if (run.kept == 3)
                for (unsigned n = 1; n <= 3; ++n)
                    held[n - 1].reset(new HeldAgainstWriters(out.Path() + "\\" + PieceName("a.bin", n)));
            ScriptedSplitHost host(dir / "a.bin", out.Path(), 2000);
            host.resume = true;
            SplitResult result = RunSplit(host);
            EXPECT_EQ(SplitOutcome::completed, result.outcome);
            EXPECT_EQ(3u, result.piecesWritten);
            EXPECT_EQ(run.kept, result.piecesKept);
            EXPECT_EQ(5u, result.piecesBeyond);
            EXPECT_EQ(4u, result.firstBeyond);
            for (unsigned n = 1; n <= 3; ++n) {
                size_t to = std::min<size_t>(n * 2000, bytes.size());
                EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + (n - 1) * 2000, bytes.begin() + to),
                          ReadFileBytes(out.Path() + "\\" + PieceName("a.bin", n)));
            }
            for (unsigned n = 4; n <= 8; ++n) {
                size_t to = std::min<size_t>(n * 700, bytes.size());
                EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + (n - 1) * 700, bytes.begin() + to),
                          ReadFileBytes(out.Path() + "\\" + PieceName("a.bin", n)));
            }
            EXPECT_EQ(DescriptorText("a.bin", dir.Path(), bytes, 2000, 3),
                      ReadFileText(out.Path() + "\\a.bin.tarv.ini"));
        }
    }
}

// The pieces are counted from the source the job opens, whatever the host
// measured before; more than 2,147,483,647 of them are refused.
TEST(SplitWorker, MorePiecesThanTheSignedRangeAreRefusedAndNothingIsWritten)
{
    TempDir dir;
    ScratchDir out(dir.Path(), "\\out");
    {
        // A sparse file of 2 GiB and one byte: one-byte pieces would be 2^31 of them.
        CFile big;
        big.OpenOrThrow((dir / "big.bin").c_str(), CFile::modeCreate | CFile::modeWrite);
        big.SetLength(0x80000001ull);
    }
    ScriptedSplitHost host(dir / "big.bin", out.Path(), 1);
    EXPECT_EQ(SplitOutcome::refused, RunSplit(host).outcome);
    ASSERT_EQ(1u, host.boxes.size());
    EXPECT_EQ(UINT(MB_OK), host.boxes[0].type);
    EXPECT_NE(std::string::npos, host.boxes[0].text.find("2147483649"));
    EXPECT_TRUE(ListDirectory(out.Path()).empty());
    EXPECT_TRUE(host.statuses.empty());
    EXPECT_EQ(1, host.endings);

}

TEST(SplitWorker, RunsOnItsOwnThread)
{
    TempDir dir;
    std::vector<unsigned char> bytes = PatternBytes(25 << 20, 9);
    WriteFileBytes(dir / "a.bin", bytes);
    ScriptedSplitHost host(dir / "a.bin", dir.Path(), 12 << 20);
    std::unique_ptr<CWinThread> thread = AfxBeginThread(SplitWorker, static_cast<ISplitHost*>(&host));
    ASSERT_NE(nullptr, thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(host.ended, 60000));
    ExpectPieces(dir.Path(), "a.bin", bytes, 12 << 20, 3);
    EXPECT_EQ(std::vector<RecordedBox>{kDoneBox}, host.boxes);
}

// A stop comes between blocks. A piece that its block completed is whole and
// listed; one that was still being written is removed, so that the
// destination holds only whole pieces, each of them listed.
TEST(SplitWorker, AStopRequestKeepsTheWholePiecesAndRemovesTheUnfinishedOne)
{
    // Pieces of 12 MiB take a block of 10 MiB and one of 2 MiB; a source of
    // 30 MiB makes pieces of 12, 12 and 6 MiB, and progress reports 1 to 5.
    const uint32_t size = 12 << 20;
    struct Case {
        const char* name;
        int stopAtProgress;
        unsigned listed;  // whole pieces in the descriptor
        unsigned statuses;
    } cases[] = {
        {"inside piece 1", 1, 0, 1},
        {"as piece 1 ends", 2, 1, 1},
        {"inside piece 2", 3, 1, 2},
        {"as piece 2 ends", 4, 2, 2},
    };
    // One stream stops at the very block the host stopped it at.
    LaneLimit limit(1);
    TempDir dir;
    std::vector<unsigned char> bytes = PatternBytes(30 << 20, 4);
    WriteFileBytes(dir / "a.bin", bytes);
    const std::string whole = DescriptorText("a.bin", dir.Path(), bytes, size, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir out(dir.Path(), "\\out");
        ScriptedSplitHost host(dir / "a.bin", out.Path(), size);
        host.stopAtProgress = c.stopAtProgress;
        SplitResult result = RunSplit(host);
        EXPECT_EQ(SplitOutcome::stopped, result.outcome);
        EXPECT_EQ(c.listed, result.piecesWritten);
        EXPECT_EQ(3u, result.pieceCount);

        // The header and one line per whole piece.
        size_t end = whole.find("\r\n", whole.find("\r\n", whole.find("\r\n") + 2) + 2) + 2;
        for (unsigned n = 1; n <= c.listed; ++n)
            end = whole.find("\r\n", end) + 2;
        EXPECT_EQ(whole.substr(0, end), ReadFileText(out.Path() + "\\a.bin.tarv.ini"));
        ExpectPieces(out.Path(), "a.bin", bytes, size, c.listed);
        EXPECT_EQ(SplittingStatuses(c.statuses, false), host.statuses);
        EXPECT_TRUE(host.boxes.empty());
        EXPECT_EQ(1, host.endings);
    }
    // The source is closed: it can be removed at once.
    EXPECT_TRUE(DeleteFileW(Wide(dir / "a.bin").c_str()));
}

// A second split into the same set while one runs fails at once on the
// descriptor, before it has written a piece.
TEST(SplitWorker, ASecondSplitOfTheSameSetFailsOnTheDescriptor)
{
    TempDir dir;
    WriteFileBytes(dir / "a.bin", PatternBytes(3000, 6));
    CDescriptorWriter running;
    ASSERT_TRUE(running.Create((dir / "a.bin.tarv.ini").c_str()));
    ScriptedSplitHost host(dir / "a.bin", dir.Path(), 1000);
    EXPECT_EQ(SplitOutcome::fileError, RunSplit(host).outcome);
    EXPECT_EQ(std::vector<RecordedBox>{Report("當存取 " + (dir / "a.bin.tarv.ini") +
                                              " 時發生分享違反(Sharing Violation).")},
              host.boxes);
    EXPECT_FALSE(FileExists(dir / "a.bin.001"));
}

TEST(SplitWorker, AMissingSourceIsReportedAndNothingIsWritten)
{
    TempDir dir;
    ScriptedSplitHost host(dir / "missing.avi", dir.Path(), 1 << 20);
    EXPECT_EQ(SplitOutcome::fileError, RunSplit(host).outcome);
    // The report of the file that failed is the ending: no closing box.
    EXPECT_EQ(std::vector<RecordedBox>{Report("沒有找到 " + (dir / "missing.avi") + " .")}, host.boxes);
    EXPECT_TRUE(ListDirectory(dir.Path()).empty());
    EXPECT_TRUE(host.statuses.empty());
    EXPECT_EQ(1, host.endings);
}

TEST(SplitWorker, APieceThatCannotBeCreatedStopsTheSplitThere)
{
    TempDir dir;
    std::vector<unsigned char> bytes = PatternBytes(3000, 6);
    WriteFileBytes(dir / "a.bin", bytes);
    CreateDirectoryW(Wide(dir / "a.bin.002").c_str(), nullptr);  // takes piece 2's name
    ScriptedSplitHost host(dir / "a.bin", dir.Path(), 1000);
    EXPECT_EQ(SplitOutcome::fileError, RunSplit(host).outcome);

    EXPECT_EQ(std::vector<RecordedBox>{Report(dir / "a.bin.002" + " 是一個目錄, 不是檔案.")}, host.boxes);
    // Not the job's to remove.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Wide(dir / "a.bin.002").c_str()));
    std::string whole = DescriptorText("a.bin", dir.Path(), bytes, 1000, 3);
    EXPECT_EQ(whole.substr(0, whole.find("*a.bin.001\r\n") + 12), ReadFileText(dir / "a.bin.tarv.ini"));
    EXPECT_FALSE(FileExists(dir / "a.bin.003"));
    EXPECT_EQ(SplittingStatuses(2, false), host.statuses);
}

TEST(SplitWorker, AFullDiskIsReportedWithThePiecesPath)
{
    ScratchDir out("T:\\", "split-full");
    if (!out.Ok() || FreeBytes("T:\\") > (2u << 20))
        GTEST_SKIP() << "drive T: is not the 1 MiB test disk";
    TempDir dir;
    std::vector<unsigned char> bytes = PatternBytes(3 << 20, 8);
    WriteFileBytes(dir / "a.bin", bytes);
    ScriptedSplitHost host(dir / "a.bin", out.Path(), 1 << 20);
    EXPECT_EQ(SplitOutcome::fileError, RunSplit(host).outcome);

    EXPECT_EQ(std::vector<RecordedBox>{Report("當存取 T:\\split-full\\a.bin.001 時磁碟空間已滿.")},
              host.boxes);
    EXPECT_EQ("a.bin.001\r\n3 3145728 1048576 0\r\n" + dir.Path() + "\r\n",
              ReadFileText(out.Path() + "\\a.bin.tarv.ini"));
    // The piece that did not fit is removed: what stays is whole.
    EXPECT_FALSE(FileExists(out.Path() + "\\a.bin.001"));
    EXPECT_FALSE(FileExists(out.Path() + "\\a.bin.002"));
    EXPECT_EQ(SplittingStatuses(1, false), host.statuses);

    // Pieces side by side fill the disk as one stream fills it: the same
    // whole pieces stay, the same piece is named. Three fit, the fourth not.
    std::vector<std::vector<std::string>> listings;
    for (int lanes : {1, 4}) {
        SCOPED_TRACE("lanes " + std::to_string(lanes));
        LaneLimit limit(lanes);
        ScratchDir several("T:\\", "split-lanes");
        uint64_t free = FreeBytes("T:\\");
        uint32_t size = static_cast<uint32_t>((free - 16384) * 2 / 7);
        std::vector<unsigned char> source = PatternBytes(6 * size, 3);
        WriteFileBytes(dir / "b.bin", source);
        ScriptedSplitHost lanesHost(dir / "b.bin", several.Path(), size);
        SplitResult result = RunSplit(lanesHost);
        EXPECT_EQ(SplitOutcome::fileError, result.outcome);
        EXPECT_EQ(3u, result.piecesWritten);
        EXPECT_EQ(lanes, result.lanes);
        EXPECT_EQ(std::vector<RecordedBox>{Report("當存取 T:\\split-lanes\\b.bin.004 時磁碟空間已滿.")},
                  lanesHost.boxes);
        ExpectPieces(several.Path(), "b.bin", source, size, 3);
        std::string whole = DescriptorText("b.bin", dir.Path(), source, size, 6);
        EXPECT_EQ(whole.substr(0, whole.find("*b.bin.003\r\n") + 12), ReadFileText(several.Path() + "\\b.bin.tarv.ini"));
        listings.push_back(ListDirectory(several.Path()));
        listings.back().push_back(std::to_string(lanesHost.statuses.size()));
    }
    EXPECT_EQ(listings[0], listings[1]);
    // The disk fills as a digest line is written, after its piece: the
    // descriptor keeps its whole lines, the box says the disk is full, and
    // the piece it could not list goes with the pieces after it.
    {
        LaneLimit limit(1);
        ScratchDir listed("T:\\", "split-listed");
        ASSERT_TRUE(listed.Ok());
        const std::string header = "c.bin.001\r\n200 200 1 0\r\n" + dir.Path() + "\r\n";
        const size_t lineBytes = 32 + 2 + 9 + 2;  // "<hex> *c.bin.nnn" and CR LF
        // The line that needs a second page of the disk's 4096 bytes.
        const int full = static_cast<int>((4096 - header.size()) / lineBytes) + 1;
        // Room for the descriptor's first page and the pieces up to that
        // line's, each of a byte in a page of its own, and no more.
        uint64_t free = FreeBytes("T:\\");
        uint64_t keep = static_cast<uint64_t>(full + 1) * 4096;
        ASSERT_GT(free, keep);
        WriteFileBytes(listed.Path() + "\\filler", std::vector<unsigned char>(free - keep, 'f'));
        ASSERT_EQ(keep, FreeBytes("T:\\"));
        std::vector<unsigned char> source = PatternBytes(200, 4);
        WriteFileBytes(dir / "c.bin", source);
        ScriptedSplitHost listedHost(dir / "c.bin", listed.Path(), 1);
        SplitResult result = RunSplit(listedHost);
        EXPECT_EQ(SplitOutcome::fileError, result.outcome);
        EXPECT_EQ(static_cast<uint64_t>(full - 1), result.piecesWritten);
        EXPECT_EQ(std::vector<RecordedBox>{Report("當存取 T:\\split-listed\\c.bin.tarv.ini 時磁碟空間已滿.")},
                  listedHost.boxes);
        std::string whole = DescriptorText("c.bin", dir.Path(), source, 1, 200);
        std::string last = "*" + PieceName("c.bin", static_cast<unsigned>(full - 1)) + "\r\n";
        EXPECT_EQ(whole.substr(0, whole.find(last) + last.size()), ReadFileText(listed.Path() + "\\c.bin.tarv.ini"));
        EXPECT_TRUE(FileExists(listed.Path() + "\\" + PieceName("c.bin", static_cast<unsigned>(full - 1))));
        EXPECT_FALSE(FileExists(listed.Path() + "\\" + PieceName("c.bin", static_cast<unsigned>(full))));
    }
}

TEST(SplitWorker, ADescriptorThatCannotBeCreatedStopsBeforeAnyPiece)
{
    // A probe that can be made, or that a run without the mount left, says
    // R: takes writes: it is then not the read-only disk.
    if (FileExists("R:\\") &&
        (CreateDirectoryW(Wide("R:\\probe").c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)) {
        RemoveDirectoryW(Wide("R:\\probe").c_str());
        GTEST_SKIP() << "drive R: is not the read-only test disk";
    }
    if (!FileExists("R:\\"))
        GTEST_SKIP() << "drive R: is missing";
    TempDir dir;
    WriteFileBytes(dir / "a.bin", PatternBytes(3000, 6));
    ScriptedSplitHost host(dir / "a.bin", "R:", 1000);
    EXPECT_EQ(SplitOutcome::fileError, RunSplit(host).outcome);
    EXPECT_EQ(std::vector<RecordedBox>{Report("存取 R:\\a.bin.tarv.ini 遭受拒絕.")}, host.boxes);
    EXPECT_TRUE(ListDirectory("R:").empty());
    EXPECT_TRUE(host.statuses.empty());
}

TEST(SplitWorker, AnOverlongPathIsRefusedBeforeAnythingIsWritten)
{
    TempDir dir;
    std::string base(40, 'b');
    WriteFileBytes(dir / base, PatternBytes(3000, 6));
    // Folders that would be made, were the paths to fit.
    std::string dest = dir / "deep";
    while (dest.size() + 1 + base.size() + 9 <= 32767)
        dest += "\\" + std::string(200, 'd');
    ScriptedSplitHost host(dir / base, dest, 1000);
    EXPECT_EQ(SplitOutcome::fileError, RunSplit(host).outcome);
    // The refusal names the path by its beginning and its end.
    std::string refused = dest + "\\" + base + ".tarv.ini";
    ASSERT_EQ(1u, host.boxes.size());
    const std::string& text = host.boxes[0].text;
    EXPECT_EQ(0u, text.find(refused.substr(0, 200))) << text;
    const std::string end = refused.substr(refused.size() - 200) + " 包含非合法路徑.";
    EXPECT_EQ(text.size() - end.size(), text.rfind(end)) << text;
    EXPECT_NE(std::string::npos, text.find("...")) << text;
    EXPECT_EQ(Report(text), host.boxes[0]);
    EXPECT_EQ(std::vector<std::string>{base}, ListDirectory(dir.Path()));
}

// Paths of 300 characters and more, in folders as deep: pieces as of any path.
TEST(SplitWorker, PathsPastTheOldLimitAreSplit)
{
    TempDir dir;
    std::string source = dir.Path();
    for (int level = 0; level < 3; ++level) {
        source += "\\" + std::string(100, static_cast<char>('a' + level));
        ASSERT_TRUE(CreateDirectoryW(Wide(source).c_str(), nullptr));
    }
    std::string dest = source + "\\" + std::string(100, 'o');
    ASSERT_TRUE(CreateDirectoryW(Wide(dest).c_str(), nullptr));
    source += "\\" + std::string(60, 's') + ".bin";
    ASSERT_GT(dest.size(), 300u);
    std::vector<unsigned char> bytes = PatternBytes(2500, 6);
    WriteFileBytes(source, bytes);
    ScriptedSplitHost host(source, dest, 1000);
    EXPECT_EQ(SplitOutcome::completed, RunSplit(host).outcome);
    std::string base = NamePart(source);
    for (unsigned n = 1; n <= 3; ++n)
        EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + (n - 1) * 1000,
                                             bytes.begin() + std::min<size_t>(n * 1000, bytes.size())),
                  ReadFileBytes(dest + "\\" + PieceName(base, n)));
    EXPECT_TRUE(FileExists(dest + "\\" + base + ".tarv.ini"));
}

TEST(SplitWorker, APieceSizeOfZeroIsRefused)
{
    TempDir dir;
    WriteFileBytes(dir / "a.bin", PatternBytes(30, 6));
    ScriptedSplitHost host(dir / "a.bin", dir.Path(), 0);
    EXPECT_EQ(SplitOutcome::refused, RunSplit(host).outcome);
    ASSERT_EQ(1u, host.boxes.size());
    EXPECT_EQ(UINT(MB_OK), host.boxes[0].type);
    EXPECT_EQ(std::vector<std::string>{"a.bin"}, ListDirectory(dir.Path()));
    EXPECT_EQ(1, host.endings);
}

}  // namespace
