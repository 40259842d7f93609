#pragma once
// Checks every piece of a set against its digest without writing anything,
// so that a user can find the one bad piece to copy again.
#include <string>

#include "engine/JobHost.h"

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
};

struct VerifyResult {
    int failed;     // pieces missing, unreadable, unmatched or without a digest
    bool stopped;   // the host asked the job to stop
};

// Logs one line per piece (the merge log's line, or "MISSING : <name>" or
// "UNREADABLE : <name>") and the merge's summary line.
VerifyResult RunVerify(const VerifyInputs& inputs, IVerifyHost& host);
