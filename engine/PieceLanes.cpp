#include "engine/PieceLanes.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>

#include "engine/PathHelpers.h"

const char kNoLanesText[] = "系統資源不足, 無法啟動工作執行緒.";

namespace {

// Slices start on this boundary, well above any file system's unit.
const uint32_t kSliceUnit = 64 * 1024;
// The job's thread looks at the host this often while the lanes work.
const auto kLookInterval = std::chrono::milliseconds(50);
// Pieces done out of order wait to be taken back; so many lanes' worth at
// most, so that what waits stays small whatever the set's shape.
const int kWindowPerLane = 4;

std::atomic<int> g_laneLimit{0};

}  // namespace

int LanesForFixedDisks()
{
    int limit = g_laneLimit.load();
    if (limit > 0)
        return std::min(limit, static_cast<int>(kMaxLanes));
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    int processors = static_cast<int>(info.dwNumberOfProcessors);
    return std::max(1, std::min(processors, static_cast<int>(kMaxLanes)));
}

void SetLaneLimit(int lanes)
{
    g_laneLimit = lanes;
}

bool CLane::Abandoned() const
{
    return m_bAbandon.load();
}

bool CLane::Alone() const
{
    return m_lanes.m_lanes.size() == 1;
}

bool CLane::GoOn()
{
    if (!Alone())
        return !m_bAbandon;
    std::unique_lock<std::mutex> lock(m_lanes.m_mutex);
    if (m_bAbandon)
        return false;
    AskJob(lock, Ask::block, 0);
    return !m_bAbandon;
}

CLane::Answer CLane::AskJob(std::unique_lock<std::mutex>& lock, Ask ask, uint32_t bytes)
{
    m_ask = ask;
    m_nAskBytes = bytes;
    m_answer = Answer::none;
    ++m_lanes.m_nChanges;
    m_lanes.m_laneChanged.notify_all();
    m_lanes.m_answered.wait(lock, [this] { return m_answer != Answer::none || m_bAbandon; });
    Answer answer = m_answer;
    m_answer = Answer::none;
    m_ask = Ask::none;
    return answer;
}

bool CLane::BeforeWrite(uint32_t bytes)
{
    std::unique_lock<std::mutex> lock(m_lanes.m_mutex);
    for (;;) {
        if (m_bAbandon)
            return false;
        bool lowest = m_nPiece == m_lanes.m_nLowest;
        Ask ask = Ask::none;
        if (m_lanes.m_bHoldFirst) {
            ask = Ask::first;
        } else if (m_lanes.m_bCutPending && lowest) {
            ask = Ask::room;
        } else if (m_lanes.m_strDisk.empty()) {
            m_bWroteAlone = m_lanes.m_bAlone;
            return true;
        } else {
            // The disk must take this block and every other let through.
            m_nInFlight = bytes;
            uint64_t need = m_lanes.InFlight();
            std::string disk = m_lanes.m_strDisk;
            bool alone = m_lanes.m_bAlone;
            lock.unlock();
            bool room = HasFreeSpace(disk, need);
            lock.lock();
            if (m_bAbandon) {
                m_nInFlight = 0;
                return false;
            }
            if (room) {
                m_bWroteAlone = alone;
                return true;
            }
            m_nInFlight = 0;
            ask = Ask::room;
        }
        Answer answer = AskJob(lock, ask, bytes);
        if (m_bAbandon || answer == Answer::giveUp)
            return false;
        if (answer == Answer::go) {
            m_nInFlight = bytes;
            m_bWroteAlone = true;
            return true;
        }
    }
}

void CLane::AfterWrite(uint32_t, uint32_t written)
{
    std::lock_guard<std::mutex> lock(m_lanes.m_mutex);
    m_nInFlight = 0;
    m_nWritten += written;
    // The job's first write is done: the other lanes may write beside it now.
    if (m_lanes.m_bHoldFirst && m_nPiece == m_lanes.m_nLowest) {
        m_lanes.m_bHoldFirst = false;
        for (auto& lane : m_lanes.m_lanes)
            if (lane.get() != this && lane->m_ask == Ask::first && lane->m_answer == Answer::none)
                lane->m_answer = Answer::again;
        m_lanes.m_answered.notify_all();
    }
}

bool CLane::RetryAfterDiskFull(uint32_t bytes)
{
    std::unique_lock<std::mutex> lock(m_lanes.m_mutex);
    m_nInFlight = 0;
    // With no other lane writing, the disk is full as it would be for one
    // stream: the error stands.
    if (m_bWroteAlone || m_bAbandon)
        return false;
    Answer answer = AskJob(lock, Ask::diskFull, bytes);
    if (m_bAbandon || answer != Answer::go)
        return false;
    m_nInFlight = bytes;
    m_bWroteAlone = true;
    return true;
}

void CLane::Run()
{
    std::unique_lock<std::mutex> lock(m_lanes.m_mutex);
    for (;;) {
        m_lanes.m_answered.wait(lock, [this] { return m_work != nullptr || m_lanes.m_bQuit; });
        if (m_work == nullptr)
            return;
        std::function<LaneEnd(CLane&)> work = std::move(m_work);
        m_work = nullptr;
        lock.unlock();
        LaneEnd end = LaneEnd::failed;
        std::unique_ptr<CFileException> error;
        try {
            end = work(*this);
        } catch (const CFileException& caught) {
            error.reset(new CFileException(caught));
        } catch (const std::exception&) {
            // Out of memory on the way; reported as the system reports it.
            error.reset(new CFileException(CFileException::generic, ERROR_NOT_ENOUGH_MEMORY));
        }
        work = nullptr;
        lock.lock();
        if (end == LaneEnd::failed && !error)
            error.reset(new CFileException(CFileException::generic));
        // A piece given up to run alone starts again: this run is forgotten,
        // and what it finished is the job's to take away first.
        if (!m_bRequeue)
            m_lanes.m_done.push_back({m_nPiece, end, std::move(error)});
        else if (end == LaneEnd::finished)
            m_lanes.m_redo.push_back(m_nPiece);
        // A piece that starts again reads its bytes again: they count once.
        if (m_bRequeue)
            m_nBytesDone.fetch_sub(m_nRunBytes, std::memory_order_relaxed);
        m_nRunBytes = 0;
        m_bBusy = false;
        m_bAbandon = false;
        m_bRequeue = false;
        m_nPiece = -1;
        m_nInFlight = 0;
        m_nWritten = 0;
        m_ask = Ask::none;
        m_answer = Answer::none;
        ++m_lanes.m_nChanges;
        m_lanes.m_laneChanged.notify_all();
    }
}

CPieceLanes::CPieceLanes(char* buffer, uint32_t bufferSize, int laneCount)
{
    laneCount = std::max(1, std::min(laneCount, static_cast<int>(kMaxLanes)));
    uint32_t slice = bufferSize / static_cast<uint32_t>(laneCount);
    if (laneCount > 1 && slice > kSliceUnit)
        slice -= slice % kSliceUnit;
    m_nSliceSize = slice;
    for (int k = 0; k < laneCount; ++k) {
        std::unique_ptr<CLane> lane(
            new CLane(*this, buffer + static_cast<size_t>(k) * slice, slice, laneCount == 1));
        try {
            lane->m_thread = std::thread(&CLane::Run, lane.get());
        } catch (const std::system_error&) {
            break;  // the lanes that started do the work
        }
        m_lanes.push_back(std::move(lane));
    }
}

CPieceLanes::~CPieceLanes()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bQuit = true;
        for (auto& lane : m_lanes)
            lane->m_bAbandon = true;
    }
    m_answered.notify_all();
    for (auto& lane : m_lanes)
        lane->m_thread.join();
}

void CPieceLanes::OneAtATime()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bAlone = true;
}

CLane* CPieceLanes::IdleLane()
{
    for (auto& lane : m_lanes)
        if (!lane->m_bBusy)
            return lane.get();
    return nullptr;
}

int CPieceLanes::BusyLanes() const
{
    int busy = 0;
    for (auto& lane : m_lanes)
        busy += lane->m_bBusy ? 1 : 0;
    return busy;
}

uint64_t CPieceLanes::InFlight() const
{
    uint64_t bytes = 0;
    for (auto& lane : m_lanes)
        bytes += lane->m_nInFlight;
    return bytes;
}

bool CPieceLanes::TakeNext(Done* done)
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

// A piece that failed ahead of the lowest ends the job in its turn: one
// stream would never have gone past it, so nothing after it goes on.
void CPieceLanes::StopAfterFailures()
{
    for (const Done& done : m_done) {
        if (done.end == LaneEnd::failed && done.piece + 1 < m_nStopAt) {
            m_nStopAt = done.piece + 1;
            AbandonFrom(m_nStopAt, false);
        }
    }
}

void CPieceLanes::AbandonFrom(int piece, bool requeue)
{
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
    m_answered.notify_all();
}

void CPieceLanes::DiscardRedone(std::unique_lock<std::mutex>& lock, ILaneSchedule& schedule)
{
    while (!m_redo.empty()) {
        int piece = m_redo.back();
        m_redo.pop_back();
        lock.unlock();
        schedule.Discard(piece);
        lock.lock();
    }
}

void CPieceLanes::ReportBytes(std::unique_lock<std::mutex>& lock, ILaneSchedule& schedule)
{
    uint64_t bytes = 0;
    for (auto& lane : m_lanes)
        bytes += lane->m_nBytesDone.load(std::memory_order_relaxed);
    if (bytes <= m_nReported)
        return;
    m_nReported = bytes;
    lock.unlock();
    schedule.BytesDone(bytes);
    lock.lock();
}

// Answers what the lanes ask. A block that does not fit beside the other
// lanes' turns the job into one stream for good: the lanes after the lowest
// piece are given up (to start again later, one at a time), what they wrote
// is cut back once nothing else writes, and the lowest piece's block is
// then watched as one stream watches it.
bool CPieceLanes::ServeRequests(std::unique_lock<std::mutex>& lock, ILaneSchedule& schedule)
{
    for (auto& lane : m_lanes) {
        if (lane->m_bBusy && lane->m_ask == CLane::Ask::block && lane->m_answer == CLane::Answer::none) {
            // The one lane's block is reported and the host looked at
            // before the lane goes on.
            ReportBytes(lock, schedule);
            lock.unlock();
            bool stop = schedule.StopRequested();
            lock.lock();
            if (stop)
                return true;
            lane->m_answer = CLane::Answer::go;
            m_answered.notify_all();
        }
    }
    for (auto& lane : m_lanes) {
        if (!lane->m_bBusy || lane->m_ask == CLane::Ask::none || lane->m_answer != CLane::Answer::none)
            continue;
        if ((lane->m_ask == CLane::Ask::room || lane->m_ask == CLane::Ask::diskFull) && !m_bAlone) {
            m_bAlone = true;
            m_bCutPending = true;
            AbandonFrom(m_nLowest + 1, true);
        }
    }
    CLane* lowest = nullptr;
    for (auto& lane : m_lanes)
        if (lane->m_bBusy && lane->m_nPiece == m_nLowest)
            lowest = lane.get();
    if (lowest == nullptr || lowest->m_ask == CLane::Ask::none || lowest->m_ask == CLane::Ask::block ||
        lowest->m_answer != CLane::Answer::none)
        return false;
    if (lowest->m_ask == CLane::Ask::first) {
        uint32_t bytes = lowest->m_nAskBytes;
        int piece = lowest->m_nPiece;
        lock.unlock();
        bool room = schedule.RoomForBlock(piece, bytes);
        if (room)
            schedule.BeforeFirstWrite();
        lock.lock();
        // The others wait until that first block is written (AfterWrite):
        // it is watched and written as one stream writes it.
        lowest->m_answer = room ? CLane::Answer::go : CLane::Answer::giveUp;
        m_answered.notify_all();
        return false;
    }
    // Room or a full disk: only once the lowest piece is the one at work,
    // and nothing that the others finished takes room any more.
    if (BusyLanes() > 1)
        return false;
    DiscardRedone(lock, schedule);
    uint32_t bytes = lowest->m_nAskBytes;
    int piece = lowest->m_nPiece;
    uint64_t written = lowest->m_nWritten;
    bool cut = m_bCutPending;
    m_bCutPending = false;
    lock.unlock();
    if (cut)
        schedule.CutBack(piece, written);
    bool room = schedule.RoomForBlock(piece, bytes);
    lock.lock();
    lowest->m_answer = room ? CLane::Answer::go : CLane::Answer::giveUp;
    m_answered.notify_all();
    return false;
}

CPieceLanes::Ending CPieceLanes::EndWith(Ending ending, std::unique_lock<std::mutex>& lock,
                                         ILaneSchedule& schedule)
{
    AbandonFrom(0, false);
    m_laneChanged.wait(lock, [this] { return BusyLanes() == 0; });
    DiscardRedone(lock, schedule);
    std::deque<Done> after = std::move(m_done);
    m_done.clear();
    lock.unlock();
    for (const Done& done : after)
        if (done.end == LaneEnd::finished)
            schedule.Discard(done.piece);
    lock.lock();
    return ending;
}

CPieceLanes::Ending CPieceLanes::Run(int count, ILaneSchedule& schedule)
{
    std::string disk = schedule.DiskToWatch();
    bool holdFirst = schedule.HoldsFirstWrite();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_strDisk = disk;
    m_bHoldFirst = holdFirst;
    m_done.clear();
    m_redo.clear();
    m_nLowest = 0;
    m_nNext = 0;
    m_nStopAt = count;
    m_nReported = 0;
    m_nShown = -1;
    // One lane is one stream from the start: its blocks are watched alone.
    m_bAlone = m_lanes.size() == 1;
    m_bCutPending = false;
    if (m_lanes.empty())
        return Ending::ended;
    const int window = LaneCount() * kWindowPerLane;
    const bool oneLane = m_lanes.size() == 1;
    lock.unlock();
    const bool lanesLook = schedule.LooksBeforeEachRead();
    lock.lock();
    for (;;) {
        const uint64_t seen = m_nChanges;
        // What ended is taken back in piece order.
        Done done;
        while (TakeNext(&done)) {
            ReportBytes(lock, schedule);
            // Named before it is taken back, as one stream names a piece
            // before its work.
            while (m_nShown < done.piece) {
                int piece = ++m_nShown;
                lock.unlock();
                schedule.NowAt(piece);
                lock.lock();
            }
            lock.unlock();
            bool goOn = schedule.PieceEnded(done.piece, done.end, done.error.get());
            lock.lock();
            ++m_nLowest;
            if (!goOn)
                return EndWith(Ending::ended, lock, schedule);
            // One stream looks at the host before each piece: so does the
            // job before it takes the next one back.
            if (m_nLowest < count && !(oneLane && lanesLook)) {
                lock.unlock();
                bool stop = schedule.StopRequested();
                lock.lock();
                if (stop)
                    return EndWith(Ending::stopped, lock, schedule);
            }
        }
        if (m_nLowest >= count) {
            while (m_nShown < count - 1) {
                int piece = ++m_nShown;
                lock.unlock();
                schedule.NowAt(piece);
                lock.lock();
            }
            return Ending::completed;
        }
        StopAfterFailures();
        ReportBytes(lock, schedule);
        // One lane at work looks at the host itself, between its blocks;
        // looked at from here, it could stop in the middle of a block.
        bool stop = false;
        if (!(oneLane && (BusyLanes() > 0 || lanesLook))) {
            lock.unlock();
            stop = schedule.StopRequested();
            lock.lock();
        }
        if (stop)
            return EndWith(Ending::stopped, lock, schedule);
        // Every piece is named in its turn, as one stream names them, also
        // when several were done at once; and before what its lane asks
        // (a full disk's box) is answered.
        while (m_nShown < m_nLowest) {
            int piece = ++m_nShown;
            lock.unlock();
            schedule.NowAt(piece);
            lock.lock();
        }
        if (ServeRequests(lock, schedule))
            return EndWith(Ending::stopped, lock, schedule);
        // With nothing at work, what the lanes beyond the lowest piece
        // wrote goes, once the lowest piece, if it ended meanwhile, is taken.
        bool lowestEnded = false;
        for (const Done& d : m_done)
            lowestEnded = lowestEnded || d.piece == m_nLowest;
        if (m_bCutPending && BusyLanes() == 0 && !lowestEnded) {
            DiscardRedone(lock, schedule);
            m_bCutPending = false;
            int piece = m_nLowest;
            lock.unlock();
            schedule.CutBack(piece, 0);
            lock.lock();
        }

        // New pieces, in order, as lanes come free.
        const int limit = m_bAlone ? 1 : LaneCount();
        while (!m_bCutPending && m_nNext < m_nStopAt && m_nNext < m_nLowest + window && BusyLanes() < limit) {
            int piece = m_nNext;
            std::function<LaneEnd(CLane&)> work;
            CFileException error;
            lock.unlock();
            ILaneSchedule::Ready ready = schedule.ReadyPiece(piece, &work, &error);
            lock.lock();
            if (ready == ILaneSchedule::Ready::start) {
                CLane* lane = IdleLane();
                lane->m_nPiece = piece;
                lane->m_bBusy = true;
                lane->m_bAbandon = false;
                lane->m_bRequeue = false;
                lane->m_bWroteAlone = false;
                lane->m_nWritten = 0;
                lane->m_work = std::move(work);
                ++m_nNext;
                m_answered.notify_all();
                continue;
            }
            if (ready == ILaneSchedule::Ready::failed) {
                m_done.push_back({piece, LaneEnd::failed, std::unique_ptr<CFileException>(new CFileException(error))});
                ++m_nNext;
                break;
            }
            // Not there yet: once every piece before it is done, the
            // schedule may ask for it.
            if (piece == m_nLowest && BusyLanes() == 0) {
                lock.unlock();
                bool goOn = schedule.Prepare(piece);
                lock.lock();
                if (!goOn)
                    return EndWith(Ending::ended, lock, schedule);
                continue;
            }
            break;
        }
        StopAfterFailures();
        bool ready = false;
        for (const Done& d : m_done)
            ready = ready || d.piece == m_nLowest;
        if (ready)
            continue;
        // Until a lane ends or asks (counted, so that none is missed while
        // the lock was let go), or the host is to be looked at again.
        m_laneChanged.wait_for(lock, kLookInterval, [&] { return m_nChanges != seen; });
    }
}
