// A merge onto an output that holds part of the set: under its marked name
// as a killed merge leaves it, or under its own name as a stopped one does.
// What is proved stays, what is wrong or missing is written, and the output
// takes its own name only when nothing unproved lies under it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/MergeWorker.h"
#include "engine/SplitWorker.h"
#include "framework/FileException.h"
#include "pieces/Descriptor.h"
#include "tests/LaneLimit.h"
#include "tests/ScriptedMergeHost.h"
#include "tests/ScriptedSplitHost.h"
#include "tests/TestFiles.h"

namespace {

using Answer = IMergeHost::FileExistsAnswer;
const uint32_t kPieceSize = 64 * 1024;
const char kAllOk[] = "Success. All Checked OK.";
const char kKept[] = ", kept as the output held it";

// Five pieces of 64 KiB and a short sixth, split by the real split into
// <dir>\pieces; the output goes to <dir>\out.
struct ResumeSet {
    TempDir dir;
    std::vector<unsigned char> source = PatternBytes(5 * kPieceSize + 1000, 11);
    std::string pieces = dir / "pieces";
    std::string out = dir / "out";
    std::string output = dir / "out\\movie.avi";
    std::string marked = output + ".tarv-part";
    static const unsigned kCount = 6;

    ResumeSet()
    {
        CreateDirectoryW(Wide(pieces).c_str(), nullptr);
        CreateDirectoryW(Wide(out).c_str(), nullptr);
        WriteFileBytes(dir / "movie.avi", source);
        ScriptedSplitHost split(dir / "movie.avi", pieces, kPieceSize);
        EXPECT_EQ(SplitOutcome::completed, RunSplit(split).outcome);
        DeleteFileW(Wide(dir / "movie.avi").c_str());
    }
    std::string Piece(unsigned n) const { return pieces + "\\" + PieceName("movie.avi", n); }
    // The source's bytes from piece `from` on, `length` of them.
    std::vector<unsigned char> Bytes(unsigned from, size_t length) const
    {
        size_t begin = static_cast<size_t>(from - 1) * kPieceSize;
        return std::vector<unsigned char>(source.begin() + begin, source.begin() + begin + length);
    }
    // A host that merges the whole set, with the descriptor's digests.
    void Ready(ScriptedMergeHost& host) const
    {
        int count = 0;
        char* digests = nullptr;
        LoadDigestTable((pieces + "\\movie.avi.tarv.ini").c_str(), &count, &digests);
        host.digests.assign(digests, static_cast<size_t>(count) * 32);
        host.digestCount = count;
        FreeDigestTable(digests);
        host.sourceLength = static_cast<int64_t>(source.size());
    }
};

// The log lines that say what a resume did with each piece.
struct PieceFates {
    std::vector<int> kept, rewritten;
    std::string resumed;
};
PieceFates FatesIn(const std::vector<std::string>& log)
{
    PieceFates fates;
    for (const std::string& line : log) {
        for (unsigned n = 1; n <= ResumeSet::kCount; ++n) {
            std::string name = PieceName("movie.avi", n);
            if (line.find(name) == std::string::npos)
                continue;
            if (line.size() > strlen(kKept) && line.compare(line.size() - strlen(kKept), strlen(kKept), kKept) == 0)
                fates.kept.push_back(static_cast<int>(n));
            if (line.find("did not match its digests: written again") != std::string::npos)
                fates.rewritten.push_back(static_cast<int>(n));
        }
        if (line.rfind("Resumed: ", 0) == 0)
            fates.resumed = line;
    }
    return fates;
}

std::vector<unsigned char> Zeros(size_t n) { return std::vector<unsigned char>(n, 0); }

std::vector<unsigned char> Cat(std::vector<unsigned char> a, const std::vector<unsigned char>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What a merge killed while its lanes wrote leaves: the whole pieces, a
// piece begun (zeros where its lane had not yet written), and pieces
// written ahead of it.
std::vector<unsigned char> KilledOutput(const ResumeSet& set)
{
    std::vector<unsigned char> bytes = set.Bytes(1, 2 * kPieceSize);             // 1, 2 whole
    bytes = Cat(bytes, set.Bytes(3, 1000));                                     // 3 begun...
    bytes = Cat(bytes, Zeros(kPieceSize - 1000));                               // ...the rest a hole
    bytes = Cat(bytes, set.Bytes(4, kPieceSize));                               // 4 whole
    bytes = Cat(bytes, Zeros(kPieceSize / 2));                                  // 5 a hole, cut short
    return bytes;
}

TEST(MergeResume, AKilledMergesMarkedOutputKeepsWhatItsDigestsProveAndWritesTheRest)
{
    for (int lanes : {1, 4}) {
        SCOPED_TRACE("lanes " + std::to_string(lanes));
        LaneLimit limit(lanes);
        for (Answer answer : {Answer::resume, Answer::append}) {
            SCOPED_TRACE(answer == Answer::resume ? "resume" : "append");
            ResumeSet set;
            WriteFileBytes(set.marked, KilledOutput(set));
            ScriptedMergeHost host(set.Piece(1), "6", set.out);
            set.Ready(host);
            host.fileExistsAnswers = {answer};

            MergeResult result = RunMerge(host);

            EXPECT_EQ(MergeOutcome::completed, result.outcome);
            EXPECT_EQ(0, result.failedChecks);
            EXPECT_EQ(3, result.piecesKept);
            EXPECT_EQ(set.source, ReadFileBytes(set.output));
            EXPECT_FALSE(FileExists(set.marked));
            // The prompt names the file that is there.
            ASSERT_EQ(1u, host.fileExistsTexts.size());
            EXPECT_NE(std::string::npos, host.fileExistsTexts[0].find(set.marked));
            PieceFates fates = FatesIn(host.log);
            EXPECT_EQ((std::vector<int>{1, 2, 4}), fates.kept);
            EXPECT_EQ((std::vector<int>{3}), fates.rewritten);  // 5 lay past the end, 6 was not there
            EXPECT_EQ("Resumed: 3 piece(s) kept as the output held them, 3 written.", fates.resumed);
            ASSERT_FALSE(host.log.empty());
            EXPECT_EQ("File \"" + set.output + "\" Saved.\n", host.log.back());
            EXPECT_EQ(kAllOk, host.log[host.log.size() - 2]);
        }
    }
}

// A resume needs only the pieces that the output does not hold whole; one
// that it holds wrong and that is not there is asked for, and written from
// what the user gives.
TEST(MergeResume, APieceTheOutputHoldsNeedsNoFileAndOneItHoldsWrongIsAskedFor)
{
    ResumeSet set;
    std::vector<unsigned char> bytes = set.source;
    bytes[2 * kPieceSize + 7] ^= 0x40;  // piece 3 damaged
    WriteFileBytes(set.marked, bytes);
    ScratchDir elsewhere(set.dir.Path(), "\\disc");
    std::string given = elsewhere.Path() + "\\movie.avi.003";
    ASSERT_TRUE(MoveFileW(Wide(set.Piece(3)).c_str(), Wide(given).c_str()));
    ASSERT_TRUE(DeleteFileW(Wide(set.Piece(2)).c_str()));  // held whole by the output

    struct {
        const char* what;
        bool gives;
    } cases[] = {{"the piece is given", true}, {"the prompt is cancelled", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(set.marked, bytes);
        DeleteFileW(Wide(set.output).c_str());
        ScriptedMergeHost host(set.Piece(1), "6", set.out);
        set.Ready(host);
        host.fileExistsAnswers = {Answer::resume};
        if (c.gives)
            host.nextPieceAnswers = {{IDOK, given}};

        MergeResult result = RunMerge(host);

        EXPECT_EQ(std::vector<std::string>{set.Piece(3)}, host.nextPieceAsked);
        if (c.gives) {
            EXPECT_EQ(MergeOutcome::completed, result.outcome);
            EXPECT_EQ(set.source, ReadFileBytes(set.output));
            EXPECT_FALSE(FileExists(set.marked));
            PieceFates fates = FatesIn(host.log);
            EXPECT_EQ((std::vector<int>{1, 2, 4, 5, 6}), fates.kept);
            EXPECT_EQ((std::vector<int>{3}), fates.rewritten);
            EXPECT_EQ(kAllOk, host.log[host.log.size() - 2]);
        } else {
            // Nothing it held is lost, and what is not proved keeps its mark.
            EXPECT_EQ(MergeOutcome::cancelled, result.outcome);
            EXPECT_EQ(bytes, ReadFileBytes(set.marked));
            EXPECT_FALSE(FileExists(set.output));
            EXPECT_NE(host.log.end(), std::find(host.log.begin(), host.log.end(),
                                                "The output stays as " + set.marked +
                                                    ": it holds bytes that no digest has proved yet. Resume the "
                                                    "merge to finish it."));
        }
    }
}

// How each ending leaves an output that held data: under which name, with
// which bytes.
TEST(MergeResume, AnEndingPartWayLeavesNothingUnprovedUnderTheOutputsName)
{
    // One stream: a stop asked after a log line comes before the next read.
    LaneLimit limit(1);
    ResumeSet set;
    std::vector<unsigned char> twoPieces = set.Bytes(1, 2 * kPieceSize);
    std::vector<unsigned char> other(5000, 'x');
    struct Case {
        const char* what;
        bool marked;                       // what is there lies under the marked name
        std::vector<unsigned char> before;
        Answer answer;
        size_t stopAt;                     // log lines; 0: the merge runs to its end
        MergeOutcome outcome;
        bool named;                        // afterwards under the output's name, else marked
        std::vector<unsigned char> after;
    } cases[] = {
        // A stopped merge's output, resumed: whole when it ends...
        {"partial, resumed", false, twoPieces, Answer::append, 0, MergeOutcome::completed, true, set.source},
        // ...and as it was when stopped at once: its own file, unchanged.
        {"partial, stopped at once", false, twoPieces, Answer::resume, 1, MergeOutcome::stopped, true, twoPieces},
        // A killed merge's output stopped at once keeps its mark.
        {"marked, stopped at once", true, KilledOutput(set), Answer::resume, 1, MergeOutcome::stopped, false,
         KilledOutput(set)},
        // Overwrite gives up what was there: stopped after its first piece,
        // the output holds that piece, under its own name.
        {"marked, overwritten, stopped", true, KilledOutput(set), Answer::overwrite, 1, MergeOutcome::stopped, true,
         set.Bytes(1, kPieceSize)},
        // The user's own file: Append puts the set after it, as always.
        {"another file, appended", false, other, Answer::append, 0, MergeOutcome::completed, true,
         Cat(other, set.source)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(Wide(set.output).c_str());
        DeleteFileW(Wide(set.marked).c_str());
        WriteFileBytes(c.marked ? set.marked : set.output, c.before);
        ScriptedMergeHost host(set.Piece(1), "6", set.out);
        set.Ready(host);
        host.fileExistsAnswers = {c.answer};
        host.stopAtLogLines = c.stopAt;

        MergeResult result = RunMerge(host);

        EXPECT_EQ(c.outcome, result.outcome);
        EXPECT_EQ(c.named, FileExists(set.output));
        EXPECT_EQ(!c.named, FileExists(set.marked));
        EXPECT_TRUE(c.after == ReadFileBytes(c.named ? set.output : set.marked));
    }
}

// Without the pieces' digests nothing could prove what the output holds.
TEST(MergeResume, WithoutDigestsAResumeAndAMarkedOutputAreRefused)
{
    ResumeSet set;
    struct {
        const char* what;
        bool marked;
        Answer answer;
        const char* box;
    } cases[] = {
        {"resume asked", false, Answer::resume,
         "沒有分割檔的 MD5 資料, 無法檢查輸出檔中已有的分割檔: 不能接續合併."},
        {"marked output appended to", true, Answer::append, nullptr},
    };
    std::vector<unsigned char> before = set.Bytes(1, kPieceSize);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(Wide(set.output).c_str());
        DeleteFileW(Wide(set.marked).c_str());
        std::string there = c.marked ? set.marked : set.output;
        WriteFileBytes(there, before);
        ScriptedMergeHost host(set.Piece(1), "6", set.out);  // no digests loaded
        host.fileExistsAnswers = {c.answer};

        MergeResult result = RunMerge(host);

        EXPECT_EQ(MergeOutcome::refused, result.outcome);
        std::string box = c.box != nullptr ? c.box
                                           : "輸出檔 " + set.marked +
                                                 " 是沒有完成的合併留下的. 沒有分割檔的 MD5 資料, 無法檢查其中的分割檔, "
                                                 "不能接續: 請選擇覆蓋.";
        EXPECT_EQ(std::vector<RecordedBox>{(RecordedBox{box, MB_OK})}, host.boxes);
        EXPECT_EQ(before, ReadFileBytes(there));
        EXPECT_FALSE(FileExists(c.marked ? set.output : set.marked));
    }
}

// A directory under the output's name is refused before any piece is
// read, as opening it always was, and nothing is made beside it.
TEST(MergeResume, ADirectoryUnderTheOutputsNameIsRefusedBeforeAnyWork)
{
    ResumeSet set;
    ASSERT_TRUE(CreateDirectoryW(Wide(set.output).c_str(), nullptr));
    ScriptedMergeHost host(set.Piece(1), "6", set.out);
    set.Ready(host);

    MergeResult result = RunMerge(host);

    EXPECT_EQ(MergeOutcome::fileError, result.outcome);
    EXPECT_EQ(std::vector<RecordedBox>{(RecordedBox{
                  CFileException(CFileException::isDirectory, ERROR_ACCESS_DENIED, set.output.c_str()).ReportText(),
                  MB_OK})},
              host.boxes);
    EXPECT_EQ(0, result.piecesJoined);
    EXPECT_FALSE(FileExists(set.marked));
}

// The user's own file that the set is appended to never moves to the
// marked name, where a later resume would take its bytes for a killed
// merge's: it is written where it is, one piece after the other, so that
// a kill leaves the user's bytes and then a prefix of the set.
TEST(MergeResume, AppendingToTheUsersOwnFileWritesItWhereItIsInOneStream)
{
    LaneLimit limit(4);
    ResumeSet set;
    std::vector<unsigned char> other(5000, 'x');
    WriteFileBytes(set.output, other);
    ScratchDir elsewhere(set.dir.Path(), "\\disc");
    std::string given = elsewhere.Path() + "\\movie.avi.003";
    ASSERT_TRUE(MoveFileW(Wide(set.Piece(3)).c_str(), Wide(given).c_str()));
    struct WatchingHost : ScriptedMergeHost {
        using ScriptedMergeHost::ScriptedMergeHost;
        std::string output;
        uint64_t atPrompt = 0;  // the output is its writer's alone: only its size is seen
        bool markedAtPrompt = true;
        bool AskNextPiece(std::string& path) override
        {
            atPrompt = FileSize(output);
            markedAtPrompt = FileExists(output + ".tarv-part");
            return ScriptedMergeHost::AskNextPiece(path);
        }
    } host(set.Piece(1), "6", set.out);
    host.output = set.output;
    set.Ready(host);
    host.fileExistsAnswers = {Answer::append};
    host.nextPieceAnswers = {{IDOK, given}};

    MergeResult result = RunMerge(host);

    EXPECT_EQ(MergeOutcome::completed, result.outcome);
    EXPECT_EQ(1, result.lanes);
    EXPECT_FALSE(host.markedAtPrompt);
    EXPECT_EQ(other.size() + 2 * kPieceSize, host.atPrompt);
    EXPECT_TRUE(Cat(other, set.source) == ReadFileBytes(set.output));
    EXPECT_FALSE(FileExists(set.marked));
}

// A piece that lies in the output only takes the length of the pieces
// around it; the set's last piece is shorter, and says nothing of the
// others' but through the source's length.
TEST(MergeResume, TheShortLastPieceDoesNotGiveTheLengthOfAPieceThatIsNotThere)
{
    for (int lanes : {1, 4}) {
        SCOPED_TRACE("lanes " + std::to_string(lanes));
        LaneLimit limit(lanes);
        struct {
            const char* what;
            bool length;  // the set gives the source's length
        } cases[] = {{"with the source's length", true}, {"without it", false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            ResumeSet set;
            WriteFileBytes(set.marked, set.source);
            for (unsigned n = 1; n < ResumeSet::kCount; ++n)
                ASSERT_TRUE(DeleteFileW(Wide(set.Piece(n)).c_str()));
            ScriptedMergeHost host(set.Piece(1), "6", set.out);
            set.Ready(host);
            if (!c.length)
                host.sourceLength = -1;
            host.fileExistsAnswers = {Answer::resume};

            MergeResult result = RunMerge(host);

            if (c.length) {
                // The others are as long as the source's length and the last piece make them.
                EXPECT_EQ(MergeOutcome::completed, result.outcome);
                EXPECT_EQ(set.source, ReadFileBytes(set.output));
                EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), FatesIn(host.log).kept);
                EXPECT_TRUE(host.nextPieceAsked.empty());
            } else {
                // Nothing tells: the first piece is asked for, and the
                // output keeps every byte it held.
                EXPECT_EQ(MergeOutcome::cancelled, result.outcome);
                EXPECT_EQ(std::vector<std::string>{set.Piece(1)}, host.nextPieceAsked);
                EXPECT_EQ(set.source, ReadFileBytes(set.marked));
                EXPECT_FALSE(FileExists(set.output));
            }
        }
    }
}

// A file that another program holds open, letting it be renamed but not
// written, stays under its own name as it was; the report names it.
TEST(MergeResume, AnOutputThatCannotBeOpenedStaysUnderItsOwnName)
{
    ResumeSet set;
    std::vector<unsigned char> before = set.Bytes(1, kPieceSize);
    WriteFileBytes(set.output, before);
    for (Answer answer : {Answer::overwrite, Answer::append, Answer::resume}) {
        SCOPED_TRACE(answer == Answer::overwrite ? "overwrite" : answer == Answer::append ? "append" : "resume");
        HANDLE held = CreateFileW(Wide(set.output).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        ScriptedMergeHost host(set.Piece(1), "6", set.out);
        set.Ready(host);
        host.fileExistsAnswers = {answer};

        MergeResult result = RunMerge(host);
        CloseHandle(held);

        EXPECT_EQ(MergeOutcome::fileError, result.outcome);
        EXPECT_EQ(before, ReadFileBytes(set.output));
        EXPECT_FALSE(FileExists(set.marked));
        ASSERT_EQ(1u, host.boxes.size());
        EXPECT_EQ(
            CFileException(CFileException::sharingViolation, ERROR_SHARING_VIOLATION, set.output.c_str()).ReportText(),
            host.boxes[0].text);
        // Each answer starts from the file under its own name.
        if (FileExists(set.marked) && !FileExists(set.output))
            MoveFileW(Wide(set.marked).c_str(), Wide(set.output).c_str());
    }
}

// A marked file that the system will not let the merge read is reported
// as the system refuses it, not taken for another file.
TEST(MergeResume, AMarkedFileThatCannotBeReadIsReportedWithItsCause)
{
    ResumeSet set;
    WriteFileBytes(set.marked, set.Bytes(1, kPieceSize));
    HANDLE held = CreateFileW(Wide(set.marked).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    ScriptedMergeHost host(set.Piece(1), "6", set.out);
    set.Ready(host);
    host.fileExistsAnswers = {Answer::append};

    MergeResult result = RunMerge(host);
    CloseHandle(held);

    EXPECT_EQ(MergeOutcome::fileError, result.outcome);
    EXPECT_EQ(std::vector<RecordedBox>{(RecordedBox{
                  CFileException(CFileException::sharingViolation, ERROR_SHARING_VIOLATION, set.marked.c_str())
                      .ReportText(),
                  MB_OK})},
              host.boxes);
    EXPECT_EQ(set.Bytes(1, kPieceSize), ReadFileBytes(set.marked));
    EXPECT_FALSE(FileExists(set.output));
}

// An empty file under the output's own name hides nothing: what a killed
// merge left under the marked name beside it is asked about, stays when
// the question is cancelled and is resumed on Append, even where the
// pieces it holds are gone.
TEST(MergeResume, AnEmptyFileUnderTheOutputsNameDoesNotHideTheMarkedOne)
{
    for (bool append : {false, true}) {
        SCOPED_TRACE(append ? "appended to" : "cancelled");
        ResumeSet set;
        WriteFileBytes(set.marked, KilledOutput(set));
        WriteFileBytes(set.output, {});
        ASSERT_TRUE(DeleteFileW(Wide(set.Piece(2)).c_str()));
        ScriptedMergeHost host(set.Piece(1), "6", set.out);
        set.Ready(host);
        if (append)
            host.fileExistsAnswers = {Answer::append};

        MergeResult result = RunMerge(host);

        ASSERT_EQ(1u, host.fileExistsTexts.size());
        EXPECT_NE(std::string::npos, host.fileExistsTexts[0].find(set.marked));
        if (append) {
            EXPECT_EQ(MergeOutcome::completed, result.outcome);
            EXPECT_EQ((std::vector<int>{1, 2, 4}), FatesIn(host.log).kept);
            EXPECT_EQ(set.source, ReadFileBytes(set.output));
            EXPECT_FALSE(FileExists(set.marked));
        } else {
            EXPECT_EQ(MergeOutcome::cancelled, result.outcome);
            EXPECT_EQ(KilledOutput(set), ReadFileBytes(set.marked));
            EXPECT_EQ(std::vector<unsigned char>{}, ReadFileBytes(set.output));
        }
    }
}

// A piece whose copy in the output is read, found wrong and then written
// from its file counts once in the bytes done: the whole length is reached
// only by the last report.
TEST(MergeResume, APieceReadBackAndWrittenAgainCountsOnceInTheBytesDone)
{
    for (int lanes : {1, 4}) {
        SCOPED_TRACE("lanes " + std::to_string(lanes));
        LaneLimit limit(lanes);
        ResumeSet set;
        std::vector<unsigned char> damaged = set.source;
        for (size_t at = 100; at < damaged.size(); at += kPieceSize)
            damaged[at] ^= 0x01;  // every piece wrong
        WriteFileBytes(set.marked, damaged);
        ScriptedMergeHost host(set.Piece(1), "6", set.out);
        set.Ready(host);
        host.fileExistsAnswers = {Answer::resume};

        MergeResult result = RunMerge(host);

        EXPECT_EQ(MergeOutcome::completed, result.outcome);
        EXPECT_EQ(set.source, ReadFileBytes(set.output));
        EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), FatesIn(host.log).rewritten);
        uint64_t whole = set.source.size();
        ASSERT_FALSE(host.bytes.empty());
        EXPECT_EQ(std::make_pair(whole, whole), host.bytes.back());
        EXPECT_EQ(1, std::count_if(host.bytes.begin(), host.bytes.end(),
                                   [](const std::pair<uint64_t, uint64_t>& b) { return b.first == b.second; }));
    }
}

}  // namespace
