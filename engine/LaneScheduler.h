#pragma once
// Pieces worked on side by side. MD5 cannot be computed in parallel within
// one stream, but the pieces of a set are streams of their own: each lane
// (Lane.h) takes a piece and moves it block after block through its slice
// of the job's one transfer buffer. The scheduler, on the job's own thread,
// hands the pieces out in order and takes them back in piece order, so that
// everything the job reports, logs, writes to a descriptor or asks the user
// comes as it would from one stream. With one lane this is that one stream.
//
// The protocol, as each lane goes through it (the job's thread answers
// what a lane asks; a lane that is given up sees it at its next look):
//
//   lane state   | event                                   | next state   | by
//   -------------+-----------------------------------------+--------------+-----------
//   idle         | a piece is ready (ReadyPiece: start)    | working      | scheduler
//   idle         | a piece that only reads is ready, while | (it waits,   | scheduler
//                | such pieces hold half the lanes         | readied)     |
//   idle         | no writing piece comes after the        | working      | scheduler
//                | readied one, or its share has room      |              |
//   working      | the only lane ends a block              | asks block   | lane
//   asks block   | the block is reported, no stop asked    | working      | scheduler
//   asks block   | the host asks to stop                   | given up     | scheduler
//   working      | first write of a job that holds it      | asks first   | disk watch
//   asks first   | the lowest piece's: room for the block  | working      | disk watch
//   asks first   | another piece's: the first write done   | working      | disk watch
//   working      | the disk cannot take the block beside   | asks room    | disk watch
//                | the others                              |              |
//   asks room    | the job turns into one stream: pieces   | given up     | disk watch
//                | after the lowest start again later      | (requeued)   |
//   asks room    | the lowest piece, alone: the job's      | working, or  | disk watch
//                | RoomForBlock says go, or gives it up    | given up     |
//   working      | a write finds the disk full beside      | asks full    | disk watch
//                | other lanes (alone: the error stands)   |              |
//   asks full    | as asks room                            |              | disk watch
//   any          | a stop, a failure of a piece before it, | given up     | scheduler
//                | the job's end                           |              |
//   working      | the work returns                        | ended        | lane
//   ended        | in its turn: PieceEnded                 | idle         | scheduler
//   ended        | requeued or after the job's end         | idle; its    | scheduler
//                |                                         | file Discard |
//
// A piece that fails ahead of the lowest ends the job in its turn: nothing
// after it starts, as one stream never would have got there.
//
// A piece that only reads (a resume's check of what the output holds) may
// wait, readied, while pieces after it take the lanes, so that the job's
// writes begin at once and go on beside the reads rather than after them:
// reading pieces hold at most half the lanes while a writing piece can be
// found within the window. With one lane at work, pieces start in order.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/Lane.h"
#include "framework/FileException.h"

// What a job decides, on its own thread, as its lanes work. Pieces are
// numbered from 0.
class IPieceSchedule {
public:
    enum class Ready {
        start,   // the piece's work is ready for a lane
        startReading,  // as start, and the work only reads: writing pieces after it may go first
        wait,    // not before every piece ahead of it is done (WaitForPiece follows)
        failed,  // it cannot start: `error` says why, reported in its turn
    };
    // Readies piece `index`; `work` receives what its lane runs. Asked again
    // for the same piece when it starts again.
    virtual Ready ReadyPiece(int index, LaneWork* work, CFileException* error) = 0;
    // Every piece before `index` is done and no lane runs, and ReadyPiece
    // said wait: the job may ask the user for it. False ends the job.
    virtual bool WaitForPiece(int) { return false; }
    // Piece `index` is the next to be done: the job has gone past every
    // piece before it, each announced in turn.
    virtual void PieceInTurn(int) {}
    // Piece `index` ended, in piece order; `error` is the lane's error when
    // it failed. False ends the job there.
    virtual bool PieceEnded(int index, LaneEnd end, const CFileException* error) = 0;
    // A piece that its lane finished after the job's end, or before it was
    // given up to start again: what it left is not the job's to keep.
    virtual void Discard(int) {}
    // The bytes read so far, after a lane's block and a few times a second.
    virtual void BytesDone(uint64_t bytes) = 0;
    virtual bool StopRequested() = 0;

protected:
    ~IPieceSchedule() {}
};

// What the disk watch sees of the lanes; the scheduler's, called on the
// job's thread under the lock.
class IWatchedLanes {
public:
    virtual const std::vector<std::unique_ptr<CLane>>& Lanes() const = 0;
    virtual int LowestPiece() const = 0;
    virtual int BusyLanes() const = 0;
    // Gives up every piece after the lowest, to start again one at a time.
    virtual void RequeueAfterLowest() = 0;
    // What requeued pieces finished is discarded (the lock is let go meanwhile).
    virtual void DiscardRequeued(std::unique_lock<CSlimLock>& lock) = 0;

protected:
    ~IWatchedLanes() {}
};

class CLaneScheduler : private IWatchedLanes {
public:
    enum class Ending {
        completed,   // every piece ended and PieceEnded took each
        endedByJob,  // PieceEnded or WaitForPiece ended the job
        stopped,     // the host asked the job to stop
    };

    // `laneCount` lanes over `buffer`, each with an equal slice of it; fewer
    // when the system gives fewer threads (none: LaneCount is 0).
    CLaneScheduler(char* buffer, uint32_t bufferSize, int laneCount);
    ~CLaneScheduler();  // gives up every piece under way and joins every lane
    CLaneScheduler(const CLaneScheduler&) = delete;
    CLaneScheduler& operator=(const CLaneScheduler&) = delete;

    int LaneCount() const { return static_cast<int>(m_lanes.size()); }
    uint32_t SliceSize() const { return m_nSliceSize; }
    // The pieces' work looks at the job before each read, the first and the
    // one that finds the end included (a merge): the only lane then stops
    // only there, after the next piece is in turn. Before Run.
    void LookBeforeEachRead() { m_bLooksBeforeEachRead = true; }
    // From now on one piece at a time (the job's thread, while no lane runs).
    void OneAtATime();
    // The lanes' writes into the writer's file go through `writer`, which
    // outlives the run. Before Run.
    void WriteThrough(COutputWriter* writer) { m_pWriter = writer; }

    // Works through pieces 0 to count - 1, on the calling thread. `watch`
    // watches the disk of a job that writes; null for a job that only reads.
    Ending Run(int count, IPieceSchedule& schedule, CDiskWatch* watch = nullptr);

private:
    friend class CLane;
    struct Done {
        int piece;
        LaneEnd end;
        std::unique_ptr<CFileException> error;
    };
    struct Readied {
        int piece;
        LaneWork work;
    };

    // IWatchedLanes.
    const std::vector<std::unique_ptr<CLane>>& Lanes() const override { return m_lanes; }
    int LowestPiece() const override { return m_nLowest; }
    int BusyLanes() const override;
    int ReadingLanes() const;
    void RequeueAfterLowest() override { AbandonFrom(m_nLowest + 1, true); }
    void DiscardRequeued(std::unique_lock<CSlimLock>& lock) override;

    // A lane's piece left it (the lane's thread, under the lock).
    void PieceLeftLane(CLane& lane, LaneEnd end, std::unique_ptr<CFileException> error);

    // All on the job's thread, under the lock; those given the lock let it
    // go while they call the schedule.
    CLane* IdleLane();
    bool TakeNext(Done* done);
    bool LowestHasEnded() const;
    void StopAfterFailures();
    void AbandonFrom(int piece, bool requeue);
    bool StartPieces(int window, std::unique_lock<CSlimLock>& lock);
    void StartOnIdleLane(int piece, LaneWork work, bool readsOnly);
    bool AnswerBlocks(std::unique_lock<CSlimLock>& lock);
    void ReportBytes(std::unique_lock<CSlimLock>& lock);
    void AnnounceUpTo(int piece, std::unique_lock<CSlimLock>& lock);
    bool StopAsked(std::unique_lock<CSlimLock>& lock);
    Ending EndWith(Ending ending, std::unique_lock<CSlimLock>& lock);

    LaneSync m_sync;
    std::vector<std::unique_ptr<CLane>> m_lanes;
    uint32_t m_nSliceSize;
    bool m_bLooksBeforeEachRead = false;
    // For the run, under the lock.
    IPieceSchedule* m_pSchedule = nullptr;
    CDiskWatch* m_pWatch = nullptr;  // the run's; null when the job writes nothing
    COutputWriter* m_pWriter = nullptr;
    std::deque<Done> m_done;    // ended pieces not yet taken back
    std::vector<int> m_redo;    // finished, then given up to start again
    std::deque<Readied> m_readied;  // pieces that only read, readied, in order, waiting for a lane
    int m_nLowest = 0;   // the lowest piece not yet taken back
    int m_nNext = 0;     // the next piece to ready
    int m_nInTurn = -1;  // the last piece announced as in turn
    int m_nStopAt = 0;   // no piece from here on starts
    uint64_t m_nReported = 0;
    bool m_bOneAtATime = false;
    bool m_bQuit = false;
};

// What a job says when not one lane could start.
extern const char kNoLanesText[];
