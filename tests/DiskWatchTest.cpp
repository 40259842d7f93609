// The disk watch of the lanes, driven by a schedule of the test's own whose
// pieces do in their lanes what a job's pieces do (ask to write, write,
// find the disk full) at chosen moments, so that the interleavings that
// decide how a full disk turns the job into one stream come every time.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/DiskWatch.h"
#include "engine/LaneScheduler.h"
#include "tests/TestFiles.h"

namespace {

const uint32_t MiB = 1 << 20;

// A manual-reset event: set once, seen by every waiter after.
class Signal {
public:
    Signal() : m_h(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Signal() { CloseHandle(m_h); }
    void Set() { SetEvent(m_h); }
    bool IsSet() const { return WaitForSingleObject(m_h, 0) == WAIT_OBJECT_0; }
    // At most a minute: a pool that never gets there fails the test rather than hanging it.
    bool Wait() const { return WaitFor(60000); }
    bool WaitFor(DWORD ms) const { return WaitForSingleObject(m_h, ms) == WAIT_OBJECT_0; }

private:
    HANDLE m_h;
};

// Waits (at most a minute) until the lane is told to give its piece up.
bool WaitUntilAbandoned(CLane& lane, const Signal* orElse = nullptr)
{
    for (int i = 0; i < 60000; ++i) {
        if (lane.Abandoned() || (orElse != nullptr && orElse->IsSet()))
            return true;
        Sleep(1);
    }
    return false;
}

// A schedule whose pieces run what the test gives for their first run and
// for a run that starts again (by default they only finish). It records
// what the pool asks.
class TestSchedule : public IPieceSchedule, public IDiskRoom {
public:
    std::vector<std::function<LaneEnd(CLane&)>> firstRuns;
    std::vector<std::function<LaneEnd(CLane&)>> laterRuns;
    std::function<void(int)> onReady;  // called before each piece is handed out

    std::mutex mutex;  // the pieces' own records, from their lanes
    std::vector<std::string> events;
    void Note(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(what);
    }

    std::vector<int> runs;
    std::vector<int> discarded;
    // What was discarded when each room question came.
    std::vector<std::vector<int>> discardedAtRoom;
    std::vector<int> ended;
    uint64_t bytesDone = 0;  // the last figure reported

    Ready ReadyPiece(int index, LaneWork* work, CFileException*) override
    {
        if (runs.size() <= static_cast<size_t>(index))
            runs.resize(static_cast<size_t>(index) + 1);
        if (onReady)
            onReady(index);
        const size_t at = static_cast<size_t>(index);
        const std::vector<std::function<LaneEnd(CLane&)>>& given = runs[at]++ == 0 ? firstRuns : laterRuns;
        if (at < given.size() && given[at])
            *work = given[at];
        else
            *work = [](CLane&) { return LaneEnd::finished; };
        return Ready::start;
    }
    bool PieceEnded(int index, LaneEnd end, const CFileException*) override
    {
        ended.push_back(index);
        return end == LaneEnd::finished;
    }
    void Discard(int index) override { discarded.push_back(index); }
    void BytesDone(uint64_t bytes) override { bytesDone = bytes; }
    bool StopRequested() override { return false; }
    bool RoomForBlock(int, uint32_t) override
    {
        discardedAtRoom.push_back(discarded);
        return true;
    }
    void BeforeFirstWrite() override {}
    void CutBack(int, uint64_t) override {}
};

// A piece finished ahead of the lowest, then given up with the others when
// the disk runs short, takes room that one stream would not have taken:
// it is discarded before the lowest piece's next block is watched.
TEST(DiskWatch, APieceFinishedAheadAndGivenUpIsDiscardedBeforeTheLowestGoesOn)
{
    TempDir dir;
    std::vector<char> buffer(3 * MiB);
    CLaneScheduler lanes(buffer.data(), static_cast<uint32_t>(buffer.size()), 3);
    ASSERT_EQ(3, lanes.LaneCount());

    Signal fourthHandedOut, turnedAlone;
    TestSchedule schedule;
    CDiskWatch watch(&schedule, dir.Path() + "\\", false);  // room for a byte or two
    // Piece 3 is handed out only once a lane is free: piece 2's, whose
    // end is then waiting to be taken back behind pieces 0 and 1.
    schedule.onReady = [&](int index) {
        if (index == 3)
            fourthHandedOut.Set();
    };
    schedule.firstRuns = {
        // The lowest piece: its block comes once the job is one stream.
        [&](CLane& lane) {
            if (!turnedAlone.Wait())
                return LaneEnd::failed;
            if (!watch.BeforeWrite(lane, 1))
                return LaneEnd::abandoned;
            watch.AfterWrite(lane, 1);
            return LaneEnd::finished;
        },
        // Its write finds the disk full: the job turns into one stream.
        [&](CLane& lane) {
            if (!fourthHandedOut.Wait() || !watch.BeforeWrite(lane, 1))
                return LaneEnd::failed;
            bool again = watch.RetryAfterDiskFull(lane, 1);
            schedule.Note(again ? "piece 1 tries again" : lane.Abandoned() ? "piece 1 given up" : "piece 1 failed");
            turnedAlone.Set();
            return again ? LaneEnd::finished : LaneEnd::abandoned;
        },
        // Done at once, ahead of the lowest.
        [](CLane&) { return LaneEnd::finished; },
        [&](CLane& lane) { return WaitUntilAbandoned(lane) ? LaneEnd::abandoned : LaneEnd::failed; },
    };

    EXPECT_EQ(CLaneScheduler::Ending::completed, lanes.Run(4, schedule, &watch));

    EXPECT_EQ(std::vector<std::string>{"piece 1 given up"}, schedule.events);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), schedule.ended);
    EXPECT_EQ((std::vector<int>{1, 2, 2, 2}), schedule.runs);
    // Piece 2's first run is gone before the lowest piece's block is watched.
    ASSERT_EQ(1u, schedule.discardedAtRoom.size());
    EXPECT_EQ(std::vector<int>{2}, schedule.discardedAtRoom[0]);
}

// The lowest piece's first write (the one that empties an overwritten
// output) is watched as one stream watches it; a full disk it then meets
// stands as one stream's error only when no other lane was let through to
// write beside it. Otherwise the others took the room, and it may try again.
TEST(DiskWatch, AFullDiskAtTheFirstWriteStandsOnlyWhenNoOtherLaneWritesBesideIt)
{
    TempDir dir;
    std::vector<char> buffer(2 * MiB);
    CLaneScheduler lanes(buffer.data(), static_cast<uint32_t>(buffer.size()), 2);
    ASSERT_EQ(2, lanes.LaneCount());

    Signal secondWrites, firstRetried;
    TestSchedule schedule;
    CDiskWatch watch(&schedule, dir.Path() + "\\", true);  // room for a byte or two
    bool retried = false, besideIt = false;
    schedule.firstRuns = {
        [&](CLane& lane) {
            if (!watch.BeforeWrite(lane, 1))
                return LaneEnd::abandoned;
            // Whether the other lane is let through beside this write: a
            // pool that holds it until this write is done keeps it waiting.
            secondWrites.WaitFor(2000);
            besideIt = secondWrites.IsSet();
            // The write found the disk full.
            retried = watch.RetryAfterDiskFull(lane, 1);
            firstRetried.Set();
            if (!retried)
                return LaneEnd::failed;
            watch.AfterWrite(lane, 1);
            return LaneEnd::finished;
        },
        [&](CLane& lane) {
            if (!watch.BeforeWrite(lane, 1))
                return LaneEnd::abandoned;
            // Writing, as long as the lane is left to.
            secondWrites.Set();
            if (!WaitUntilAbandoned(lane, &firstRetried))
                return LaneEnd::failed;
            if (lane.Abandoned())
                return LaneEnd::abandoned;
            watch.AfterWrite(lane, 1);
            return LaneEnd::finished;
        },
    };

    lanes.Run(2, schedule, &watch);
    EXPECT_TRUE(retried || !besideIt) << "the first write's full disk stood while another lane wrote beside it";
}

// A piece given up to start again is read again from its start: the bytes
// its first run read are not counted twice, so that the job's figure ends
// at what one stream reads.
TEST(DiskWatch, TheBytesOfARunGivenUpToStartAgainAreNotCountedTwice)
{
    TempDir dir;
    std::vector<char> buffer(2 * MiB);
    CLaneScheduler lanes(buffer.data(), static_cast<uint32_t>(buffer.size()), 2);
    ASSERT_EQ(2, lanes.LaneCount());

    Signal turnedAlone;
    TestSchedule schedule;
    CDiskWatch watch(&schedule, dir.Path() + "\\", false);
    schedule.firstRuns = {
        [&](CLane& lane) {
            if (!turnedAlone.Wait())
                return LaneEnd::failed;
            lane.AddBytesDone(1000);
            return LaneEnd::finished;
        },
        // Its first block is written; the second finds the disk full.
        [&](CLane& lane) {
            if (!watch.BeforeWrite(lane, 1))
                return LaneEnd::failed;
            watch.AfterWrite(lane, 1);
            lane.AddBytesDone(1000);
            bool given = watch.BeforeWrite(lane, 1) && !watch.RetryAfterDiskFull(lane, 1) && lane.Abandoned();
            turnedAlone.Set();
            return given ? LaneEnd::abandoned : LaneEnd::failed;
        },
    };
    // Started again, piece 1 reads both its blocks.
    schedule.laterRuns = {nullptr, [](CLane& lane) {
                              lane.AddBytesDone(1000);
                              lane.AddBytesDone(1000);
                              return LaneEnd::finished;
                          }};

    EXPECT_EQ(CLaneScheduler::Ending::completed, lanes.Run(2, schedule, &watch));
    EXPECT_EQ((std::vector<int>{1, 2}), schedule.runs);
    EXPECT_EQ(3000u, schedule.bytesDone);
}

}  // namespace
