#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/JobHost.h"
#include "recovery/SlicePlan.h"

// The inputs of a split, as its request holds them; asked for on the
// split's own thread as it begins.
class ISplitHost : public IJobHost {
public:
    // The source path and the destination directory.
    virtual std::string GetSourcePath() = 0;
    virtual std::string GetDestDir() = 0;
    // Piece size in bytes, 1 or more (the window gives at most
    // 2,147,483,647; the console any size of 64 bits). The number of pieces
    // comes from the length of the source as the job opens it.
    virtual uint64_t GetPieceSize() = 0;
    // True to resume a set: each piece already in the destination that
    // holds exactly its range of the source (read and compared, never
    // assumed) is kept and listed; every other piece is written.
    virtual bool ResumesSet() { return false; }
    // True to write the SHA-256 of the whole source beside the pieces
    // (engine/SourceDigestFile.h), computed as the split reads it.
    virtual bool WritesSourceDigest() { return false; }
    // True, with what to protect the pieces with, to write PAR2 recovery
    // files beside them (NAME.par2 and its volumes), computed as the split
    // reads the source. Not with ResumesSet.
    virtual bool WritesRecovery(RecoveryRequest*) { return false; }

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
    // Of the pieces listed, those a resumed split kept as they were.
    uint64_t piecesKept = 0;
    // Files named as pieces numbered past the set's last, from an earlier
    // split with smaller pieces or of a longer source, left as they are and
    // not listed; the lowest number among them (0: none).
    uint32_t piecesBeyond = 0;
    uint32_t firstBeyond = 0;
    // The whole source's SHA-256 was written beside the pieces.
    bool sourceDigestWritten = false;
    // The PAR2 files written (the index first), and how they cut the set.
    std::vector<std::string> recoveryFiles = {};
    SlicePlan recoveryPlan = {};
};

// The number of pieces of `pieceSize` bytes that a source of `length` bytes
// makes: one empty piece for an empty source.
uint64_t PiecesFor(uint64_t length, uint64_t pieceSize);

// The whole split, on the calling thread.
SplitResult RunSplit(ISplitHost& host);

// Thread procedure for AfxBeginThread; `param` is the ISplitHost*.
UINT SplitWorker(LPVOID param);
