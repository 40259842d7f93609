// The loop that moves a piece's bytes in a lane, on real files: every way
// of reading (block by block, reading ahead, to the file's end) gives the
// range's bytes and digest, and a file that ends too soon is an error that
// names it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/LaneCopy.h"
#include "engine/LaneScheduler.h"
#include "framework/File.h"
#include "pieces/Md5Digest.h"
#include "tests/TestFiles.h"

namespace {

// Runs `work` as the one piece of a scheduler with `lanes` lanes over a
// buffer of `bufferSize` bytes; the piece's end and error.
struct OnePiece : IPieceSchedule {
    LaneWork work;
    LaneEnd end = LaneEnd::abandoned;
    std::string error;
    Ready ReadyPiece(int, LaneWork* given, CFileException*) override
    {
        *given = work;
        return Ready::start;
    }
    bool PieceEnded(int, LaneEnd ended, const CFileException* failure) override
    {
        end = ended;
        if (failure != nullptr)
            error = failure->ReportText();
        return true;
    }
    void BytesDone(uint64_t) override {}
    bool StopRequested() override { return false; }
};

LaneEnd RunInLane(int lanes, uint32_t bufferSize, LaneWork work, std::string* error)
{
    std::vector<char> buffer(bufferSize);
    CLaneScheduler scheduler(buffer.data(), bufferSize, lanes);
    OnePiece piece;
    piece.work = std::move(work);
    scheduler.Run(1, piece);
    *error = piece.error;
    return piece.end;
}

TEST(LaneCopy, EveryWayOfMovingARangeGivesItsBytesAndDigest)
{
    const struct {
        const char* name;
        int lanes;
        uint64_t from, size;
        bool readAhead, askBeforeReads;
    } cases[] = {
        {"block by block, the last block short", 1, 1000, 300000, false, false},
        {"reading ahead in the slice's halves", 1, 7, 300001, true, false},
        {"reading ahead, less than one half", 2, 0, 1000, true, false},
        {"looking before every read, as a merge does", 1, 5, 200000, false, true},
        {"exactly one slice", 1, 0, 64 * 1024, false, false},
        {"an empty range", 1, 10, 0, false, false},
        {"an empty range read ahead", 1, 10, 0, true, false},
    };
    TempDir dir;
    std::vector<unsigned char> source = PseudoRandomBytes(3, 400000);
    WriteFileBytes(dir / "source", source);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string target = dir / "target";
        DeleteFileW(Wide(target).c_str());
        std::string hex;
        uint64_t moved = 0;
        std::string error;
        LaneEnd end = RunInLane(c.lanes, 64 * 1024 * static_cast<uint32_t>(c.lanes), [&](CLane& lane) {
            CFile from, to;
            from.OpenOrThrow((dir / "source").c_str(), CFile::modeRead);
            to.OpenOrThrow(target.c_str(), CFile::modeCreate | CFile::modeWrite);
            LaneCopy copy = {&from, c.from, &to, 3, c.size, true};
            copy.readAhead = c.readAhead;
            copy.askBeforeReads = c.askBeforeReads;
            copy.moved = &moved;
            LaneEnd moving = MoveLaneBytes(lane, copy);
            char digest[CMd5Digest::kHexSize];
            lane.Hasher().FinalHex(digest);
            hex = digest;
            return moving;
        }, &error);
        ASSERT_EQ(LaneEnd::finished, end) << error;
        std::vector<unsigned char> range(source.begin() + c.from, source.begin() + c.from + c.size);
        std::vector<unsigned char> written = ReadFileBytes(target);
        // Written at the target's offset, after three bytes it never held.
        ASSERT_EQ(c.size == 0 ? 0u : c.size + 3, written.size());
        if (c.size != 0) {
            EXPECT_TRUE(std::equal(range.begin(), range.end(), written.begin() + 3));
        }
        EXPECT_EQ(Md5Hex(range), hex);
        EXPECT_EQ(c.size, moved);
    }
}

// One stream stops between two blocks, with the block before the stop
// written and nothing after it, however far its reads and its digest have
// gone ahead.
TEST(LaneCopy, AStopBetweenBlocksLeavesExactlyTheBlocksBeforeItWritten)
{
    // The host asks to stop once `stopAfter` bytes are reported.
    struct StoppedPiece : OnePiece {
        uint64_t reported = 0, stopAfter = 0;
        void BytesDone(uint64_t bytes) override { reported = bytes; }
        bool StopRequested() override { return reported >= stopAfter; }
    };
    const uint32_t slice = 64 * 1024;
    const struct {
        const char* name;
        bool readAhead;
        uint32_t block;  // what one block moves
    } cases[] = {
        {"block by block", false, slice},
        {"reading ahead in the slice's halves", true, slice / 2},
    };
    TempDir dir;
    std::vector<unsigned char> source = PseudoRandomBytes(6, 5 * slice);
    WriteFileBytes(dir / "source", source);
    for (const auto& c : cases) {
        for (uint64_t blocks : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(blocks) + " block(s) before the stop");
            std::string target = dir / "target";
            DeleteFileW(Wide(target).c_str());
            std::vector<char> buffer(slice);
            CLaneScheduler scheduler(buffer.data(), slice, 1);
            StoppedPiece piece;
            piece.stopAfter = blocks * c.block;
            LaneEnd moving = LaneEnd::finished;
            uint64_t moved = 0;
            piece.work = [&](CLane& lane) {
                CFile from, to;
                from.OpenOrThrow((dir / "source").c_str(), CFile::modeRead);
                to.OpenOrThrow(target.c_str(), CFile::modeCreate | CFile::modeWrite);
                LaneCopy copy = {&from, 0, &to, 0, source.size(), true};
                copy.readAhead = c.readAhead;
                copy.moved = &moved;
                moving = MoveLaneBytes(lane, copy);
                return moving;
            };
            EXPECT_EQ(CLaneScheduler::Ending::stopped, scheduler.Run(1, piece));
            EXPECT_EQ(LaneEnd::abandoned, moving);
            EXPECT_EQ(blocks * c.block, moved);
            std::vector<unsigned char> written = ReadFileBytes(target);
            ASSERT_EQ(blocks * c.block, written.size());
            EXPECT_TRUE(std::equal(written.begin(), written.end(), source.begin()));
        }
    }
}

TEST(LaneCopy, AFileThatEndsTooSoonIsAnErrorNamingIt)
{
    TempDir dir;
    WriteFileBytes(dir / "short", PseudoRandomBytes(4, 100000));
    for (bool readAhead : {false, true}) {
        std::string error;
        LaneEnd end = RunInLane(1, 64 * 1024, [&](CLane& lane) {
            CFile from;
            from.OpenOrThrow((dir / "short").c_str(), CFile::modeRead);
            LaneCopy copy = {&from, 0, nullptr, 0, 100001, true};
            copy.readAhead = readAhead;
            return MoveLaneBytes(lane, copy);
        }, &error);
        EXPECT_EQ(LaneEnd::failed, end);
        EXPECT_NE(std::string::npos, error.find("short")) << error;
    }
}

// A check reads any file it is given to its end, whatever size it was told.
TEST(LaneCopy, AWholeFileDigestReadsToTheEnd)
{
    TempDir dir;
    std::vector<unsigned char> bytes = PseudoRandomBytes(5, 200003);
    WriteFileBytes(dir / "whole", bytes);
    std::string error, hex;
    uint64_t size = 0;
    std::unique_ptr<CFileException> failure;
    LaneEnd end = RunInLane(1, 64 * 1024, [&](CLane& lane) {
        LaneEnd read = DigestWholeFile(lane, dir / "whole", KindBit(DigestKind::md5), &size, &failure);
        hex = lane.Hasher().Result().Hex(DigestKind::md5);
        return read;
    }, &error);
    EXPECT_EQ(LaneEnd::finished, end);
    EXPECT_FALSE(failure);
    EXPECT_EQ(bytes.size(), size);
    EXPECT_EQ(Md5Hex(bytes), hex);

    // A file that is not there is kept as the piece's error, for its turn.
    end = RunInLane(1, 64 * 1024, [&](CLane& lane) {
        return DigestWholeFile(lane, dir / "absent", KindBit(DigestKind::md5), &size, &failure);
    }, &error);
    EXPECT_EQ(LaneEnd::finished, end);
    ASSERT_TRUE(failure);
    EXPECT_NE(std::string::npos, failure->ReportText().find("absent"));
}

}  // namespace
