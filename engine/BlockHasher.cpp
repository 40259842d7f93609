#include "engine/BlockHasher.h"

#include <cstring>
#include <system_error>

CBlockHasher::CBlockHasher(bool ownThread)
{
    if (!ownThread)
        return;
    try {
        m_thread = std::thread(&CBlockHasher::Run, this);
    } catch (const std::system_error&) {
        // No thread: the blocks are hashed on the caller's thread.
    }
}

CBlockHasher::~CBlockHasher()
{
    if (!m_thread.joinable())
        return;
    {
        std::unique_lock<CSlimLock> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_bPending; });
        m_bQuit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CBlockHasher::Init(unsigned kinds)
{
    m_digest.Init(kinds);
}

void CBlockHasher::Begin(const void* data, uint32_t length)
{
    if (!m_thread.joinable()) {
        AddPending();
        m_pData = data;
        m_nLength = length;
        m_bPending = true;
        return;
    }
    {
        std::lock_guard<CSlimLock> lock(m_mutex);
        m_pData = data;
        m_nLength = length;
        m_bPending = true;
    }
    m_changed.notify_all();
}

void CBlockHasher::AddPending()
{
    if (m_thread.joinable() || !m_bPending)
        return;
    m_bPending = false;
    m_digest.Update(m_pData, m_nLength);
}

void CBlockHasher::Finish()
{
    if (!m_thread.joinable()) {
        AddPending();
        return;
    }
    std::unique_lock<CSlimLock> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_bPending; });
}

void CBlockHasher::FinalHex(char* text)
{
    Final();
    std::strcpy(text, m_digest.Hex(DigestKind::md5));
}

const CMultiDigest& CBlockHasher::Final()
{
    Finish();
    m_digest.Final();
    return m_digest;
}

void CBlockHasher::Run()
{
    std::unique_lock<CSlimLock> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_bPending || m_bQuit; });
        if (m_bQuit)
            return;
        lock.unlock();
        m_digest.Update(m_pData, m_nLength);
        lock.lock();
        m_bPending = false;
        m_changed.notify_all();
    }
}
