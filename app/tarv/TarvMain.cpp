// tarv: the console companion of Tarvell, on the same engine.
//   tarv split SOURCE DESTDIR SIZE|--parts N [--resume] [--sha256] [--recovery AMOUNT]
//   tarv merge SET DESTDIR [--overwrite | --append | --resume] [--no-check] [--delete-pieces]
//   tarv verify SET
//   tarv protect SET --recovery AMOUNT
//   tarv repair SET
//   tarv md5|sha1|sha256|sha512 FILE...
//   tarv help [COMMAND], tarv --version
// Usage.cpp holds the whole text.
#include <cinttypes>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "app/tarv/CommandLine.h"
#include "app/tarv/ConsoleHost.h"
#include "app/tarv/ConsoleText.h"
#include "app/tarv/DeletePieces.h"
#include "app/tarv/PartsSize.h"
#include "app/tarv/ProtectCommand.h"
#include "app/tarv/RepairCommand.h"
#include "app/tarv/SizeArgument.h"
#include "app/tarv/Usage.h"
#include "app/tarv/VersionResource.h"
#include "engine/DigestWorker.h"
#include "engine/MergeOutput.h"
#include "engine/MergeRebuild.h"
#include "engine/MergeWorker.h"
#include "engine/PathHelpers.h"
#include "engine/PieceLog.h"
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

// The options of each command; the forms of help and --version go with
// every command.
const OptionSpec kSplitOptions[] = {
    {"--resume", false},
    {"--parts", true},
    {"--sha256", false},
    {"--recovery", true},
};
const OptionSpec kProtectOptions[] = {
    {"--recovery", true},
};
const OptionSpec kMergeOptions[] = {
    {"--overwrite", false},
    {"--append", false},
    {"--resume", false},
    {"--no-check", false},
    {"--delete-pieces", false},
};

// A usage error: the problem, then the usage of `command` (of every
// command when it names none), on standard error.
int Usage(const std::string& problem, const std::string& command = std::string())
{
    if (!problem.empty())
        WriteErr("tarv: " + problem + "\n");
    std::string text = CommandUsageText(command);
    WriteErr(text.empty() ? UsageText() : text);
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

// Why a SIZE argument is refused; empty when it is a size.
std::string SizeProblem(const std::string& text, uint64_t* size)
{
    switch (ParseSizeArgument(text.c_str(), size)) {
    case SizeRead::ok:
        return std::string();
    case SizeRead::zero:
        return "SIZE must be 1 byte or more";
    case SizeRead::tooLarge:
        return "SIZE must be at most 18446744073709551615 bytes (16 EiB - 1): " + text + " does not fit in 64 bits";
    case SizeRead::notASize:
        break;
    }
    std::string media;
    for (size_t i = 0; i < kMediumSizeCount; ++i)
        media += std::string(i == 0 ? "" : ", ") + kMediumSizes[i].name;
    return "SIZE must be a number of bytes, or of K, M or G with or without B or iB, or a medium (" + media +
           "): not [" + text + "]";
}

// The piece size that cuts `length` bytes into the `parts` pieces the user
// asked for; false, with the reason on standard error, when no size does.
bool SizeForParts(uint64_t length, uint64_t parts, uint64_t* pieceSize)
{
    uint64_t made = 0;
    switch (PieceSizeForParts(length, parts, pieceSize, &made)) {
    case PartsFit::ok:
        return true;
    case PartsFit::moreThanBytes:
        WriteErr(FormatText("tarv: SOURCE has %" PRIu64 " byte(s): it cannot be cut into %" PRIu64
                            " pieces, none of them empty\n",
                            length, parts));
        return false;
    case PartsFit::noSizeGivesIt:
        WriteErr(FormatText("tarv: %" PRIu64 " bytes cannot be cut into exactly %" PRIu64
                            " pieces, all but the last of one size: pieces of %" PRIu64 " bytes make %" PRIu64
                            ", and every other size makes another count\n",
                            length, parts, *pieceSize, made));
        return false;
    }
    return false;
}

int Split(const CommandLine& line)
{
    bool resume = line.Has("--resume");
    bool sha256 = line.Has("--sha256");
    const std::string* parts = line.Value("--parts");
    const std::string* recovery = line.Value("--recovery");
    if (line.operands.size() != (parts != nullptr ? 2u : 3u))
        return Usage(parts == nullptr ? "split takes SOURCE, DESTDIR and SIZE, or SOURCE, DESTDIR and --parts N"
                                      : "split --parts N takes SOURCE and DESTDIR, and no SIZE",
                     "split");
    const std::string& source = line.operands[0];
    const std::string& dest = line.operands[1];
    if (!FitsPath(source) || !FitsPath(dest))
        return Usage(PathLengthProblem("SOURCE and DESTDIR"), "split");
    if (!NamesOnlyFiles({&source, &dest}))
        return kExitUsage;
    RecoveryRequest request;
    if (recovery != nullptr && !ParseRecoveryRequest(*recovery, &request))
        return Usage("--recovery takes a percentage of 1% to 100%, or Kpieces: enough to rebuild K pieces", "split");
    if (recovery != nullptr && resume)
        return Usage("--recovery is made in the split's one read of the source: it cannot go with --resume",
                     "split");
    uint64_t pieceSize = 0;
    uint64_t partCount = 0;
    if (parts != nullptr) {
        // More pieces than a set may have are refused here, as the split
        // itself would refuse them.
        if (ParseCountArgument(parts->c_str(), &partCount) != SizeRead::ok || partCount > INT_MAX)
            return Usage("--parts takes a count of 1 to 2147483647 pieces: not [" + *parts + "]", "split");
    } else {
        std::string problem = SizeProblem(line.operands[2], &pieceSize);
        if (!problem.empty())
            return Usage(problem, "split");
    }

    // A source that does not open, or paths of the pieces that no file may
    // have, are reported before a destination is made.
    {
        CFile probe;
        CFileException error;
        if (!probe.Open(source.c_str(), CFile::modeRead, &error)) {
            WriteErr(error.ReportText() + "\n");
            return kExitFailed;
        }
        uint64_t length = 0;
        try {
            length = probe.GetLength();
        } catch (const CFileException& failure) {
            WriteErr(failure.ReportText() + "\n");
            return kExitFailed;
        }
        if (parts != nullptr && !SizeForParts(length, partCount, &pieceSize))
            return kExitUsage;
        std::string base, dir;
        SplitSourcePath(source, &base, &dir);
        std::string refusal = MadePathsRefusal(SplitMadePaths(dest, base, PiecesFor(length, pieceSize)));
        if (!refusal.empty()) {
            WriteErr(refusal + "\n");
            return kExitFailed;
        }
    }
    // A split refused before it wrote anything leaves no folder it made.
    const std::vector<std::string> made = MissingDirectoriesAlong(dest);
    if (!AcceptDestination(dest))
        return kExitUsage;

    CConsoleSplitHost host(source, dest, pieceSize, resume, sha256);
    if (recovery != nullptr)
        host.recovery = request;
    SplitResult result = RunSplit(host);
    if (result.outcome == SplitOutcome::refused)
        RemoveEmptyDirectories(made);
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
uint64_t TotalSize(const std::vector<std::string>& files)
{
    uint64_t total = 0;
    for (const std::string& file : files) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (GetFileAttributesExW(SystemPath(file).c_str(), GetFileExInfoStandard, &data))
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
                       : set->countKnown       ? "the pieces that " +
                                                   (set->digestFiles.empty() && !set->recoveryFiles.empty()
                                                        ? set->recoveryFiles.front() + " (recovery files)"
                                                        : NamesOf(set->digestFiles)) +
                                                   " name"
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

// Whether the recovery files can rebuild every piece of the first `count`
// that is not there, as far as their slices go: each is named, to be
// rebuilt. The merge proves it, and ends not whole when they cannot. When
// they fall short, says by how much. `output` is the merge's.
bool RebuildsMissing(const PieceSet& set, int count, const std::string& output)
{
    // Off fixed disks the merge asks for a missing piece as the window's does.
    if (set.recoveryFiles.empty() || !set.digests.HasPieceDigests() || !IsOnFixedDisk(set.PiecePath(set.first)) ||
        !IsOnFixedDisk(output))
        return false;
    int missing = set.MissingCount();
    if (missing > static_cast<int>(kPar2MaxInputSlices))
        return false;
    std::vector<int> numbers;
    for (int number : set.FirstMissing(missing))
        if (number < set.first + count)
            numbers.push_back(number);
    uint64_t slices = 0, recovery = 0;
    if (!CMergeRebuild(set).Covers(numbers, &slices, &recovery)) {
        if (slices != 0)
            WriteErr("tarv: " + TooLittleRecoveryLine(slices, recovery) + "\n");
        return false;
    }
    for (int number : numbers)
        WriteErr("tarv: missing piece: " + PiecePathOf(set.prefix, static_cast<uint32_t>(number), set.width) +
                 ": to be rebuilt from the recovery files\n");
    return true;
}

int Merge(const CommandLine& line)
{
    using Answer = IMergeHost::FileExistsAnswer;
    Answer answer = Answer::cancel;  // none given
    for (const auto& option : line.options) {
        const std::string& arg = option.first;
        if (arg == "--overwrite" || arg == "--append" || arg == "--resume") {
            if (answer != Answer::cancel)
                return Usage("merge takes at most one of --overwrite, --append, --resume", "merge");
            answer = arg == "--overwrite" ? Answer::overwrite : arg == "--append" ? Answer::append : Answer::resume;
        }
    }
    bool noCheck = line.Has("--no-check");
    bool deletePieces = line.Has("--delete-pieces");
    const std::vector<std::string>& paths = line.operands;
    if (paths.size() != 2)
        return Usage("merge takes DESCRIPTOR, DESTDIR and at most one of --overwrite, --append, --resume, "
                     "and --no-check",
                     "merge");
    bool resume = answer == Answer::resume;
    if (resume && noCheck)
        return Usage("--resume keeps only what the digests prove: it cannot go with --no-check", "merge");
    if (deletePieces && noCheck)
        return Usage("--delete-pieces removes the pieces only once their digests prove the join: "
                     "it cannot go with --no-check",
                     "merge");
    const std::string& dest = paths[1];
    if (!FitsPath(dest))
        return Usage(PathLengthProblem("DESTDIR"), "merge");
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
        // Missing pieces that the recovery files can rebuild are not asked
        // for: the merge rebuilds them into the output.
        if (missing > 0 && !noCheck && RebuildsMissing(set, count, OutputPathFor(dest, DividePath(set.PiecePath(set.first))))) {
            WriteErr(FormatText("tarv: %d of the %d pieces are missing: the recovery files rebuild them\n", missing,
                                count));
            missing = 0;
        }
        for (int number : set.FirstMissing(10))
            if (number < set.first + count && missing > 0)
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

int Verify(const CommandLine& line)
{
    if (line.operands.size() != 1)
        return Usage("verify takes one DESCRIPTOR", "verify");
    if (!NamesOnlyFiles({&line.operands[0]}))
        return kExitUsage;
    PieceSet set;
    if (!LoadSet(line.operands[0], &set, "checked"))
        return kExitUsage;
    VerifyInputs inputs = {set.PiecePath(set.first), PiecesToTake(set), std::string(), &set};
    CConsoleVerifyHost host;
    VerifyResult result = RunVerify(inputs, host);
    if (!result.stopped && !ProvedWhole(result.checks))
        ReportRecovery(set);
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

int Digests(const CommandLine& line, const std::string& command, DigestKind kind)
{
    const std::vector<std::string>& files = line.operands;
    if (files.empty())
        return Usage(command + " takes one FILE or more", command);
    CConsoleDigestHost host(files);
    DigestResult result = RunDigests(files, TotalSize(files), host, kind);
    if (result.stopped) {
        WriteErr(FormatText("tarv: stopped; %d of %d files done\n", result.done, static_cast<int>(files.size())));
        return kExitFailed;
    }
    return result.failed == 0 && result.done == static_cast<int>(files.size()) ? kExitOk : kExitFailed;
}

// Rebuilds the damaged or missing pieces of a set from its recovery files.
int Repair(const CommandLine& line)
{
    if (line.operands.size() != 1)
        return Usage("repair takes one SET", "repair");
    return NamesOnlyFiles({&line.operands[0]}) ? RunRepair(line.operands[0]) : kExitUsage;
}

int ProtectUsage(const std::string& problem) { return Usage(problem, "protect"); }

// Writes the recovery files of a set whose pieces are all there.
int Protect(const CommandLine& line)
{
    return ProtectCommand(line.operands, line.Value("--recovery"), ProtectUsage);
}

// The program's name and version, from its own version resource.
int Version()
{
    VersionFacts facts;
    if (!ReadVersionResource(nullptr, &facts)) {
        WriteErr("tarv: the program holds no version resource that can be read\n");
        return kExitFailed;
    }
    WriteOut("tarv (" + facts.productName + ") " + facts.fileVersion + "\n");
    return kExitOk;
}

// tarv help [COMMAND], and --help, -h or /? in its place: the usage, or
// the command's, on standard output.
int Help(const Arguments& args)
{
    if (args.size() > 3)
        return Usage("help takes one COMMAND at most");
    if (args.size() < 3) {
        WriteOut(UsageText());
        return kExitOk;
    }
    std::string text = CommandUsageText(args[2]);
    if (text.empty())
        return Usage("no command " + args[2] + " to tell of");
    WriteOut(text);
    return kExitOk;
}

const struct Command {
    const char* name;
    const OptionSpec* options;
    size_t optionCount;
    int (*run)(const CommandLine& line);
    DigestKind kind;  // of a digest command (run is null)
} kCommands[] = {
    {"split", kSplitOptions, std::size(kSplitOptions), Split, DigestKind::md5},
    {"merge", kMergeOptions, std::size(kMergeOptions), Merge, DigestKind::md5},
    {"verify", nullptr, 0, Verify, DigestKind::md5},
    {"repair", nullptr, 0, Repair, DigestKind::md5},
    {"protect", kProtectOptions, std::size(kProtectOptions), Protect, DigestKind::md5},
    {"md5", nullptr, 0, nullptr, DigestKind::md5},
    {"sha1", nullptr, 0, nullptr, DigestKind::sha1},
    {"sha256", nullptr, 0, nullptr, DigestKind::sha256},
    {"sha512", nullptr, 0, nullptr, DigestKind::sha512},
};

int Run(const Arguments& args)
{
    if (args.size() < 2)
        return Usage(std::string());
    const std::string& name = args[1];
    if (name == "help" || IsHelpOption(name))
        return Help(args);
    if (name == "--version")
        return Version();
    for (const Command& command : kCommands) {
        if (name != command.name)
            continue;
        CommandLine line;
        std::string problem;
        if (!ReadCommandLine(args, 2, command.options, command.optionCount, &line, &problem))
            return Usage(problem, name);
        if (line.help) {
            WriteOut(CommandUsageText(name));
            return kExitOk;
        }
        if (line.version)
            return Version();
        return command.run != nullptr ? command.run(line) : Digests(line, name, command.kind);
    }
    if (name.size() >= 2 && name[0] == '-')
        return Usage("unknown option " + name + ": the command comes first");
    return Usage("unknown command " + name);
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
    } catch (const std::system_error& error) {
        // A thread the system would not start, where nothing could do
        // without it: the same ending, with the system's words.
        WriteErr(std::string("tarv: ") + error.what() + "\n");
    }
    // A Ctrl+C that came after the job's last check still ends non-zero, as
    // an interrupted program does: a script cannot tell when it came.
    // Its status is the one a stop of the command has (the exit table).
    if (status == kExitOk && StopRequested()) {
        WriteErr("tarv: stopped\n");
        const std::string command = args.size() >= 2 ? args[1] : std::string();
        status = command == "merge" || command == "verify" ? kExitUsage : kExitFailed;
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
