#include "engine/Lane.h"

#include <windows.h>

#include <exception>

#include "engine/DiskWatch.h"
#include "engine/LaneScheduler.h"
#include "engine/OutputWriter.h"
#include "framework/File.h"

bool CLane::IsOnlyLane() const
{
    return m_scheduler.LaneCount() == 1;
}

bool CLane::BetweenBlocks()
{
    if (!IsOnlyLane())
        return !m_bAbandon;
    std::unique_lock<CSlimLock> lock(m_sync.mutex);
    if (m_bAbandon)
        return false;
    AskJob(lock, Ask::block, 0);
    return !m_bAbandon;
}

bool CLane::WriteBlock(CFile& file, uint64_t offset, const char* block, uint32_t size)
{
    // Set for the run before any lane had work, so read without the lock.
    CDiskWatch* watch = m_scheduler.m_pWatch;
    if (watch != nullptr)
        return watch->WriteBlock(*this, file, offset, block, size);
    Put(file, offset, block, size);
    return true;
}

void CLane::Put(CFile& file, uint64_t offset, const char* block, uint32_t size)
{
    COutputWriter* writer = m_scheduler.m_pWriter;
    if (writer != nullptr && &writer->File() == &file)
        writer->Write(offset, block, size, &m_hasher);
    else
        file.WriteAt(offset, block, size);
}

CLane::Answer CLane::AskJob(std::unique_lock<CSlimLock>& lock, Ask ask, uint32_t bytes)
{
    m_ask = ask;
    m_nAskBytes = bytes;
    m_answer = Answer::none;
    ++m_sync.changes;
    m_sync.laneChanged.notify_all();
    m_sync.answered.wait(lock, [this] { return m_answer != Answer::none || m_bAbandon; });
    Answer answer = m_answer;
    m_answer = Answer::none;
    m_ask = Ask::none;
    return answer;
}

void CLane::Take(int piece, LaneWork work, bool readsOnly)
{
    m_nPiece = piece;
    m_bReadsOnly = readsOnly;
    m_bBusy = true;
    m_bAbandon = false;
    m_bRequeue = false;
    m_writes = Writes();
    m_work = std::move(work);
}

void CLane::Clear()
{
    m_nRunBytes = 0;
    m_bBusy = false;
    m_bAbandon = false;
    m_bRequeue = false;
    m_bReadsOnly = false;
    m_nPiece = -1;
    m_writes = Writes();
    m_ask = Ask::none;
    m_answer = Answer::none;
}

void CLane::Run()
{
    std::unique_lock<CSlimLock> lock(m_sync.mutex);
    for (;;) {
        m_sync.answered.wait(lock, [this] { return m_work != nullptr || m_scheduler.m_bQuit; });
        if (m_work == nullptr)
            return;
        LaneWork work = std::move(m_work);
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
        // A piece that starts again reads its bytes again: they count once.
        if (m_bRequeue)
            m_nBytesDone.fetch_sub(m_nRunBytes, std::memory_order_relaxed);
        m_scheduler.PieceLeftLane(*this, end, std::move(error));
        Clear();
        ++m_sync.changes;
        m_sync.laneChanged.notify_all();
    }
}
