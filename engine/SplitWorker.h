#pragma once
#include <windows.h>
#include <cstdint>
#include <string>

#include "engine/JobHost.h"

// The inputs of a split, as its request holds them; asked for on the
// split's own thread as it begins.
class ISplitHost : public IJobHost {
public:
    // The source path and the destination directory.
    virtual std::string GetSourcePath() = 0;
    virtual std::string GetDestDir() = 0;
    // Piece size in bytes, 1 to 2,147,483,647. The number of pieces comes
    // from the length of the source as the job opens it.
    virtual uint32_t GetPieceSize() = 0;

protected:
    ~ISplitHost() {}
};

enum class SplitOutcome {
    completed,   // every piece written and listed
    fileError,   // a file error was reported; the job went no further
    stopped,     // the host asked the job to stop
    refused,     // nothing was written (no buffer, no valid piece size, too many pieces)
};

struct SplitResult {
    SplitOutcome outcome;
    uint64_t piecesWritten;  // whole pieces, each listed in the descriptor
    uint64_t pieceCount;     // the pieces the source makes (0 when it did not open)
    bool unfinishedRemoved;  // a piece left unfinished by a stop or an error was removed
    int lanes;               // pieces worked on side by side (1: one after the other)
};

// The number of pieces of `pieceSize` bytes that a source of `length` bytes
// makes: one empty piece for an empty source.
uint64_t PiecesFor(uint64_t length, uint32_t pieceSize);

// The whole split, on the calling thread.
SplitResult RunSplit(ISplitHost& host);

// Thread procedure for AfxBeginThread; `param` is the ISplitHost*.
UINT SplitWorker(LPVOID param);
