#pragma once
// The one transfer buffer of a job: every block a job reads and writes
// passes through it, in the lanes' slices. 10 MiB, had once per job.
#include <cstdint>
#include <memory>

#include "engine/JobHost.h"

class CTransferBuffer {
public:
    enum : uint32_t { kSize = 0xA00000 };  // 10 MiB

    // Has the buffer, or says to `host` that it cannot be had (false).
    bool Acquire(IJobHost& host);
    char* Data() const { return m_data.get(); }
    uint32_t Size() const { return kSize; }
    void Release() { m_data.reset(); }

private:
    std::unique_ptr<char[]> m_data;
};

// What a job says when it cannot have its buffer.
extern const char kNoBufferText[];
