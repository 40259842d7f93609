#pragma once
// One thread that writes the blocks of every lane into a job's one output.
//
// The system writes a file for one writer at a time: lanes that write one
// output themselves take turns in the kernel, spinning while they wait and
// taking the processors their digests need. A write at an offset that
// names it (an OVERLAPPED) also costs, under Wine, a request to its server,
// which every thread of every program shares. The lanes hand their blocks
// here instead, and this thread writes them one after another through the
// file's position, which asks the server nothing. The output must then be
// opened for ordinary, not overlapped, calls.
//
// Threads: the one that makes the writer owns its thread, and joins it in
// the destructor once no lane writes any more; Write is called by the
// lanes, and waits.
#include <cstdint>
#include <exception>
#include <thread>

#include "framework/SlimLock.h"

class CBlockHasher;
class CFile;

class COutputWriter {
public:
    explicit COutputWriter(CFile& file);
    ~COutputWriter();
    COutputWriter(const COutputWriter&) = delete;
    COutputWriter& operator=(const COutputWriter&) = delete;

    CFile& File() const { return m_file; }
    // Writes `size` bytes of `data` at `offset` on the writer's thread and
    // returns once they are in the file; the write's error is thrown here,
    // as the file's WriteAt throws it. Meanwhile the lane's block waiting
    // in `hasher` (when given) is added to its digest, on the caller's
    // thread: the write and the digest both only read the block.
    void Write(uint64_t offset, const char* data, uint32_t size, CBlockHasher* hasher = nullptr);

private:
    struct Request {
        uint64_t offset;
        const char* data;
        uint32_t size;
        bool done = false;
        std::exception_ptr error;
        CConditionVariable written;
        Request* next = nullptr;
    };
    void Run();

    CFile& m_file;
    CSlimLock m_mutex;
    CConditionVariable m_queued;
    // Under the lock: the requests in the order they came.
    Request* m_pFirst = nullptr;
    Request* m_pLast = nullptr;
    bool m_bQuit = false;
    std::thread m_thread;
};
