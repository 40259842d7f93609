#pragma once
#include <windows.h>
#include <cstdint>
#include "engine/JobHost.h"

// The inputs of a split, as the main dialog holds them.
class ISplitHost : public IJobHost {
public:
    // The source path and the destination directory, each into a buffer of
    // `size` bytes (260).
    virtual void GetSourcePath(char* buffer, int size) = 0;
    virtual void GetDestDir(char* buffer, int size) = 0;
    // Piece size in bytes, 1 to 2,147,483,647.
    virtual uint32_t GetPieceSize() = 0;
    // The number of pieces, computed from the length the host measured.
    virtual uint64_t GetPieceCount() = 0;

protected:
    ~ISplitHost() {}
};

enum class SplitOutcome {
    completed,   // every piece written and listed
    fileError,   // a file error was reported; the job went no further
    stopped,     // the host asked the job to stop
    refused,     // nothing was started (no buffer, no valid piece size)
};

// Bytes the split moves per read and write call.
enum : uint32_t { kTransferBufferSize = 0xA00000 };  // 10 MiB

// The whole split, on the calling thread.
SplitOutcome RunSplit(ISplitHost& host);

// Thread procedure for AfxBeginThread; `param` is the ISplitHost*.
UINT SplitWorker(LPVOID param);
