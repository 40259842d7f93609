#pragma once
// Writes the PAR2 index and volumes that protect files which already lie
// on the disk (the pieces of a set): the files are read for their MD5s and
// slice checksums and through the recovery encoder in one pass, more
// passes only when the recovery data does not fit the memory bound; then
// the volumes and last the index take their names. Every PAR2 file lies
// under its marked name until all are whole: a stop or a failure leaves
// none under its own name. Called on one thread; the files are read side
// by side on threads it owns and joins (the encoder's workers are the
// encoder's).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recovery/SlicePlan.h"

struct ProtectedFile {
    std::string path;
    std::string name;  // as the PAR2 files name it (UTF-8, no folder)
};

struct ProtectionResult {
    enum class Outcome { written, refused, stopped };
    Outcome outcome = Outcome::refused;
    std::string refusal;  // for `refused`: an English phrase
    SlicePlan plan;
    std::vector<std::string> written;  // the index first, then the volumes
};

// Protects `files` with NAME.par2 and NAME.volFIRST+COUNT.par2 in `dir`
// (a folder without its last separator: the paths add one).
// `stopRequested` is asked between blocks, on the readers' threads, one
// call at a time. Refused, before anything is read or written, when a PAR2
// file could not have its name (MadeNameFit). Throws CFileException when a
// file cannot be read or written, or a file's length changes while read;
// std::bad_alloc when memory is not there, with no PAR2 file left behind
// and the encoder's threads joined.
ProtectionResult ProtectFiles(const std::vector<ProtectedFile>& files, const std::string& dir,
                              const std::string& name, const RecoveryRequest& request, uint64_t memoryBound,
                              const std::function<bool()>& stopRequested);
