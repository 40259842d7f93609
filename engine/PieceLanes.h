#pragma once
// Pieces worked on side by side. MD5 cannot be computed in parallel within
// one stream, but the pieces of a set are streams of their own: each lane
// (a thread) takes a piece, reads it block after block into its slice of
// the job's one transfer buffer, writes the block and adds it to the
// piece's digest. The job's own thread hands out the pieces and takes them
// back in piece order, so that everything it reports, writes to a log or a
// descriptor, or asks the user comes as it would from one stream.
//
// With one lane this is that one stream: the pieces one after the other.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/BlockHasher.h"
#include "framework/FileException.h"

class CPieceLanes;

enum class LaneEnd {
    finished,   // the piece's work is done
    failed,     // a file error ended it (the lane keeps the error)
    abandoned,  // given up between blocks: the job ends, or starts it again later
};

// A lane as the work of a piece sees it, on the lane's own thread.
class CLane {
public:
    char* Slice() const { return m_pSlice; }
    uint32_t SliceSize() const { return m_nSliceSize; }
    int Piece() const { return m_nPiece; }

    // True once the piece is to be given up; the work looks between blocks.
    bool Abandoned() const;
    // Before each write of `bytes`: waits until the disk can take what the
    // lanes are about to write. False when the piece is to be given up.
    bool BeforeWrite(uint32_t bytes);
    // After the write that BeforeWrite let through, `written` its bytes
    // that reached the file.
    void AfterWrite(uint32_t bytes, uint32_t written);
    // A write found the disk full although the watch let it through (the
    // space went elsewhere meanwhile). True when the piece may try the same
    // block once more, now on its own; false when the error stands, or the
    // piece is given up (Abandoned says which).
    bool RetryAfterDiskFull(uint32_t bytes);
    // The lane's digest of its piece, with a thread of its own when the job
    // has one lane: hashing then goes on beside the reads and writes.
    CBlockHasher& Hasher() { return m_hasher; }
    // True when the job has one lane.
    bool Alone() const;
    // Bytes read for the piece, for the job's progress.
    void AddBytesDone(uint64_t bytes)
    {
        m_nBytesDone.fetch_add(bytes, std::memory_order_relaxed);
        m_nRunBytes += bytes;
    }
    // Between two blocks of a piece: false when it is to be given up. One
    // lane waits here until the job has reported its block and looked at
    // the host, so that one stream stops exactly where it always stopped.
    bool GoOn();

private:
    friend class CPieceLanes;
    CLane(CPieceLanes& lanes, char* slice, uint32_t size, bool hashBeside)
        : m_lanes(lanes), m_pSlice(slice), m_nSliceSize(size), m_hasher(hashBeside) {}
    void Run();

    CPieceLanes& m_lanes;
    char* m_pSlice;
    uint32_t m_nSliceSize;
    // Set under the lanes' lock.
    int m_nPiece = -1;
    std::function<LaneEnd(CLane&)> m_work;
    bool m_bBusy = false;
    std::atomic<bool> m_bAbandon{false};
    bool m_bWroteAlone = false;  // the last write was let through with no other lane at work
    bool m_bRequeue = false;   // abandoned to run alone: the piece starts again
    uint64_t m_nWritten = 0;   // bytes of the piece in its file so far
    uint32_t m_nInFlight = 0;  // bytes let through and not yet written
    // A request to the job's thread and its answer.
    enum class Ask { none, room, first, diskFull, block } m_ask = Ask::none;
    uint32_t m_nAskBytes = 0;
    enum class Answer { none, go, again, giveUp } m_answer = Answer::none;
    // Asks the job's thread and waits, under the lanes' lock, until it
    // answers or gives the piece up.
    Answer AskJob(std::unique_lock<std::mutex>& lock, Ask ask, uint32_t bytes);
    std::atomic<uint64_t> m_nBytesDone{0};
    uint64_t m_nRunBytes = 0;  // of the piece at work, taken back if it starts again
    CBlockHasher m_hasher;
    std::thread m_thread;
};

// What a job decides on its own thread as its lanes work. Piece numbers are
// indexes from 0.
class ILaneSchedule {
public:
    enum class Ready {
        start,   // the piece's work is ready for a lane
        wait,    // not before every piece ahead of it is done (Prepare follows)
        failed,  // it cannot start: `error` says why, reported in its turn
    };
    // Readies piece `index` to start; `work` receives what its lane runs.
    // May be asked again for the same piece when it starts again.
    virtual Ready ReadyPiece(int index, std::function<LaneEnd(CLane&)>* work, CFileException* error) = 0;
    // Every piece before `index` is done and no lane runs, and ReadyPiece
    // said wait: the schedule may ask the user. False ends the job.
    virtual bool Prepare(int index) = 0;
    // The job goes on past every piece before `index` (each named in turn):
    // `index` is the next to be done.
    virtual void NowAt(int index) = 0;
    // Piece `index` ended, in piece order; `error` is the lane's error when
    // it failed. False ends the job there.
    virtual bool PieceEnded(int index, LaneEnd end, const CFileException* error) = 0;
    // A piece that its lane finished after the job's ending, or before it
    // was given up to start again: what it left is not the job's to keep.
    virtual void Discard(int index) = 0;
    // The bytes read so far, after a lane's block and a few times a second.
    virtual void BytesDone(uint64_t bytes) = 0;
    virtual bool StopRequested() = 0;
    // True when the pieces' work looks at the host before each read, the
    // first and the one that finds the end included (a merge): one lane
    // then stops only there, after the next piece is named.
    virtual bool LooksBeforeEachRead() { return false; }

    // Writing jobs: the disk to watch (empty: none), and what to do when
    // the lowest piece's next block does not fit with no other lane at work
    // (go on and write, or false to give it up and end the job).
    virtual std::string DiskToWatch() = 0;
    virtual bool RoomForBlock(int index, uint32_t bytes) = 0;
    // Called once, before the job's first write, for the lowest piece.
    virtual bool HoldsFirstWrite() = 0;
    virtual void BeforeFirstWrite() = 0;
    // The lanes after the lowest piece are gone: remove what they wrote
    // beyond the `written` bytes of the lowest piece `index`.
    virtual void CutBack(int index, uint64_t written) = 0;

protected:
    ~ILaneSchedule() {}
};

class CPieceLanes {
public:
    enum class Ending { completed, ended, stopped };

    // `laneCount` lanes over `buffer`, each with an equal slice of it.
    CPieceLanes(char* buffer, uint32_t bufferSize, int laneCount);
    ~CPieceLanes();  // gives up every piece under way and joins every lane
    CPieceLanes(const CPieceLanes&) = delete;
    CPieceLanes& operator=(const CPieceLanes&) = delete;

    int LaneCount() const { return static_cast<int>(m_lanes.size()); }
    // From now on one piece at a time (the job's thread, while no lane runs).
    void OneAtATime();
    uint32_t SliceSize() const { return m_nSliceSize; }

    // Works through pieces 0 to count - 1, on the calling thread. Completed
    // when every piece ended and PieceEnded took each; ended when the
    // schedule ended the job; stopped when the host asked it to stop.
    Ending Run(int count, ILaneSchedule& schedule);

private:
    friend class CLane;
    struct Done {
        int piece;
        LaneEnd end;
        std::unique_ptr<CFileException> error;
    };

    // All on the job's thread, under the lock unless said otherwise.
    CLane* IdleLane();
    int BusyLanes() const;
    bool TakeNext(Done* done);
    void StopAfterFailures();
    void AbandonFrom(int piece, bool requeue);
    bool ServeRequests(std::unique_lock<std::mutex>& lock, ILaneSchedule& schedule);
    void ReportBytes(std::unique_lock<std::mutex>& lock, ILaneSchedule& schedule);
    void DiscardRedone(std::unique_lock<std::mutex>& lock, ILaneSchedule& schedule);
    Ending EndWith(Ending ending, std::unique_lock<std::mutex>& lock, ILaneSchedule& schedule);
    uint64_t InFlight() const;

    std::vector<std::unique_ptr<CLane>> m_lanes;
    uint32_t m_nSliceSize;
    mutable std::mutex m_mutex;
    std::condition_variable m_laneChanged;  // a lane ended, or asks
    std::condition_variable m_answered;     // the job answered, or gave a piece up
    std::deque<Done> m_done;                // ended pieces not yet taken
    std::vector<int> m_redo;                // finished, then given up to start again
    std::string m_strDisk;
    int m_nLowest = 0;  // the lowest piece not yet taken back
    int m_nNext = 0;    // the next piece to start
    int m_nShown = -1;  // the lowest piece the schedule was told of
    int m_nStopAt = 0;  // no piece from here on starts
    uint64_t m_nReported = 0;
    uint64_t m_nChanges = 0;      // lanes that ended or asked, counted
    bool m_bAlone = false;        // one lane only from now on: the disk is nearly full
    bool m_bCutPending = false;   // lanes after the lowest wrote; cut back when it is safe
    bool m_bHoldFirst = false;    // no write before the lowest piece's first
    bool m_bQuit = false;
};

// What a job says when not one lane could start.
extern const char kNoLanesText[];

// The lanes a job uses on pieces that all lie on fixed disks: as many as
// the machine has processors, at most kMaxLanes, unless a test set a limit.
// Measured on 15 processors, 2 GiB in pieces of 100 MiB: a split took 3.9 s
// in one lane, 2.7 s in 2, 1.25 s in 4, 0.71 s in 8 and 0.66 s in 12; a
// check 3.7, 2.0, 0.94, 0.66 and 0.48 s; a merge, whose lanes take turns
// at the one output, 4.0, 2.9, 1.2, 0.94 and 0.79 s. 15 and 16 lanes
// gained nothing more.
int LanesForFixedDisks();
enum : int { kMaxLanes = 12 };
// Sets the number LanesForFixedDisks gives (0: as many as the processors).
void SetLaneLimit(int lanes);
