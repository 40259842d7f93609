#include "engine/SplitWorker.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "engine/BlockHasher.h"
#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/Utf8.h"
#include "pieces/Descriptor.h"
#include "pieces/PieceNames.h"

const char kNoBufferText[] = "記憶體不足, 無法配置 10 MB 的傳輸緩衝區.";

namespace {

const char kSplitDoneText[] = "分割完成";
const char kSplittingFormat[] = "分割檔案 %d";
const char kBadPieceSizeText[] = "分割大小必須介於 1 與 2147483647 位元組之間.";
const char kTooManyPiecesFormat[] = "這個分割大小會產生 %" PRIu64 " 個檔案, 超過上限 2147483647 個.";

[[noreturn]] void ThrowDescriptorError(const CDescriptorWriter& writer, const std::string& path)
{
    CFileException::ThrowOsError(writer.LastOsError(), GetFullPath(path.c_str()).c_str());
}

// Every piece and the descriptor must have a path the system can take; this
// is known before anything is written, from the longest piece number.
void CheckPathLengths(const std::string& dest, const std::string& base, uint64_t pieceCount,
                      std::string* descPath)
{
    if (!FormatDescriptorPath(descPath, dest, base))
        CFileException::ThrowPathTooLong(dest + "\\" + base + ".tarv.ini");
    std::string piecePath;
    uint32_t last = static_cast<uint32_t>(pieceCount);
    if (!FormatPiecePath(&piecePath, dest, base, last)) {
        char number[16];
        std::snprintf(number, sizeof number, ".%03u", last);
        CFileException::ThrowPathTooLong(dest + "\\" + base + number);
    }
}

// A piece this job created or emptied and has not finished: removed when
// the job leaves it, so that the destination holds only whole pieces.
class UnfinishedPiece {
public:
    UnfinishedPiece(CFile& file, const std::string& path, bool& removed)
        : m_file(file), m_path(path), m_removed(removed) {}
    ~UnfinishedPiece()
    {
        if (m_finished)
            return;
        try {
            m_file.Close();
        } catch (const CFileException&) {
        }
        m_removed = DeleteFileW(Wide(m_path).c_str()) != FALSE;
    }
    void Finish() { m_finished = true; }

private:
    CFile& m_file;
    std::string m_path;
    bool& m_removed;
    bool m_finished = false;
};

class SplitJob {
public:
    SplitJob(ISplitHost& host, char* buffer) : m_host(host), m_buffer(buffer) {}

    // Steps that can fail with a file error.
    SplitOutcome Run(uint32_t pieceSize)
    {
        std::string source = m_host.GetSourcePath();
        std::string dest = m_host.GetDestDir();
        SplitSourcePath(source, &m_base, &m_sourceDir);

        // The pieces are counted from the source as it is now open, so that
        // a source that changed since it was measured is still split whole.
        CFile input;
        input.OpenOrThrow(source.c_str(), CFile::modeRead);
        uint64_t length = input.GetLength();
        m_nLength = length;
        m_nPieceCount = PiecesFor(length, pieceSize);
        if (m_nPieceCount > INT_MAX) {
            char text[160];
            std::snprintf(text, sizeof text, kTooManyPiecesFormat, m_nPieceCount);
            m_host.ShowMessageBox(text, IJobHost::MessageKind::report);
            return SplitOutcome::refused;
        }
        std::string descPath;
        CheckPathLengths(dest, m_base, m_nPieceCount, &descPath);
        // A stop asked for before anything was written leaves everything as it was.
        if (m_host.IsStopRequested())
            return SplitOutcome::stopped;

        // Held without sharing to the end: a second split of the same set
        // fails here, before it has written anything.
        CDescriptorWriter descriptor;
        if (!descriptor.Create(descPath) ||
            !descriptor.WriteHeader(m_base, m_nPieceCount, length, pieceSize, m_sourceDir))
            ThrowDescriptorError(descriptor, descPath);

        // One progress unit per hundredth of the source, at least a byte, so
        // that the bar's range stays within 16 bits and short sources work.
        m_unit = length / 100 > 0 ? length / 100 : 1;
        m_host.SetProgressRange(static_cast<int>(length / m_unit));

        uint32_t pieces = static_cast<uint32_t>(m_nPieceCount);
        for (uint32_t n = 1; n <= pieces; ++n) {
            if (m_host.IsStopRequested())
                return SplitOutcome::stopped;
            std::string piecePath;
            FormatPiecePath(&piecePath, dest, m_base, n);
            char status[64];
            std::snprintf(status, sizeof status, kSplittingFormat, static_cast<int>(n));
            m_host.SetStatusText(status);

            uint64_t begin = static_cast<uint64_t>(n - 1) * pieceSize;
            uint64_t end = begin + pieceSize < length ? begin + pieceSize : length;
            char hex[CMd5Digest::kHexSize];
            if (!CopyPiece(input, piecePath, static_cast<uint32_t>(end - begin), hex))
                return SplitOutcome::stopped;  // the unfinished piece is gone
            if (!descriptor.AppendDigestLine(hex, m_base, n))
                ThrowDescriptorError(descriptor, descPath);
            m_nPiecesWritten = n;
        }
        if (!descriptor.Close())
            ThrowDescriptorError(descriptor, descPath);
        input.Close();
        m_host.SetStatusText(kSplitDoneText);
        return SplitOutcome::completed;
    }

    uint64_t PiecesWritten() const { return m_nPiecesWritten; }
    uint64_t PieceCount() const { return m_nPieceCount; }
    bool UnfinishedRemoved() const { return m_bUnfinishedRemoved; }

private:
    // Copies the next `size` bytes of the source into a new piece and gives
    // their digest; false when the host asked to stop before the piece was
    // whole. A piece left unfinished, by a stop or a file error, is removed.
    bool CopyPiece(CFile& input, const std::string& path, uint32_t size, char* hex)
    {
        m_hasher.Init();
        CFile piece;
        piece.OpenOrThrow(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        UnfinishedPiece unfinished(piece, path, m_bUnfinishedRemoved);
        for (uint32_t left = size; left > 0;) {
            uint32_t want = left < kTransferBufferSize ? left : kTransferBufferSize;
            UINT got = input.Read(m_buffer, want);
            // The source cannot change while it is held, so a short read
            // means it ended where it should not have.
            if (got != want)
                throw CFileException(CFileException::endOfFile, ERROR_HANDLE_EOF,
                                     input.GetFilePath().c_str());
            {
                // The block is hashed while it is written, and is in the
                // digest before the buffer is read into again.
                CBlockHashing hashing(m_hasher, m_buffer, got);
                piece.Write(m_buffer, got);
            }
            uint64_t position = input.GetPosition();
            m_host.SetBytesDone(position, m_nLength);
            m_host.SetProgressPos(static_cast<int>(position / m_unit));
            left -= want;
            if (left > 0 && m_host.IsStopRequested())
                return false;
        }
        piece.Close();
        unfinished.Finish();
        m_hasher.FinalHex(hex);
        return true;
    }

    ISplitHost& m_host;
    char* m_buffer;
    CBlockHasher m_hasher;
    uint64_t m_unit = 1;
    uint64_t m_nLength = 0;
    uint64_t m_nPieceCount = 0;
    uint64_t m_nPiecesWritten = 0;
    bool m_bUnfinishedRemoved = false;
    std::string m_base;
    std::string m_sourceDir;
};

}  // namespace

uint64_t PiecesFor(uint64_t length, uint32_t pieceSize)
{
    if (pieceSize == 0)
        return 0;
    uint64_t pieces = length / pieceSize + (length % pieceSize != 0 ? 1 : 0);
    return pieces != 0 ? pieces : 1;
}

SplitResult RunSplit(ISplitHost& host)
{
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kTransferBufferSize]);
    uint32_t pieceSize = host.GetPieceSize();
    const char* refusal = nullptr;
    if (!buffer)
        refusal = kNoBufferText;
    else if (pieceSize < 1 || pieceSize > INT_MAX)
        refusal = kBadPieceSizeText;
    if (refusal != nullptr) {
        host.ShowMessageBox(refusal, IJobHost::MessageKind::report);
        host.OnJobEnded();
        return {SplitOutcome::refused, 0, 0, false};
    }

    SplitResult result = {SplitOutcome::completed, 0, 0, false};
    {
        SplitJob job(host, buffer.get());
        try {
            result.outcome = job.Run(pieceSize);
        } catch (const CFileException& error) {
            host.ShowMessageBox(error.ReportText().c_str(), IJobHost::MessageKind::report);
            result.outcome = SplitOutcome::fileError;
        }
        result.piecesWritten = job.PiecesWritten();
        result.pieceCount = job.PieceCount();
        result.unfinishedRemoved = job.UnfinishedRemoved();
    }
    buffer.reset();
    // Only a split that wrote every piece says it is done: after a file
    // error the report was the ending, and a stop was the user's own.
    if (result.outcome == SplitOutcome::completed)
        host.ShowMessageBox(kSplitDoneText, IJobHost::MessageKind::done);
    host.OnJobEnded();
    return result;
}

UINT SplitWorker(LPVOID param)
{
    RunSplit(*static_cast<ISplitHost*>(param));
    return 0;
}
