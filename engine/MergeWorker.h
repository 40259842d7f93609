#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "engine/JobHost.h"
#include "engine/PieceChecks.h"
#include "pieces/PieceSet.h"

// The inputs, prompts and log of a merge. Every call comes from the merge's
// own thread; each Ask returns once the user has answered.
class IMergeHost : public IJobHost {
public:
    // Append joins the pieces after what the output holds; when the set
    // gives its pieces' digests and the merge starts at its first piece,
    // the output is taken to hold the set's first pieces, and it resumes:
    // each piece already there is proved by its digests and kept, and only
    // what is missing or wrong is written. Resume asks for that and is
    // refused where it cannot be done.
    enum class FileExistsAnswer { overwrite, append, resume, cancel };
    enum class DiskFullAnswer { abort, retry, ignore };

    // The first piece's path, the number of pieces (1 to 2,147,483,647;
    // the merge refuses any other) and the destination directory.
    virtual std::string GetFirstPiecePath() = 0;
    virtual int GetPieceCount() = 0;
    virtual std::string GetDestDir() = 0;
    // The descriptor's directory, where pieces named without a drive lie.
    virtual std::string GetDescriptorDir() = 0;
    // The set that the pieces belong to: how its pieces are numbered, how
    // many it has, the digests that its files give each piece (by number,
    // wherever the merge starts) and the joined file, and the source's
    // length. A set without digests means the merge does not verify. The
    // set stays as it is until the merge has ended.
    virtual const PieceSet& GetPieceSet() = 0;
    // Advances the progress bar by one piece.
    virtual void StepProgress() = 0;
    virtual void AddLogLine(const char* line) = 0;
    // The output holds data: `text` says so.
    virtual FileExistsAnswer AskFileExists(const char* text) = 0;
    // The output's disk has less free space than the next block needs:
    // `text` says which disk. Retry looks again; Ignore writes all the same.
    virtual DiskFullAnswer AskDiskFull(const char* text) = 0;
    // A piece is missing: `path` holds its expected name and receives the
    // user's answer. False to cancel the merge.
    virtual bool AskNextPiece(std::string& path) = 0;

protected:
    ~IMergeHost() {}
};

enum class MergeOutcome {
    completed,  // every piece joined (the digests may still have failed)
    cancelled,  // a prompt was cancelled
    aborted,    // Abort in the disk-full box
    fileError,  // a file error was reported
    stopped,    // the host asked the job to stop
    refused,    // nothing opened: no transfer buffer, no piece count of 1 or more
};

struct MergeResult {
    MergeOutcome outcome;
    // Pieces whose digest failed or could not be checked, and a joined
    // length that differs from the source's.
    int failedChecks;
    int piecesJoined;    // whole pieces in the output from this merge
    int pieceCount;
    bool outputRemoved;  // the merge created the output and joined nothing into it
    int lanes;           // pieces joined side by side (1: one after the other)
    CheckTally checks;   // what the checks of a completed merge came to
    int piecesKept = 0;  // of the pieces joined, resumed ones proved where they lay
};

// The piece count as the count field gives it: 1 to 2,147,483,647 in
// decimal digits (blanks around them allowed); false for anything else.
bool ParsePieceCount(const char* text, int* count);
extern const char kBadPieceCountText[];

// The log line, or the shorter status line, of a merge that ended part-way:
// how it ended and how many of the pieces the output holds.
enum class EndingForm { log, statusLine };
std::string MergeEndingText(MergeOutcome outcome, int piecesJoined, int pieceCount, bool outputRemoved,
                            EndingForm form);

// The whole merge, on the calling thread; its last call is OnJobEnded.
MergeResult RunMerge(IMergeHost& host);

// Thread procedure for AfxBeginThread; `param` is the IMergeHost*. Returns 2
// after Abort in the disk-full box, else 0.
UINT MergeWorker(LPVOID param);
