// The scheduler's protocol, row by row of the state table in its header:
// real lanes on real threads run pieces that finish, fail, take blocks or
// are not there yet, and whatever order the lanes end in, the job sees its
// pieces as one stream would: in turn, taken back in order, and nothing
// finished past the job's end kept.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/LaneScheduler.h"
#include "framework/FileException.h"

namespace {

using Ending = CLaneScheduler::Ending;
using Ready = IPieceSchedule::Ready;

// One row: the job, what its pieces do, and what the job must see.
struct Row {
    const char* name;
    int lanes;
    int pieces;
    // What each piece's work does: '.' finishes at once; 's' finishes after
    // a pause that is longer the lower the piece, so that later pieces end
    // first; 'b' takes three blocks, looking between them; 'x' fails with a
    // file error; 'r' only reads (readied as such) and pauses as 's' does.
    const char* work;
    int waitFor;        // ReadyPiece says wait for this piece until WaitForPiece was asked (-1: none)
    bool giveUpWaiting; // WaitForPiece ends the job
    int failToOpen;     // ReadyPiece fails for this piece (-1: none)
    int endAt;          // PieceEnded ends the job at this finished piece (-1: none)
    int stopAfter;      // the host asks to stop once this piece is taken back (-1: never)
    int stopInBlocks;   // ... or once this piece's second block is done (-1: never)
    Ending ending;
    int taken;          // pieces taken back
};

const Row kRows[] = {
    // idle -> working -> ended -> taken back in its turn
    {"one lane takes its pieces one after the other", 1, 5, ".....", -1, false, -1, -1, -1, -1, Ending::completed, 5},
    {"lanes whose later pieces end first give them back in order", 4, 12, "ssssssssssss", -1, false, -1, -1, -1, -1,
     Ending::completed, 12},
    {"more pieces than the window of waiting pieces holds", 2, 40, "s.......................................", -1,
     false, -1, -1, -1, -1, Ending::completed, 40},
    // working -> asks block -> working, or given up on a stop
    {"the only lane's blocks are reported and it goes on", 1, 3, "bbb", -1, false, -1, -1, -1, -1, Ending::completed, 3},
    {"the only lane stops between two blocks", 1, 3, "bbb", -1, false, -1, -1, -1, 1, Ending::stopped, 1},
    // any -> given up
    {"a stop while lanes work ends after the piece taken back", 4, 12, "ssssssssssss", -1, false, -1, -1, 5, -1,
     Ending::stopped, 6},
    {"a piece failing ahead of the lowest ends the job in its turn", 4, 8, "ssx.....", -1, false, -1, -1, -1, -1,
     Ending::endedByJob, 3},
    {"the job ends at a piece; what lanes finished after it goes", 3, 9, ".........", -1, false, -1, 2, -1, -1,
     Ending::endedByJob, 3},
    {"a piece that cannot be opened is reported in its turn", 3, 6, "......", -1, false, 2, -1, -1, -1,
     Ending::endedByJob, 3},
    // ready: wait -> WaitForPiece once every piece before it is done
    {"a piece not there is waited for once the pieces before it are done", 3, 6, "ssssss", 3, false, -1, -1, -1, -1,
     Ending::completed, 6},
    {"the user gives up on a piece not there", 3, 6, "ssssss", 3, true, -1, -1, -1, -1, Ending::endedByJob, 3},
    // ready: a piece that only reads waits, readied, while later ones write
    {"pieces that only read wait while later pieces write", 4, 12, "rrrrrr......", -1, false, -1, -1, -1, -1,
     Ending::completed, 12},
    {"one lane takes pieces that only read in order", 1, 6, "rr..rr", -1, false, -1, -1, -1, -1, Ending::completed, 6},
    {"a piece not there after readied reading pieces waits for them", 4, 10, "rrrrrr....", 8, false, -1, -1, -1, -1,
     Ending::completed, 10},
    {"a piece that cannot be opened after readied reading pieces", 4, 10, "rrrrrr....", -1, false, 7, -1, -1, -1,
     Ending::endedByJob, 8},
    {"a stop while reading pieces wait readied", 4, 12, "rrrrrr......", -1, false, -1, -1, 1, -1, Ending::stopped,
     2},
    {"the job ends at a reading piece while others wait readied", 4, 12, "rrrrrr......", -1, false, -1, 2, -1, -1,
     Ending::endedByJob, 3},
};

class TableSchedule : public IPieceSchedule {
public:
    explicit TableSchedule(const Row& row) : m_row(row) {}

    std::mutex mutex;  // the lanes' records
    std::multiset<int> finished;  // pieces whose work finished
    std::vector<int> taken, inTurn, discarded, waited;
    std::vector<size_t> takenWhenWaited;  // pieces taken back when WaitForPiece came
    std::vector<int> busyAtWait;          // pieces started and not yet ended then
    std::vector<int> begun;  // pieces in the order their work began
    std::atomic<int> started{0}, ended{0};
    std::atomic<bool> stop{false};
    bool lateTurn = false;  // a piece taken back before it was in turn

    Ready ReadyPiece(int index, LaneWork* work, CFileException* error) override
    {
        if (index == m_row.failToOpen) {
            *error = CFileException(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, "piece");
            return Ready::failed;
        }
        if (index == m_row.waitFor && !m_bWaited)
            return Ready::wait;
        const char what = m_row.work[index];
        const int pause = (m_row.pieces - index) * 3;
        *work = [this, index, what, pause](CLane& lane) {
            // Counted however the work leaves, a file error included.
            struct Count {
                std::atomic<int>& ended;
                ~Count() { ++ended; }
            } count{ended};
            // Counted as the work begins: a readied piece that a stop or
            // the job's end drops never runs.
            ++started;
            {
                std::lock_guard<std::mutex> lock(mutex);
                begun.push_back(index);
            }
            return Work(lane, index, what, pause);
        };
        return what == 'r' ? Ready::startReading : Ready::start;
    }

    bool WaitForPiece(int index) override
    {
        waited.push_back(index);
        takenWhenWaited.push_back(taken.size());
        busyAtWait.push_back(started - ended);
        m_bWaited = true;
        return !m_row.giveUpWaiting;
    }

    void PieceInTurn(int index) override { inTurn.push_back(index); }

    bool PieceEnded(int index, LaneEnd end, const CFileException*) override
    {
        if (std::find(inTurn.begin(), inTurn.end(), index) == inTurn.end())
            lateTurn = true;
        taken.push_back(index);
        if (index == m_row.stopAfter)
            stop = true;
        return end == LaneEnd::finished && index != m_row.endAt;
    }

    void Discard(int index) override { discarded.push_back(index); }
    void BytesDone(uint64_t) override {}
    bool StopRequested() override { return stop; }

private:
    LaneEnd Work(CLane& lane, int index, char what, int pause)
    {
        if (what == 'x')
            throw CFileException(CFileException::generic, ERROR_READ_FAULT, "piece");
        if (what == 's' || what == 'r')
            Sleep(static_cast<DWORD>(pause));
        if (what == 'b') {
            for (int block = 1; block < 3; ++block) {
                lane.AddBytesDone(1);
                if (block == 2 && index == m_row.stopInBlocks)
                    stop = true;
                if (!lane.BetweenBlocks())
                    return LaneEnd::abandoned;
            }
            lane.AddBytesDone(1);
        }
        std::lock_guard<std::mutex> lock(mutex);
        finished.insert(index);
        return LaneEnd::finished;
    }

    const Row& m_row;
    bool m_bWaited = false;
};

std::vector<int> Range(int from, int to)
{
    std::vector<int> numbers;
    for (int n = from; n < to; ++n)
        numbers.push_back(n);
    return numbers;
}

// A schedule that takes every piece back as it finishes, recording the order.
struct RecordingSchedule : IPieceSchedule {
    std::vector<int> taken;
    bool PieceEnded(int index, LaneEnd end, const CFileException*) override
    {
        taken.push_back(index);
        return end == LaneEnd::finished;
    }
    void BytesDone(uint64_t) override {}
    bool StopRequested() override { return false; }
};

// Raises `most` to `now` when it is lower, whatever other threads do meanwhile.
void RaiseTo(std::atomic<int>& most, int now)
{
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
}

TEST(LaneScheduler, EveryRowOfTheStateTableEndsAsOneStreamWould)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        std::vector<char> buffer(1 << 20);
        CLaneScheduler scheduler(buffer.data(), static_cast<uint32_t>(buffer.size()), row.lanes);
        ASSERT_EQ(row.lanes, scheduler.LaneCount());
        TableSchedule schedule(row);

        EXPECT_EQ(row.ending, scheduler.Run(row.pieces, schedule));

        // Taken back in piece order, each after it was in turn, the pieces
        // in turn in order too.
        EXPECT_EQ(Range(0, row.taken), schedule.taken);
        EXPECT_FALSE(schedule.lateTurn);
        ASSERT_FALSE(schedule.inTurn.empty());
        EXPECT_EQ(Range(0, static_cast<int>(schedule.inTurn.size())), schedule.inTurn);
        // Every piece that finished and was not taken back is discarded,
        // and none is both.
        std::lock_guard<std::mutex> lock(schedule.mutex);
        for (int piece : schedule.finished) {
            bool taken = piece < row.taken;
            bool discarded = std::count(schedule.discarded.begin(), schedule.discarded.end(), piece) > 0;
            EXPECT_NE(taken, discarded) << "piece " << piece;
        }
        for (int piece : schedule.discarded)
            EXPECT_GE(piece, row.taken) << "a piece taken back was discarded";
        // One lane is one stream: its pieces begin in order.
        if (row.lanes == 1) {
            EXPECT_EQ(Range(0, static_cast<int>(schedule.begun.size())), schedule.begun);
        }
        // Nothing past a failure, an end or a stop is taken back, and no
        // lane is left at work.
        EXPECT_EQ(schedule.started.load(), schedule.ended.load());
        // A piece not there is asked for once, when every piece before it
        // was taken back and no lane works.
        if (row.waitFor >= 0) {
            ASSERT_EQ(std::vector<int>{row.waitFor}, schedule.waited);
            EXPECT_EQ(static_cast<size_t>(row.waitFor), schedule.takenWhenWaited[0]);
            EXPECT_EQ(0, schedule.busyAtWait[0]);
        } else {
            EXPECT_TRUE(schedule.waited.empty());
        }
    }
}

// Each lane has an equal slice of the one buffer, on the 64 KiB boundary
// that keeps every slice's reads aligned, and no slice goes past the buffer.
TEST(LaneScheduler, GivesEachLaneAnEqualAlignedSliceOfTheBuffer)
{
    const struct {
        int lanes;
        uint32_t buffer;
        uint32_t slice;
    } cases[] = {
        {1, 10 << 20, 10 << 20},       // one lane: the whole buffer, aligned or not
        {3, 1 << 20, 5 * 64 * 1024},   // 349525 cut down to the boundary
        {4, 10 << 20, 40 * 64 * 1024}, // already on it
        {12, 10 << 20, 13 * 64 * 1024},
    };
    for (const auto& c : cases) {
        std::vector<char> buffer(c.buffer);
        CLaneScheduler scheduler(buffer.data(), c.buffer, c.lanes);
        EXPECT_EQ(c.lanes, scheduler.LaneCount());
        EXPECT_EQ(c.slice, scheduler.SliceSize()) << c.lanes << " lanes";
        EXPECT_LE(static_cast<uint64_t>(c.lanes) * scheduler.SliceSize(), c.buffer);
    }
}

// Pieces that only read hold half the lanes while pieces after them write:
// here the reading pieces wait until every writing piece is done, which
// they could not be if the reads took every lane in piece order.
TEST(LaneScheduler, WritingPiecesGoOnBesideReadingOnesThatHoldHalfTheLanes)
{
    const int kLanes = 4, kReading = 6, kPieces = 12;
    struct Schedule : RecordingSchedule {
        HANDLE writesDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // The most reading pieces at work at once while writing pieces were
        // still to be readied, when they may not have more than half the lanes.
        std::atomic<int> written{0}, readiedWrites{0}, reading{0}, mostReading{0}, timedOut{0};
        ~Schedule() { CloseHandle(writesDone); }

        Ready ReadyPiece(int index, LaneWork* work, CFileException*) override
        {
            if (index >= kReading) {
                ++readiedWrites;
                *work = [this](CLane&) {
                    if (++written == kPieces - kReading)
                        SetEvent(writesDone);
                    return LaneEnd::finished;
                };
                return Ready::start;
            }
            *work = [this](CLane&) {
                int now = ++reading;
                if (readiedWrites < kPieces - kReading)
                    RaiseTo(mostReading, now);
                if (WaitForSingleObject(writesDone, 10000) != WAIT_OBJECT_0)
                    ++timedOut;
                --reading;
                return LaneEnd::finished;
            };
            return Ready::startReading;
        }
    } schedule;
    std::vector<char> buffer(1 << 20);
    CLaneScheduler scheduler(buffer.data(), static_cast<uint32_t>(buffer.size()), kLanes);
    ASSERT_EQ(kLanes, scheduler.LaneCount());

    EXPECT_EQ(Ending::completed, scheduler.Run(kPieces, schedule));

    EXPECT_EQ(0, schedule.timedOut.load()) << "the writing pieces waited for the reading ones";
    EXPECT_LE(schedule.mostReading.load(), kLanes / 2);
    EXPECT_EQ(kPieces - kReading, schedule.written.load());
    EXPECT_EQ(Range(0, kPieces), schedule.taken);
}

// A piece given after a wait from a disc or a floppy makes the job one
// stream (OneAtATime in WaitForPiece): from then on no two pieces are at
// work at once, also in the pass that starts the piece given.
TEST(LaneScheduler, APieceGivenAfterAWaitMayMakeTheJobOneStreamAtOnce)
{
    const int kLanes = 4, kPieces = 8, kMissing = 2;
    struct Schedule : RecordingSchedule {
        CLaneScheduler* scheduler = nullptr;
        bool given = false;
        std::atomic<int> atWork{0}, mostAfterWait{0};

        Ready ReadyPiece(int index, LaneWork* work, CFileException*) override
        {
            if (index == kMissing && !given)
                return Ready::wait;
            const bool afterWait = index >= kMissing;
            *work = [this, afterWait](CLane&) {
                int now = ++atWork;
                if (afterWait)
                    RaiseTo(mostAfterWait, now);
                Sleep(20);
                --atWork;
                return LaneEnd::finished;
            };
            return Ready::start;
        }
        bool WaitForPiece(int) override
        {
            given = true;
            scheduler->OneAtATime();
            return true;
        }
    } schedule;
    std::vector<char> buffer(1 << 20);
    CLaneScheduler scheduler(buffer.data(), static_cast<uint32_t>(buffer.size()), kLanes);
    ASSERT_EQ(kLanes, scheduler.LaneCount());
    schedule.scheduler = &scheduler;

    EXPECT_EQ(Ending::completed, scheduler.Run(kPieces, schedule));

    EXPECT_EQ(1, schedule.mostAfterWait.load());
    EXPECT_EQ(Range(0, kPieces), schedule.taken);
}

}  // namespace
