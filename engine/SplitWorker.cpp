#include "engine/SplitWorker.h"

#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "engine/BlockHasher.h"
#include "framework/File.h"
#include "framework/FileException.h"
#include "pieces/Descriptor.h"
#include "pieces/PieceNames.h"

namespace {

const char kSplitDoneText[] = "分割完成";
const char kSplittingFormat[] = "分割檔案 %d";
const char kNoBufferText[] = "記憶體不足, 無法配置 10 MB 的傳輸緩衝區.";
const char kBadPieceSizeText[] = "分割大小必須介於 1 與 2147483647 位元組之間.";

[[noreturn]] void ThrowPathTooLong(const char* dir, const char* name)
{
    std::string path = std::string(dir) + "\\" + name;
    throw CFileException(CFileException::badPath, ERROR_FILENAME_EXCED_RANGE, path.c_str());
}

[[noreturn]] void ThrowDescriptorError(const CDescriptorWriter& writer, const char* path)
{
    CFileException::ThrowOsError(writer.LastOsError(), GetFullPath(path).c_str());
}

// Every piece and the descriptor must have a path the system can take; this
// is known before anything is written, from the longest piece number.
void CheckPathLengths(const char* dest, const char* base, uint64_t pieceCount, char* descPath)
{
    if (!FormatDescriptorPath(descPath, dest, base))
        ThrowPathTooLong(dest, (std::string(base) + ".tarv.ini").c_str());
    if (pieceCount == 0 || pieceCount > INT_MAX)
        return;
    char piecePath[kPathSize];
    uint32_t last = static_cast<uint32_t>(pieceCount);
    if (!FormatPiecePath(piecePath, dest, base, last)) {
        char name[kPathSize + 16];
        std::snprintf(name, sizeof name, "%s.%03u", base, last);
        ThrowPathTooLong(dest, name);
    }
}

class SplitJob {
public:
    SplitJob(ISplitHost& host, char* buffer) : m_host(host), m_buffer(buffer) {}

    // Steps that can fail with a file error; false when the host asked to stop.
    bool Run(uint32_t pieceSize, uint64_t pieceCount)
    {
        char source[kPathSize] = "";
        char dest[kPathSize] = "";
        m_host.GetSourcePath(source, kPathSize);
        m_host.GetDestDir(dest, kPathSize);
        SplitSourcePath(source, m_base, m_sourceDir);
        char descPath[kPathSize];
        CheckPathLengths(dest, m_base, pieceCount, descPath);

        CFile input;
        input.Open(source, CFile::modeRead);
        uint64_t length = input.GetLength();

        CDescriptorWriter descriptor;
        if (!descriptor.Create(descPath) ||
            !descriptor.WriteHeader(m_base, pieceCount, length, pieceSize, m_sourceDir))
            ThrowDescriptorError(descriptor, descPath);

        // One progress unit per hundredth of the source, at least a byte, so
        // that the bar's range stays within 16 bits and short sources work.
        m_unit = length / 100 > 0 ? length / 100 : 1;
        m_host.SetProgressRange(static_cast<int>(input.GetLength() / m_unit));

        // A count beyond the signed range writes no piece.
        uint32_t pieces = pieceCount > INT_MAX ? 0 : static_cast<uint32_t>(pieceCount);
        for (uint32_t n = 1; n <= pieces; ++n) {
            char piecePath[kPathSize];
            FormatPiecePath(piecePath, dest, m_base, n);
            char status[64];
            std::snprintf(status, sizeof status, kSplittingFormat, static_cast<int>(n));
            m_host.SetStatusText(status);

            char hex[CMd5Digest::kHexSize];
            if (!CopyPiece(input, piecePath, pieceSize, hex))
                return false;  // the unfinished piece gets no descriptor line
            if (!descriptor.AppendDigestLine(hex, m_base, n))
                ThrowDescriptorError(descriptor, descPath);
        }
        if (!descriptor.Close())
            ThrowDescriptorError(descriptor, descPath);
        input.Close();
        m_host.SetStatusText(kSplitDoneText);
        return true;
    }

private:
    // Copies the next `size` bytes of the source (fewer at its end) into a
    // new piece and gives their digest; false when the host asked to stop.
    bool CopyPiece(CFile& input, const char* path, uint32_t size, char* hex)
    {
        m_hasher.Init();
        CFile piece;
        piece.Open(path, CFile::modeCreate | CFile::modeWrite);
        bool stop = false;
        for (uint32_t left = size; left > 0 && !stop;) {
            uint32_t want = left < kTransferBufferSize ? left : kTransferBufferSize;
            UINT got = input.Read(m_buffer, want);
            {
                // The block is hashed while it is written, and is in the
                // digest before the buffer is read into again.
                CBlockHashing hashing(m_hasher, m_buffer, got);
                piece.Write(m_buffer, got);
            }
            m_host.SetProgressPos(static_cast<int>(input.GetPosition() / m_unit));
            left -= want;
            stop = m_host.IsStopRequested();
        }
        piece.Close();
        if (stop)
            return false;
        m_hasher.FinalHex(hex);
        return true;
    }

    ISplitHost& m_host;
    char* m_buffer;
    CBlockHasher m_hasher;
    uint64_t m_unit = 1;
    char m_base[kPathSize] = "";
    char m_sourceDir[kPathSize] = "";
};

}  // namespace

SplitOutcome RunSplit(ISplitHost& host)
{
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kTransferBufferSize]);
    uint32_t pieceSize = host.GetPieceSize();
    uint64_t pieceCount = host.GetPieceCount();
    const char* refusal = nullptr;
    if (!buffer)
        refusal = kNoBufferText;
    else if (pieceSize < 1 || pieceSize > INT_MAX)
        refusal = kBadPieceSizeText;
    if (refusal != nullptr) {
        host.ShowMessageBox(refusal, MB_OK);
        host.RecalcPieces();
        return SplitOutcome::refused;
    }

    SplitOutcome outcome = SplitOutcome::completed;
    try {
        SplitJob job(host, buffer.get());
        if (!job.Run(pieceSize, pieceCount))
            outcome = SplitOutcome::stopped;
    } catch (const CFileException& error) {
        char text[kFileErrorReportMax + 1];
        error.GetErrorMessage(text, sizeof text);
        host.ShowMessageBox(text, MB_OK);
        outcome = SplitOutcome::fileError;
    }
    buffer.reset();
    // The closing box follows a file-error report too; a split stopped by
    // the closing window ends without one.
    if (outcome != SplitOutcome::stopped)
        host.ShowMessageBox(kSplitDoneText, MB_ICONINFORMATION);
    host.RecalcPieces();
    return outcome;
}

UINT SplitWorker(LPVOID param)
{
    RunSplit(*static_cast<ISplitHost*>(param));
    return 0;
}
