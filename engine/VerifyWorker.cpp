#include "engine/VerifyWorker.h"

#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <new>

#include "engine/PieceSetPaths.h"
#include "engine/SplitWorker.h"
#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/Utf8.h"
#include "pieces/Md5Digest.h"

namespace {

// The digest of one piece, or false after reporting why it could not be read.
// `before` bytes of the set's `total` (0 when unknown) were read before it.
bool DigestOfPiece(const std::string& name, char* buffer, IVerifyHost& host, uint64_t before, uint64_t total,
                   uint64_t* size, char* hex, bool* stopped)
{
    try {
        CFile piece;
        piece.OpenOrThrow(name.c_str(), CFile::modeRead);
        *size = piece.GetLength();
        CMd5Digest digest;
        digest.Init();
        uint64_t read = 0;
        while (UINT got = piece.Read(buffer, kTransferBufferSize)) {
            digest.Update(buffer, got);
            read += got;
            host.SetBytesDone(before + read, total);
            if (host.IsStopRequested()) {
                *stopped = true;
                return false;
            }
        }
        piece.Close();
        digest.FinalHex(hex);
        return true;
    } catch (const CFileException& error) {
        host.ShowMessageBox(error.ReportText().c_str(), IJobHost::MessageKind::report);
        return false;
    }
}

VerifyResult CheckPieces(const VerifyInputs& inputs, IVerifyHost& host)
{
    VerifyResult result = {0, 0, false, false};
    if (inputs.digestCount <= 0) {
        host.AddLogLine(kNothingCheckedLine);
        result.nothingToCheck = true;
        return result;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kTransferBufferSize]);
    if (!buffer) {
        host.ShowMessageBox(kNoBufferText, IJobHost::MessageKind::report);
        result.failed = inputs.pieceCount > 0 ? inputs.pieceCount : 1;
        return result;
    }
    PathParts parts = DividePath(inputs.firstPiece);
    std::string prefix = PiecePrefixFor(parts, inputs.descriptorDir);
    int start = StartNumberFor(parts);
    // The bar counts pieces, up to its 16 bits.
    const int maximum = inputs.pieceCount < 0xFFFF ? inputs.pieceCount : 0xFFFF;
    host.SetProgressRange(maximum);

    uint64_t total = 0;
    const uint64_t wholeLength =
        inputs.sourceLength >= 0 && start == 1 ? static_cast<uint64_t>(inputs.sourceLength) : 0;
    for (int j = 0; j < inputs.pieceCount; ++j) {
        if (host.IsStopRequested()) {
            result.stopped = true;
            return result;
        }
        std::string name;
        bool named = FormPieceName(&name, prefix, start + j);
        if (!named)
            name = prefix.substr(0, Utf8FitLength(prefix, kMaxPathUnits - 7)) + "...";
        if (!named || GetFileAttributesW(Wide(name).c_str()) == INVALID_FILE_ATTRIBUTES) {
            int rest = inputs.pieceCount - j - 1;
            if (j >= inputs.digestCount && rest > 0) {
                // No digest would check any of the pieces after this one.
                char line[kPathBytes + 96];
                std::snprintf(line, sizeof line, "MISSING : %s (+%d)", name.c_str(), rest);
                host.AddLogLine(line);
                result.failed += rest + 1;
                break;
            }
            host.AddLogLine((std::string("MISSING : ") + name).c_str());
            ++result.failed;
            continue;
        }
        DWORD t0 = GetTickCount();
        uint64_t size = 0;
        char hex[CMd5Digest::kHexSize];
        if (!DigestOfPiece(name, buffer.get(), host, total, wholeLength, &size, hex, &result.stopped)) {
            if (result.stopped)
                return result;
            host.AddLogLine((std::string("UNREADABLE : ") + name).c_str());
            ++result.failed;
            continue;
        }
        ++result.checked;
        total += size;
        bool matched = j < inputs.digestCount &&
                       DigestsMatch(hex, inputs.digests + static_cast<size_t>(j) * 32);
        if (!matched)
            ++result.failed;
        host.AddLogLine(PieceLogLine(CheckPrefix(true, matched, hex), name, size, GetTickCount() - t0).c_str());
        host.SetProgressPos(j + 1 < maximum ? j + 1 : maximum);
    }
    // The pieces of a whole set add up to its source.
    bool lengthFailed = inputs.sourceLength >= 0 && start == 1 && result.checked == inputs.pieceCount &&
                        total != static_cast<uint64_t>(inputs.sourceLength);
    if (lengthFailed)
        host.AddLogLine(LengthMismatchLine(total, static_cast<uint64_t>(inputs.sourceLength)).c_str());
    host.AddLogLine(SummaryLine(result.failed, inputs.pieceCount, lengthFailed).c_str());
    if (lengthFailed)
        ++result.failed;
    return result;
}

}  // namespace

VerifyResult RunVerify(const VerifyInputs& inputs, IVerifyHost& host)
{
    VerifyResult result = CheckPieces(inputs, host);
    host.OnJobEnded();
    return result;
}
