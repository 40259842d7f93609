// Pieces side by side: every job run with lanes and as one stream gives the
// same bytes, the same logs in the same order and the same endings; media
// other than fixed disks take one stream.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/DigestWorker.h"
#include "engine/MergeWorker.h"
#include "engine/SplitWorker.h"
#include "engine/VerifyWorker.h"
#include "framework/Path.h"
#include "framework/Utf8.h"
#include "pieces/Descriptor.h"
#include "tests/LaneLimit.h"
#include "tests/RecordingDigestHost.h"
#include "tests/ScriptedMergeHost.h"
#include "tests/ScriptedSplitHost.h"
#include "tests/ScriptedVerifyHost.h"
#include "tests/TestFiles.h"

namespace {

const uint32_t MiB = 1 << 20;
const char kTiming[] = "[timing]";

// Everything a job leaves and says, to compare one run with another.
struct SplitRun {
    SplitResult result;
    std::vector<std::string> files;                   // the destination's names
    std::vector<std::vector<unsigned char>> contents; // in the same order
    std::vector<std::string> statuses;
    std::vector<RecordedBox> boxes;
};

SplitRun RunSplitWith(int lanes, const std::string& source, const std::string& dest, uint32_t size)
{
    LaneLimit limit(lanes);
    ScriptedSplitHost host(source, dest, size);
    SplitRun run;
    run.result = RunSplit(host);
    run.files = ListDirectory(dest);
    for (const std::string& name : run.files)
        run.contents.push_back(ReadFileBytes(dest + "\\" + name));
    run.statuses = host.statuses;
    run.boxes = host.boxes;
    return run;
}

struct MergeRun {
    MergeResult result;
    bool outputThere;
    std::vector<unsigned char> output;
    std::vector<std::string> log;
    std::vector<std::string> statuses;
    std::vector<RecordedBox> boxes;
    int steps;
};

void LoadDigests(ScriptedMergeHost& host, const std::string& descriptor)
{
    int count = 0;
    char* digests = nullptr;
    LoadDigestTable(descriptor, &count, &digests);
    host.digests.assign(digests != nullptr ? digests : "", digests != nullptr ? static_cast<size_t>(count) * 32 : 0);
    host.digestCount = count;
    FreeDigestTable(digests);
}

MergeRun Finish(ScriptedMergeHost& host, const MergeResult& result, const std::string& output)
{
    MergeRun run;
    run.result = result;
    run.outputThere = FileExists(output);
    run.output = ReadFileBytes(output);
    run.log = MaskTimings(host.log, kTiming);
    run.statuses = host.statuses;
    run.boxes = host.boxes;
    run.steps = host.steps;
    return run;
}

MergeRun RunMergeWith(int lanes, const std::string& firstPiece, int count, const std::string& dest,
                      const std::string& descriptor)
{
    LaneLimit limit(lanes);
    ScriptedMergeHost host(firstPiece, std::to_string(count), dest);
    if (!descriptor.empty())
        LoadDigests(host, descriptor);
    MergeResult result = RunMerge(host);
    return Finish(host, result, dest + "\\" + DividePath(firstPiece).fname);
}

std::vector<std::string> VerifyLogWith(int lanes, const std::string& descriptor, int* usedLanes)
{
    LaneLimit limit(lanes);
    DescriptorHeader header;
    EXPECT_EQ(DescriptorStatus::ok, ReadDescriptorHeader(descriptor, &header));
    PieceSet set;
    std::string problem;
    EXPECT_EQ(SetStatus::ok, FindPieceSet(descriptor, &set, &problem)) << problem;
    std::string dir = descriptor.substr(0, descriptor.rfind('\\'));
    VerifyInputs inputs = {dir + "\\" + header.firstPiece, header.pieceCount, dir, &set};
    ScriptedVerifyHost host;
    VerifyResult result = RunVerify(inputs, host);
    *usedLanes = result.lanes;
    return MaskTimings(host.log, kTiming);
}

struct SetShape {
    const char* what;
    size_t length;
    uint32_t pieceSize;
};

// With four lanes a slice is 2.5 MiB: pieces of 6 MiB take three blocks each.
const SetShape kShapes[] = {
    {"more pieces than lanes, a multiple of the piece size", 12 * MiB, MiB},
    {"pieces of several blocks, the last one shorter", 20 * MiB + 12345, 6 * MiB},
    {"a last piece of one byte", 3 * MiB + 1, MiB},
    {"fewer pieces than lanes", 2 * MiB + 5, MiB + 3},
    {"one-byte pieces", 9, 1},
    {"one piece", 5000, MiB},
    {"an empty source", 0, MiB},
};

TEST(Lanes, EveryJobGivesTheSameBytesAndLinesAsOneStream)
{
    for (const SetShape& shape : kShapes) {
        SCOPED_TRACE(shape.what);
        TempDir dir;
        WriteFileBytes(dir / "movie.avi", PatternBytes(shape.length, 17));
        ScratchDir one(dir.Path(), "\\one"), four(dir.Path(), "\\four");
        const uint64_t count = PiecesFor(shape.length, shape.pieceSize);
        const int lanes = count < 4 ? static_cast<int>(count) : 4;

        SplitRun single = RunSplitWith(1, dir / "movie.avi", one.Path(), shape.pieceSize);
        SplitRun side = RunSplitWith(4, dir / "movie.avi", four.Path(), shape.pieceSize);
        EXPECT_EQ(SplitOutcome::completed, side.result.outcome);
        EXPECT_EQ(1, single.result.lanes);
        EXPECT_EQ(lanes, side.result.lanes);
        ASSERT_EQ(count + 1, side.files.size());
        EXPECT_EQ(single.files, side.files);
        EXPECT_TRUE(single.contents == side.contents);
        EXPECT_EQ(single.statuses, side.statuses);
        EXPECT_EQ(single.boxes, side.boxes);

        // Both sets merged both ways, every digest checked.
        const std::string descriptor = four.Path() + "\\movie.avi.tarv.ini";
        // Into one directory in turn, so that the logs name one output.
        ScratchDir out(dir.Path(), "\\out");
        MergeRun joinedOne = RunMergeWith(1, four.Path() + "\\movie.avi.001", static_cast<int>(count),
                                          out.Path(), descriptor);
        DeleteFileW(Wide(out.Path() + "\\movie.avi").c_str());
        MergeRun joinedFour = RunMergeWith(4, four.Path() + "\\movie.avi.001", static_cast<int>(count),
                                           out.Path(), descriptor);
        EXPECT_EQ(MergeOutcome::completed, joinedFour.result.outcome);
        EXPECT_EQ(0, joinedFour.result.failedChecks);
        EXPECT_EQ(lanes, joinedFour.result.lanes);
        EXPECT_EQ(ReadFileBytes(dir / "movie.avi"), joinedFour.output);
        EXPECT_EQ(joinedOne.output, joinedFour.output);
        EXPECT_EQ(joinedOne.log, joinedFour.log);
        EXPECT_EQ(joinedOne.statuses, joinedFour.statuses);
        EXPECT_EQ(static_cast<int>(count), joinedFour.steps);

        int usedOne = 0, usedFour = 0;
        std::vector<std::string> checkedOne = VerifyLogWith(1, descriptor, &usedOne);
        std::vector<std::string> checkedFour = VerifyLogWith(4, descriptor, &usedFour);
        EXPECT_EQ(checkedOne, checkedFour);
        EXPECT_EQ(lanes, usedFour);
        EXPECT_EQ("Success. All Checked OK.", checkedFour.back());

        std::vector<std::string> files;
        for (unsigned n = 1; n <= count; ++n)
            files.push_back(four.Path() + "\\" + PieceName("movie.avi", n));
        RecordingDigestHost digestsOne, digestsFour;
        {
            LaneLimit limit(1);
            RunDigests(files, 0, digestsOne);
        }
        LaneLimit limit(4);
        DigestResult listed = RunDigests(files, 0, digestsFour);
        EXPECT_EQ(digestsOne.lines, digestsFour.lines);
        EXPECT_EQ(static_cast<int>(count), listed.done);
        EXPECT_EQ(lanes, listed.lanes);
    }
}

// A piece whose bytes changed, in the middle of the lanes' work: its line
// says so in its turn, the pieces around it are checked and joined.
TEST(Lanes, ADamagedPieceInTheMiddleLaneIsFoundInItsTurn)
{
    TempDir dir;
    WriteFileBytes(dir / "movie.avi", PatternBytes(8 * MiB, 5));
    ScratchDir set(dir.Path(), "\\set");
    ASSERT_EQ(SplitOutcome::completed, RunSplitWith(4, dir / "movie.avi", set.Path(), MiB).result.outcome);
    std::vector<unsigned char> piece = ReadFileBytes(set.Path() + "\\movie.avi.004");
    piece[1000] ^= 0x40;
    WriteFileBytes(set.Path() + "\\movie.avi.004", piece);
    const std::string descriptor = set.Path() + "\\movie.avi.tarv.ini";

    ScratchDir out(dir.Path(), "\\out");
    MergeRun one = RunMergeWith(1, set.Path() + "\\movie.avi.001", 8, out.Path(), descriptor);
    DeleteFileW(Wide(out.Path() + "\\movie.avi").c_str());
    MergeRun four = RunMergeWith(4, set.Path() + "\\movie.avi.001", 8, out.Path(), descriptor);
    EXPECT_EQ(one.log, four.log);
    EXPECT_EQ(one.output, four.output);
    EXPECT_EQ(1, four.result.failedChecks);
    ASSERT_EQ(18u, four.log.size());
    for (size_t line = 0; line < 16; line += 2)
        EXPECT_EQ(line == 6 ? 0u : std::string::npos, four.log[line].find("MD5 FAILED")) << four.log[line];

    int used = 0;
    std::vector<std::string> checked = VerifyLogWith(4, descriptor, &used);
    EXPECT_EQ(VerifyLogWith(1, descriptor, &used), checked);
    ASSERT_EQ(9u, checked.size());
    EXPECT_EQ(0u, checked[3].find("MD5 FAILED : ")) << checked[3];
    EXPECT_NE(std::string::npos, checked[3].find("*" + set.Path() + "\\movie.avi.004 ,")) << checked[3];
}

// A stop while several lanes work keeps a run of whole pieces from the
// first, each listed; nothing the job began stays beside them.
TEST(Lanes, AStopWhileSeveralLanesWorkKeepsARunOfWholePieces)
{
    LaneLimit limit(4);
    TempDir dir;
    // Twenty pieces for four lanes: when the first is taken back, most are
    // still to come, however slow the machine.
    std::vector<unsigned char> bytes = PatternBytes(160 * MiB, 9);
    WriteFileBytes(dir / "a.bin", bytes);
    ScratchDir out(dir.Path(), "\\out");
    ScriptedSplitHost host(dir / "a.bin", out.Path(), 8 * MiB);
    host.stopAtProgress = 1;
    SplitResult result = RunSplit(host);
    EXPECT_EQ(SplitOutcome::stopped, result.outcome);
    EXPECT_EQ(4, result.lanes);
    ASSERT_LT(result.piecesWritten, 20u);

    std::vector<std::string> expected = {"a.bin.tarv.ini"};
    std::string lines;
    for (unsigned n = 1; n <= result.piecesWritten; ++n) {
        std::vector<unsigned char> piece(bytes.begin() + (n - 1) * 8 * MiB, bytes.begin() + n * 8 * MiB);
        EXPECT_EQ(piece, ReadFileBytes(out.Path() + "\\" + PieceName("a.bin", n)));
        expected.push_back(PieceName("a.bin", n));
        lines += Md5Hex(piece) + " *" + PieceName("a.bin", n) + "\r\n";
    }
    std::vector<std::string> names = ListDirectory(out.Path());
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, names);
    std::string descriptor = ReadFileText(out.Path() + "\\a.bin.tarv.ini");
    EXPECT_EQ(lines, descriptor.substr(descriptor.find("\r\n", descriptor.find("\r\n", descriptor.find("\r\n") + 2) + 2) + 2));

    // A merge stopped once a piece is logged holds exactly the pieces logged.
    ScratchDir set(dir.Path(), "\\set");
    ASSERT_EQ(SplitOutcome::completed, RunSplitWith(4, dir / "a.bin", set.Path(), 8 * MiB).result.outcome);
    ScratchDir joined(dir.Path(), "\\joined");
    ScriptedMergeHost merge(set.Path() + "\\a.bin.001", "20", joined.Path());
    LoadDigests(merge, set.Path() + "\\a.bin.tarv.ini");
    merge.stopAtLogLines = 2;
    MergeResult merged = RunMerge(merge);
    EXPECT_EQ(MergeOutcome::stopped, merged.outcome);
    ASSERT_GE(merged.piecesJoined, 1);
    ASSERT_LT(merged.piecesJoined, 20);
    std::vector<unsigned char> whole(bytes.begin(), bytes.begin() + merged.piecesJoined * 8 * MiB);
    EXPECT_EQ(whole, ReadFileBytes(joined.Path() + "\\a.bin"));
    EXPECT_EQ(static_cast<size_t>(2 * merged.piecesJoined + 1), merge.log.size());
}

// A piece that is missing after several present ones is asked for once
// every piece before it is joined, as one stream asks; the merge then goes
// on with the piece the user gave.
class AskingHost : public ScriptedMergeHost {
public:
    using ScriptedMergeHost::ScriptedMergeHost;
    std::string output;
    size_t logAtPrompt = 0;
    uint64_t outputAtPrompt = 0;
    bool namedAtPrompt = true;
    bool AskNextPiece(std::string& path) override
    {
        logAtPrompt = log.size();
        // Not whole yet: the output lies under its marked name only.
        outputAtPrompt = FileSize(output + ".tarv-part");
        namedAtPrompt = FileExists(output);
        return ScriptedMergeHost::AskNextPiece(path);
    }
};

TEST(Lanes, AMissingPieceIsAskedForOnceThePiecesBeforeItAreJoined)
{
    TempDir dir;
    std::vector<unsigned char> bytes = PatternBytes(8 * MiB + 77, 4);
    WriteFileBytes(dir / "movie.avi", bytes);
    ScratchDir set(dir.Path(), "\\set"), disc(dir.Path(), "\\disc");
    ASSERT_EQ(SplitOutcome::completed, RunSplitWith(4, dir / "movie.avi", set.Path(), MiB).result.outcome);
    ASSERT_TRUE(MoveFileW(Wide(set.Path() + "\\movie.avi.006").c_str(), Wide(disc.Path() + "\\movie.avi.006").c_str()));
    for (unsigned n = 7; n <= 9; ++n)
        ASSERT_TRUE(CopyFileW(Wide(set.Path() + "\\" + PieceName("movie.avi", n)).c_str(),
                              Wide(disc.Path() + "\\" + PieceName("movie.avi", n)).c_str(), TRUE));

    std::vector<std::vector<std::string>> logs;
    for (int lanes : {1, 4}) {
        SCOPED_TRACE("lanes " + std::to_string(lanes));
        LaneLimit limit(lanes);
        ScratchDir out(dir.Path(), "\\out");
        AskingHost host(set.Path() + "\\movie.avi.001", "9", out.Path());
        host.output = out.Path() + "\\movie.avi";
        LoadDigests(host, set.Path() + "\\movie.avi.tarv.ini");
        host.nextPieceAnswers = {{IDOK, disc.Path() + "\\movie.avi.006"}};
        MergeResult result = RunMerge(host);
        EXPECT_EQ(MergeOutcome::completed, result.outcome);
        EXPECT_EQ(0, result.failedChecks);
        EXPECT_EQ(std::vector<std::string>{set.Path() + "\\movie.avi.006"}, host.nextPieceAsked);
        EXPECT_EQ(10u, host.logAtPrompt);
        EXPECT_EQ(5u * MiB, host.outputAtPrompt);
        EXPECT_FALSE(host.namedAtPrompt);
        EXPECT_FALSE(FileExists(host.output + ".tarv-part"));
        EXPECT_EQ(bytes, ReadFileBytes(host.output));
        logs.push_back(MaskTimings(host.log, kTiming));
    }
    EXPECT_EQ(logs[0], logs[1]);
}

// A file error in a later lane while earlier ones still work: the earlier
// pieces are finished, the first error in piece order is the one reported,
// and what stays is what one stream leaves.
TEST(Lanes, TheFirstFileErrorInPieceOrderEndsTheJobAsOneStreamEndsIt)
{
    TempDir dir;
    WriteFileBytes(dir / "a.bin", PatternBytes(10 * MiB, 12));
    struct Case {
        const char* what;
        std::vector<unsigned> blocked;  // pieces whose names a directory takes
        unsigned reported;
    } cases[] = {
        {"one piece in a later lane", {6}, 6},
        {"an earlier error wins", {6, 3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SplitRun> splits;
        for (int lanes : {1, 4}) {
            ScratchDir out(dir.Path(), "\\out");
            for (unsigned n : c.blocked)
                CreateDirectoryW(Wide(out.Path() + "\\" + PieceName("a.bin", n)).c_str(), nullptr);
            splits.push_back(RunSplitWith(lanes, dir / "a.bin", out.Path(), MiB));
            ASSERT_EQ(1u, splits.back().boxes.size());
            EXPECT_EQ(out.Path() + "\\" + PieceName("a.bin", c.reported) + " 是一個目錄, 不是檔案.",
                      splits.back().boxes[0].text);
            EXPECT_EQ(c.reported - 1, splits.back().result.piecesWritten);
        }
        EXPECT_EQ(splits[0].files, splits[1].files);
        EXPECT_TRUE(splits[0].contents == splits[1].contents);
        EXPECT_EQ(splits[0].statuses, splits[1].statuses);

        ScratchDir set(dir.Path(), "\\set");
        ASSERT_EQ(SplitOutcome::completed, RunSplitWith(4, dir / "a.bin", set.Path(), MiB).result.outcome);
        for (unsigned n : c.blocked) {
            std::string piece = set.Path() + "\\" + PieceName("a.bin", n);
            DeleteFileW(Wide(piece).c_str());
            CreateDirectoryW(Wide(piece).c_str(), nullptr);
        }
        std::vector<MergeRun> merges;
        for (int lanes : {1, 4}) {
            ScratchDir out(dir.Path(), "\\joined");
            merges.push_back(
                RunMergeWith(lanes, set.Path() + "\\a.bin.001", 10, out.Path(), set.Path() + "\\a.bin.tarv.ini"));
            EXPECT_EQ(MergeOutcome::fileError, merges.back().result.outcome);
            EXPECT_EQ(static_cast<int>(c.reported) - 1, merges.back().result.piecesJoined);
            EXPECT_EQ((c.reported - 1) * MiB, merges.back().output.size());
        }
        EXPECT_EQ(merges[0].boxes, merges[1].boxes);
        EXPECT_EQ(merges[0].log, merges[1].log);
        EXPECT_EQ(merges[0].output, merges[1].output);
        EXPECT_EQ(merges[0].statuses, merges[1].statuses);
    }
}

// A stop asked for as the first piece is logged, when the pieces after it
// were finished long before (they are a byte each, the first 30 MiB):
// one stream looks at the host before each piece and ends there, stopped.
TEST(Lanes, AStopAsTheFirstPieceIsLoggedEndsTheMergeThereThoughTheOthersAreDone)
{
    TempDir dir;
    ScratchDir set(dir.Path(), "\\set");
    std::vector<unsigned char> first = PatternBytes(30 * MiB, 6);
    WriteFileBytes(set.Path() + "\\movie.avi.001", first);
    for (unsigned n = 2; n <= 4; ++n)
        WriteFileBytes(set.Path() + "\\" + PieceName("movie.avi", n), PatternBytes(1, n));
    std::vector<MergeRun> runs;
    for (int lanes : {1, 4}) {
        SCOPED_TRACE("lanes " + std::to_string(lanes));
        LaneLimit limit(lanes);
        ScratchDir out(dir.Path(), "\\out");
        ScriptedMergeHost host(set.Path() + "\\movie.avi.001", "4", out.Path());
        host.stopAtLogLines = 2;
        MergeResult result = RunMerge(host);
        runs.push_back(Finish(host, result, out.Path() + "\\movie.avi"));
        EXPECT_EQ(MergeOutcome::stopped, result.outcome);
        EXPECT_EQ(1, result.piecesJoined);
        EXPECT_EQ(lanes, result.lanes);
        EXPECT_TRUE(first == runs.back().output);
    }
    EXPECT_EQ(runs[0].log, runs[1].log);
}

// The pieces of an earlier split lie where a split fails on its third
// piece: one stream never reaches the pieces after it, so they stay as they
// were, and no piece of its own was left unfinished to remove.
TEST(Lanes, AFileErrorLeavesTheLaterPiecesOfAnEarlierSplitAsOneStreamLeavesThem)
{
    TempDir dir;
    WriteFileBytes(dir / "old.bin", PatternBytes(10 * MiB, 21));
    WriteFileBytes(dir / "a.bin", PatternBytes(10 * MiB, 22));
    std::vector<SplitRun> splits;
    for (int lanes : {1, 4}) {
        SCOPED_TRACE("lanes " + std::to_string(lanes));
        ScratchDir out(dir.Path(), "\\out");
        ScriptedSplitHost earlier(dir / "old.bin", out.Path(), MiB);
        ASSERT_EQ(SplitOutcome::completed, RunSplit(earlier).outcome);
        for (unsigned n = 1; n <= 10; ++n)
            ASSERT_TRUE(MoveFileW(Wide(out.Path() + "\\" + PieceName("old.bin", n)).c_str(),
                                  Wide(out.Path() + "\\" + PieceName("a.bin", n)).c_str()));
        DeleteFileW(Wide(out.Path() + "\\old.bin.tarv.ini").c_str());
        std::string third = out.Path() + "\\" + PieceName("a.bin", 3);
        ASSERT_TRUE(DeleteFileW(Wide(third).c_str()));
        ASSERT_TRUE(CreateDirectoryW(Wide(third).c_str(), nullptr));

        splits.push_back(RunSplitWith(lanes, dir / "a.bin", out.Path(), MiB));
        EXPECT_EQ(SplitOutcome::fileError, splits.back().result.outcome);
        EXPECT_EQ(2u, splits.back().result.piecesWritten);
        EXPECT_EQ(lanes, splits.back().result.lanes);
    }
    EXPECT_EQ(splits[0].files, splits[1].files);
    EXPECT_TRUE(splits[0].contents == splits[1].contents);
    EXPECT_EQ(splits[0].boxes, splits[1].boxes);
    EXPECT_EQ(splits[0].result.unfinishedRemoved, splits[1].result.unfinishedRemoved);
}

// On a floppy, a CD or a network drive a job takes one stream, as it does
// for a set of one piece; on fixed disks it takes the lanes it may.
TEST(Lanes, RemovableCdAndNetworkDrivesTakeOneStream)
{
    LaneLimit limit(4);
    ScratchDir floppy("A:\\", "lanes"), network("N:\\", "lanes"), cd("E:\\", "lanes");
    if (!floppy.Ok() || !network.Ok() || !cd.Ok())
        GTEST_SKIP() << "the test drives A:, N: and E: are missing";
    TempDir dir;
    std::vector<unsigned char> bytes = PatternBytes(3 * MiB + 10, 8);
    WriteFileBytes(dir / "a.bin", bytes);
    WriteFileBytes(floppy.Path() + "\\a.bin", bytes);

    ScratchDir fixed(dir.Path(), "\\fixed");
    EXPECT_EQ(4, RunSplitWith(4, dir / "a.bin", fixed.Path(), MiB).result.lanes);
    struct Case {
        const char* what;
        std::string source, dest;
    } splits[] = {
        {"from a floppy", floppy.Path() + "\\a.bin", dir.Path() + "\\from-floppy"},
        {"to a network drive", dir / "a.bin", network.Path()},
        {"to a CD", dir / "a.bin", cd.Path()},
    };
    for (const Case& c : splits) {
        SCOPED_TRACE(c.what);
        CreateDirectoryW(Wide(c.dest).c_str(), nullptr);
        SplitRun run = RunSplitWith(4, c.source, c.dest, MiB);
        EXPECT_EQ(SplitOutcome::completed, run.result.outcome);
        EXPECT_EQ(1, run.result.lanes);
    }
    // The set on the CD, merged to a fixed disk and to the network drive,
    // and checked where it lies.
    const std::string descriptor = cd.Path() + "\\a.bin.tarv.ini";
    ScratchDir out(dir.Path(), "\\out");
    MergeRun fromCd = RunMergeWith(4, cd.Path() + "\\a.bin.001", 4, out.Path(), descriptor);
    EXPECT_EQ(1, fromCd.result.lanes);
    EXPECT_EQ(bytes, fromCd.output);
    ScratchDir set(dir.Path(), "\\set");
    ASSERT_EQ(SplitOutcome::completed, RunSplitWith(4, dir / "a.bin", set.Path(), MiB).result.outcome);
    MergeRun toNetwork = RunMergeWith(4, set.Path() + "\\a.bin.001", 4, network.Path(), "");
    EXPECT_EQ(1, toNetwork.result.lanes);
    EXPECT_EQ(bytes, toNetwork.output);
    int used = 0;
    std::vector<std::string> checked = VerifyLogWith(4, descriptor, &used);
    EXPECT_EQ(1, used);
    EXPECT_EQ("Success. All Checked OK.", checked.back());
    RecordingDigestHost digests;
    EXPECT_EQ(1, RunDigests({floppy.Path() + "\\a.bin", dir / "a.bin"}, 0, digests).lanes);
    EXPECT_EQ(2, RunDigests({dir / "a.bin", set.Path() + "\\a.bin.001"}, 0, digests).lanes);
}

}  // namespace
