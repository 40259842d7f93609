// tarv: the console companion of Tarvell, on the same engine.
//   tarv split SOURCE DESTDIR SIZE
//   tarv merge DESCRIPTOR DESTDIR [--overwrite | --append]
//   tarv verify DESCRIPTOR
//   tarv md5 FILE...
#include <cinttypes>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/tarv/ConsoleHost.h"
#include "app/tarv/ConsoleText.h"
#include "app/tarv/SizeArgument.h"
#include "engine/DigestWorker.h"
#include "engine/LooseSet.h"
#include "engine/MergeWorker.h"
#include "engine/PathHelpers.h"
#include "engine/SplitWorker.h"
#include "engine/VerifyWorker.h"
#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/Path.h"
#include "framework/Utf8.h"
#include "pieces/Descriptor.h"
#include "pieces/Md5Digest.h"

namespace {

enum { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

const char kUsage[] =
    "usage: tarv split SOURCE DESTDIR SIZE\n"
    "           cuts SOURCE into pieces of SIZE bytes (or SIZE followed by K or M)\n"
    "           in DESTDIR, with the descriptor SOURCE.tarv.ini\n"
    "       tarv merge DESCRIPTOR|PIECE DESTDIR [--overwrite | --append]\n"
    "           joins the pieces that DESCRIPTOR lists into DESTDIR, checking\n"
    "           every digest; an output that holds data needs one of the options\n"
    "       tarv verify DESCRIPTOR|PIECE\n"
    "           checks every piece against its digest, writing nothing\n"
    "           (a PIECE such as movie.avi.001 stands for the descriptor beside\n"
    "           it, or else for the pieces in a row from it, checked with the\n"
    "           digests of an md5sum file beside them)\n"
    "       tarv md5 FILE...\n"
    "           prints each FILE's MD5 digest as md5sum does\n";

// The arguments, in UTF-8 as every text of the program.
using Arguments = std::vector<std::string>;

int Usage(const char* problem)
{
    if (problem != nullptr)
        WriteErr(FormatText("tarv: %s\n", problem));
    WriteErr(kUsage);
    return kExitUsage;
}

// A path argument: not empty (it would name no file), at most 259 characters.
bool FitsPath(const std::string& text)
{
    return !text.empty() && PathFits(text);
}

// As the dialog's Start does: a missing destination (at most 259
// characters) is made, one that cannot take the job's files is refused with
// the reason on standard error before anything is written.
bool AcceptDestination(const std::string& dest)
{
    std::string checked = dest;
    std::string refusal;
    if (TestDestination(checked, &refusal))
        return true;
    WriteErr(refusal + "\n");
    return false;
}

int Split(const Arguments& args)
{
    if (args.size() != 5)
        return Usage("split takes SOURCE, DESTDIR and SIZE");
    const std::string& source = args[2];
    const std::string& dest = args[3];
    if (!FitsPath(source) || !FitsPath(dest))
        return Usage("SOURCE and DESTDIR must have 1 to 259 characters each");
    uint32_t pieceSize = 0;
    if (!ParseSizeArgument(args[4].c_str(), &pieceSize))
        return Usage("SIZE must be 1 byte to 2147483647 bytes (2047M), "
                     "in digits with an optional K or M");

    // A source that does not open is reported before a destination is made.
    {
        CFile probe;
        CFileException error;
        if (!probe.Open(source.c_str(), CFile::modeRead, &error)) {
            WriteErr(error.ReportText() + "\n");
            return kExitFailed;
        }
    }
    if (!AcceptDestination(dest))
        return kExitUsage;

    CConsoleSplitHost host(source, dest, pieceSize);
    SplitResult result = RunSplit(host);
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
        if (GetFileAttributesExW(Wide(args[i]).c_str(), GetFileExInfoStandard, &data))
            total += (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    return total;
}

// The piece set a descriptor describes, with its digest table.
class CDescribedSet {
public:
    ~CDescribedSet() { FreeDigestTable(m_pDigests); }

    // The set that `given` names: a descriptor, or a piece (".001"), whose
    // set is then the descriptor's beside it, or else the pieces that follow
    // it with the digests of an md5sum file beside them. False, with the
    // reason on standard error, when nothing may be joined or checked.
    bool Load(const std::string& given)
    {
        std::string descriptor;
        if (IsPiecePath(given) && !DescriptorBeside(given, &descriptor))
            return LoadLoose(given);
        return LoadDescriptor(descriptor.empty() ? given : descriptor);
    }

    // What to call the set in a message.
    std::string m_strName;

private:
    // A path that fits and opens, opened through the file layer first for
    // the cause of a failure; false, with the reason on standard error.
    static bool Readable(const std::string& path, const char* what)
    {
        if (!FitsPath(path)) {
            WriteErr(std::string("tarv: a ") + what + "'s path has 1 to 259 characters: [" + path + "]\n");
            return false;
        }
        CFile probe;
        CFileException error;
        if (!probe.Open(path.c_str(), CFile::modeRead, &error)) {
            WriteErr(std::string("tarv: cannot read the ") + what + ": " + error.ReportText() + "\n");
            return false;
        }
        return true;
    }

    bool LoadDescriptor(const std::string& descriptor)
    {
        m_strName = "the descriptor " + descriptor;
        if (!Readable(descriptor, "descriptor"))
            return false;
        DescriptorStatus status = ReadDescriptorHeader(descriptor, &m_header);
        if (status == DescriptorStatus::ok)
            status = LoadDigestTable(descriptor, &m_nDigestCount, &m_pDigests);
        if (status != DescriptorStatus::ok) {
            // A header that was sound a moment ago and is not on the second
            // reading: the file changed, or cannot be read twice (a pipe).
            const char* why = status != DescriptorStatus::damaged ? "it no longer opens"
                              : m_header.damage != DescriptorDamage::none
                                  ? DescribeDamage(m_header.damage)
                                  : "it reads differently the second time (it changed, or cannot be read twice)";
            WriteErr("tarv: the descriptor " + descriptor + " is damaged: " + why + "\n");
            return false;
        }
        m_strDescDir = GetDirPart(descriptor);
        return true;
    }

    bool LoadLoose(const std::string& piece)
    {
        m_strName = "the piece " + piece;
        if (!Readable(piece, "piece"))
            return false;
        m_header.firstPiece = piece;  // found as it stands
        m_header.pieceCount = ConsecutivePieces(piece);
        m_header.sourceLength = -1;
        m_header.damage = DescriptorDamage::none;
        std::string md5File;
        LoadMd5Digests(piece, m_header.pieceCount, &m_nDigestCount, &m_pDigests, &md5File);
        WriteErr(FormatText("tarv: no descriptor beside %s: %d piece(s) one after another from it, %s\n",
                            piece.c_str(), m_header.pieceCount,
                            md5File.empty() ? "no digests (no .md5 file names it)"
                                            : ("checked with " + md5File).c_str()));
        return m_header.pieceCount > 0;
    }

public:
    DescriptorHeader m_header;
    std::string m_strDescDir;
    int m_nDigestCount = 0;
    char* m_pDigests = nullptr;
};

int Merge(const Arguments& args)
{
    using Answer = IMergeHost::FileExistsAnswer;
    Answer answer = Answer::cancel;  // none given
    if (args.size() == 5 && args[4] == "--overwrite")
        answer = Answer::overwrite;
    else if (args.size() == 5 && args[4] == "--append")
        answer = Answer::append;
    else if (args.size() != 4)
        return Usage("merge takes DESCRIPTOR, DESTDIR and at most one of --overwrite, --append");
    const std::string& dest = args[3];
    if (!FitsPath(dest))
        return Usage("DESTDIR must have 1 to 259 characters");
    CDescribedSet set;
    if (!set.Load(args[2]))
        return kExitUsage;

    if (!AcceptDestination(dest))
        return kExitUsage;
    CConsoleMergeHost host(set.m_header.firstPiece, set.m_header.pieceCount, dest, set.m_strDescDir,
                           set.m_nDigestCount, set.m_pDigests, set.m_header.sourceLength, answer);
    MergeResult result = RunMerge(host);
    if (result.outcome == MergeOutcome::stopped)
        WriteErr("tarv: stopped\n");
    if (result.outcome != MergeOutcome::completed)
        return kExitUsage;
    return result.failedChecks == 0 ? kExitOk : kExitFailed;
}

int Verify(const Arguments& args)
{
    if (args.size() != 3)
        return Usage("verify takes one DESCRIPTOR");
    CDescribedSet set;
    if (!set.Load(args[2]))
        return kExitUsage;
    if (set.m_nDigestCount == 0) {
        WriteErr("tarv: " + set.m_strName + " has no digests: nothing to check\n");
        return kExitUsage;
    }
    VerifyInputs inputs = {set.m_header.firstPiece, set.m_header.pieceCount, set.m_strDescDir,
                           set.m_nDigestCount, set.m_pDigests, set.m_header.sourceLength};
    CConsoleVerifyHost host;
    VerifyResult result = RunVerify(inputs, host);
    if (result.stopped) {
        WriteErr(FormatText("tarv: stopped after %d of %d pieces\n", result.checked, set.m_header.pieceCount));
        return kExitUsage;
    }
    return result.failed == 0 ? kExitOk : kExitFailed;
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

int Md5(const Arguments& args)
{
    if (args.size() < 3)
        return Usage("md5 takes one FILE or more");
    std::vector<std::string> files(args.begin() + 2, args.end());
    CConsoleDigestHost host(files);
    DigestResult result = RunDigests(files, TotalSize(args), host);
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
    if (command == "md5")
        return Md5(args);
    return Usage(args.size() >= 2 ? "unknown command" : nullptr);
}

}  // namespace

// The wide entry point: the C runtime divides the wide command line by its
// usual rules, and every name arrives as the user gave it.
int wmain(int argc, wchar_t** argv)
{
    ListenForStop();
    Arguments args;
    for (int i = 0; i < argc; ++i)
        args.push_back(Utf8(argv[i]));
    int status = Run(args);
    // A log or a digest list that did not reach its file is no success.
    std::string cause;
    if (!OutputWritten(&cause)) {
        WriteErr("tarv: cannot write to standard output: " + cause + "\n");
        if (status == kExitOk)
            status = kExitFailed;
    }
    return status;
}
