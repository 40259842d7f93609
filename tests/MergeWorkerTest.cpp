// The merge job, driven through a scripted host on piece sets that the real
// split made: the joined bytes, the log, the prompts and every way a merge
// can end.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/MergeWorker.h"
#include "engine/SplitWorker.h"
#include "framework/Thread.h"
#include "pieces/Descriptor.h"
#include "pieces/Md5Digest.h"
#include "tests/LaneLimit.h"
#include "tests/ScriptedMergeHost.h"
#include "tests/ScriptedSplitHost.h"
#include "tests/TestFiles.h"

namespace {

// The closing status of a merge that completed. SignallingMergeHost compares each status with it
// to learn that the job has made its last report, so its text must stay exactly the one the job
// sets.
const char kDone[] = "合併完成";
// Put straight in front of a piece's path, so the blank after the colon belongs to the text
// compared.
const char kOk[] = "MD5 OK : ";
const char kAllOk[] = "Success. All Checked OK.";
const char kNothingChecked[] = "沒有 MD5 資料: 未做任何檢查.";
// A recorded box is compared by its text and its type. The full disk's box has three buttons, and
// the scripted answers IDABORT, IDRETRY and IDIGNORE press them; the other boxes expected in these
// tests are plain MB_OK reports.
const UINT kDiskFullType = MB_ABORTRETRYIGNORE | MB_ICONWARNING;
// Products such as 60 * MiB are computed in 32 bits: 62,914,560 fits, but a length of 4096 * MiB
// would wrap to 0.
const uint32_t MiB = 1 << 20;

// The box of a refusal or a file error: one OK button, so it asks nothing and the merge is over
// when it shows.
RecordedBox Report(const std::string& text) { return {text, MB_OK}; }

// `hex` is the digest of the bytes that were read, not the one the table holds: a corrupted piece
// is expected under the digest of its corrupted bytes. The piece's path follows the asterisk
// directly.
std::string Failed(const std::string& hex) { return "MD5 FAILED : " + hex + " *"; }

// The last log line of a completed merge. The line break at its end is part of the one entry, not
// an entry of its own, and SignallingMergeHost knows the line by its first six characters.
std::string Saved(const std::string& output) { return "File \"" + output + "\" Saved.\n"; }

// How a merge that did not end whole ends its log and status line.
std::string Ending(const std::string& how, int joined, int count)
{
    // Nothing joined has a sentence of its own. This one is for an output that was there before or
    // was not made at all; EndingRemoved is for one that the merge made and took away again.
    // Ending(kStopped, 1, 3) gives the other form, with "1 / 3" in it.
    if (joined == 0)
        return how + ": 沒有合併任何分割檔 (共 " + std::to_string(count) + " 個).";
    return how + ": 輸出檔含 " + std::to_string(joined) + " / " + std::to_string(count) + " 個分割檔.";
}
// Takes no number of joined pieces, since an output is removed only when that number is zero: two
// empty pieces joined are enough to keep it, as EmptyPiecesJoinedKeepTheOutput shows.
std::string EndingRemoved(const std::string& how, int count)
{
    return how + ": 沒有合併任何分割檔 (共 " + std::to_string(count) + " 個), 已移除輸出檔.";
}
// The status line's shorter form of the same ending.
std::string StatusEnding(const std::string& how, int joined, int count)
{
    // Any `how` but the stopped and the cancelled one falls through to the short word for aborted,
    // so a new kind of ending needs its own branch here. StatusEnding(kStopped, 1, 3) ends in
    // "1/3", without the blanks that the log's form has.
    const std::string shortHow = how == "合併已停止" ? "停止" : how == "合併已取消" ? "取消" : "中止";
    if (joined == 0)
        return shortHow + ": 未合併, 共 " + std::to_string(count) + " 個";
    return shortHow + ": " + std::to_string(joined) + "/" + std::to_string(count);
}
const char kStopped[] = "合併已停止";
const char kCancelled[] = "合併已取消";
const char kAborted[] = "合併已中止";

// Works on its own copy, so the list handed in stays as it was. It adds the closing status line to
// what Merging gives for a merge that broke off.
std::vector<std::string> With(std::vector<std::string> lines, const std::string& last)
{
    lines.push_back(last);
    return lines;
}

// `size` is the plain decimal number of bytes without separators, as in "13" or "5368709123".
std::string FileExistsText(const std::string& output, const std::string& size)
{
    return "檔案 \n\"" + output + "\" \n已存在 \n大小為 " + size + " 位元組";
}

// A piece set as the real split writes it, with the source's bytes kept
// for the comparisons (the source file itself is gone).
struct MovieSet {
    std::string dir;  // where the pieces and the descriptor lie
    // The source's file name without its directory. The pieces' names, the descriptor's name and
    // the merged output's name are all built on it.
    std::string base;
    std::vector<unsigned char> source;
    // The length the split was asked for, which is the length of each piece but possibly the last;
    // Pieces multiplies by it to find where a piece begins.
    uint32_t size = 0;
    // At least 1 in these tests, even for an empty source, which the split turns into one empty
    // piece.
    unsigned count = 0;

    // Builds the name without looking at `count`, so it also serves for names the split did not
    // make: the test that renumbers the pieces from 000 asks for Path(0).
    std::string Path(unsigned n) const { return dir + "\\" + PieceName(base, n); }
    std::string Descriptor() const { return dir + "\\" + base + ".tarv.ini"; }
    // Taken from the source's bytes in memory, not from the disk, so it still gives the right
    // bytes after a test has moved, damaged or deleted the piece's file.
    std::vector<unsigned char> Piece(unsigned n) const { return Pieces(n, n); }
    // Pieces `from` to `to` joined, as the split cut them.
    std::vector<unsigned char> Pieces(unsigned from, unsigned to) const
    {
        // Both ends are held inside the source, which makes the last piece short: with 2500 bytes
        // in pieces of 1000, piece 3 runs from 2000 to min(2500, 3000) = 2500, so 500 bytes. A
        // piece past the end comes out empty. `from` must be at least 1, as from - 1 is unsigned
        // and would wrap. The casts make the products size_t ones.
        size_t begin = std::min(source.size(), static_cast<size_t>(from - 1) * size);
        size_t end = std::min(source.size(), static_cast<size_t>(to) * size);
        return std::vector<unsigned char>(source.begin() + begin, source.begin() + end);
    }
    // Counts the bytes of a copy, so the short last piece gets its real length: 500 for piece 3 of
    // 2500 bytes in pieces of 1000.
    uint64_t PieceSize(unsigned n) const { return Piece(n).size(); }
};

// Writes a source of patterned bytes, has the real split cut it and deletes it again. Its checks
// are EXPECT and not ASSERT, because an ASSERT can only stand in a function that returns nothing;
// after a failed split the caller therefore goes on with the set it gets.
MovieSet SplitInto(const std::string& piecesDir, const std::string& sourcePath, size_t length,
                   uint32_t size, uint32_t seed)
{
    MovieSet set;
    set.dir = piecesDir;
    // What follows the last backslash. Without a backslash rfind gives npos, npos + 1 is 0, and
    // the whole path is the name.
    set.base = sourcePath.substr(sourcePath.rfind('\\') + 1);
    set.source = PatternBytes(length, seed);
    set.size = size;
    set.count = static_cast<unsigned>(PiecesFor(length, size));
    CreateDirectoryW(Wide(piecesDir).c_str(), nullptr);
    WriteFileBytes(sourcePath, set.source);
    ScriptedSplitHost split(sourcePath, piecesDir, size);
    EXPECT_EQ(SplitOutcome::completed, RunSplit(split).outcome);
    // The last piece being there ties the count computed here to what the split really wrote; the
    // tests' logs and piece counts rest on that number.
    EXPECT_TRUE(FileExists(set.Path(set.count)));
    // With the source gone, a merge can get its bytes from the pieces alone, and an output that
    // matches is proof of the join.
    DeleteFileW(Wide(sourcePath).c_str());
    return set;
}

// The default piece set of most tests: "movie.avi" in <dir>\pieces.
MovieSet MoviePieces(const TempDir& dir, size_t length, uint32_t size, uint32_t seed = 3)
{
    // The descriptor lies beside the pieces in <dir>\pieces, and <dir> itself stays free for the
    // directories the merges write to.
    return SplitInto(dir / "pieces", dir / "movie.avi", length, size, seed);
}

// The digest table as the dialog loads it from the descriptor.
void LoadDigests(ScriptedMergeHost& host, const std::string& descriptor)
{
    int count = 0;
    char* digests = nullptr;
    LoadDigestTable(descriptor.c_str(), &count, &digests);
    // The table is one run of characters, 32 for each digest, with nothing between them: three
    // digests are 96 characters, and digest j starts at (j - 1) * 32. A null table must not reach
    // assign, which needs a valid pointer, so it becomes an empty string.
    host.digests.assign(digests != nullptr ? digests : "",
                        digests != nullptr ? static_cast<size_t>(count) * 32 : 0);
    host.digestCount = count;
    // The host has its own copy by now. The table is given back through the function that belongs
    // to the loader, not with a delete here.
    FreeDigestTable(digests);
}

// What the timing of a piece line becomes in the logs compared (MaskTimings);
// everything else is compared exactly.
const char kTiming[] = "[timing]";

// Builds the expected log by chaining: each call adds its lines and returns the same object. Many
// tests chain on the temporary that PiecesLog returns, so `.lines` has to be used within that same
// statement.
struct ExpectedLog {
    std::vector<std::string> lines;
    // A joined piece takes two log entries, its line and an empty one after it. A host told to
    // stop at 2 log lines therefore stops right after the first piece. For a checked piece of 500
    // bytes the line is the check, the path, " , 500 bytes " and the mask that stands in the
    // timing's place.
    ExpectedLog& Piece(const std::string& check, const std::string& name, uint64_t size)
    {
        lines.push_back(check + name + " , " + std::to_string(size) + " bytes " + kTiming);
        lines.push_back("");
        return *this;
    }
    ExpectedLog& Line(const std::string& line)
    {
        lines.push_back(line);
        return *this;
    }
};

// Every piece of `set` from `from` to `to`, as logged when joined from its own directory.
ExpectedLog PiecesLog(const MovieSet& set, unsigned from, unsigned to, bool verifying)
{
    // Both ends count: 1 to 3 gives three pieces and six entries. Without verification the check
    // is an empty text and the line starts with the path. The closing lines are left to the
    // caller, as they depend on how the merge ended.
    ExpectedLog log;
    for (unsigned n = from; n <= to; ++n)
        log.Piece(verifying ? kOk : "", set.Path(n), set.PieceSize(n));
    return log;
}

// One status for each piece begun, named by the number in its file name and not by its place in
// the merge: Merging(3, 5, true) gives 3, 4, 5 and the closing text. A piece that was begun but
// not joined has its status too, so `to` can be one more than the pieces in the output.
std::vector<std::string> Merging(int from, int to, bool done)
{
    std::vector<std::string> statuses;
    for (int n = from; n <= to; ++n)
        statuses.push_back("合併檔案 " + std::to_string(n));
    if (done)
        statuses.push_back(kDone);
    return statuses;
}

// Compares a file with the bytes it should hold without printing megabytes.
::testing::AssertionResult Holds(const std::string& path, const std::vector<unsigned char>& expected)
{
    // Looked at first, so that a missing file is not mixed up with an empty one: one test expects
    // an output that is there and holds nothing.
    if (!FileExists(path))
        return ::testing::AssertionFailure() << path << " is missing";
    std::vector<unsigned char> actual = ReadFileBytes(path);
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // Finds the first byte that differs. Where one content is the beginning of the other, it stops
    // at the shorter length: 1000 right bytes out of 2500 are reported as different from byte
    // 1000, which points at a missing piece rather than a damaged one.
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return ::testing::AssertionFailure() << path << " holds " << actual.size() << " bytes, "
                                         << expected.size() << " expected; they differ from byte "
                                         << at;
}

// Takes the front by value and returns it, so calls can be nested: Joined(Joined(a, b), c) puts
// three parts together and leaves the caller's vectors alone.
std::vector<unsigned char> Joined(std::vector<unsigned char> front, const std::vector<unsigned char>& back)
{
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

// Nobody holds the file open: it opens without sharing.
bool IsClosed(const std::string& path)
{
    // A share mode of 0 makes the open fail while another handle has the file open for reading or
    // writing. A file that does not exist gives false as well, because OPEN_EXISTING makes none.
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

// ---------------------------------------------------------------------------
// Round trips

struct RoundTrip {
    const char* what;
    // Length and piece size together give the count: 2,500,000 bytes in pieces of 1 MiB are two
    // whole pieces and a third of 402,848 bytes.
    size_t length;
    uint32_t pieceSize;
};

// Each set is split once and merged twice, without digests and then with them. The second merge
// reads the same pieces, so it also depends on the first having left them alone.
TEST(MergeWorker, RoundTripsGiveTheSourceBackWithTheirReports)
{
    // The rows change how the length falls into pieces: a short last piece, none, pieces larger
    // than one block, a single piece, and pieces of one byte. 60 MiB in pieces of 25 are 25, 25
    // and 10 MiB.
    const RoundTrip trips[] = {
        {"the worked example: 2,500,000 bytes in pieces of 1 MiB", 2500000, MiB},
        {"an exact multiple", 3 * MiB, MiB},
        // Each piece takes blocks of 10 + 10 + 5 MiB.
        {"pieces of 25 MiB, above the 10 MiB block", 60 * MiB, 25 * MiB},
        {"one piece shorter than its size", 1000, MiB},
        {"one-byte pieces", 5, 1},
    };
    for (const RoundTrip& trip : trips) {
        SCOPED_TRACE(trip.what);
        TempDir dir;
        MovieSet set = MoviePieces(dir, trip.length, trip.pieceSize);
        for (bool verifying : {false, true}) {
            SCOPED_TRACE(verifying ? "verifying" : "not verifying");
            // A new directory for each merge. In a shared one the second merge would find the
            // first one's output and ask about it, while these merges are expected to ask nothing.
            ScratchDir joined(dir.Path(), "\\joined");
            ASSERT_TRUE(joined.Ok());
            std::string output = joined.Path() + "\\movie.avi";
            ScriptedMergeHost host(set.Path(1), std::to_string(set.count), joined.Path());
            if (verifying) {
                LoadDigests(host, set.Descriptor());
                // A table that did not load would turn this pass into a second unchecked merge, so
                // the pass ends here if the count is wrong.
                ASSERT_EQ(static_cast<int>(set.count), host.digestCount);
            }

            // Runs the job on the calling thread and returns when it has ended, so what the host
            // recorded can be read directly afterwards.
            MergeResult result = RunMerge(host);

            EXPECT_EQ(MergeOutcome::completed, result.outcome);
            EXPECT_EQ(0, result.failedChecks);
            EXPECT_TRUE(Holds(output, set.source));
            ExpectedLog log = PiecesLog(set, 1, set.count, verifying);
            // Without digests the log says that nothing was checked.
            log.Line(verifying ? kAllOk : kNothingChecked);
            log.Line(Saved(output));
            EXPECT_EQ(log.lines, MaskTimings(host.log, kTiming));
            EXPECT_EQ(Merging(1, static_cast<int>(set.count), true), host.statuses);
            // The progress range is set once, to the number of pieces, and the bar takes one step
            // for each piece joined. Both must come to the same number for a full bar.
            EXPECT_EQ(std::vector<int>{static_cast<int>(set.count)}, host.ranges);
            EXPECT_EQ(static_cast<int>(set.count), host.steps);
            EXPECT_EQ(1, host.endings);
            EXPECT_TRUE(host.boxes.empty());
            EXPECT_TRUE(host.fileExistsTexts.empty());
            EXPECT_TRUE(host.nextPieceAsked.empty());
            // The job must have let go of the output before it returns, so that the user can open
            // or move it at once.
            EXPECT_TRUE(IsClosed(output));
            // The pieces stay where they were.
            EXPECT_TRUE(Holds(set.Path(1), set.Piece(1)));
        }
    }
}

// A scripted host that tells another thread how far the job is. The test cannot look at the
// recorded log while the worker is still adding to it, so it waits for these two events first.
class SignallingMergeHost : public ScriptedMergeHost {
public:
    using ScriptedMergeHost::ScriptedMergeHost;
    // Both events are manual-reset: once set they stay set, so it does not matter whether the
    // worker or the waiting test comes first.
    HANDLE saved = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Written on the worker's thread before `saved` is set and read by the test after its wait, so
    // the two accesses do not overlap.
    DWORD logThread = 0;

    // The handles go with the host, so the host has to outlive the job's last call that sets one
    // of them.
    ~SignallingMergeHost()
    {
        CloseHandle(saved);
        CloseHandle(ended);
    }
    void AddLogLine(const char* line) override
    {
        // The line is recorded, and the thread noted, before the event is set: whoever wakes on
        // `saved` finds both in place.
        ScriptedMergeHost::AddLogLine(line);
        logThread = GetCurrentThreadId();
        if (std::strncmp(line, "File \"", 6) == 0)
            SetEvent(saved);
    }
    // The closing status is the last thing a completed merge reports: after
    // it the host may go.
    void SetStatusText(const char* text) override
    {
        // Recorded before the event is set, for the same reason as the log line: the test compares
        // `statuses` as soon as it wakes.
        ScriptedMergeHost::SetStatusText(text);
        if (std::strcmp(text, kDone) == 0)
            SetEvent(ended);
    }
};

TEST(MergeWorker, RunsOnItsOwnThread)
{
    TempDir dir;
    // 25 MiB in pieces of 12 MiB are 12, 12 and 1 MiB: the "3" given to the host.
    MovieSet set = MoviePieces(dir, 25 * MiB, 12 * MiB, 9);
    ScratchDir joined(dir.Path(), "\\joined");
    SignallingMergeHost host(set.Path(1), "3", joined.Path());
    LoadDigests(host, set.Descriptor());

    std::unique_ptr<CWinThread> thread = AfxBeginThread(MergeWorker, static_cast<IMergeHost*>(&host));
    ASSERT_NE(nullptr, thread);
    // Waiting for `saved` alone would be too early: the closing status comes after the saved line,
    // and the statuses are compared below.
    HANDLE both[] = {host.saved, host.ended};
    // With TRUE the wait ends only when both events are set, and WAIT_OBJECT_0 then stands for the
    // pair. A merge that does not complete sets neither and shows here as a timeout after 60
    // seconds.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, both, TRUE, 60000));

    // The log was written on another thread than this one, which proves that the job did not
    // simply run inside AfxBeginThread.
    EXPECT_NE(GetCurrentThreadId(), host.logThread);
    std::string output = joined.Path() + "\\movie.avi";
    EXPECT_TRUE(Holds(output, set.source));
    EXPECT_EQ(PiecesLog(set, 1, 3, true).Line(kAllOk).Line(Saved(output)).lines, MaskTimings(host.log, kTiming));
    EXPECT_EQ(Merging(1, 3, true), host.statuses);
    EXPECT_EQ(3, host.steps);
}

TEST(MergeWorker, AWholeMergeOnTheCallingThreadReturnsZero)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 3000, 1000);
    ScratchDir joined(dir.Path(), "\\joined");
    ScriptedMergeHost host(set.Path(1), "3", joined.Path());
    // The worker's return value tells how the merge ended: 0 for a whole one here, 2 for the merge
    // that is aborted on the full disk further down.
    EXPECT_EQ(0u, MergeWorker(static_cast<IMergeHost*>(&host)));
    EXPECT_TRUE(Holds(joined.Path() + "\\movie.avi", set.source));
}

// ---------------------------------------------------------------------------
// The output that already holds data

struct ExistsCase {
    const char* what;
    IMergeHost::FileExistsAnswer answer;
    MergeOutcome outcome;
    bool keepsOld;  // the older content stays in front
    // Whether the pieces are put into the output. With keepsOld it makes up the expected content:
    // old bytes, the set, or the one after the other.
    bool joins;
};

TEST(MergeWorker, AnOutputHoldingDataIsAskedAbout)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    const std::string older = "older content";
    const std::vector<unsigned char> olderBytes(older.begin(), older.end());
    const ExistsCase cases[] = {
        {"Overwrite", IMergeHost::FileExistsAnswer::overwrite, MergeOutcome::completed, false, true},
        {"Append", IMergeHost::FileExistsAnswer::append, MergeOutcome::completed, true, true},
        {"Cancel", IMergeHost::FileExistsAnswer::cancel, MergeOutcome::cancelled, true, false},
    };
    for (const ExistsCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir joined(dir.Path(), "\\joined");
        std::string output = joined.Path() + "\\movie.avi";
        // Thirteen bytes, the size the question must name. Data in the output is what brings the
        // question at all.
        WriteFileText(output, older);
        ScriptedMergeHost host(set.Path(1), "3", joined.Path());
        LoadDigests(host, set.Descriptor());
        // One answer for one question: a merge asks about its output once, as the recorded texts
        // confirm below.
        host.fileExistsAnswers = {c.answer};

        MergeResult result = RunMerge(host);

        EXPECT_EQ(c.outcome, result.outcome);
        EXPECT_EQ(std::vector<std::string>{FileExistsText(output, "13")}, host.fileExistsTexts);
        // Overwrite leaves the 2500 bytes of the set, Append the 13 old bytes and then the set,
        // 2513 in all, and Cancel the 13 old bytes alone.
        std::vector<unsigned char> expected = c.keepsOld ? olderBytes : std::vector<unsigned char>();
        if (c.joins)
            expected = Joined(expected, set.source);
        EXPECT_TRUE(Holds(output, expected));
        if (c.joins) {
            // The same log for Overwrite and Append: nothing in it tells of the bytes that were
            // there before.
            EXPECT_EQ(PiecesLog(set, 1, 3, true).Line(kAllOk).Line(Saved(output)).lines, MaskTimings(host.log, kTiming));
            EXPECT_EQ(1, host.endings);
        } else {
            // A cancelled question still ends the log and the status line with a sentence of its
            // own, while no piece is counted and none is asked for.
            EXPECT_EQ(std::vector<std::string>{Ending(kCancelled, 0, 3)}, host.log);
            EXPECT_EQ(1, host.endings);
            EXPECT_EQ(0, host.steps);
            EXPECT_EQ(std::vector<std::string>{StatusEnding(kCancelled, 0, 3)}, host.statuses);
            EXPECT_TRUE(host.nextPieceAsked.empty());
        }
        EXPECT_TRUE(host.boxes.empty());
    }
}

// Overwrite empties the output only when the first block is there to be
// written: a merge that ends before that leaves the file as it was.
TEST(MergeWorker, OverwriteLeavesTheOutputAsItWasUntilABlockIsWritten)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    // Moved away and not deleted, since the second half of the test needs the piece back.
    ASSERT_TRUE(MoveFileW(Wide(set.Path(1)).c_str(), Wide(dir / "away.001").c_str()));
    ScratchDir joined(dir.Path(), "\\joined");
    std::string output = joined.Path() + "\\movie.avi";
    WriteFileText(output, "precious");
    ScriptedMergeHost host(set.Path(1), "3", joined.Path());
    // Only the question about the output is answered. No answer is scripted for the missing piece,
    // and its prompt counts as cancelled.
    host.fileExistsAnswers = {IMergeHost::FileExistsAnswer::overwrite};

    EXPECT_EQ(MergeOutcome::cancelled, RunMerge(host).outcome);  // piece 1 is missing
    // The user has already agreed to the overwrite, yet the old text is still there, because no
    // block came to take its place.
    EXPECT_EQ("precious", ReadFileText(output));

    // With the piece back, Overwrite replaces the content.
    ASSERT_TRUE(MoveFileW(Wide(dir / "away.001").c_str(), Wide(set.Path(1)).c_str()));
    // A new host for the second run: answers and records belong to one merge.
    ScriptedMergeHost again(set.Path(1), "3", joined.Path());
    again.fileExistsAnswers = {IMergeHost::FileExistsAnswer::overwrite};
    EXPECT_EQ(MergeOutcome::completed, RunMerge(again).outcome);
    EXPECT_TRUE(Holds(output, set.source));
}

// A set of one empty piece overwrites an output with nothing.
TEST(MergeWorker, AnEmptySetOverwritesWithNothing)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 0, 1000);
    ASSERT_EQ(1u, set.count);
    ScratchDir joined(dir.Path(), "\\joined");
    std::string output = joined.Path() + "\\movie.avi";
    WriteFileText(output, "older");
    ScriptedMergeHost host(set.Path(1), "1", joined.Path());
    // Zero is a known length, unlike -1, which stands for no length known. The length check
    // therefore takes part here and must find 0 bytes joined against 0 expected.
    host.sourceLength = 0;
    LoadDigests(host, set.Descriptor());
    host.fileExistsAnswers = {IMergeHost::FileExistsAnswer::overwrite};
    MergeResult result = RunMerge(host);
    EXPECT_EQ(MergeOutcome::completed, result.outcome);
    EXPECT_EQ(0, result.failedChecks);
    // No block is ever written here, so emptying the output cannot wait for one: the five old
    // bytes must be gone all the same.
    EXPECT_TRUE(Holds(output, {}));
}

TEST(MergeWorker, AnEmptyOrMissingOutputIsNeverAskedAbout)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    // An output of zero bytes is treated like none: there is nothing in it to lose, so nothing is
    // asked and the set simply goes in.
    for (bool present : {false, true}) {
        SCOPED_TRACE(present ? "empty output" : "no output");
        ScratchDir joined(dir.Path(), "\\joined");
        std::string output = joined.Path() + "\\movie.avi";
        if (present)
            WriteFileText(output, "");
        ScriptedMergeHost host(set.Path(1), "3", joined.Path());
        EXPECT_EQ(MergeOutcome::completed, RunMerge(host).outcome);
        EXPECT_TRUE(host.fileExistsTexts.empty());
        EXPECT_TRUE(Holds(output, set.source));
    }
}

TEST(MergeWorker, TheFileExistsTextGivesSizesAbove4GiB)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    ScratchDir joined(dir.Path(), "\\joined");
    std::string output = joined.Path() + "\\movie.avi";
    // A sparse file: 5 GiB + 3 bytes of length, next to nothing on the disk.
    const uint64_t size = (5ull << 30) + 3;
    // The file is made here by hand, because writing 5 GiB of content would take far too long.
    // CREATE_NEW fails if something already lies under that name.
    HANDLE h = CreateFileW(Wide(output).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // Moving the file pointer alone changes nothing; SetEndOfFile gives the file its length. The
    // result is kept and checked after the handle is closed, so a failure does not leave the file
    // open.
    bool made = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    ASSERT_TRUE(made);
    ASSERT_EQ(size, FileSize(output));
    // The time of the last write is compared as well as the size, since a cancelled merge must not
    // write to the file even if its length stays the same.
    WIN32_FILE_ATTRIBUTE_DATA before;
    ASSERT_TRUE(GetFileAttributesExW(Wide(output).c_str(), GetFileExInfoStandard, &before));

    ScriptedMergeHost host(set.Path(1), "3", joined.Path());
    EXPECT_EQ(MergeOutcome::cancelled, RunMerge(host).outcome);

    // The number is 5 * 1,073,741,824 + 3. Cut down to 32 bits it would read 1073741827.
    EXPECT_EQ(std::vector<std::string>{FileExistsText(output, "5368709123")}, host.fileExistsTexts);
    EXPECT_EQ(size, FileSize(output));
    WIN32_FILE_ATTRIBUTE_DATA after;
    ASSERT_TRUE(GetFileAttributesExW(Wide(output).c_str(), GetFileExInfoStandard, &after));
    EXPECT_EQ(0, CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime));
    EXPECT_EQ(std::vector<std::string>{Ending(kCancelled, 0, 3)}, host.log);
    EXPECT_EQ(1, host.endings);
}

// ---------------------------------------------------------------------------
// Missing pieces

TEST(MergeWorker, AMissingPieceIsLookedForWhereTheAnswerSays)
{
    // Whatever number the answer ends in, the piece tried is the one that
    // was missing, and the pieces after it are looked for there too.
    const char* const endings[] = {".002", ".999", ".x", "."};
    for (const char* ending : endings) {
        SCOPED_TRACE(ending);
        // New for each ending, because the pieces are moved out of the set below.
        TempDir dir;
        MovieSet set = MoviePieces(dir, 2500, 1000);
        std::string other = dir / "other";
        ASSERT_TRUE(CreateDirectoryW(Wide(other).c_str(), nullptr));
        for (unsigned n : {2u, 3u})
            ASSERT_TRUE(MoveFileW(Wide(set.Path(n)).c_str(), Wide(other + "\\" + PieceName("movie.avi", n)).c_str()));
        ScratchDir joined(dir.Path(), "\\joined");
        std::string output = joined.Path() + "\\movie.avi";
        ScriptedMergeHost host(set.Path(1), "3", joined.Path());
        LoadDigests(host, set.Descriptor());
        // Only the part before the last dot counts. For ".999" the answer is movie.avi.999 in the
        // other directory, which does not exist, and movie.avi.002 is opened beside it.
        std::string answer = other + "\\movie.avi" + ending;
        host.nextPieceAnswers = {{IDOK, answer}};

        MergeResult result = RunMerge(host);

        EXPECT_EQ(MergeOutcome::completed, result.outcome);
        EXPECT_EQ(0, result.failedChecks);
        // Piece 3 was moved too, but one answer is enough for both.
        EXPECT_EQ(std::vector<std::string>{set.Path(2)}, host.nextPieceAsked);
        EXPECT_TRUE(Holds(output, set.source));
        ExpectedLog log;
        // The log names each piece by the place it was read from, so pieces 2 and 3 appear under
        // the other directory.
        log.Piece(kOk, set.Path(1), 1000)
            .Piece(kOk, other + "\\movie.avi.002", 1000)
            .Piece(kOk, other + "\\movie.avi.003", 500)
            .Line(kAllOk)
            .Line(Saved(output));
        EXPECT_EQ(log.lines, MaskTimings(host.log, kTiming));
        EXPECT_EQ(Merging(1, 3, true), host.statuses);
        EXPECT_EQ(3, host.steps);
        EXPECT_EQ(1, host.endings);
    }
}

// A piece given a new place is one place to look: the next is looked for
// there, then where the set lies, before anyone is asked.
TEST(MergeWorker, AfterAnAnswerThePiecesAreLookedForThereThenWhereTheSetLies)
{
    TempDir dir;
    // Five pieces, the last of 500 bytes. With 2 and 4 moved and 1, 3 and 5 left, the merge has to
    // change between the two places at each step.
    MovieSet set = MoviePieces(dir, 4500, 1000);
    std::string moved = dir / "moved";
    ASSERT_TRUE(CreateDirectoryW(Wide(moved).c_str(), nullptr));
    for (unsigned n : {2u, 4u})
        ASSERT_TRUE(MoveFileW(Wide(set.Path(n)).c_str(), Wide(moved + "\\" + PieceName("movie.avi", n)).c_str()));
    ScratchDir joined(dir.Path(), "\\joined");
    std::string output = joined.Path() + "\\movie.avi";
    ScriptedMergeHost host(set.Path(1), "5", joined.Path());
    LoadDigests(host, set.Descriptor());
    // One answer for two moved pieces. Piece 3 is not in the new place and is found where the set
    // lies; piece 4 is then found in the new place again, so going back for one piece does not
    // make the job forget the answer.
    host.nextPieceAnswers = {{IDOK, moved + "\\movie.avi.002"}};

    EXPECT_EQ(MergeOutcome::completed, RunMerge(host).outcome);

    EXPECT_EQ(std::vector<std::string>{set.Path(2)}, host.nextPieceAsked);
    EXPECT_TRUE(Holds(output, set.source));
    ExpectedLog log;
    log.Piece(kOk, set.Path(1), 1000)
        .Piece(kOk, moved + "\\movie.avi.002", 1000)
        .Piece(kOk, set.Path(3), 1000)
        .Piece(kOk, moved + "\\movie.avi.004", 1000)
        .Piece(kOk, set.Path(5), 500)
        .Line(kAllOk)
        .Line(Saved(output));
    EXPECT_EQ(log.lines, MaskTimings(host.log, kTiming));
}

TEST(MergeWorker, AnAnswerWhereThePieceIsNotEitherAsksAgain)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    std::string other = dir / "other";
    ASSERT_TRUE(CreateDirectoryW(Wide(other).c_str(), nullptr));
    ASSERT_TRUE(MoveFileW(Wide(set.Path(3)).c_str(), Wide(other + "\\movie.avi.003").c_str()));
    ScratchDir joined(dir.Path(), "\\joined");
    std::string output = joined.Path() + "\\movie.avi";
    ScriptedMergeHost host(set.Path(1), "3", joined.Path());
    // The first answer names a directory that is not there, the second the right one. A wrong
    // answer is not an error: it brings no end to the merge but another prompt.
    host.nextPieceAnswers = {{IDOK, dir / "nowhere\\movie.avi.003"}, {IDOK, other + "\\movie.avi.003"}};

    EXPECT_EQ(MergeOutcome::completed, RunMerge(host).outcome);

    // The second prompt names the piece where the first answer pointed.
    EXPECT_EQ((std::vector<std::string>{set.Path(3), dir / "nowhere\\movie.avi.003"}), host.nextPieceAsked);
    EXPECT_TRUE(Holds(output, set.source));
    // No digests are loaded in this test, so the piece lines carry no check and the log closes
    // with the line that says so.
    EXPECT_EQ(PiecesLog(set, 1, 2, false)
                  .Piece("", other + "\\movie.avi.003", 500)
                  .Line(kNothingChecked)
                  .Line(Saved(output))
                  .lines,
              MaskTimings(host.log, kTiming));
}

TEST(MergeWorker, AnAnswerTooLongForAPieceNameIsAskedAgain)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    std::string other = dir / "other";
    ASSERT_TRUE(CreateDirectoryW(Wide(other).c_str(), nullptr));
    ASSERT_TRUE(MoveFileW(Wide(set.Path(2)).c_str(), Wide(other + "\\movie.avi.002").c_str()));
    ASSERT_TRUE(MoveFileW(Wide(set.Path(3)).c_str(), Wide(other + "\\movie.avi.003").c_str()));
    ScratchDir joined(dir.Path(), "\\joined");
    std::string output = joined.Path() + "\\movie.avi";
    ScriptedMergeHost host(set.Path(1), "3", joined.Path());
    // A prefix of 32,764 characters makes a name of 32,768.
    std::string tooLong = "C:\\" + std::string(32761, 'x') + ".002";
    host.nextPieceAnswers = {{IDOK, tooLong}, {IDOK, other + "\\movie.avi.002"}};

    EXPECT_EQ(MergeOutcome::completed, RunMerge(host).outcome);

    // How many prompts came and what the first one named is checked; the text of the second is
    // left open here, since the answer before it cannot be turned into a piece name.
    ASSERT_EQ(2u, host.nextPieceAsked.size());
    EXPECT_EQ(set.Path(2), host.nextPieceAsked[0]);
    // An answer that is too long is put right by asking again, without a box. A prefix that is too
    // long from the start ends the merge instead, as APiecePrefixPastTheLongestIsRefused shows.
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(Holds(output, set.source));
    EXPECT_EQ(PiecesLog(set, 1, 1, false)
                  .Piece("", other + "\\movie.avi.002", 1000)
                  .Piece("", other + "\\movie.avi.003", 500)
                  .Line(kNothingChecked)
                  .Line(Saved(output))
                  .lines,
              MaskTimings(host.log, kTiming));
}

TEST(MergeWorker, AMissingPieceCancelledKeepsThePiecesSoFar)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    ASSERT_TRUE(DeleteFileW(Wide(set.Path(3)).c_str()));
    ScratchDir joined(dir.Path(), "\\joined");
    std::string output = joined.Path() + "\\movie.avi";
    ScriptedMergeHost host(set.Path(1), "3", joined.Path());
    LoadDigests(host, set.Descriptor());
    // The text beside IDCANCEL must not be used as a path: the button alone decides.
    host.nextPieceAnswers = {{IDCANCEL, "ignored"}};

    MergeResult result = RunMerge(host);

    EXPECT_EQ(MergeOutcome::cancelled, result.outcome);
    EXPECT_EQ(std::vector<std::string>{set.Path(3)}, host.nextPieceAsked);
    // What was joined before the cancel stays, 2000 bytes here, under the output's own name.
    EXPECT_TRUE(Holds(output, set.Pieces(1, 2)));
    EXPECT_TRUE(IsClosed(output));
    // The log and the status line say how far the merge came.
    EXPECT_EQ(PiecesLog(set, 1, 2, true).Line(Ending(kCancelled, 2, 3)).lines, MaskTimings(host.log, kTiming));
    EXPECT_EQ(1, host.endings);
    EXPECT_EQ(2, host.steps);
    // The missing piece has no status of its own, as it was not begun: the statuses go from piece
    // 2 straight to the ending.
    EXPECT_EQ(With(Merging(1, 2, false), StatusEnding(kCancelled, 2, 3)), host.statuses);
    EXPECT_EQ(2, result.piecesJoined);
    EXPECT_EQ(3, result.pieceCount);
    EXPECT_TRUE(host.boxes.empty());
}

TEST(MergeWorker, ADirectoryInAPiecesPlaceIsNoMissingPiece)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    ASSERT_TRUE(DeleteFileW(Wide(set.Path(2)).c_str()));
    // The name exists, so the piece is not missing, yet it cannot be read as a file.
    ASSERT_TRUE(CreateDirectoryW(Wide(set.Path(2)).c_str(), nullptr));
    ScratchDir joined(dir.Path(), "\\joined");
    std::string output = joined.Path() + "\\movie.avi";
    ScriptedMergeHost host(set.Path(1), "3", joined.Path());
    // Scripted although no prompt is expected: were the directory taken for a missing piece, the
    // merge would end as cancelled and not as a file error.
    host.nextPieceAnswers = {{IDCANCEL, ""}};

    EXPECT_EQ(MergeOutcome::fileError, RunMerge(host).outcome);

    EXPECT_TRUE(host.nextPieceAsked.empty());
    EXPECT_EQ(std::vector<RecordedBox>{Report(set.Path(2) + " 是一個目錄, 不是檔案.")}, host.boxes);
    EXPECT_TRUE(Holds(output, set.Piece(1)));
    EXPECT_EQ(PiecesLog(set, 1, 1, false).Line(Ending(kAborted, 1, 3)).lines, MaskTimings(host.log, kTiming));
}

// An output that is one of the pieces under another name is never emptied
// nor written into: the piece would be lost before it is read.
TEST(MergeWorker, AnOutputThatIsAPieceUnderAnotherNameIsRefused)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    ScratchDir joined(dir.Path(), "\\joined");
    std::string output = joined.Path() + "\\movie.avi";
    // A hard link gives one file two names in different directories. Comparing the paths would
    // find no match; only the identity of the file tells that the output is piece 2.
    ASSERT_TRUE(CreateHardLinkW(Wide(output).c_str(), Wide(set.Path(2)).c_str(), nullptr));
    for (IMergeHost::FileExistsAnswer answer :
         {IMergeHost::FileExistsAnswer::overwrite, IMergeHost::FileExistsAnswer::append}) {
        ScriptedMergeHost host(set.Path(1), "3", joined.Path());
        LoadDigests(host, set.Descriptor());
        host.fileExistsAnswers = {answer};

        EXPECT_EQ(MergeOutcome::refused, RunMerge(host).outcome);

        EXPECT_EQ(std::vector<RecordedBox>{Report("輸出檔 " + output + " 就是分割檔 " + set.Path(2) +
                                                  " (同一個檔案), 合併會毀掉它: 沒有合併任何分割檔.")},
                  host.boxes);
        // Read from the disk, because the set's own copy in memory would not show damage to the
        // file.
        EXPECT_EQ(set.Piece(2), ReadFileBytes(set.Path(2)));
        // A refusal leaves the log empty, without the ending line that a cancelled or aborted
        // merge writes. The box alone tells of it.
        EXPECT_TRUE(host.log.empty());
    }
}

// ---------------------------------------------------------------------------
// Where the pieces are looked for, and their numbers

TEST(MergeWorker, AFirstPieceNumbered003StartsThere)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 4500, 1000);
    ASSERT_EQ(5u, set.count);

    struct Table {
        const char* what;
        std::vector<std::string> digests;
        // How many of the three pieces fail their check. It also chooses the expected log lines
        // below.
        int failed;
    };
    const Table tables[] = {
        // Entry j belongs to piece j + 1, wherever the merge starts.
        {"the whole set's digests, 1 to 5",
         {Md5Hex(set.Piece(1)), Md5Hex(set.Piece(2)), Md5Hex(set.Piece(3)), Md5Hex(set.Piece(4)), Md5Hex(set.Piece(5))},
         0},
        {"the digests of pieces 3 to 5 in the places of 1 to 3", {Md5Hex(set.Piece(3)), Md5Hex(set.Piece(4)),
                                                                    Md5Hex(set.Piece(5))},
         3},
    };
    for (const Table& table : tables) {
        SCOPED_TRACE(table.what);
        ScratchDir joined(dir.Path(), "\\joined");
        std::string output = joined.Path() + "\\movie.avi";
        // The start comes from the number in the first piece's name, the count from the second
        // field: 003 and 3 give pieces 3, 4 and 5.
        ScriptedMergeHost host(set.Path(3), "3", joined.Path());
        host.SetDigests(table.digests);

        MergeResult result = RunMerge(host);

        EXPECT_EQ(MergeOutcome::completed, result.outcome);
        EXPECT_EQ(table.failed, result.failedChecks);
        EXPECT_TRUE(Holds(output, set.Pieces(3, 5)));
        ExpectedLog log;
        // In the second table the third entry, the one for piece 3, holds the digest of piece 5,
        // so piece 3 fails and is logged with its own digest. Pieces 4 and 5 lie past the table's
        // three entries and have no digest at all. Together that makes the three failures.
        log.Piece(table.failed == 0 ? kOk : Failed(Md5Hex(set.Piece(3))), set.Path(3), set.PieceSize(3));
        for (unsigned n = 4; n <= 5; ++n)
            log.Piece(table.failed == 0 ? kOk : "NO DIGEST : ", set.Path(n), set.PieceSize(n));
        // Joined from piece 3, the output is never called the whole file.
        const char* part = "Pieces movie.avi.003 to movie.avi.005 joined, 3 of the set's 5";
        log.Line(table.failed == 0 ? std::string(part) + ", all checked OK: not the whole file."
                                   : "3 of 3 file(s) MD5 Check failed. " + std::string(part) + ": not the whole file.")
            .Line(Saved(output));
        EXPECT_EQ(log.lines, MaskTimings(host.log, kTiming));
        EXPECT_EQ(Merging(3, 5, true), host.statuses);
        // The bar counts the pieces of this merge, not those of the set.
        EXPECT_EQ(std::vector<int>{3}, host.ranges);
    }
}

TEST(MergeWorker, AFirstPieceWithoutExtensionStartsAtZero)
{
    TempDir dir;
    // The source has no extension, so the pieces are movie.001 to movie.003 and the bare name
    // without a number is a possible entry in the first-piece field.
    MovieSet set = SplitInto(dir / "pieces", dir / "movie", 2500, 1000, 5);
    // Renumbered 000 to 002, in an order that never overwrites.
    for (unsigned n = 1; n <= 3; ++n)
        ASSERT_TRUE(MoveFileW(Wide(set.Path(n)).c_str(), Wide(set.Path(n - 1)).c_str()));
    ScratchDir joined(dir.Path(), "\\joined");
    std::string output = joined.Path() + "\\movie";
    // No number in the name: the merge starts at movie.000, and the output takes the name as it
    // stands.
    ScriptedMergeHost host(dir / "pieces\\movie", "3", joined.Path());
    // The table was written for pieces 1 to 3. Its first entry must now go with piece 000, the
    // second with 001 and the third with 002, or the checks below would fail.
    LoadDigests(host, set.Descriptor());

    MergeResult result = RunMerge(host);

    EXPECT_EQ(MergeOutcome::completed, result.outcome);
    EXPECT_EQ(0, result.failedChecks);
    EXPECT_TRUE(host.nextPieceAsked.empty());
    EXPECT_TRUE(Holds(output, set.source));
    ExpectedLog log;
    log.Piece(kOk, dir / "pieces\\movie.000", 1000)
        .Piece(kOk, dir / "pieces\\movie.001", 1000)
        .Piece(kOk, dir / "pieces\\movie.002", 500)
        .Line(kAllOk)
        .Line(Saved(output));
    EXPECT_EQ(log.lines, MaskTimings(host.log, kTiming));
    EXPECT_EQ(Merging(0, 2, true), host.statuses);
}

struct PlaceCase {
    const char* what;
    std::string firstPiece;
    // Ends in a backslash, so the piece's name can be put straight after it.
    std::string descriptorDir;
};

TEST(MergeWorker, PiecesWithoutADriveLieInTheDescriptorsDirectory)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    const PlaceCase cases[] = {
        {"a bare name", "movie.avi.001", set.dir + "\\"},
        {"a directory below the descriptor's", "pieces\\movie.avi.001", dir.Path() + "\\"},
        {"a drive: the descriptor's directory does not count", set.Path(1), dir / "nowhere\\"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir joined(dir.Path(), "\\joined");
        std::string output = joined.Path() + "\\movie.avi";
        // The first two rows put the same path together from different halves. In the third the
        // piece has its own drive, and a descriptor's directory that does not exist must do no
        // harm.
        ScriptedMergeHost host(c.firstPiece, "3", joined.Path(), c.descriptorDir);
        LoadDigests(host, set.Descriptor());

        MergeResult result = RunMerge(host);

        EXPECT_EQ(MergeOutcome::completed, result.outcome);
        EXPECT_TRUE(host.nextPieceAsked.empty());
        EXPECT_TRUE(Holds(output, set.source));
        // The log is the same in the three cases: it gives the full path of each piece, not what
        // was typed.
        EXPECT_EQ(PiecesLog(set, 1, 3, true).Line(kAllOk).Line(Saved(output)).lines, MaskTimings(host.log, kTiming));
    }
}

// A count that is no number of at least 1 joins nothing, creates nothing and
// never says "Saved.".
TEST(MergeWorker, ACountBelowOneOrNoNumberIsRefused)
{
    // Several of these would pass in a careless conversion: 4294967299 is 2^32 + 3 and would wrap
    // to 3, 2147483648 is one more than an int holds, and "3x" begins with a valid number.
    const char* const counts[] = {"0", "", "abc", "-2", "-1", "3x", "4294967299", "2147483648",
                                  "99999999999999999999"};
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    for (const char* count : counts) {
        SCOPED_TRACE(std::string("count \"") + count + "\"");
        ScratchDir joined(dir.Path(), "\\joined");
        ScriptedMergeHost host(set.Path(1), count, joined.Path());
        LoadDigests(host, set.Descriptor());

        MergeResult result = RunMerge(host);

        EXPECT_EQ(MergeOutcome::refused, result.outcome);
        EXPECT_EQ(std::vector<RecordedBox>{Report(kBadPieceCountText)}, host.boxes);
        // The count is refused before the output is opened, so not even an empty or marked file is
        // left in the directory.
        EXPECT_TRUE(ListDirectory(joined.Path()).empty());
        EXPECT_TRUE(host.log.empty());
        EXPECT_TRUE(host.statuses.empty());
    }
}

// The progress bar counts pieces in 16 bits: a larger count fills it, never
// wraps round to a small range.
TEST(MergeWorker, ACountBeyondTheProgressBarsRangeDoesNotWrap)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    // 65535 is the largest range that fits. In 16 bits 65536 would become 0 and 70000 would become
    // 4464, a bar that is full long before the end.
    for (const char* count : {"65535", "65536", "70000", "2147483647"}) {
        SCOPED_TRACE(count);
        ScratchDir joined(dir.Path(), "\\joined");
        ScriptedMergeHost host(set.Path(1), count, joined.Path());
        EXPECT_EQ(MergeOutcome::cancelled, RunMerge(host).outcome);  // piece 4 is missing
        EXPECT_EQ(std::vector<int>{65535}, host.ranges);
    }
}

// Pieces joined are pieces kept, even when they held no byte: the ending
// says what the output holds, and the output is there.
TEST(MergeWorker, EmptyPiecesJoinedKeepTheOutput)
{
    TempDir dir;
    // Written by hand, since the split makes no set of two empty pieces. There is no descriptor
    // either, so nothing is checked.
    WriteFileText(dir / "e.bin.001", "");
    WriteFileText(dir / "e.bin.002", "");
    ScratchDir joined(dir.Path(), "\\joined");
    ScriptedMergeHost host(dir / "e.bin.001", "3", joined.Path());
    EXPECT_EQ(MergeOutcome::cancelled, RunMerge(host).outcome);  // piece 3 is missing
    EXPECT_TRUE(FileExists(joined.Path() + "\\e.bin"));
    // The ending that counts two pieces, not the one for a removed output: what decides is the
    // number of pieces joined, not the number of bytes written.
    EXPECT_EQ(Ending(kCancelled, 2, 3), host.log.back());
}

TEST(MergeWorker, PieceCountsAreParsedWithoutWrap)
{
    // Blanks around the number are accepted, but not between digits, and a sign is refused even
    // when it is a plus. 2147483647 is the largest count accepted.
    struct Case {
        const char* text;
        bool valid;
        int count;
    } cases[] = {
        {"1", true, 1},          {" 12 ", true, 12},        {"2147483647", true, 2147483647},
        {"2147483648", false, 0}, {"4294967299", false, 0}, {"0", false, 0},
        {"-1", false, 0},        {"+3", false, 0},          {"1 2", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A value that no row expects, so a parser that returned true without storing a count
        // would be caught. After a refusal the count is not looked at.
        int count = -5;
        EXPECT_EQ(c.valid, ParsePieceCount(c.text, &count));
        if (c.valid) {
            EXPECT_EQ(c.count, count);
        }
    }
}

// The joined bytes of a whole set are compared with the source's length.
TEST(MergeWorker, AJoinedLengthThatDiffersFromTheSourceIsAFailure)
{
    struct Case {
        const char* what;
        // -1 stands for a length that is not known, which switches the comparison off.
        int64_t sourceLength;
        const char* firstPiece;  // 0: piece 1
        bool verifying;
        bool fails;
    } cases[] = {
        {"the right length", 2500, nullptr, true, false},
        {"a longer source, verifying", 3000000, nullptr, true, true},
        {"a longer source, no digests", 3000000, nullptr, false, true},
        {"a shorter source", 2000, nullptr, true, true},
        {"no length known", -1, nullptr, true, false},
        {"a merge that starts at piece 2 is not the whole set", 3000000, "movie.avi.002", false, false},
    };
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir joined(dir.Path(), "\\joined");
        std::string output = joined.Path() + "\\movie.avi";
        std::string first = c.firstPiece != nullptr ? set.dir + "\\" + c.firstPiece : set.Path(1);
        // Two pieces when the merge starts at piece 2, three when it starts at piece 1; a wrong
        // count here would bring a prompt for a piece that does not exist.
        ScriptedMergeHost host(first, c.firstPiece != nullptr ? "2" : "3", joined.Path());
        host.sourceLength = c.sourceLength;
        if (c.verifying)
            LoadDigests(host, set.Descriptor());

        MergeResult result = RunMerge(host);

        EXPECT_EQ(MergeOutcome::completed, result.outcome);
        // A wrong length counts as one failed check beside the pieces' own, while the outcome
        // stays completed: the bytes are joined and saved, and the log tells what is wrong with
        // them.
        EXPECT_EQ(c.fails ? 1 : 0, result.failedChecks);
        ExpectedLog log = PiecesLog(set, c.firstPiece != nullptr ? 2 : 1, 3, c.verifying);
        // The line about the length comes after the pieces and before the summary. It is expected
        // without digests too, as the comparison needs only the number of bytes joined.
        if (c.fails)
            log.Line("長度不符: 各分割檔共 2500 位元組, 來源檔案應為 " +
                     std::to_string(c.sourceLength) + " 位元組.");
        // Which summary is expected: a merge of part of the set says so first of all. A whole set
        // with digests is called all OK only if the length agrees as well; without digests the
        // summary says that nothing was checked, even below a line about a wrong length.
        if (c.firstPiece != nullptr)
            log.Line("Pieces movie.avi.002 to movie.avi.003 joined, 2 of the set's 3, nothing checked: not the "
                     "whole file.");
        else if (c.verifying)
            log.Line(c.fails ? "3 file(s) MD5 OK, but the length check failed." : kAllOk);
        else
            log.Line(kNothingChecked);
        log.Line(Saved(output));
        EXPECT_EQ(log.lines, MaskTimings(host.log, kTiming));
    }
}

// ---------------------------------------------------------------------------
// Verification

TEST(MergeWorker, ACorruptedPieceFailsItsCheckAndIsStillJoined)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    std::vector<unsigned char> corrupted = set.Piece(2);
    // Flips one bit of one byte. The piece keeps its length of 1000, so neither the file size nor
    // the joined length gives the damage away, only the digest.
    corrupted[617] ^= 0x20;
    WriteFileBytes(set.Path(2), corrupted);
    ScratchDir joined(dir.Path(), "\\joined");
    std::string output = joined.Path() + "\\movie.avi";
    ScriptedMergeHost host(set.Path(1), "3", joined.Path());
    LoadDigests(host, set.Descriptor());

    MergeResult result = RunMerge(host);

    EXPECT_EQ(MergeOutcome::completed, result.outcome);
    EXPECT_EQ(1, result.failedChecks);
    // The damaged bytes are in the output as they were read: a failed check is reported but stops
    // nothing and leaves no gap.
    EXPECT_TRUE(Holds(output, Joined(Joined(set.Piece(1), corrupted), set.Piece(3))));
    ExpectedLog log;
    log.Piece(kOk, set.Path(1), 1000)
        .Piece(Failed(Md5Hex(corrupted)), set.Path(2), 1000)
        .Piece(kOk, set.Path(3), 500)
        .Line("1 of 3 file(s) MD5 Check failed.")
        .Line(Saved(output));
    EXPECT_EQ(log.lines, MaskTimings(host.log, kTiming));
    EXPECT_EQ(Merging(1, 3, true), host.statuses);
    EXPECT_TRUE(host.boxes.empty());
}

TEST(MergeWorker, UppercaseDigestsMatch)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    ScratchDir joined(dir.Path(), "\\joined");
    std::string output = joined.Path() + "\\movie.avi";
    ScriptedMergeHost host(set.Path(1), "3", joined.Path());
    std::vector<std::string> upper;
    for (unsigned n = 1; n <= 3; ++n) {
        std::string hex = Md5Hex(set.Piece(n));
        std::transform(hex.begin(), hex.end(), hex.begin(),
                       [](char c) { return static_cast<char>(std::toupper(c)); });
        upper.push_back(hex);
    }
    // Makes sure that the first digest holds a letter. A digest of digits alone would be the same
    // in both forms and prove nothing.
    ASSERT_NE(Md5Hex(set.Piece(1)), upper[0]);
    host.SetDigests(upper);

    MergeResult result = RunMerge(host);

    EXPECT_EQ(MergeOutcome::completed, result.outcome);
    EXPECT_EQ(0, result.failedChecks);
    EXPECT_EQ(PiecesLog(set, 1, 3, true).Line(kAllOk).Line(Saved(output)).lines, MaskTimings(host.log, kTiming));
}

TEST(MergeWorker, APieceBeyondTheTableCountsAsFailed)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    ScratchDir joined(dir.Path(), "\\joined");
    std::string output = joined.Path() + "\\movie.avi";
    ScriptedMergeHost host(set.Path(1), "3", joined.Path());
    // Digests for two of the three pieces. Once a table is there, a piece without an entry is not
    // passed over as unchecked but counts as a failure, since nothing vouches for its bytes.
    host.SetDigests({Md5Hex(set.Piece(1)), Md5Hex(set.Piece(2))});

    MergeResult result = RunMerge(host);

    EXPECT_EQ(MergeOutcome::completed, result.outcome);
    EXPECT_EQ(1, result.failedChecks);
    EXPECT_TRUE(Holds(output, set.source));
    ExpectedLog log = PiecesLog(set, 1, 2, true);
    log.Piece("NO DIGEST : ", set.Path(3), 500)
        .Line("1 of 3 file(s) MD5 Check failed.")
        .Line(Saved(output));
    EXPECT_EQ(log.lines, MaskTimings(host.log, kTiming));
}

// ---------------------------------------------------------------------------
// File errors

TEST(MergeWorker, APieceThatCannotBeOpenedEndsTheMerge)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    ScratchDir joined(dir.Path(), "\\joined");
    std::string output = joined.Path() + "\\movie.avi";
    ScriptedMergeHost host(set.Path(1), "3", joined.Path());
    LoadDigests(host, set.Descriptor());
    // Held without sharing, piece 2 is there but does not open.
    HANDLE lock = CreateFileW(Wide(set.Path(2)).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without the lock the merge would simply succeed, so the test goes no further if it is not
    // held.
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);

    MergeResult result = RunMerge(host);
    CloseHandle(lock);

    EXPECT_EQ(MergeOutcome::fileError, result.outcome);
    // The open names the piece and the cause the system gave.
    EXPECT_EQ(std::vector<RecordedBox>{Report("當存取 " + set.Path(2) + " 時發生分享違反(Sharing Violation).")},
              host.boxes);
    // The output ends after the last whole piece, and the job has closed it although it ended on
    // an error.
    EXPECT_TRUE(Holds(output, set.Piece(1)));
    EXPECT_TRUE(IsClosed(output));
    EXPECT_EQ(PiecesLog(set, 1, 1, true).Line(Ending(kAborted, 1, 3)).lines, MaskTimings(host.log, kTiming));
    // Unlike a missing piece, this one has its status: it was found and begun before the open
    // failed.
    EXPECT_EQ(With(Merging(1, 2, false), StatusEnding(kAborted, 1, 3)), host.statuses);
    EXPECT_TRUE(host.nextPieceAsked.empty());
}

TEST(MergeWorker, AnOutputInAMissingDirectoryIsAFileError)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    // The destination directory is not created by the test, and the last check shows that the
    // merge does not create it either.
    ScriptedMergeHost host(set.Path(1), "3", dir / "missing");

    EXPECT_EQ(MergeOutcome::fileError, RunMerge(host).outcome);

    // The file it could not make is the output under its marked name.
    EXPECT_EQ(std::vector<RecordedBox>{Report(dir / "missing\\movie.avi.tarv-part" + " 包含非合法路徑.")}, host.boxes);
    // No word of a removed output, since none could be made.
    EXPECT_EQ(std::vector<std::string>{Ending(kAborted, 0, 3)}, host.log);
    EXPECT_FALSE(FileExists(dir / "missing"));
}

// Past the longest path nothing is made: the refusal names the path.
TEST(MergeWorker, AnOutputPathPastTheLongestIsRefused)
{
    TempDir dir;
    // 200 characters, which with ".001" makes 204: still a legal file name, so that only the whole
    // path can be too long.
    std::string name = std::string(196, 'n') + ".bin";
    std::vector<unsigned char> bytes = PatternBytes(100, 2);
    WriteFileBytes(dir / name + ".001", bytes);
    // A destination that would be made deep down, were the path to fit.
    std::string dest = dir / "deep";
    // Adds 201 characters each time round until the directory, a backslash and the 200 characters
    // of the name come to more than 32,767. The folders exist in the text only.
    while (dest.size() + 1 + name.size() <= 32767)
        dest += "\\" + std::string(200, 'd');
    std::string output = dest + "\\" + name;
    ASSERT_GT(output.size(), 32767u);
    ScriptedMergeHost host(dir / name + ".001", "1", dest);

    EXPECT_EQ(MergeOutcome::fileError, RunMerge(host).outcome);
    // The refusal names the path by its beginning and its end.
    ASSERT_EQ(1u, host.boxes.size());
    const std::string& text = host.boxes[0].text;
    EXPECT_EQ(0u, text.find(output.substr(0, 200))) << text;
    const std::string end = output.substr(output.size() - 200) + " 包含非合法路徑.";
    // The text must end with the path's last 200 characters and the reason: the last place where
    // `end` is found has to be exactly its own length before the end of the text.
    EXPECT_EQ(text.size() - end.size(), text.rfind(end)) << text;
    EXPECT_NE(std::string::npos, text.find("...")) << text;
    // Builds a box from the text just read, so what this compares is the type: a plain report with
    // one button.
    EXPECT_EQ(Report(text), host.boxes[0]);
    // Nothing but the piece lies there: the deep destination was not begun.
    EXPECT_EQ(std::vector<std::string>{name + ".001"}, ListDirectory(dir.Path()));
    EXPECT_EQ(std::vector<std::string>{Ending(kAborted, 0, 1)}, host.log);
}

// An output path of 300 characters and more, in folders as deep, is
// joined as any other.
TEST(MergeWorker, AnOutputPathPastTheOldLimitIsJoined)
{
    TempDir dir;
    std::string name = std::string(196, 'n') + ".bin";
    std::vector<unsigned char> bytes = PatternBytes(100, 2);
    WriteFileBytes(dir / name + ".001", bytes);
    std::string dest = dir.Path();
    // Three folders of 100 characters and their backslashes take 303, the name and its backslash
    // 201: 504 characters even before the temporary directory's own path.
    for (int level = 0; level < 3; ++level) {
        dest += "\\" + std::string(100, static_cast<char>('a' + level));
        ASSERT_TRUE(CreateDirectoryW(Wide(dest).c_str(), nullptr));
    }
    std::string output = dest + "\\" + name;
    ASSERT_GT(output.size(), 500u);
    ScriptedMergeHost host(dir / name + ".001", "1", dest);

    EXPECT_EQ(MergeOutcome::completed, RunMerge(host).outcome);
    EXPECT_TRUE(Holds(output, bytes));
    EXPECT_TRUE(host.boxes.empty());
    // Only the output is left in the directory: the marked name it was written under is gone.
    EXPECT_EQ(std::vector<std::string>{name}, ListDirectory(dest));
}

TEST(MergeWorker, APiecePrefixPastTheLongestIsRefused)
{
    TempDir dir;
    ScratchDir joined(dir.Path(), "\\joined");
    // The descriptor's directory makes the prefix of a bare name too long.
    std::string descriptorDir = "C:\\" + std::string(32760, 'd') + "\\";
    // 3 + 32,760 + 1 characters of directory and 9 of name make 32,773, which is past the limit
    // even before a piece number is added.
    std::string prefix = descriptorDir + "movie.avi";
    ASSERT_GT(prefix.size(), 32767u);
    ScriptedMergeHost host("movie.avi.001", "3", joined.Path(), descriptorDir);

    EXPECT_EQ(MergeOutcome::fileError, RunMerge(host).outcome);

    ASSERT_EQ(1u, host.boxes.size());
    const std::string& text = host.boxes[0].text;
    EXPECT_EQ(0u, text.find(prefix.substr(0, 200))) << text;
    const std::string end = prefix.substr(prefix.size() - 200) + " 包含非合法路徑.";
    EXPECT_EQ(text.size() - end.size(), text.rfind(end)) << text;
    EXPECT_NE(std::string::npos, text.find("...")) << text;
    EXPECT_EQ(Report(text), host.boxes[0]);
    EXPECT_TRUE(ListDirectory(joined.Path()).empty());
    EXPECT_EQ(std::vector<std::string>{Ending(kAborted, 0, 3)}, host.log);
    // No answer could help while the descriptor's directory is part of the name, so nobody is
    // asked for a piece.
    EXPECT_TRUE(host.nextPieceAsked.empty());
}

// ---------------------------------------------------------------------------
// Stop requests

TEST(MergeWorker, AStopRequestAfterAPieceKeepsExactlyThePiecesJoined)
{
    // One stream stops right after the piece the host stopped it at.
    LaneLimit limit(1);
    TempDir dir;
    MovieSet set = MoviePieces(dir, 3 * MiB, MiB);
    ScratchDir joined(dir.Path(), "\\joined");
    std::string output = joined.Path() + "\\movie.avi";
    ScriptedMergeHost host(set.Path(1), "3", joined.Path());
    LoadDigests(host, set.Descriptor());
    host.stopAtLogLines = 2;  // piece 1's line and the empty line after it

    MergeResult result = RunMerge(host);

    EXPECT_EQ(MergeOutcome::stopped, result.outcome);
    EXPECT_TRUE(Holds(output, set.Piece(1)));
    EXPECT_TRUE(IsClosed(output));
    EXPECT_EQ(PiecesLog(set, 1, 1, true).Line(Ending(kStopped, 1, 3)).lines, MaskTimings(host.log, kTiming));
    // The next piece is named before the stop that comes before its first block.
    EXPECT_EQ(With(Merging(1, 2, false), StatusEnding(kStopped, 1, 3)), host.statuses);
    EXPECT_EQ(1, host.endings);
    EXPECT_TRUE(host.boxes.empty());
}

// A host that asks the job to stop once so many bytes are reported.
class StopAtBytesHost : public ScriptedMergeHost {
public:
    using ScriptedMergeHost::ScriptedMergeHost;
    // Compared with the first number of the latest progress report, the bytes done so far.
    uint64_t stopAtBytes = 0;
    // Before the first report there is nothing to compare, so the job is allowed to start even
    // with stopAtBytes at 0.
    bool IsStopRequested() override { return !bytes.empty() && bytes.back().first >= stopAtBytes; }
};

TEST(MergeWorker, AStopAfterThePiecesLastBlockComesBeforeItIsJoined)
{
    // One stream looks at the host before every read, the one that finds
    // the piece's end too: stopped there, the piece is not joined.
    LaneLimit limit(1);
    TempDir dir;
    MovieSet set = MoviePieces(dir, 3 * MiB, MiB);
    ScratchDir joined(dir.Path(), "\\joined");
    std::string output = joined.Path() + "\\movie.avi";
    StopAtBytesHost host(set.Path(1), "3", joined.Path());
    LoadDigests(host, set.Descriptor());
    // The whole length of piece 1. Its last byte has been reported when the stop is seen, but the
    // read that would find its end has not been made.
    host.stopAtBytes = MiB;

    MergeResult result = RunMerge(host);

    EXPECT_EQ(MergeOutcome::stopped, result.outcome);
    // The megabyte that was written does not count as a piece, so the output holds nothing whole
    // and is taken away, with the ending that says so.
    EXPECT_EQ(0, result.piecesJoined);
    EXPECT_FALSE(FileExists(output));
    EXPECT_EQ(std::vector<std::string>{EndingRemoved(kStopped, 3)}, MaskTimings(host.log, kTiming));
    EXPECT_EQ(0, host.steps);
}

TEST(MergeWorker, AStopRequestComesBeforeAPrompt)
{
    TempDir dir;
    MovieSet set = MoviePieces(dir, 2500, 1000);
    ASSERT_TRUE(DeleteFileW(Wide(set.Path(2)).c_str()));
    ScratchDir joined(dir.Path(), "\\joined");
    std::string output = joined.Path() + "\\movie.avi";
    ScriptedMergeHost host(set.Path(1), "3", joined.Path());
    // Piece 1 takes two log lines, so the stop is asked for just before the missing piece 2 would
    // bring its prompt.
    host.stopAtLogLines = 2;
    // An answer is ready, so that nothing but the stop keeps the prompt from being used.
    host.nextPieceAnswers = {{IDOK, set.Path(1)}};

    EXPECT_EQ(MergeOutcome::stopped, RunMerge(host).outcome);

    // A user who has asked for a stop must not be held up by a dialog first.
    EXPECT_TRUE(host.nextPieceAsked.empty());
    EXPECT_TRUE(Holds(output, set.Piece(1)));
    EXPECT_EQ(PiecesLog(set, 1, 1, false).Line(Ending(kStopped, 1, 3)).lines, MaskTimings(host.log, kTiming));
    EXPECT_EQ(1, host.endings);
}

// A host that, asked for a missing piece, first has another program's file
// fill the disk (the test's `fill`), then answers as scripted.
class FillingHost : public ScriptedMergeHost {
public:
    using ScriptedMergeHost::ScriptedMergeHost;
    std::function<void()> fill;
    bool AskNextPiece(std::string& path) override
    {
        // Filled once, at the first prompt, then forgotten: a second prompt must not try to take
        // space again. The disk is full before the answer goes back, so the job cannot notice in
        // between.
        if (fill) {
            fill();
            fill = nullptr;
        }
        return ScriptedMergeHost::AskNextPiece(path);
    }
};

// ---------------------------------------------------------------------------
// A full destination disk. W: is a 1 MiB disk of its own; one test does
// all its cases, in turn, since the tests run side by side.

TEST(MergeWorker, AFullDiskAsksToAbortRetryOrIgnore)
{
    ULARGE_INTEGER available, total;
    // Three reasons to skip: no drive W:, one larger than 2 MiB, or one smaller than 512 KiB. The
    // cases below fill the whole disk and make pieces as large as its free space, which must not
    // happen on a real one.
    if (!GetDiskFreeSpaceExW(Wide("W:\\").c_str(), &available, &total, nullptr) || total.QuadPart > 2 * MiB ||
        total.QuadPart < MiB / 2)
        GTEST_SKIP() << "drive W: is not the 1 MiB test disk";
    const RecordedBox diskFull = {"磁碟 W: 空間不足!", kDiskFullType};
    TempDir dir;

    {
        // A block takes the disk when it fits exactly, and the empty read
        // that ends a piece asks nothing.
        SCOPED_TRACE("a piece that fills the disk exactly");
        // Each case has its directory in a block of its own, so it is given up before the next
        // case measures the free space.
        ScratchDir out("W:\\", "merge-full");
        ASSERT_TRUE(out.Ok());
        // Measured after the directory is made, so that whatever the directory takes is already
        // off.
        uint64_t free = FreeBytes("W:\\");
        ASSERT_GT(free, 64u << 10);
        // One piece exactly as long as the free space. The set itself lies in the temporary
        // directory, not on W:, or it would take the room it is meant to fill.
        MovieSet set = SplitInto(dir / "exact", dir / "movie.avi", static_cast<size_t>(free),
                                 static_cast<uint32_t>(free), 5);
        ASSERT_EQ(1u, set.count);
        std::string output = out.Path() + "\\movie.avi";
        ScriptedMergeHost host(set.Path(1), "1", out.Path());
        LoadDigests(host, set.Descriptor());

        EXPECT_EQ(MergeOutcome::completed, RunMerge(host).outcome);

        EXPECT_TRUE(host.boxes.empty());
        EXPECT_TRUE(Holds(output, set.source));
    }
    {
        SCOPED_TRACE("Retry twice, then Abort");
        ScratchDir out("W:\\", "merge-full");
        ASSERT_TRUE(out.Ok());
        // Piece 1 leaves the disk with nothing free: piece 2's first block
        // does not fit (Retry, Retry, then Abort).
        uint64_t free = FreeBytes("W:\\");
        ASSERT_GT(free, 64u << 10);
        // The piece size is one byte less than the free space, and the source is 1000 bytes longer
        // than that. With 900,000 bytes free, piece 1 has 899,999 and piece 2 has 1000.
        MovieSet set = SplitInto(dir / "retry", dir / "movie.avi", static_cast<size_t>(free - 1) + 1000,
                                 static_cast<uint32_t>(free - 1), 6);
        ASSERT_EQ(2u, set.count);
        std::string output = out.Path() + "\\movie.avi";
        ScriptedMergeHost host(set.Path(1), "2", out.Path());
        // Retry looks at the disk again. Nothing has changed, so the same box comes back twice
        // before Abort ends the merge: three boxes for three answers.
        host.boxAnswers = {IDRETRY, IDRETRY, IDABORT};

        // Run through the worker and not RunMerge, to see its return value for an aborted merge as
        // well.
        EXPECT_EQ(2u, MergeWorker(static_cast<IMergeHost*>(&host)));

        EXPECT_EQ((std::vector<RecordedBox>{diskFull, diskFull, diskFull}), host.boxes);
        EXPECT_TRUE(Holds(output, set.Piece(1)));
        EXPECT_TRUE(IsClosed(output));
        EXPECT_EQ(PiecesLog(set, 1, 1, false).Line(Ending(kAborted, 1, 2)).lines,
                  MaskTimings(host.log, kTiming));
        EXPECT_EQ(With(Merging(1, 2, false), StatusEnding(kAborted, 1, 2)), host.statuses);
        EXPECT_EQ(1, host.steps);
        EXPECT_EQ(1, host.endings);
    }

    TempDir large;
    // One piece of 2 MiB, more than the 1 MiB disk can take. The next three cases share it and
    // differ in what is answered and what lay in the output.
    MovieSet set = SplitInto(large / "pieces", large / "movie.avi", 2 * MiB, 2 * MiB, 7);
    {
        // An output this merge created and wrote nothing whole into is removed.
        SCOPED_TRACE("Abort at once");
        ScratchDir out("W:\\", "merge-full");
        ASSERT_TRUE(out.Ok());
        std::string output = out.Path() + "\\movie.avi";
        ScriptedMergeHost host(set.Path(1), "1", out.Path());
        LoadDigests(host, set.Descriptor());
        // Abort at the first box, before a byte of the piece is in: the outcome is aborted, not a
        // file error.
        host.boxAnswers = {IDABORT};

        EXPECT_EQ(MergeOutcome::aborted, RunMerge(host).outcome);

        EXPECT_EQ(std::vector<RecordedBox>{diskFull}, host.boxes);
        EXPECT_FALSE(FileExists(output));
        EXPECT_EQ(std::vector<std::string>{EndingRemoved(kAborted, 1)}, host.log);
        EXPECT_EQ(1, host.endings);
    }
    {
        SCOPED_TRACE("Ignore, and the write fails");
        ScratchDir out("W:\\", "merge-full");
        ASSERT_TRUE(out.Ok());
        std::string output = out.Path() + "\\movie.avi";
        ScriptedMergeHost host(set.Path(1), "1", out.Path());
        LoadDigests(host, set.Descriptor());
        // Ignore lets the write go ahead. It then meets the full disk, so a second box with the
        // write's own error follows and the outcome is a file error.
        host.boxAnswers = {IDIGNORE};

        EXPECT_EQ(MergeOutcome::fileError, RunMerge(host).outcome);

        // The file the write failed in is the output under its marked name.
        const RecordedBox report = Report("當存取 " + output + ".tarv-part 時磁碟空間已滿.");
        EXPECT_EQ((std::vector<RecordedBox>{diskFull, report}), host.boxes);
        EXPECT_EQ(std::vector<std::string>{EndingRemoved(kAborted, 1)}, host.log);
        // The beginning of the piece that did not fit is not left behind.
        EXPECT_FALSE(FileExists(output));
    }
    {
        // Appending to an output that held data keeps that data and cuts
        // back only what this merge could not finish.
        SCOPED_TRACE("Abort while appending");
        ScratchDir out("W:\\", "merge-full");
        ASSERT_TRUE(out.Ok());
        std::string output = out.Path() + "\\movie.avi";
        // Five bytes that were there before this merge. They are why the output is cut back to its
        // old length and not removed.
        WriteFileText(output, "older");
        ScriptedMergeHost host(set.Path(1), "1", out.Path());
        host.fileExistsAnswers = {IMergeHost::FileExistsAnswer::append};
        // Ignore again, so that the write really begins and there is something to cut back.
        host.boxAnswers = {IDIGNORE};

        EXPECT_EQ(MergeOutcome::fileError, RunMerge(host).outcome);

        EXPECT_EQ("older", ReadFileText(output));
        // The ending without the words about a removed output, because the file stays.
        EXPECT_EQ(std::vector<std::string>{Ending(kAborted, 0, 1)}, host.log);
    }
    // Pieces side by side fill the disk as one stream fills it: the box
    // comes at the same piece, and Abort leaves the same whole pieces.
    // Three pieces fit, the fourth does not.
    std::vector<std::vector<std::string>> logs;
    for (int lanes : {1, 4}) {
        SCOPED_TRACE("lanes " + std::to_string(lanes));
        LaneLimit limit(lanes);
        ScratchDir out("W:\\", "merge-lanes");
        ASSERT_TRUE(out.Ok());
        uint64_t free = FreeBytes("W:\\");
        // Pieces of two sevenths of the free space, less 8 KiB kept aside. With 1,000,000 bytes
        // free a piece has 283,373: three take 850,119, and a fourth would need 1,133,492 in all.
        uint32_t size = static_cast<uint32_t>((free - 8192) * 2 / 7);
        TempDir several;
        MovieSet six = SplitInto(several / "pieces", several / "movie.avi", 6 * size, size, 8);
        ASSERT_EQ(6u, six.count);
        std::string output = out.Path() + "\\movie.avi";
        ScriptedMergeHost host(six.Path(1), "6", out.Path());
        LoadDigests(host, six.Descriptor());
        host.boxAnswers = {IDABORT};

        MergeResult result = RunMerge(host);

        EXPECT_EQ(MergeOutcome::aborted, result.outcome);
        // Shows that the run really used the lanes it was allowed. Without this the second pass
        // could fall back to one stream and compare it with itself.
        EXPECT_EQ(lanes, result.lanes);
        EXPECT_EQ(std::vector<RecordedBox>{diskFull}, host.boxes);
        EXPECT_TRUE(Holds(output, six.Pieces(1, 3)));
        EXPECT_EQ(PiecesLog(six, 1, 3, true).Line(Ending(kAborted, 3, 6)).lines, MaskTimings(host.log, kTiming));
        // Piece 4 is named before the box asks about it, although it is not joined.
        EXPECT_EQ(With(Merging(1, 4, false), StatusEnding(kAborted, 3, 6)), host.statuses);
        // Keeps the statuses of both runs, to be compared with each other after the loop.
        logs.push_back(host.statuses);
    }
    EXPECT_EQ(logs[0], logs[1]);

    // Another program fills the disk while the merge waits for a missing
    // piece, after the watch last looked: the writes meet the full disk.
    // One lane's write fails as one stream's does; beside other lanes the
    // job turns into one stream and asks, as on a disk the watch saw full,
    // and Abort ends it there. Either way the pieces that fitted lie whole
    // under the output's own name.
    struct Filled {
        // The number of lanes decides how the job meets the full disk, so each row carries its own
        // outcome and its own box.
        int lanes;
        MergeOutcome outcome;
        bool asked;  // the full disk's box, else the write's error
    };
    for (const Filled& c : {Filled{1, MergeOutcome::fileError, false}, Filled{4, MergeOutcome::aborted, true}}) {
        SCOPED_TRACE("filled meanwhile, lanes " + std::to_string(c.lanes));
        LaneLimit limit(c.lanes);
        ScratchDir out("W:\\", "merge-filled");
        ASSERT_TRUE(out.Ok());
        // An eighth of the free space: the six pieces take three quarters of it, so the disk has
        // room for the whole set when the merge starts and no box comes early.
        uint32_t size = static_cast<uint32_t>(FreeBytes("W:\\") / 8);
        TempDir several;
        MovieSet six = SplitInto(several / "pieces", several / "movie.avi", 6 * size, size, 9);
        ASSERT_EQ(6u, six.count);
        std::string kept = several / "piece2.bin";
        // Taken out of the set so that the merge has to prompt for it. The prompt is the moment at
        // which the disk is filled.
        ASSERT_TRUE(MoveFileW(Wide(six.Path(2)).c_str(), Wide(kept).c_str()));
        std::string output = out.Path() + "\\movie.avi";
        FillingHost host(six.Path(1), "6", out.Path());
        LoadDigests(host, six.Descriptor());
        // The answer is the piece's usual path, where the file does not lie until `fill` has put
        // it back.
        host.nextPieceAnswers = {{IDOK, six.Path(2)}};
        host.boxAnswers = {IDABORT};
        // Room for piece 2 and half of piece 3, once piece 1 is in.
        host.fill = [&] {
            // Put back first, so that the answer holds when the host returns. An ASSERT in here
            // leaves only this lambda, not the test around it.
            ASSERT_TRUE(MoveFileW(Wide(kept).c_str(), Wide(six.Path(2)).c_str()));
            uint64_t free = FreeBytes("W:\\");
            // Keeps the subtraction below from going under zero, which in unsigned numbers would
            // ask for a huge filler.
            ASSERT_GT(free, 2u * size);
            // Leaves one and a half pieces free. With 700,000 bytes free and pieces of 100,000 the
            // filler takes 550,000, so piece 2 fits and piece 3 runs out of room half way.
            WriteFileBytes(out.Path() + "\\filler.bin", std::vector<unsigned char>(free - size - size / 2));
        };

        MergeResult result = RunMerge(host);

        EXPECT_EQ(c.outcome, result.outcome);
        const RecordedBox writeFailed = Report("當存取 " + output + ".tarv-part 時磁碟空間已滿.");
        // One box in either case: the question about the full disk beside other lanes, the report
        // of the failed write with a single one. The report names the output with its mark, as the
        // file still had that name when the write failed.
        EXPECT_EQ(std::vector<RecordedBox>{c.asked ? diskFull : writeFailed}, host.boxes);
        EXPECT_TRUE(Holds(output, six.Pieces(1, 2)));
        // The half of piece 3 has been cut off, so what is left is proved and the mark is no
        // longer needed.
        EXPECT_FALSE(FileExists(output + ".tarv-part"));
        EXPECT_EQ(PiecesLog(six, 1, 2, true).Line(Ending(kAborted, 2, 6)).lines, MaskTimings(host.log, kTiming));
    }
}

}  // namespace
