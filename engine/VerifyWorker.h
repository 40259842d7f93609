#pragma once
// Checks every piece of a set against its digest without writing anything,
// so that a user can find the one bad piece to copy again.
#include <cstdint>
#include <string>

#include "engine/JobHost.h"

// Every call comes from the thread that runs RunVerify.
class IVerifyHost : public IJobHost {
public:
    virtual void AddLogLine(const char* line) = 0;

protected:
    ~IVerifyHost() {}
};

struct VerifyInputs {
    std::string firstPiece;     // as the descriptor's line 1 names it, or a path
    int pieceCount;
    std::string descriptorDir;  // where pieces named without a drive lie
    int digestCount;
    const char* digests;        // digestCount entries of 32 characters
    int64_t sourceLength;       // the whole source's length, or -1 when unknown
};

struct VerifyResult {
    // Pieces missing, unreadable, unmatched or without a digest, and a sum
    // of the piece sizes that differs from the source's length.
    int failed;
    int checked;         // pieces read to their end
    bool stopped;        // the host asked the job to stop
    bool nothingToCheck; // no digests: nothing was read
    int lanes;           // pieces read side by side (1: one after the other)
};

// Logs one line per piece (the merge log's line, or "MISSING : <name>" or
// "UNREADABLE : <name>") and the merge's summary line. Past the digest
// table, the first missing piece stands for every piece after it, so that a
// count far beyond the set ends at once.
VerifyResult RunVerify(const VerifyInputs& inputs, IVerifyHost& host);
