#include "engine/DiskWatch.h"

#include "engine/LaneScheduler.h"
#include "engine/PathHelpers.h"
#include "framework/File.h"
#include "framework/FileException.h"

bool CDiskWatch::WriteBlock(CLane& lane, CFile& file, uint64_t offset, const char* block, uint32_t size)
{
    if (!BeforeWrite(lane, size))
        return false;
    for (;;) {
        try {
            lane.Put(file, offset, block, size);
            AfterWrite(lane, size);
            return true;
        } catch (const CFileException& error) {
            if (error.m_cause != CFileException::diskFull) {
                if (lane.Abandoned())
                    return false;
                throw;
            }
            // Once more after a full disk that the lanes beside it caused;
            // a piece that the job gave up (Abort in the full disk's box)
            // ends as the job said, not with the error.
            FullDiskEnd end = AfterDiskFull(lane, size);
            if (end == FullDiskEnd::givenUp)
                return false;
            if (end == FullDiskEnd::stands)
                throw;
        }
    }
}

bool CDiskWatch::BeforeWrite(CLane& lane, uint32_t bytes)
{
    std::unique_lock<CSlimLock> lock(m_pSync->mutex);
    CLane::Writes& writes = lane.m_writes;
    for (;;) {
        if (lane.m_bAbandon)
            return false;
        bool lowest = lane.m_nPiece == m_pLanes->LowestPiece();
        CLane::Ask ask = CLane::Ask::none;
        if (m_bHoldFirst) {
            ask = CLane::Ask::first;
        } else if (m_bCutPending && lowest) {
            ask = CLane::Ask::room;
        } else if (m_strDisk.empty()) {
            writes.wroteAlone = m_bOneStream;
            return true;
        } else {
            // The disk must take this block and every other let through.
            writes.inFlight = bytes;
            if (bytes <= m_nUnlooked) {
                m_nUnlooked -= bytes;
                m_nLetThrough += bytes;
                writes.wroteAlone = m_bOneStream;
                return true;
            }
            uint64_t need = InFlight();
            bool alone = m_bOneStream;
            // What other lanes are let through while this one looks may not
            // be in what the look finds.
            const uint64_t letThroughBefore = m_nLetThrough;
            lock.unlock();
            uint64_t free = 0;
            bool room = FreeSpaceOf(m_strDisk, &free) && free >= need;
            lock.lock();
            if (lane.m_bAbandon) {
                writes.inFlight = 0;
                return false;
            }
            if (room) {
                const uint64_t meanwhile = m_nLetThrough - letThroughBefore;
                const uint64_t half = (free - need) / 2;
                m_nUnlooked = half > meanwhile ? half - meanwhile : 0;
                m_nLetThrough += bytes;
                writes.wroteAlone = alone;
                return true;
            }
            m_nUnlooked = 0;
            writes.inFlight = 0;
            ask = CLane::Ask::room;
        }
        CLane::Answer answer = lane.AskJob(lock, ask, bytes);
        if (lane.m_bAbandon || answer == CLane::Answer::giveUp)
            return false;
        if (answer == CLane::Answer::go) {
            writes.inFlight = bytes;
            writes.wroteAlone = true;
            return true;
        }
    }
}

void CDiskWatch::AfterWrite(CLane& lane, uint32_t written)
{
    std::lock_guard<CSlimLock> lock(m_pSync->mutex);
    lane.m_writes.inFlight = 0;
    lane.m_writes.written += written;
    // The job's first write is done: the other lanes may write beside it now.
    if (m_bHoldFirst && lane.m_nPiece == m_pLanes->LowestPiece()) {
        m_bHoldFirst = false;
        for (const auto& other : m_pLanes->Lanes())
            if (other.get() != &lane && other->m_ask == CLane::Ask::first && other->m_answer == CLane::Answer::none)
                other->m_answer = CLane::Answer::again;
        m_pSync->answered.notify_all();
    }
}

bool CDiskWatch::RetryAfterDiskFull(CLane& lane, uint32_t bytes)
{
    return AfterDiskFull(lane, bytes) == FullDiskEnd::again;
}

CDiskWatch::FullDiskEnd CDiskWatch::AfterDiskFull(CLane& lane, uint32_t bytes)
{
    std::unique_lock<CSlimLock> lock(m_pSync->mutex);
    lane.m_writes.inFlight = 0;
    // The space went elsewhere: every block is looked at again.
    m_nUnlooked = 0;
    if (lane.m_bAbandon)
        return FullDiskEnd::givenUp;
    // With no other lane writing, the disk is full as it would be for one
    // stream: the error stands.
    if (lane.m_writes.wroteAlone)
        return FullDiskEnd::stands;
    CLane::Answer answer = lane.AskJob(lock, CLane::Ask::diskFull, bytes);
    if (lane.m_bAbandon || answer == CLane::Answer::giveUp)
        return FullDiskEnd::givenUp;
    if (answer != CLane::Answer::go)
        return FullDiskEnd::stands;
    lane.m_writes.inFlight = bytes;
    lane.m_writes.wroteAlone = true;
    return FullDiskEnd::again;
}

void CDiskWatch::Begin(IWatchedLanes& lanes, LaneSync& sync, bool oneStream)
{
    m_pLanes = &lanes;
    m_pSync = &sync;
    m_bOneStream = oneStream;
    m_bCutPending = false;
    m_nUnlooked = 0;
}

uint64_t CDiskWatch::InFlight() const
{
    uint64_t bytes = 0;
    for (const auto& lane : m_pLanes->Lanes())
        bytes += lane->m_writes.inFlight;
    return bytes;
}

CLane* CDiskWatch::LowestLane() const
{
    CLane* lowest = nullptr;
    for (const auto& lane : m_pLanes->Lanes())
        if (lane->m_bBusy && lane->m_nPiece == m_pLanes->LowestPiece())
            lowest = lane.get();
    return lowest;
}

void CDiskWatch::Serve(std::unique_lock<CSlimLock>& lock)
{
    // A block that does not fit beside the others' turns the job into one stream.
    for (const auto& lane : m_pLanes->Lanes()) {
        bool asksForRoom = lane->m_ask == CLane::Ask::room || lane->m_ask == CLane::Ask::diskFull;
        if (lane->m_bBusy && asksForRoom && lane->m_answer == CLane::Answer::none && !m_bOneStream) {
            m_bOneStream = true;
            m_bCutPending = true;
            m_nUnlooked = 0;
            m_pLanes->RequeueAfterLowest();
        }
    }
    CLane* lowest = LowestLane();
    if (lowest == nullptr || lowest->m_ask == CLane::Ask::none || lowest->m_ask == CLane::Ask::block ||
        lowest->m_answer != CLane::Answer::none)
        return;
    uint32_t bytes = lowest->m_nAskBytes;
    int piece = lowest->m_nPiece;
    if (lowest->m_ask == CLane::Ask::first) {
        lock.unlock();
        bool room = m_pRoom == nullptr || m_pRoom->RoomForBlock(piece, bytes);
        if (room && m_pRoom != nullptr)
            m_pRoom->BeforeFirstWrite();
        lock.lock();
        // The others wait until that first block is written (AfterWrite):
        // it is watched and written as one stream writes it.
        lowest->m_answer = room ? CLane::Answer::go : CLane::Answer::giveUp;
        m_pSync->answered.notify_all();
        return;
    }
    // Room or a full disk: only once the lowest piece is the one at work,
    // and nothing that the others finished takes room any more.
    if (m_pLanes->BusyLanes() > 1)
        return;
    m_pLanes->DiscardRequeued(lock);
    uint64_t written = lowest->m_writes.written;
    bool cut = m_bCutPending;
    m_bCutPending = false;
    lock.unlock();
    if (cut && m_pRoom != nullptr)
        m_pRoom->CutBack(piece, written);
    bool room = m_pRoom == nullptr || m_pRoom->RoomForBlock(piece, bytes);
    lock.lock();
    lowest->m_answer = room ? CLane::Answer::go : CLane::Answer::giveUp;
    m_pSync->answered.notify_all();
}

void CDiskWatch::CutBackWhenIdle(std::unique_lock<CSlimLock>& lock, bool lowestEnded)
{
    if (!m_bCutPending || m_pLanes->BusyLanes() != 0 || lowestEnded)
        return;
    m_pLanes->DiscardRequeued(lock);
    m_bCutPending = false;
    int piece = m_pLanes->LowestPiece();
    lock.unlock();
    if (m_pRoom != nullptr)
        m_pRoom->CutBack(piece, 0);
    lock.lock();
}
