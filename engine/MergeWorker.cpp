#include "engine/MergeWorker.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "engine/BlockHasher.h"
#include "engine/PathHelpers.h"
#include "engine/PieceSetPaths.h"
#include "engine/SplitWorker.h"
#include "framework/File.h"
#include "framework/FileException.h"
#include "pieces/Md5Digest.h"
#include "pieces/PieceNames.h"

namespace {

const char kMergingFormat[] = "合併檔案 %d";
const char kMergeDoneText[] = "合併完成";
const char kFileExistsFormat[] = "檔案 \n\"%s\" \n已存在 \n大小為 %" PRIu64 " 位元組";
const char kDiskFullFormat[] = "磁碟 %s 空間不足!";
const char kNoBufferText[] = "記憶體不足, 無法配置 10 MB 的傳輸緩衝區.";

[[noreturn]] void ThrowPathTooLong(const std::string& path)
{
    throw CFileException(CFileException::badPath, ERROR_FILENAME_EXCED_RANGE, path.c_str());
}

class MergeJob {
public:
    MergeJob(IMergeHost& host, char* buffer) : m_host(host), m_buffer(buffer) {}

    MergeOutcome Run()
    {
        char firstPiece[kPathSize] = "";
        char countText[kPathSize] = "";
        char dest[kPathSize] = "";
        m_host.GetFirstPiecePath(firstPiece, kPathSize);
        m_host.GetPieceCountText(countText, kPathSize);
        m_host.GetDestDir(dest, kPathSize);
        PathParts parts = DividePath(firstPiece);
        m_nCount = std::atoi(countText);

        m_strOutput = OutputPathFor(dest, parts);
        m_strPrefix = PiecePrefixFor(parts, m_host.GetDescriptorDir());
        if (m_strOutput.size() >= kPathSize)
            ThrowPathTooLong(m_strOutput);
        if (m_strPrefix.size() >= kPathSize)
            ThrowPathTooLong(m_strPrefix);
        m_nStart = StartNumberFor(parts);
        m_bVerifying = m_host.GetDigestCount() != 0;
        m_strDisk = DiskToWatch(m_strOutput, dest);

        CFile output;
        output.Open(m_strOutput.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        uint64_t existing = output.GetLength();
        if (existing != 0) {
            if (m_host.IsStopRequested())
                return MergeOutcome::stopped;
            char text[kPathSize + 128];
            std::snprintf(text, sizeof text, kFileExistsFormat, m_strOutput.c_str(), existing);
            int answer = m_host.AskFileExists(text);
            if (answer == IMergeHost::kOverwrite) {
                output.Close();
                output.Open(m_strOutput.c_str(), CFile::modeCreate | CFile::modeWrite);
            } else if (answer == IMergeHost::kAppend) {
                output.Seek(0, CFile::end);
            } else {
                output.Close();
                m_host.RecalcPieces();
                return MergeOutcome::cancelled;
            }
        }

        m_host.SetProgressRange(m_nCount & 0xFFFF);
        for (int j = 0; j < m_nCount; ++j) {
            char pieceName[kPathSize];
            MergeOutcome ending;
            if (!FindPiece(j, pieceName, &ending)) {
                output.Close();
                return ending;
            }
            char status[64];
            std::snprintf(status, sizeof status, kMergingFormat, m_nStart + j);
            m_host.SetStatusText(status);
            if (!JoinPiece(j, pieceName, output, &ending))
                return ending;
            m_host.StepProgress();
        }
        output.Close();
        if (m_bVerifying)
            m_host.AddLogLine(SummaryLine(m_nFailed, m_nCount).c_str());
        m_host.AddLogLine(("File \"" + m_strOutput + "\" Saved.\n").c_str());
        m_host.SetStatusText(kMergeDoneText);
        return MergeOutcome::completed;
    }

    int Failed() const { return m_nFailed; }

private:
    // Finds piece j where the prefix says, asking the user as long as it is
    // missing; false with the ending when the user cancels (or the host stops).
    bool FindPiece(int j, char* pieceName, MergeOutcome* ending)
    {
        for (;;) {
            // A prefix that makes too long a name finds nothing, and is asked for again.
            if (FormPieceName(pieceName, m_strPrefix, m_nStart + j) &&
                GetFileAttributesA(pieceName) != INVALID_FILE_ATTRIBUTES)
                return true;
            if (m_host.IsStopRequested()) {
                *ending = MergeOutcome::stopped;
                return false;
            }
            std::string answer = pieceName[0] != '\0' ? pieceName : m_strPrefix;
            if (m_host.AskNextPiece(answer) != IDOK) {
                m_host.RecalcPieces();
                *ending = MergeOutcome::cancelled;
                return false;
            }
            m_strPrefix = PrefixOfAnswer(answer);
        }
    }

    // Appends piece j to the output, watching the disk before every block,
    // and logs it; false with the ending when the job ends on the way.
    bool JoinPiece(int j, const char* pieceName, CFile& output, MergeOutcome* ending)
    {
        DWORD t0 = GetTickCount();
        if (m_bVerifying)
            m_hasher.Init();
        CFile piece;
        piece.Open(pieceName, CFile::modeRead);
        uint64_t size = piece.GetLength();
        for (;;) {
            // A stop comes between blocks: what is written stays, whole.
            bool stop = m_host.IsStopRequested();
            UINT got = stop ? 0 : piece.Read(m_buffer, kTransferBufferSize);
            if (stop || !WatchFreeSpace(got, ending)) {
                if (stop)
                    *ending = MergeOutcome::stopped;
                piece.Close();
                output.Close();
                return false;
            }
            if (got == 0)
                break;
            if (m_bVerifying) {
                // The block is hashed while it is written.
                CBlockHashing hashing(m_hasher, m_buffer, got);
                output.Write(m_buffer, got);
            } else {
                output.Write(m_buffer, got);
            }
        }
        piece.Close();

        // Without a digest table nothing is compared, so nothing is hashed.
        char hex[CMd5Digest::kHexSize] = "";
        bool matched = false;
        if (m_bVerifying) {
            m_hasher.FinalHex(hex);
            // A piece beyond the table has no digest to be compared with:
            // it is not reported as checked.
            matched = j < m_host.GetDigestCount() &&
                      DigestsMatch(hex, m_host.GetDigests() + static_cast<size_t>(j) * 32);
            if (!matched)
                ++m_nFailed;
        }
        DWORD ms = GetTickCount() - t0;
        m_host.AddLogLine(PieceLogLine(CheckPrefix(m_bVerifying, matched, hex), pieceName, size, ms).c_str());
        m_host.AddLogLine("");
        return true;
    }

    // Waits until the disk can take `bytes` more, or the user gives way;
    // false with the ending on Abort (or when the host stops).
    bool WatchFreeSpace(UINT bytes, MergeOutcome* ending)
    {
        while (!HasFreeSpace(m_strDisk.c_str(), bytes)) {
            if (m_host.IsStopRequested()) {
                *ending = MergeOutcome::stopped;
                return false;
            }
            std::string text = kDiskFullFormat;
            text.replace(text.find("%s"), 2, m_strDisk);
            int answer = m_host.ShowMessageBox(text.c_str(), MB_ABORTRETRYIGNORE | MB_ICONWARNING);
            if (answer == IDABORT) {
                *ending = MergeOutcome::aborted;
                return false;
            }
            if (answer == IDIGNORE)
                break;
        }
        return true;
    }

    IMergeHost& m_host;
    char* m_buffer;
    CBlockHasher m_hasher;
    std::string m_strOutput, m_strPrefix, m_strDisk;
    int m_nCount = 0;
    int m_nStart = 0;
    int m_nFailed = 0;
    bool m_bVerifying = false;
};

}  // namespace

MergeResult RunMerge(IMergeHost& host)
{
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kTransferBufferSize]);
    if (!buffer) {
        host.ShowMessageBox(kNoBufferText, MB_OK);
        return {MergeOutcome::refused, 0};
    }
    MergeResult result = {MergeOutcome::completed, 0};
    try {
        MergeJob job(host, buffer.get());
        result.outcome = job.Run();
        result.failedChecks = job.Failed();
    } catch (const CFileException& error) {
        char text[kFileErrorReportMax + 1];
        error.GetErrorMessage(text, sizeof text);
        host.ShowMessageBox(text, MB_OK);
        result.outcome = MergeOutcome::fileError;
    }
    return result;
}

UINT MergeWorker(LPVOID param)
{
    MergeResult result = RunMerge(*static_cast<IMergeHost*>(param));
    return result.outcome == MergeOutcome::aborted ? 2 : 0;
}
