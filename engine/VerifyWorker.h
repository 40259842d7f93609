#pragma once
// Checks every piece of a set against its digest without writing anything,
// so that a user can find the one bad piece to copy again.
#include <cstdint>
#include <string>

#include "engine/JobHost.h"
#include "engine/PieceChecks.h"
#include "pieces/PieceSet.h"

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
    // The set: how its pieces are numbered, the digests of each piece (by
    // number) and of the joined file, the source's length.
    const PieceSet* set;
};

struct VerifyResult {
    // Pieces missing, unreadable, unmatched or without a digest, and a sum
    // of the piece sizes that differs from the source's length.
    int failed;
    int checked;         // pieces read to their end
    bool stopped;        // the host asked the job to stop
    bool nothingToCheck; // no digests: nothing was read
    int lanes;           // pieces read side by side (1: one after the other)
    CheckTally checks;   // what the checks came to
};

// Logs one line per piece (the merge log's line, or "MISSING : <name>" or
// "UNREADABLE : <name>"), a line for each digest of the joined file (the
// pieces read in order), one for each piece beside the set that is not
// of it ("EXTRA : <name>") and the closing line. Past the pieces that have
// digests, the first missing piece stands for every piece after it, so that
// a count far beyond the set ends at once.
VerifyResult RunVerify(const VerifyInputs& inputs, IVerifyHost& host);
