#pragma once
// The digest of a whole joined file, while lanes write or read its pieces
// side by side and out of order: each piece's bytes are read back and
// hashed on a thread of their own as soon as every byte before them is
// whole, so that the digest costs no pass of its own over a set whose
// pieces were just in the cache, and is of the bytes as they lie in the
// file. The job's thread owns it, adds the ranges in order and joins it.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/SlimLock.h"
#include "pieces/MultiDigest.h"

class CInOrderDigest {
public:
    explicit CInOrderDigest(unsigned kinds);
    // Gives up what is left and joins the thread.
    ~CInOrderDigest();
    CInOrderDigest(const CInOrderDigest&) = delete;
    CInOrderDigest& operator=(const CInOrderDigest&) = delete;

    // The `length` bytes at `offset` of `file` are whole, and follow those
    // added before; `file` stays open until Finish. On the job's thread.
    void Add(CFile* file, uint64_t offset, uint64_t length);
    // The whole of the file `path`, `length` bytes, opened here for reading.
    void Add(const std::string& path, uint64_t length);
    // Waits until every range is in the digest and completes it; false
    // with the error of a read that failed. On the job's thread.
    bool Finish(std::unique_ptr<CFileException>* error);
    const CMultiDigest& Result() const { return m_digest; }

private:
    struct Range {
        CFile* file;
        std::string path;  // opened here when `file` is null
        uint64_t offset, length;
    };
    void Enqueue(const Range& range);
    void Run();
    void Hash(const Range& range);

    CMultiDigest m_digest;
    std::vector<char> m_buffer;
    CSlimLock m_mutex;
    CConditionVariable m_changed;
    std::deque<Range> m_ranges;
    bool m_bBusy = false;
    bool m_bQuit = false;
    std::unique_ptr<CFileException> m_error;
    std::thread m_thread;
};
