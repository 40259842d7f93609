#include "engine/LaneScheduler.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

#include "engine/DiskWatch.h"
#include "engine/LaneCount.h"

const char kNoLanesText[] = "系統資源不足, 無法啟動工作執行緒.";

namespace {

// Slices start on this boundary, well above any file system's unit.
const uint32_t kSliceUnit = 64 * 1024;
// The job's thread looks at the host this often while the lanes work.
const auto kLookInterval = std::chrono::milliseconds(50);
// Pieces done out of order wait to be taken back; so many lanes' worth at
// most, so that what waits stays small whatever the set's shape.
const int kWindowPerLane = 4;

}  // namespace

CLaneScheduler::CLaneScheduler(char* buffer, uint32_t bufferSize, int laneCount)
{
    laneCount = std::max(1, std::min(laneCount, static_cast<int>(kMaxLanes)));
    uint32_t slice = bufferSize / static_cast<uint32_t>(laneCount);
    if (laneCount > 1 && slice > kSliceUnit)
        slice -= slice % kSliceUnit;
    m_nSliceSize = slice;
    // Room for every lane first: a lane whose thread started is never lost
    // to a list that cannot grow.
    m_lanes.reserve(static_cast<size_t>(laneCount));
    for (int k = 0; k < laneCount; ++k) {
        std::unique_ptr<CLane> lane;
        try {
            lane.reset(new CLane(*this, m_sync, buffer + static_cast<size_t>(k) * slice, slice, laneCount == 1));
            lane->m_thread = std::thread(&CLane::Run, lane.get());
        } catch (const std::system_error&) {
            break;  // the lanes that started do the work
        } catch (const std::bad_alloc&) {
            break;
        }
        m_lanes.push_back(std::move(lane));
    }
}

CLaneScheduler::~CLaneScheduler()
{
    {
        std::lock_guard<CSlimLock> lock(m_sync.mutex);
        m_bQuit = true;
        for (auto& lane : m_lanes)
            lane->m_bAbandon = true;
    }
    m_sync.answered.notify_all();
    for (auto& lane : m_lanes)
        lane->m_thread.join();
}

void CLaneScheduler::OneAtATime()
{
    std::lock_guard<CSlimLock> lock(m_sync.mutex);
    m_bOneAtATime = true;
    if (m_pWatch != nullptr)
        m_pWatch->OneStream();
}

CLane* CLaneScheduler::IdleLane()
{
    for (auto& lane : m_lanes)
        if (!lane->m_bBusy)
            return lane.get();
    return nullptr;
}

int CLaneScheduler::ReadingLanes() const
{
    int reading = 0;
    for (auto& lane : m_lanes)
        reading += lane->m_bBusy && lane->m_bReadsOnly ? 1 : 0;
    return reading;
}

int CLaneScheduler::BusyLanes() const
{
    int busy = 0;
    for (auto& lane : m_lanes)
        busy += lane->m_bBusy ? 1 : 0;
    return busy;
}

void CLaneScheduler::PieceLeftLane(CLane& lane, LaneEnd end, std::unique_ptr<CFileException> error)
{
    // A piece given up to start again is forgotten, and what it finished is
    // the job's to take away first.
    if (!lane.m_bRequeue)
        m_done.push_back({lane.m_nPiece, end, std::move(error)});
    else if (end == LaneEnd::finished)
        m_redo.push_back(lane.m_nPiece);
}

bool CLaneScheduler::TakeNext(Done* done)
{
    for (auto it = m_done.begin(); it != m_done.end(); ++it) {
        if (it->piece == m_nLowest) {
            *done = std::move(*it);
            m_done.erase(it);
            return true;
        }
    }
    return false;
}

bool CLaneScheduler::LowestHasEnded() const
{
    for (const Done& done : m_done)
        if (done.piece == m_nLowest)
            return true;
    return false;
}

// A piece that failed ahead of the lowest ends the job in its turn: one
// stream would never have gone past it, so nothing after it goes on.
void CLaneScheduler::StopAfterFailures()
{
    for (const Done& done : m_done) {
        if (done.end == LaneEnd::failed && done.piece + 1 < m_nStopAt) {
            m_nStopAt = done.piece + 1;
            AbandonFrom(m_nStopAt, false);
        }
    }
}

void CLaneScheduler::AbandonFrom(int piece, bool requeue)
{
    // Readied pieces from there on never started; requeued, they are readied again.
    m_readied.erase(std::remove_if(m_readied.begin(), m_readied.end(),
                                   [piece](const Readied& readied) { return readied.piece >= piece; }),
                    m_readied.end());
    for (auto& lane : m_lanes) {
        if (lane->m_bBusy && lane->m_nPiece >= piece) {
            lane->m_bAbandon = true;
            lane->m_bRequeue = requeue;
        }
    }
    if (requeue) {
        // Whatever ended after it runs again too; what of it is whole is
        // taken away first, as it would not be there yet for one stream.
        for (const Done& done : m_done)
            if (done.piece >= piece && done.end == LaneEnd::finished)
                m_redo.push_back(done.piece);
        m_done.erase(std::remove_if(m_done.begin(), m_done.end(),
                                    [piece](const Done& done) { return done.piece >= piece; }),
                     m_done.end());
        m_nNext = std::min(m_nNext, piece);
    }
    m_sync.answered.notify_all();
}

void CLaneScheduler::DiscardRequeued(std::unique_lock<CSlimLock>& lock)
{
    while (!m_redo.empty()) {
        int piece = m_redo.back();
        m_redo.pop_back();
        lock.unlock();
        m_pSchedule->Discard(piece);
        lock.lock();
    }
}

void CLaneScheduler::ReportBytes(std::unique_lock<CSlimLock>& lock)
{
    uint64_t bytes = 0;
    for (auto& lane : m_lanes)
        bytes += lane->m_nBytesDone.load(std::memory_order_relaxed);
    if (bytes <= m_nReported)
        return;
    m_nReported = bytes;
    lock.unlock();
    m_pSchedule->BytesDone(bytes);
    lock.lock();
}

// Every piece up to `piece` is announced in its turn, as one stream names
// them, also when several were done at once.
void CLaneScheduler::AnnounceUpTo(int piece, std::unique_lock<CSlimLock>& lock)
{
    while (m_nInTurn < piece) {
        int next = ++m_nInTurn;
        lock.unlock();
        m_pSchedule->PieceInTurn(next);
        lock.lock();
    }
}

bool CLaneScheduler::StopAsked(std::unique_lock<CSlimLock>& lock)
{
    lock.unlock();
    bool stop = m_pSchedule->StopRequested();
    lock.lock();
    return stop;
}

// The only lane's block is reported and the host looked at before the lane
// goes on; true when the host asks to stop.
bool CLaneScheduler::AnswerBlocks(std::unique_lock<CSlimLock>& lock)
{
    for (auto& lane : m_lanes) {
        if (lane->m_bBusy && lane->m_ask == CLane::Ask::block && lane->m_answer == CLane::Answer::none) {
            ReportBytes(lock);
            if (StopAsked(lock))
                return true;
            lane->m_answer = CLane::Answer::go;
            m_sync.answered.notify_all();
        }
    }
    return false;
}

void CLaneScheduler::StartOnIdleLane(int piece, LaneWork work, bool readsOnly)
{
    IdleLane()->Take(piece, std::move(work), readsOnly);
    m_sync.answered.notify_all();
}

// Hands readied pieces and new ones to the lanes that are free; false when
// the job ended while it was asked for a piece that is not there.
bool CLaneScheduler::StartPieces(int window, std::unique_lock<CSlimLock>& lock)
{
    bool readyMore = true;
    for (;;) {
        // A piece given after a wait may have made the job one stream.
        const bool oneAtATime = m_bOneAtATime || (m_pWatch != nullptr && m_pWatch->IsOneStream());
        const int limit = oneAtATime ? 1 : LaneCount();
        if ((m_pWatch != nullptr && m_pWatch->CutPending()) || BusyLanes() >= limit)
            break;
        // One lane at work takes the pieces in order: that is one stream.
        const int readingShare = limit > 1 ? limit / 2 : limit;
        readyMore = readyMore && m_nNext < m_nStopAt && m_nNext < m_nLowest + window;
        if (!m_readied.empty() && (!readyMore || ReadingLanes() < readingShare)) {
            Readied next = std::move(m_readied.front());
            m_readied.pop_front();
            StartOnIdleLane(next.piece, std::move(next.work), true);
            continue;
        }
        if (!readyMore)
            break;
        int piece = m_nNext;
        LaneWork work;
        CFileException error;
        lock.unlock();
        IPieceSchedule::Ready ready = m_pSchedule->ReadyPiece(piece, &work, &error);
        lock.lock();
        if (ready == IPieceSchedule::Ready::start || ready == IPieceSchedule::Ready::startReading) {
            ++m_nNext;
            bool reads = ready == IPieceSchedule::Ready::startReading;
            if (reads && (!m_readied.empty() || ReadingLanes() >= readingShare)) {
                m_readied.push_back({piece, std::move(work)});
                continue;
            }
            StartOnIdleLane(piece, std::move(work), reads);
            continue;
        }
        if (ready == IPieceSchedule::Ready::failed) {
            // Reported in its turn; the readied pieces before it still run.
            m_done.push_back({piece, LaneEnd::failed, std::unique_ptr<CFileException>(new CFileException(error))});
            ++m_nNext;
            readyMore = false;
            continue;
        }
        // Not there yet: once every piece before it is done, the job may
        // ask for it (none before it is readied then).
        if (piece == m_nLowest && BusyLanes() == 0) {
            lock.unlock();
            bool goOn = m_pSchedule->WaitForPiece(piece);
            lock.lock();
            if (!goOn)
                return false;
            continue;
        }
        readyMore = false;
    }
    return true;
}

CLaneScheduler::Ending CLaneScheduler::EndWith(Ending ending, std::unique_lock<CSlimLock>& lock)
{
    AbandonFrom(0, false);
    m_sync.laneChanged.wait(lock, [this] { return BusyLanes() == 0; });
    DiscardRequeued(lock);
    std::deque<Done> after = std::move(m_done);
    m_done.clear();
    lock.unlock();
    for (const Done& done : after)
        if (done.end == LaneEnd::finished)
            m_pSchedule->Discard(done.piece);
    lock.lock();
    m_pWatch = nullptr;
    return ending;
}

CLaneScheduler::Ending CLaneScheduler::Run(int count, IPieceSchedule& schedule, CDiskWatch* watch)
{
    std::unique_lock<CSlimLock> lock(m_sync.mutex);
    m_pSchedule = &schedule;
    m_pWatch = watch;
    m_bOneAtATime = false;
    // One lane is one stream from the start: its blocks are watched alone.
    if (watch != nullptr)
        watch->Begin(*this, m_sync, m_lanes.size() == 1);
    m_done.clear();
    m_redo.clear();
    m_readied.clear();
    m_nLowest = 0;
    m_nNext = 0;
    m_nStopAt = count;
    m_nReported = 0;
    m_nInTurn = -1;
    if (m_lanes.empty())
        return Ending::endedByJob;
    const int window = LaneCount() * kWindowPerLane;
    const bool oneLane = m_lanes.size() == 1;
    for (;;) {
        const uint64_t seen = m_sync.changes;
        // What ended is taken back in piece order.
        Done done;
        while (TakeNext(&done)) {
            ReportBytes(lock);
            // Announced before it is taken back, as one stream names a
            // piece before its work.
            AnnounceUpTo(done.piece, lock);
            lock.unlock();
            bool goOn = schedule.PieceEnded(done.piece, done.end, done.error.get());
            lock.lock();
            ++m_nLowest;
            if (!goOn)
                return EndWith(Ending::endedByJob, lock);
            // One stream looks at the host before each piece: so does the
            // job before it takes the next one back.
            if (m_nLowest < count && !(oneLane && m_bLooksBeforeEachRead) && StopAsked(lock))
                return EndWith(Ending::stopped, lock);
        }
        if (m_nLowest >= count) {
            AnnounceUpTo(count - 1, lock);
            m_pWatch = nullptr;
            return Ending::completed;
        }
        StopAfterFailures();
        ReportBytes(lock);
        // The only lane at work looks at the host itself, between its
        // blocks; looked at from here, it could stop in the middle of one.
        if (!(oneLane && (BusyLanes() > 0 || m_bLooksBeforeEachRead)) && StopAsked(lock))
            return EndWith(Ending::stopped, lock);
        // The lowest piece is in turn before what its lane asks (a full
        // disk's box) is answered.
        AnnounceUpTo(m_nLowest, lock);
        if (AnswerBlocks(lock))
            return EndWith(Ending::stopped, lock);
        if (watch != nullptr) {
            watch->Serve(lock);
            watch->CutBackWhenIdle(lock, LowestHasEnded());
        }

        // Readied pieces and new ones, in order, as lanes come free.
        if (!StartPieces(window, lock))
            return EndWith(Ending::endedByJob, lock);
        StopAfterFailures();
        if (LowestHasEnded())
            continue;
        // Until a lane ends or asks (counted, so that none is missed while
        // the lock was let go), or the host is to be looked at again.
        m_sync.laneChanged.wait_for(lock, kLookInterval, [&] { return m_sync.changes != seen; });
    }
}
