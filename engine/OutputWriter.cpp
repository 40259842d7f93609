#include "engine/OutputWriter.h"

#include "engine/BlockHasher.h"
#include "framework/File.h"

COutputWriter::COutputWriter(CFile& file) : m_file(file)
{
    m_thread = std::thread(&COutputWriter::Run, this);
}

COutputWriter::~COutputWriter()
{
    {
        std::lock_guard<CSlimLock> lock(m_mutex);
        m_bQuit = true;
    }
    m_queued.notify_one();
    m_thread.join();
}

void COutputWriter::Write(uint64_t offset, const char* data, uint32_t size, CBlockHasher* hasher)
{
    Request request;
    request.offset = offset;
    request.data = data;
    request.size = size;
    std::unique_lock<CSlimLock> lock(m_mutex);
    if (m_pLast == nullptr)
        m_pFirst = &request;
    else
        m_pLast->next = &request;
    m_pLast = &request;
    m_queued.notify_one();
    // The request lies on this stack until the writer is done with it, so
    // nothing between here and the wait may leave early: a digest's update
    // throws nothing.
    if (hasher != nullptr) {
        lock.unlock();
        hasher->AddPending();
        lock.lock();
    }
    request.written.wait(lock, [&request] { return request.done; });
    if (request.error)
        std::rethrow_exception(request.error);
}

void COutputWriter::Run()
{
    std::unique_lock<CSlimLock> lock(m_mutex);
    for (;;) {
        m_queued.wait(lock, [this] { return m_pFirst != nullptr || m_bQuit; });
        // Every lane has returned from its last write before the owner
        // lets the writer go, so nothing is queued at the end.
        if (m_pFirst == nullptr)
            return;
        Request* request = m_pFirst;
        m_pFirst = request->next;
        if (m_pFirst == nullptr)
            m_pLast = nullptr;
        lock.unlock();
        // The lane that handed the block over gets the error, whatever it is.
        std::exception_ptr error;
        try {
            m_file.WriteAt(request->offset, request->data, request->size);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        request->error = error;
        request->done = true;
        request->written.notify_one();
    }
}
