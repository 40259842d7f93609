#pragma once
// The digest of a piece, computed on a thread of its own while the job
// writes the very same block: hashing is the slowest part of a copy, and
// this way it costs no more time than the write beside it. Both only read
// the block, so one transfer buffer serves them.
#include <cstdint>
#include <thread>

#include "framework/SlimLock.h"
#include "pieces/MultiDigest.h"

class CBlockHasher {
public:
    // Without a thread of its own (`ownThread` false) every block is added
    // on the caller's thread, by AddPending or at the latest by Finish: a
    // lane hashes its block while the job's writer writes it.
    explicit CBlockHasher(bool ownThread = true);
    ~CBlockHasher();  // waits for the block under way, then ends the thread
    CBlockHasher(const CBlockHasher&) = delete;
    CBlockHasher& operator=(const CBlockHasher&) = delete;

    // Starts a new message in the kinds of `kinds` (bits of KindBit).
    void Init(unsigned kinds = KindBit(DigestKind::md5));
    // Starts adding `length` bytes at `data` to the digest; they must stay
    // unchanged until Finish.
    void Begin(const void* data, uint32_t length);
    // Without a thread: adds the block of the last Begin now, on the
    // caller's thread, if it is not in the digest yet. With one: nothing.
    void AddPending();
    // Waits until the block of the last Begin is in the digest.
    void Finish();
    // Completes the message: `text` receives the MD5 hex text.
    void FinalHex(char* text);
    // Completes the message in every kind it was started in.
    const CMultiDigest& Final();
    // What the last Final completed.
    const CMultiDigest& Result() const { return m_digest; }

private:
    void Run();

    CMultiDigest m_digest;
    CSlimLock m_mutex;
    CConditionVariable m_changed;
    const void* m_pData = nullptr;
    uint32_t m_nLength = 0;
    bool m_bPending = false;
    bool m_bQuit = false;
    std::thread m_thread;
};

// Makes sure a block handed to the hasher is in the digest before the scope
// ends, also when a write or a read beside it throws. No hasher: nothing is
// hashed.
class CBlockHashing {
public:
    CBlockHashing(CBlockHasher* hasher, const void* data, uint32_t length) : m_hasher(hasher)
    {
        if (m_hasher != nullptr)
            m_hasher->Begin(data, length);
    }
    ~CBlockHashing()
    {
        if (m_hasher != nullptr)
            m_hasher->Finish();
    }
    CBlockHashing(const CBlockHashing&) = delete;
    CBlockHashing& operator=(const CBlockHashing&) = delete;

private:
    CBlockHasher* m_hasher;
};
