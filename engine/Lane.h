#pragma once
// A lane: one thread with its slice of the job's transfer buffer, working on
// one piece at a time. The scheduler (LaneScheduler.h) hands it its pieces
// and takes them back; a job that writes watches its disk (DiskWatch.h).
// The lane itself only runs the piece's work and carries what the work asks
// the job's thread, one question at a time.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "engine/BlockHasher.h"
#include "framework/FileException.h"
#include "framework/SlimLock.h"

class CFile;
class CLane;
class CLaneScheduler;
class CDiskWatch;
class COutputWriter;

enum class LaneEnd {
    finished,   // the piece's work is done
    failed,     // a file error ended it (the lane keeps the error)
    abandoned,  // given up between blocks: the job ends, or starts it again later
};

// What a lane runs for one piece, on the lane's thread.
using LaneWork = std::function<LaneEnd(CLane&)>;

// What the lanes and the job's thread share: one lock over every lane's
// state, and the two signals between them.
struct LaneSync {
    CSlimLock mutex;
    CConditionVariable laneChanged;  // a lane ended or asks (counted in `changes`)
    CConditionVariable answered;     // the job answered, handed a piece out or gave one up
    uint64_t changes = 0;
};

// The lane as the work of a piece sees it, on the lane's own thread.
class CLane {
public:
    char* Slice() const { return m_pSlice; }
    uint32_t SliceSize() const { return m_nSliceSize; }
    int Piece() const { return m_nPiece; }

    // True once the piece is to be given up; the work looks between blocks.
    bool Abandoned() const { return m_bAbandon.load(); }
    // True when the job has one lane: it is then one stream.
    bool IsOnlyLane() const;
    // The lane's digest of its piece, with a thread of its own when the job
    // has one lane: hashing then goes on beside the reads and writes.
    CBlockHasher& Hasher() { return m_hasher; }
    // Bytes read for the piece, for the job's progress.
    void AddBytesDone(uint64_t bytes)
    {
        m_nBytesDone.fetch_add(bytes, std::memory_order_relaxed);
        m_nRunBytes += bytes;
    }
    // The piece is read again from its start (a piece compared and found
    // to differ is then written): what was read of it so far counts no more.
    void ReadsAgain()
    {
        m_nBytesDone.fetch_sub(m_nRunBytes, std::memory_order_relaxed);
        m_nRunBytes = 0;
    }
    // Between two blocks of a piece: false when it is to be given up. The
    // only lane waits here until the job has reported its block and looked
    // at the host, so that one stream stops exactly where it always stopped.
    bool BetweenBlocks();
    // Writes one block of the piece at `offset` of `file`, watched by the
    // job's disk watch when it has one. False when the piece is to be given
    // up instead; file errors are thrown.
    bool WriteBlock(CFile& file, uint64_t offset, const char* block, uint32_t size);

private:
    friend class CLaneScheduler;
    friend class CDiskWatch;

    // What a lane asks the job's thread, and the answer it waits for.
    enum class Ask {
        none,
        block,     // the only lane's block is done: report it, look at the host (the scheduler's)
        first,     // the job's first write waits for the job (the disk watch's)
        room,      // the disk cannot take the block beside the other lanes' (the disk watch's)
        diskFull,  // a write found the disk full with other lanes writing (the disk watch's)
    };
    enum class Answer { none, go, again, giveUp };

    CLane(CLaneScheduler& scheduler, LaneSync& sync, char* slice, uint32_t size, bool hashBeside)
        : m_scheduler(scheduler), m_sync(sync), m_pSlice(slice), m_nSliceSize(size), m_hasher(hashBeside) {}
    void Run();
    // Asks the job's thread and waits, under the lock, until it answers or
    // gives the piece up.
    Answer AskJob(std::unique_lock<CSlimLock>& lock, Ask ask, uint32_t bytes);
    // The write itself: through the job's writer when it writes `file`.
    void Put(CFile& file, uint64_t offset, const char* block, uint32_t size);
    // The lane takes piece `piece` with `work`, which only reads when
    // `readsOnly` (the job's thread, under the lock).
    void Take(int piece, LaneWork work, bool readsOnly);
    // What the lane leaves when its piece's run is over (under the lock).
    void Clear();

    CLaneScheduler& m_scheduler;
    LaneSync& m_sync;
    char* m_pSlice;
    uint32_t m_nSliceSize;

    // Under the lock.
    int m_nPiece = -1;
    LaneWork m_work;
    bool m_bBusy = false;
    std::atomic<bool> m_bAbandon{false};
    bool m_bRequeue = false;  // given up to start again later, one lane at a time
    bool m_bReadsOnly = false;  // its piece was readied as one that only reads
    Ask m_ask = Ask::none;
    uint32_t m_nAskBytes = 0;
    Answer m_answer = Answer::none;
    // The disk watch's record of the piece's writes.
    struct Writes {
        uint64_t written = 0;    // bytes of the piece in its file so far
        uint32_t inFlight = 0;   // bytes let through and not yet written
        bool wroteAlone = false; // the last write was let through with no other lane at work
    } m_writes;

    std::atomic<uint64_t> m_nBytesDone{0};
    uint64_t m_nRunBytes = 0;  // of the piece at work, taken back if it starts again
    CBlockHasher m_hasher;
    std::thread m_thread;
};
