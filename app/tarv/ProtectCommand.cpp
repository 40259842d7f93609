#include "app/tarv/ProtectCommand.h"

#include <cinttypes>
#include <new>

#include "app/tarv/ConsoleHost.h"
#include "app/tarv/ConsoleText.h"
#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/Path.h"
#include "pieces/PieceSet.h"
#include "recovery/Par2Files.h"
#include "recovery/SetProtection.h"

namespace {

enum { kExitOk = 0, kExitFailed = 2 };

// The set's pieces, every one of them on the disk; false, with the reason
// on standard error, for a set that is not whole.
bool WholePieces(const PieceSet& set, std::vector<ProtectedFile>* files)
{
    if (set.unfinished) {
        WriteErr(FormatText("tarv: the split of %s did not finish: its descriptor lists %d of %d pieces\n",
                            set.baseName.c_str(), set.listed, set.count));
        return false;
    }
    std::vector<int> missing = set.FirstMissing(1);
    if (!missing.empty()) {
        WriteErr(FormatText("tarv: %d piece(s) of the set are missing, the first %s: only a whole set can be "
                            "protected\n",
                            set.MissingCount(), set.PiecePath(missing[0]).c_str()));
        return false;
    }
    for (int number = set.first; number <= set.Last(); ++number) {
        std::string path = set.PiecePath(number);
        if (path.empty()) {
            WriteErr("tarv: a piece's path would be too long\n");
            return false;
        }
        files->push_back({path, NamePart(path)});
    }
    return true;
}

}  // namespace

int ProtectCommand(const std::vector<std::string>& paths, const std::string* amount,
                   int (*usage)(const std::string& problem))
{
    if (paths.size() != 1 || amount == nullptr || amount->empty())
        return usage("protect takes one SET and --recovery N% or --recovery Kpieces");
    RecoveryRequest request;
    if (!ParseRecoveryRequest(*amount, &request))
        return usage("--recovery takes a percentage of 1% to 100%, or Kpieces: enough to rebuild K pieces");

    PieceSet set;
    std::string problem;
    if (FindPieceSet(paths[0], &set, &problem) != SetStatus::ok) {
        WriteErr("tarv: " + problem + "\n");
        return kExitFailed;
    }
    std::vector<ProtectedFile> files;
    if (!WholePieces(set, &files))
        return kExitFailed;
    // The pieces' folder as given, without its last separator (the PAR2
    // files' paths add one); in full when the path gives none to keep.
    std::string dir = DirectoryPart(files[0].path);
    if (dir.empty() || dir.back() == ':')
        dir = DirectoryPart(GetFullPath(files[0].path.c_str()));
    dir = WithoutTrailingSlashes(dir);
    std::vector<std::string> earlier = Par2FilesNamed(dir, set.baseName);
    if (!earlier.empty()) {
        WriteErr("tarv: " + earlier[0] + " is there already: remove the set's PAR2 files to protect it anew\n");
        return kExitFailed;
    }

    ProtectionResult result;
    try {
        result = ProtectFiles(files, dir, set.baseName, request, RecoveryMemoryBound(), [] { return StopRequested(); });
    } catch (const CFileException& error) {
        WriteErr("tarv: " + error.ReportText() + "\n");
        return kExitFailed;
    } catch (const std::bad_alloc&) {
        // No PAR2 file is left behind, nor a thread of the encoder.
        WriteErr("tarv: " + CFileException(CFileException::generic, ERROR_NOT_ENOUGH_MEMORY).ReportText() + "\n");
        return kExitFailed;
    }
    switch (result.outcome) {
    case ProtectionResult::Outcome::refused:
        WriteErr("tarv: cannot protect the set: " + result.refusal + "\n");
        return kExitFailed;
    case ProtectionResult::Outcome::stopped:
        WriteErr("tarv: stopped; no recovery file was written\n");
        return kExitFailed;
    case ProtectionResult::Outcome::written:
        break;
    }
    const SlicePlan& plan = result.plan;
    for (const std::string& path : result.written)
        WriteOut(path + "\n");
    WriteOut(FormatText("%" PRIu32 " recovery slice(s) of %" PRIu64 " bytes for %" PRIu32
                        " input slice(s) of %d piece(s)\n",
                        plan.recoverySlices, plan.sliceSize, plan.inputSlices, set.count));
    return kExitOk;
}
