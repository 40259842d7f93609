#pragma once
// The digests of files given one by one (the console's md5 and sha
// commands),
// each file read once, several side by side on fixed disks, reported in
// the order given.
#include <string>
#include <vector>

#include "engine/JobHost.h"
#include "pieces/DigestKind.h"

// Every call comes from the thread that runs RunDigests.
class IDigestHost : public IJobHost {
public:
    // The digest of file `index` of the list, in its turn.
    virtual void DigestDone(int index, const char* hex) = 0;
    // File `index` could not be read; `text` says why, naming it.
    virtual void DigestFailed(int index, const char* text) = 0;

protected:
    ~IDigestHost() {}
};

struct DigestResult {
    int done;     // files reported, digest or failure, from the first on
    int failed;
    bool stopped; // the host asked the job to stop
    int lanes;    // files read side by side (1: one after the other)
};

// `total` is the bytes the files hold (0 when unknown), for the progress.
DigestResult RunDigests(const std::vector<std::string>& files, uint64_t total, IDigestHost& host,
                        DigestKind kind = DigestKind::md5);
