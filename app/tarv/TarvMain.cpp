// tarv: the console companion of Tarvell, on the same engine.
//   tarv split SOURCE DESTDIR SIZE [--resume] [--sha256] [--recovery AMOUNT]
//   tarv merge SET DESTDIR [--overwrite | --append | --resume] [--no-check] [--delete-pieces]
//   tarv verify SET
//   tarv protect SET --recovery AMOUNT
//   tarv md5|sha1|sha256|sha512 FILE...
#include <cinttypes>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/tarv/ConsoleHost.h"
#include "app/tarv/ConsoleText.h"
#include "app/tarv/DeletePieces.h"
#include "app/tarv/ProtectCommand.h"
#include "app/tarv/SizeArgument.h"
#include "engine/DigestWorker.h"
#include "engine/MergeOutput.h"
#include "engine/MergeWorker.h"
#include "engine/PathHelpers.h"
#include "engine/PieceChecks.h"
#include "engine/PieceSetPaths.h"
#include "engine/SplitWorker.h"
#include "engine/VerifyWorker.h"
#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/Path.h"
#include "framework/SystemPath.h"
#include "framework/Utf8.h"
#include "pieces/Descriptor.h"
#include "pieces/Md5Digest.h"
#include "pieces/PieceNames.h"
#include "pieces/PieceSet.h"
#include "recovery/SlicePlan.h"

namespace {

// 3: a merge joined the set, but nothing could check it.
enum { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitUnchecked = 3 };

const char kUsage[] =
    "usage: tarv split SOURCE DESTDIR SIZE [--resume] [--sha256] [--recovery AMOUNT]\n"
    "           cuts SOURCE into pieces of SIZE bytes (or SIZE followed by K or M)\n"
    "           in DESTDIR, with the descriptor SOURCE.tarv.ini; --resume keeps\n"
    "           each piece already there that holds its bytes of SOURCE; --sha256\n"
    "           writes SOURCE.sha256 beside them, for sha256sum -c and the merge;\n"
    "           --recovery AMOUNT writes the PAR2 files of protect (below)\n"
    "           beside them in the same read of SOURCE (not with --resume)\n"
    "       tarv merge SET DESTDIR [--overwrite | --append | --resume] [--no-check]\n"
    "                  [--delete-pieces]\n"
    "           joins the pieces of SET into DESTDIR, checking every digest; an\n"
    "           output that holds data needs --overwrite, --append or --resume.\n"
    "           Until it is whole the output is NAME.tarv-part. --resume goes on\n"
    "           with a merge that did not finish: each piece the output holds is\n"
    "           checked against its digests and kept, only the rest is written.\n"
    "           --delete-pieces removes the set's pieces, descriptor and check\n"
    "           files once every digest passed\n"
    "       tarv verify SET\n"
    "           checks every piece against its digests, writing nothing\n"
    "       tarv protect SET --recovery AMOUNT\n"
    "           writes NAME.par2 and its volumes NAME.volFIRST+COUNT.par2 beside\n"
    "           the pieces; AMOUNT is N% (to rebuild N% of the set's slices) or\n"
    "           Kpieces (to rebuild any K whole pieces). The slice size is chosen\n"
    "           for the set: about its size / 512, 4 bytes to 4 MiB (more when\n"
    "           the set would pass 32768 slices), cutting the largest piece into\n"
    "           whole slices where a size near that does. The recovery data\n"
    "           takes at most 512 MiB of memory, more passes over the pieces\n"
    "           when it needs more\n"
    "       SET is a descriptor (movie.avi.tarv.ini), any piece (movie.avi.003)\n"
    "       or a check file beside the pieces (movie.avi.md5, SHA256SUMS, ...):\n"
    "       the set is what its descriptor or its check files name\n"
    "       tarv md5|sha1|sha256|sha512 FILE...\n"
    "           prints each FILE's digest as md5sum, sha1sum, ... do\n"
    "exit status: 0 done and proved whole; 1 a check failed, or the set is not\n"
    "whole; 2 a usage error, a stop, a missing piece or another failure;\n"
    "3 merged, but nothing could check it (--no-check asks for that: 0)\n";

// The arguments, in UTF-8 as every text of the program.
using Arguments = std::vector<std::string>;

int Usage(const char* problem)
{
    if (problem != nullptr)
        WriteErr(FormatText("tarv: %s\n", problem));
    WriteErr(kUsage);
    return kExitUsage;
}

// A path argument: not empty (it would name no file), no longer than the
// longest path Windows holds.
bool FitsPath(const std::string& text)
{
    return !text.empty() && PathFits(text);
}

// The usage error of a path argument that FitsPath refuses.
std::string PathLengthProblem(const char* names)
{
    return FormatText("%s must have 1 to %u characters%s", names, static_cast<unsigned>(kMaxPathUnits),
                      std::strchr(names, ' ') != nullptr ? " each" : "");
}

// A path argument whose names Windows would take for a device or trim
// (FindNameFault) is refused with the reason on standard error, before
// anything is read or made.
bool NamesOnlyFiles(const std::vector<const std::string*>& paths)
{
    for (const std::string* path : paths) {
        std::string refusal = NameFaultRefusal(*path);
        if (!refusal.empty()) {
            WriteErr("tarv: " + refusal + "\n");
            return false;
        }
    }
    return true;
}

// As the dialog's Start does: a missing destination is made, one that
// cannot take the job's files is refused with the reason on standard error
// before anything is written.
bool AcceptDestination(const std::string& dest)
{
    std::string checked = dest;
    std::string refusal;
    if (TestDestination(checked, &refusal))
        return true;
    WriteErr(refusal + "\n");
    return false;
}

// What a resumed split says at its end, beside what every split says.
void ReportResumed(const SplitResult& result, const std::string& source)
{
    uint64_t written = result.piecesWritten - result.piecesKept;
    if (result.outcome == SplitOutcome::completed)
        WriteOut(FormatText("%" PRIu64 " piece(s) kept, %" PRIu64 " written\n", result.piecesKept, written));
    else if ((result.outcome == SplitOutcome::stopped || result.outcome == SplitOutcome::fileError) &&
             result.pieceCount != 0)
        WriteErr(FormatText("tarv: %s; %" PRIu64 " of %" PRIu64 " pieces listed in the descriptor (%" PRIu64
                            " kept, %" PRIu64 " written)%s\n",
                            result.outcome == SplitOutcome::stopped ? "stopped" : "failed", result.piecesWritten,
                            result.pieceCount, result.piecesKept, written,
                            result.unfinishedRemoved ? "; the unfinished piece was removed" : ""));
    // Whether they are an earlier split's pieces nothing tells: they stay.
    if (result.piecesBeyond > 0) {
        std::string base, dir;
        SplitSourcePath(source, &base, &dir);
        WriteErr(FormatText("tarv: %" PRIu32 " file(s) named as pieces past this set's %" PRIu64
                            ", from %s on, are left as they are and not listed\n",
                            result.piecesBeyond, result.pieceCount,
                            PiecePathOf(base, result.firstBeyond).c_str()));
    }
}

int Split(const Arguments& given)
{
    // --resume and --sha256 may stand anywhere after the command.
    Arguments args;
    bool resume = false;
    bool sha256 = false;
    std::string recovery;
    for (size_t i = 0; i < given.size(); ++i) {
        const std::string& arg = given[i];
        if (args.size() >= 2 && arg == "--resume")
            resume = true;
        else if (args.size() >= 2 && arg == "--sha256")
            sha256 = true;
        else if (args.size() >= 2 && arg == "--recovery" && i + 1 < given.size() && recovery.empty())
            recovery = given[++i];
        else
            args.push_back(arg);
    }
    if (args.size() != 5)
        return Usage("split takes SOURCE, DESTDIR and SIZE");
    RecoveryRequest request;
    if (!recovery.empty() && !ParseRecoveryRequest(recovery, &request))
        return Usage("--recovery takes a percentage of 1% to 100%, or Kpieces: enough to rebuild K pieces");
    if (!recovery.empty() && resume)
        return Usage("--recovery is made in the split's one read of the source: it cannot go with --resume");
    const std::string& source = args[2];
    const std::string& dest = args[3];
    if (!FitsPath(source) || !FitsPath(dest))
        return Usage(PathLengthProblem("SOURCE and DESTDIR").c_str());
    if (!NamesOnlyFiles({&source, &dest}))
        return kExitUsage;
    uint32_t pieceSize = 0;
    if (!ParseSizeArgument(args[4].c_str(), &pieceSize))
        return Usage("SIZE must be 1 byte to 2147483647 bytes (2047M), "
                     "in digits with an optional K or M");

    // A source that does not open, or paths of the pieces that no file may
    // have, are reported before a destination is made.
    {
        CFile probe;
        CFileException error;
        if (!probe.Open(source.c_str(), CFile::modeRead, &error)) {
            WriteErr(error.ReportText() + "\n");
            return kExitFailed;
        }
        std::string base, dir;
        SplitSourcePath(source, &base, &dir);
        std::string refusal = MadePathsRefusal(SplitMadePaths(dest, base, PiecesFor(probe.GetLength(), pieceSize)));
        if (!refusal.empty()) {
            WriteErr(refusal + "\n");
            return kExitFailed;
        }
    }
    if (!AcceptDestination(dest))
        return kExitUsage;

    CConsoleSplitHost host(source, dest, pieceSize, resume, sha256);
    if (!recovery.empty())
        host.recovery = request;
    SplitResult result = RunSplit(host);
    for (const std::string& path : result.recoveryFiles)
        WriteOut(path + "\n");
    if (resume) {
        ReportResumed(result, source);
        return result.outcome == SplitOutcome::completed ? kExitOk : kExitFailed;
    }
    if (result.outcome == SplitOutcome::completed)
        return kExitOk;
    if ((result.outcome == SplitOutcome::stopped || result.outcome == SplitOutcome::fileError) &&
        result.pieceCount != 0) {
        WriteErr(FormatText("tarv: %s; %" PRIu64 " of %" PRIu64 " pieces written, each listed in the descriptor%s\n",
                            result.outcome == SplitOutcome::stopped ? "stopped" : "failed",
                            result.piecesWritten, result.pieceCount,
                            result.unfinishedRemoved ? "; the unfinished piece was removed" : ""));
    }
    return kExitFailed;
}

// The bytes of the files that are there, for the progress line.
uint64_t TotalSize(const Arguments& args)
{
    uint64_t total = 0;
    for (size_t i = 2; i < args.size(); ++i) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (GetFileAttributesExW(SystemPath(args[i]).c_str(), GetFileExInfoStandard, &data))
            total += (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    return total;
}

// What the console says of a set before a merge or a check: what it is,
// what it is checked with, and what is wrong with it.
std::string NamesOf(const std::vector<std::string>& files)
{
    std::string text;
    for (const std::string& file : files)
        text += (text.empty() ? "" : ", ") + file;
    return text;
}

// The set that `given` names, described on standard error; false, with
// the reason there, when nothing may be joined or checked from it.
bool LoadSet(const std::string& given, PieceSet* set, const char* verb)
{
    std::string problem;
    SetStatus status = FindPieceSet(given, set, &problem);
    if (status != SetStatus::ok) {
        WriteErr("tarv: " + problem + "\n");
        return false;
    }
    std::string from = !set->descriptor.empty() ? "the descriptor " + set->descriptor
                       : set->countKnown       ? "the pieces that " + NamesOf(set->digestFiles) + " name"
                                               : "the pieces on the disk";
    std::string digests;
    if (set->digests.HasPieceDigests())
        digests += KindNames(set->digests.PieceKinds()) + " of the pieces";
    if (!set->digests.ForWholeFile().empty())
        digests += (digests.empty() ? "" : ", ") + KindNames(set->digests.WholeFileKinds()) + " of " + set->baseName;
    if (digests.empty())
        digests = "no digests";
    else
        digests = "digests: " + digests + (set->digestFiles.empty() ? "" : " (" + NamesOf(set->digestFiles) + ")");
    // A descriptor's set goes without saying, unless check files beside it
    // add to what is checked.
    if (set->descriptor.empty() || !set->digestFiles.empty())
        WriteErr(FormatText("tarv: %s to %s, %d piece(s), from %s; %s\n",
                            NamePart(set->PiecePath(set->first)).c_str(), NamePart(set->PiecePath(set->Last())).c_str(),
                            set->count, from.c_str(), digests.c_str()));
    for (const std::string& line : set->unusable)
        WriteErr("tarv: " + line + " names the set but gives no digest that can be checked\n");
    for (const std::string& file : set->unreadable)
        WriteErr("tarv: the check file " + file + "; its digests are not used\n");
    if (!set->digests.Contradictions().empty()) {
        for (const std::string& line : set->digests.Contradictions())
            WriteErr("tarv: " + line + "\n");
        WriteErr("tarv: the digests contradict each other: nothing is " + std::string(verb) + "\n");
        return false;
    }
    if (set->unfinished) {
        std::string only = set->listed > 0 ? std::string("; only those are ") + verb : std::string();
        WriteErr(FormatText("tarv: the split that wrote %s did not finish: it lists %d of %d pieces%s\n",
                            set->descriptor.c_str(), set->listed, set->count, only.c_str()));
        if (set->listed == 0)
            return false;
    }
    const char* unnamed = set->descriptor.empty() && set->countKnown ? ", and no check file names it" : "";
    for (const std::string& extra : set->extra)
        WriteErr(FormatText("tarv: %s lies beside the set but is not one of its %d pieces%s: left out\n",
                            extra.c_str(), set->count, unnamed));
    return true;
}

// The pieces of the set that a job takes: all of them, or the ones that an
// unfinished split listed.
int PiecesToTake(const PieceSet& set)
{
    return set.unfinished ? set.listed : set.count;
}

int MergeStatus(const MergeResult& result, const PieceSet& set, bool noCheck);

int Merge(const Arguments& args)
{
    using Answer = IMergeHost::FileExistsAnswer;
    Answer answer = Answer::cancel;  // none given
    bool noCheck = false;
    bool deletePieces = false;
    std::vector<std::string> paths;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--overwrite" || arg == "--append" || arg == "--resume") {
            if (answer != Answer::cancel)
                return Usage("merge takes at most one of --overwrite, --append, --resume");
            answer = arg == "--overwrite" ? Answer::overwrite : arg == "--append" ? Answer::append : Answer::resume;
        } else if (arg == "--no-check") {
            noCheck = true;
        } else if (arg == "--delete-pieces") {
            deletePieces = true;
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2)
        return Usage("merge takes DESCRIPTOR, DESTDIR and at most one of --overwrite, --append, --resume, "
                     "and --no-check");
    bool resume = answer == Answer::resume;
    if (resume && noCheck)
        return Usage("--resume keeps only what the digests prove: it cannot go with --no-check");
    if (deletePieces && noCheck)
        return Usage("--delete-pieces removes the pieces only once their digests prove the join: "
                     "it cannot go with --no-check");
    const std::string& dest = paths[1];
    if (!FitsPath(dest))
        return Usage(PathLengthProblem("DESTDIR").c_str());
    if (!NamesOnlyFiles({&paths[0], &dest}))
        return kExitUsage;
    PieceSet set;
    if (!LoadSet(paths[0], &set, "joined"))
        return kExitUsage;
    int count = PiecesToTake(set);
    if (resume && !set.digests.HasPieceDigests()) {
        WriteErr("tarv: --resume needs the digests of the pieces, and nothing gives them for " + paths[0] +
                 ": what the output holds could not be proved\n");
        return kExitUsage;
    }
    // A console cannot wait for a disc: a piece that is not there ends the
    // merge before anything is written. A resume needs only the pieces that
    // the output does not hold whole, and names the first it lacks; so
    // does --append on the marked file of a merge that did not finish,
    // which resumes it (or is refused before anything is written).
    // A folder that could not be listed says nothing of its pieces: then
    // the merge itself names the first one it does not find.
    bool resumes = resume;
    if (answer == Answer::append && !noCheck && set.digests.HasPieceDigests()) {
        try {
            CMergeOutput::Existing found =
                CMergeOutput(OutputPathFor(dest, DividePath(set.PiecePath(set.first)))).Find();
            resumes = found.marked && found.length != 0;
        } catch (const CFileException&) {
            // A directory under the output's name: the merge reports it.
        }
    }
    if (set.folderListed && !resumes) {
        int there = static_cast<int>(
            std::distance(set.present.begin(), set.present.lower_bound(set.first + count)));
        int missing = count - there;
        for (int number : set.FirstMissing(10))
            if (number < set.first + count)
                WriteErr("tarv: missing piece: " + PiecePathOf(set.prefix, static_cast<uint32_t>(number), set.width) + "\n");
        if (missing > 0) {
            WriteErr(FormatText("tarv: %d of the %d pieces are missing: nothing was joined\n", missing, count));
            return kExitUsage;
        }
    }
    if (noCheck)
        set.digests = CSetDigests();

    // The output and the pieces' paths are known: one that no file may have
    // is reported before the destination is made.
    std::string refusal = MadePathsRefusal(MergeMadePaths(dest, set.PiecePath(set.first), std::string()));
    if (!refusal.empty()) {
        WriteErr(refusal + "\n");
        return kExitUsage;
    }
    if (!AcceptDestination(dest))
        return kExitUsage;
    CConsoleMergeHost host(set.PiecePath(set.first), count, dest, set, answer);
    MergeResult result = RunMerge(host);
    int status = MergeStatus(result, set, noCheck);
    if (deletePieces && !DeleteProvedSet(result, set, OutputPathFor(dest, DividePath(set.PiecePath(set.first)))))
        return kExitUsage;
    return status;
}

// The exit status of a merge that ended with `result`.
int MergeStatus(const MergeResult& result, const PieceSet& set, bool noCheck)
{
    if (result.outcome == MergeOutcome::stopped)
        WriteErr("tarv: stopped\n");
    if (result.outcome != MergeOutcome::completed)
        return kExitUsage;
    const CheckTally& checks = result.checks;
    if (!checks.verifying) {
        if (checks.partial || checks.lengthFailed)
            return kExitFailed;
        if (noCheck)
            return kExitOk;
        // The joined file's digest alone speaks of nothing but the joined file.
        WriteErr(set.digests.Empty()
                     ? "tarv: nothing was checked: no digests name the set (--no-check asks for that)\n"
                     : "tarv: nothing was checked: the set has only the joined file's digest, which holds only for "
                       "the whole set joined into an empty file\n");
        return kExitUnchecked;
    }
    return ProvedWhole(checks) ? kExitOk : kExitFailed;
}

int Verify(const Arguments& args)
{
    if (args.size() != 3)
        return Usage("verify takes one DESCRIPTOR");
    if (!NamesOnlyFiles({&args[2]}))
        return kExitUsage;
    PieceSet set;
    if (!LoadSet(args[2], &set, "checked"))
        return kExitUsage;
    VerifyInputs inputs = {set.PiecePath(set.first), PiecesToTake(set), std::string(), &set};
    CConsoleVerifyHost host;
    VerifyResult result = RunVerify(inputs, host);
    if (result.nothingToCheck) {
        WriteErr("tarv: no digests name the set: nothing to check\n");
        return kExitUsage;
    }
    if (result.stopped) {
        WriteErr(FormatText("tarv: stopped after %d of %d pieces\n", result.checked, inputs.pieceCount));
        return kExitUsage;
    }
    return ProvedWhole(result.checks) ? kExitOk : kExitFailed;
}

// Each file's digest, in the order given, as md5sum prints it in binary
// mode; a file that cannot be read is named on standard error.
class CConsoleDigestHost : public CConsoleJobHost<IDigestHost> {
public:
    explicit CConsoleDigestHost(const std::vector<std::string>& files) : m_files(files) {}

    void DigestDone(int index, const char* hex) override
    {
        m_out.PrintLine((std::string(hex) + " *" + m_files[static_cast<size_t>(index)]).c_str());
    }
    void DigestFailed(int, const char* text) override
    {
        m_out.EndProgress();
        WriteErr(std::string(text) + "\n");
    }

private:
    const std::vector<std::string>& m_files;
};

int Digests(const Arguments& args, DigestKind kind)
{
    if (args.size() < 3)
        return Usage((args[1] + " takes one FILE or more").c_str());
    std::vector<std::string> files(args.begin() + 2, args.end());
    CConsoleDigestHost host(files);
    DigestResult result = RunDigests(files, TotalSize(args), host, kind);
    if (result.stopped) {
        WriteErr(FormatText("tarv: stopped; %d of %d files done\n", result.done, static_cast<int>(files.size())));
        return kExitFailed;
    }
    return result.failed == 0 && result.done == static_cast<int>(files.size()) ? kExitOk : kExitFailed;
}

int Run(const Arguments& args)
{
    const std::string command = args.size() >= 2 ? args[1] : std::string();
    if (command == "split")
        return Split(args);
    if (command == "merge")
        return Merge(args);
    if (command == "verify")
        return Verify(args);
    if (command == "protect")
        return ProtectCommand(args, Usage);
    const struct {
        const char* command;
        DigestKind kind;
    } digestCommands[] = {
        {"md5", DigestKind::md5},
        {"sha1", DigestKind::sha1},
        {"sha256", DigestKind::sha256},
        {"sha512", DigestKind::sha512},
    };
    for (const auto& digest : digestCommands)
        if (command == digest.command)
            return Digests(args, digest.kind);
    return Usage(args.size() >= 2 ? "unknown command" : nullptr);
}

}  // namespace

// The wide entry point: the C runtime divides the wide command line by its
// usual rules, and every name arrives as the user gave it.
// The stop handler is already set (StopAtStart.cpp).
int wmain(int argc, wchar_t** argv)
{
    Arguments args;
    for (int i = 0; i < argc; ++i)
        args.push_back(Utf8(argv[i]));
    int status = kExitUsage;
    try {
        status = Run(args);
    } catch (const std::bad_alloc&) {
        // What the job could not hold ends it, never as a success; what it
        // wrote is left as a stop leaves it.
        WriteErr("tarv: out of memory\n");
    }
    // A Ctrl+C that came after the job's last check still ends non-zero, as
    // an interrupted program does: a script cannot tell when it came.
    if (status == kExitOk && StopRequested()) {
        WriteErr("tarv: stopped\n");
        status = kExitUsage;
    }
    // A log or a digest list that did not reach its file is no success.
    std::string cause;
    if (!OutputWritten(&cause)) {
        WriteErr("tarv: cannot write to standard output: " + cause + "\n");
        if (status == kExitOk)
            status = kExitFailed;
    }
    return status;
}
