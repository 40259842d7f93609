#include "engine/InOrderDigest.h"

#include <system_error>

namespace {
// Large enough for the reads to cost little beside the hashing (a 1 GiB
// merge with the file's SHA-256 took 1.73 s in reads of 1 MiB, 1.50 s in
// reads of 4 MiB, against 0.64 s without it), small beside the job's
// transfer buffer.
const uint32_t kReadBlock = 4 << 20;
}  // namespace

CInOrderDigest::CInOrderDigest(unsigned kinds)
{
    m_digest.Init(kinds);
    try {
        m_buffer.resize(kReadBlock);
        m_thread = std::thread(&CInOrderDigest::Run, this);
    } catch (const std::exception&) {
        // No thread (or no room for one): each range is hashed as it is added.
    }
}

CInOrderDigest::~CInOrderDigest()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<CSlimLock> lock(m_mutex);
        m_ranges.clear();
        m_bQuit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CInOrderDigest::Hash(const Range& range)
{
    const std::string& name = range.file != nullptr ? range.file->GetFilePath() : range.path;
    try {
        CFile own;
        CFile* file = range.file;
        if (file == nullptr) {
            own.OpenOrThrow(range.path.c_str(), CFile::modeRead);
            file = &own;
        }
        uint64_t done = 0;
        while (done < range.length) {
            // A job that ends does not wait for the rest of a long piece.
            {
                std::lock_guard<CSlimLock> lock(m_mutex);
                if (m_bQuit)
                    return;
            }
            uint64_t left = range.length - done;
            uint32_t want = left < kReadBlock ? static_cast<uint32_t>(left) : kReadBlock;
            uint32_t got = file->ReadAt(range.offset + done, m_buffer.data(), want);
            if (got == 0)
                throw CFileException(CFileException::endOfFile, ERROR_HANDLE_EOF, file->GetFilePath().c_str());
            m_digest.Update(m_buffer.data(), got);
            done += got;
        }
    } catch (const CFileException& error) {
        std::lock_guard<CSlimLock> lock(m_mutex);
        if (!m_error)
            m_error.reset(new CFileException(error));
    } catch (const std::bad_alloc&) {
        // The digest is then of nothing, and the check fails on its error.
        std::lock_guard<CSlimLock> lock(m_mutex);
        if (!m_error)
            m_error.reset(new CFileException(CFileException::generic, ERROR_NOT_ENOUGH_MEMORY, name.c_str()));
    }
}

void CInOrderDigest::Add(CFile* file, uint64_t offset, uint64_t length)
{
    Enqueue({file, std::string(), offset, length});
}

void CInOrderDigest::Add(const std::string& path, uint64_t length)
{
    Enqueue({nullptr, path, 0, length});
}

void CInOrderDigest::Enqueue(const Range& range)
{
    if (!m_thread.joinable()) {
        if (m_buffer.empty())
            m_buffer.resize(kReadBlock);
        if (!m_error)
            Hash(range);
        return;
    }
    {
        std::lock_guard<CSlimLock> lock(m_mutex);
        m_ranges.push_back(range);
    }
    m_changed.notify_all();
}

void CInOrderDigest::Run()
{
    std::unique_lock<CSlimLock> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_ranges.empty() || m_bQuit; });
        if (m_bQuit)
            return;
        Range range = m_ranges.front();
        m_ranges.pop_front();
        bool failed = static_cast<bool>(m_error);
        m_bBusy = true;
        lock.unlock();
        // After a failed read the digest is of nothing; the rest is passed over.
        if (!failed)
            Hash(range);
        lock.lock();
        m_bBusy = false;
        m_changed.notify_all();
    }
}

bool CInOrderDigest::Finish(std::unique_ptr<CFileException>* error)
{
    if (m_thread.joinable()) {
        std::unique_lock<CSlimLock> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ranges.empty() && !m_bBusy; });
    }
    if (m_error) {
        *error = std::move(m_error);
        return false;
    }
    m_digest.Final();
    return true;
}
