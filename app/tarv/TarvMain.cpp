// tarv: the console companion of Tarvell, on the same engine.
//   tarv split SOURCE DESTDIR SIZE
//   tarv merge DESCRIPTOR DESTDIR [--overwrite | --append]
//   tarv verify DESCRIPTOR
//   tarv md5 FILE...
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "app/tarv/ConsoleHost.h"
#include "app/tarv/SizeArgument.h"
#include "engine/MergeWorker.h"
#include "engine/PathHelpers.h"
#include "engine/SplitWorker.h"
#include "engine/VerifyWorker.h"
#include "framework/File.h"
#include "framework/FileException.h"
#include "pieces/Descriptor.h"
#include "pieces/Md5Digest.h"
#include "pieces/PieceNames.h"

namespace {

enum { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

const char kUsage[] =
    "usage: tarv split SOURCE DESTDIR SIZE\n"
    "           cuts SOURCE into pieces of SIZE bytes (or SIZE followed by K or M)\n"
    "           in DESTDIR, with the descriptor SOURCE.tarv.ini\n"
    "       tarv merge DESCRIPTOR DESTDIR [--overwrite | --append]\n"
    "           joins the pieces that DESCRIPTOR lists into DESTDIR, checking\n"
    "           every digest; an output that holds data needs one of the options\n"
    "       tarv verify DESCRIPTOR\n"
    "           checks every piece against its digest, writing nothing\n"
    "       tarv md5 FILE...\n"
    "           prints each FILE's MD5 digest as md5sum does\n";

int Usage(const char* problem)
{
    if (problem != nullptr)
        std::fprintf(stderr, "tarv: %s\n", problem);
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// A path argument: not empty (it would name no file), at most 259 characters.
bool FitsPath(const char* text)
{
    return text[0] != '\0' && std::strlen(text) < kPathSize;
}

// As the dialog's Start does: a missing destination (at most 259
// characters) is made, one that cannot take the job's files is refused with
// the reason on standard error before anything is written.
bool AcceptDestination(const char* dest)
{
    char checked[kPathSize];
    std::strcpy(checked, dest);
    char refusal[256];
    if (TestDestination(checked, static_cast<int>(std::strlen(checked)), refusal))
        return true;
    std::fprintf(stderr, "%s\n", refusal);
    return false;
}

int Split(int argc, char** argv)
{
    if (argc != 5)
        return Usage("split takes SOURCE, DESTDIR and SIZE");
    const char* source = argv[2];
    const char* dest = argv[3];
    if (!FitsPath(source) || !FitsPath(dest))
        return Usage("SOURCE and DESTDIR must have 1 to 259 characters each");
    uint32_t pieceSize = 0;
    if (!ParseSizeArgument(argv[4], &pieceSize))
        return Usage("SIZE must be 1 byte to 2147483647 bytes (2047M), "
                     "in digits with an optional K or M");

    // A source that does not open is reported before a destination is made.
    {
        CFile probe;
        CFileException error;
        if (!probe.Open(source, CFile::modeRead, &error)) {
            std::fprintf(stderr, "%s\n", error.ReportText().c_str());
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
        std::fprintf(stderr, "tarv: %s; %" PRIu64 " of %" PRIu64 " pieces written, each listed in the descriptor%s\n",
                     result.outcome == SplitOutcome::stopped ? "stopped" : "failed",
                     result.piecesWritten, result.pieceCount,
                     result.unfinishedRemoved ? "; the unfinished piece was removed" : "");
    }
    return kExitFailed;
}

enum class DigestPrinted { printed, failed, stopped };

// One file's digest through the file layer, read in transfer-sized blocks;
// a stop request ends it between two blocks.
DigestPrinted PrintDigest(const char* name, char* buffer, const CConsoleOutput& console)
{
    try {
        CFile file;
        file.OpenOrThrow(name, CFile::modeRead);
        CMd5Digest digest;
        digest.Init();
        while (UINT got = file.Read(buffer, kTransferBufferSize)) {
            digest.Update(buffer, got);
            if (console.IsStopRequested())
                return DigestPrinted::stopped;
        }
        file.Close();
        char hex[CMd5Digest::kHexSize];
        digest.FinalHex(hex);
        std::printf("%s *%s\n", hex, name);
        return DigestPrinted::printed;
    } catch (const CFileException& error) {
        std::fprintf(stderr, "%s\n", error.ReportText().c_str());
        return DigestPrinted::failed;
    }
}

// The piece set a descriptor describes, with its digest table.
class CDescribedSet {
public:
    ~CDescribedSet() { FreeDigestTable(m_pDigests); }

    // False, with the reason on standard error, when it cannot be read or
    // is no sound descriptor: nothing may be joined or checked from it.
    bool Load(const char* descriptor)
    {
        if (!FitsPath(descriptor)) {
            std::fprintf(stderr, "tarv: a descriptor's path has 1 to 259 characters: [%s]\n",
                         descriptor);
            return false;
        }
        // Opened through the file layer first, for the cause of a failure.
        CFile probe;
        CFileException error;
        if (!probe.Open(descriptor, CFile::modeRead, &error)) {
            std::fprintf(stderr, "tarv: cannot read the descriptor: %s\n", error.ReportText().c_str());
            return false;
        }
        probe.Close();
        DescriptorStatus status = ReadDescriptorHeader(descriptor, &m_header);
        if (status == DescriptorStatus::ok)
            status = LoadDigestTable(descriptor, &m_nDigestCount, &m_pDigests);
        if (status != DescriptorStatus::ok) {
            std::fprintf(stderr, "tarv: the descriptor %s is damaged: %s\n", descriptor,
                         status == DescriptorStatus::damaged ? DescribeDamage(m_header.damage)
                                                             : "it no longer opens");
            return false;
        }
        GetDirPart(m_szDescDir, descriptor);
        return true;
    }

    DescriptorHeader m_header;
    char m_szDescDir[kPathSize] = "";
    int m_nDigestCount = 0;
    char* m_pDigests = nullptr;
};

int Merge(int argc, char** argv)
{
    int answer = 0;
    if (argc == 5 && std::strcmp(argv[4], "--overwrite") == 0)
        answer = IMergeHost::kOverwrite;
    else if (argc == 5 && std::strcmp(argv[4], "--append") == 0)
        answer = IMergeHost::kAppend;
    else if (argc != 4)
        return Usage("merge takes DESCRIPTOR, DESTDIR and at most one of --overwrite, --append");
    const char* dest = argv[3];
    if (!FitsPath(dest))
        return Usage("DESTDIR must have 1 to 259 characters");
    CDescribedSet set;
    if (!set.Load(argv[2]))
        return kExitUsage;

    if (!AcceptDestination(dest))
        return kExitUsage;
    CConsoleMergeHost host(set.m_header.firstPiece, set.m_header.pieceCount, dest, set.m_szDescDir,
                           set.m_nDigestCount, set.m_pDigests, set.m_header.sourceLength, answer);
    MergeResult result = RunMerge(host);
    if (result.outcome == MergeOutcome::stopped)
        std::fputs("tarv: stopped\n", stderr);
    if (result.outcome != MergeOutcome::completed)
        return kExitUsage;
    return result.failedChecks == 0 ? kExitOk : kExitFailed;
}

int Verify(int argc, char** argv)
{
    if (argc != 3)
        return Usage("verify takes one DESCRIPTOR");
    CDescribedSet set;
    if (!set.Load(argv[2]))
        return kExitUsage;
    if (set.m_nDigestCount == 0) {
        std::fprintf(stderr, "tarv: the descriptor %s holds no digests: nothing to check\n", argv[2]);
        return kExitUsage;
    }
    VerifyInputs inputs = {set.m_header.firstPiece, set.m_header.pieceCount, set.m_szDescDir,
                           set.m_nDigestCount, set.m_pDigests, set.m_header.sourceLength};
    CConsoleVerifyHost host;
    VerifyResult result = RunVerify(inputs, host);
    if (result.stopped) {
        std::fprintf(stderr, "tarv: stopped after %d of %d pieces\n", result.checked,
                     set.m_header.pieceCount);
        return kExitUsage;
    }
    return result.failed == 0 ? kExitOk : kExitFailed;
}

int Md5(int argc, char** argv)
{
    if (argc < 3)
        return Usage("md5 takes one FILE or more");
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kTransferBufferSize]);
    if (!buffer) {
        std::fputs("tarv: not enough memory for the 10 MB transfer buffer\n", stderr);
        return kExitFailed;
    }
    CConsoleOutput console;
    int status = kExitOk;
    for (int i = 2; i < argc; ++i) {
        DigestPrinted printed = console.IsStopRequested() ? DigestPrinted::stopped
                                                          : PrintDigest(argv[i], buffer.get(), console);
        if (printed == DigestPrinted::stopped) {
            std::fflush(stdout);
            std::fprintf(stderr, "tarv: stopped; %d of %d files done\n", i - 2, argc - 2);
            return kExitFailed;
        }
        if (printed == DigestPrinted::failed)
            status = kExitFailed;
    }
    return status;
}

int Run(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "split") == 0)
        return Split(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "merge") == 0)
        return Merge(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "verify") == 0)
        return Verify(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "md5") == 0)
        return Md5(argc, argv);
    return Usage(argc >= 2 ? "unknown command" : nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    ListenForStop();
    int status = Run(argc, argv);
    // A log or a digest list that did not reach its file is no success.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "tarv: cannot write to standard output: %s\n",
                     errno != 0 ? std::strerror(errno) : "write error");
        if (status == kExitOk)
            status = kExitFailed;
    }
    return status;
}
