#include "engine/SplitWorker.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "engine/InOrderDigest.h"
#include "engine/LaneCopy.h"
#include "engine/PathHelpers.h"
#include "engine/DiskWatch.h"
#include "engine/LaneCount.h"
#include "engine/LaneScheduler.h"
#include "engine/TransferBuffer.h"
#include "engine/PieceSetPaths.h"
#include "engine/SourceDigestFile.h"
#include "engine/SplitRecovery.h"
#include "engine/SplitLeftovers.h"
#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/Path.h"
#include "framework/SystemPath.h"
#include "framework/Utf8.h"
#include "pieces/Descriptor.h"
#include "pieces/PieceNames.h"

namespace {

const char kSplitDoneText[] = "分割完成";
const char kSplittingFormat[] = "分割檔案 %d";
const char kBadPieceSizeText[] = "分割大小必須介於 1 與 2147483647 位元組之間.";
const char kRecoveryWithResumeText[] = "Recovery files are made in a split's one read of the source: not with a resumed split.";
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
    for (const std::string& path : SplitMadePaths(dest, base, pieceCount))
        if (!PathFits(path))
            CFileException::ThrowPathTooLong(path);
    FormatDescriptorPath(descPath, dest, base);
}

// A piece this job created or emptied and has not finished: removed when
// the job leaves it, so that the destination holds only whole pieces.
class UnfinishedPiece {
public:
    UnfinishedPiece(CFile& file, const std::string& path, std::atomic<bool>& removed)
        : m_file(file), m_path(path), m_removed(removed) {}
    ~UnfinishedPiece()
    {
        if (m_finished)
            return;
        try {
            m_file.Close();
        } catch (const CFileException&) {
        }
        if (DeleteFileW(SystemPath(m_path).c_str()))
            m_removed = true;
    }
    void Finish() { m_finished = true; }

private:
    CFile& m_file;
    std::string m_path;
    std::atomic<bool>& m_removed;
    bool m_finished = false;
};

class SplitJob : private IPieceSchedule {
public:
    SplitJob(ISplitHost& host, const CTransferBuffer& buffer) : m_host(host), m_buffer(buffer) {}

    // Steps that can fail with a file error.
    SplitOutcome Run(uint64_t pieceSize)
    {
        m_strSource = m_host.GetSourcePath();
        m_strDest = m_host.GetDestDir();
        m_nPieceSize = pieceSize;
        m_bResume = m_host.ResumesSet();
        bool wantsSourceDigest = m_host.WritesSourceDigest();
        SplitSourcePath(m_strSource, &m_base, &m_sourceDir);

        // The pieces are counted from the source as it is now open, so that
        // a source that changed since it was measured is still split whole;
        // it is held against writers until the split ends.
        CFile input;
        input.OpenOrThrow(m_strSource.c_str(), CFile::modeRead);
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
        CheckPathLengths(m_strDest, m_base, m_nPieceCount, &descPath);
        std::string digestPath;
        if (wantsSourceDigest) {
            digestPath = SourceDigestPathOf(m_strDest, m_base);
            if (!PathFits(MarkedPathOf(digestPath)))
                CFileException::ThrowPathTooLong(MarkedPathOf(digestPath));
        }
        RecoveryRequest recoveryRequest;
        if (m_host.WritesRecovery(&recoveryRequest)) {
            std::string refusal;
            if (m_bResume || !PlanRecovery(input, length, recoveryRequest, &refusal)) {
                m_host.ShowMessageBox(m_bResume ? kRecoveryWithResumeText : refusal.c_str(),
                                      IJobHost::MessageKind::report);
                return SplitOutcome::refused;
            }
        }
        // A stop asked for before anything was written leaves everything as it was.
        if (m_host.IsStopRequested())
            return SplitOutcome::stopped;

        // Held without sharing to the end: a second split of the same set
        // fails here, before it has written anything.
        if (!m_descriptor.Create(descPath) ||
            !m_descriptor.WriteHeader(m_base, m_nPieceCount, length, pieceSize, m_sourceDir))
            ThrowDescriptorError(m_descriptor, descPath);
        m_strDescPath = descPath;
        // Holding the descriptor, the job alone writes this set now: what a
        // split ended by force left unfinished goes before any piece starts.
        m_leftovers = ClearLeftovers(m_strDest, m_base, m_nPieceCount);
        // The digest of an earlier source goes before any piece of this one
        // is written: a split that does not end whole leaves none beside it.
        if (wantsSourceDigest)
            RemoveSourceDigestFile(digestPath);
        if (m_recovery)
            m_recovery->RemoveEarlier();

        // One progress unit per hundredth of the source, at least a byte, so
        // that the bar's range stays within 16 bits and short sources work.
        m_unit = length / 100 > 0 ? length / 100 : 1;
        m_host.SetProgressRange(static_cast<int>(length / m_unit));

        // Pieces side by side only where both ends are fixed disks; on the
        // media the program is made for they go one after the other.
        bool fixed = IsOnFixedDisk(m_strSource) && IsOnFixedDisk(m_strDest);
        // The whole source's digest, of its bytes in order. Lanes read them
        // out of order, and SHA-256 takes them only in order: they are read
        // again through the job's own handle right behind the reads (every
        // block with one lane, every piece with more), while the system
        // still holds them in its cache, and hashed on a thread of their
        // own. The source is held against writers, so these are the very
        // bytes that went into the pieces.
        std::unique_ptr<CInOrderDigest> sourceDigest;
        if (wantsSourceDigest) {
            sourceDigest.reset(new CInOrderDigest(KindBit(DigestKind::sha256)));
            m_pSourceDigest = sourceDigest.get();
            m_pInput = &input;
        }
        CLaneScheduler scheduler(m_buffer.Data(), m_buffer.Size(), LanesFor(fixed, static_cast<int64_t>(m_nPieceCount)));
        m_nLanes = scheduler.LaneCount();
        m_bReadAhead = fixed && ReadsAhead(m_nPieceCount);
        // A split has no watch of its own: beside other lanes the disk is
        // watched, and alone the write says when the disk is full.
        std::string disk;
        if (m_nLanes > 1) {
            std::string first;
            FormatPiecePath(&first, m_strDest, m_base, 1);
            disk = ::DiskToWatch(first, m_strDest);
        }
        CDiskWatch watch(nullptr, disk, false);
        CLaneScheduler::Ending ending = scheduler.Run(static_cast<int>(m_nPieceCount), *this, &watch);
        if (ending != CLaneScheduler::Ending::completed)
            RemoveUnfinished();
        if (m_error)
            throw *m_error;
        if (ending == CLaneScheduler::Ending::stopped)
            return SplitOutcome::stopped;
        if (ending != CLaneScheduler::Ending::completed) {
            // Every other ending of a split is a file error, thrown above.
            if (m_nLanes == 0)
                m_host.ShowMessageBox(kNoLanesText, IJobHost::MessageKind::report);
            return SplitOutcome::fileError;
        }
        if (!m_descriptor.Close())
            ThrowDescriptorError(m_descriptor, descPath);
        if (m_pSourceDigest != nullptr) {
            // Never the digest of less than the whole source.
            HashSourceUpTo(m_nLength);
            std::unique_ptr<CFileException> readError;
            if (!m_pSourceDigest->Finish(&readError))
                throw *readError;
            WriteSourceDigestFile(digestPath, m_pSourceDigest->Result().Hex(DigestKind::sha256), m_base);
            m_bSourceDigestWritten = true;
        }
        if (m_recovery) {
            if (!m_recovery->Finish(input, [this] { return m_host.IsStopRequested(); }))
                return SplitOutcome::stopped;
            m_recoveryFiles = m_recovery->Written();
        }
        input.Close();
        m_host.SetStatusText(kSplitDoneText);
        return SplitOutcome::completed;
    }

    uint64_t PiecesWritten() const { return m_nPiecesWritten; }
    uint64_t PiecesKept() const { return m_nPiecesKept; }
    const SplitLeftovers& Leftovers() const { return m_leftovers; }
    uint64_t PieceCount() const { return m_nPieceCount; }
    bool UnfinishedRemoved() const { return m_bUnfinishedRemoved; }
    int Lanes() const { return m_nLanes; }
    bool SourceDigestWritten() const { return m_bSourceDigestWritten; }
    const std::vector<std::string>& RecoveryFiles() const { return m_recoveryFiles; }
    SlicePlan RecoveryPlan() const { return m_recovery ? m_recovery->PlanMade() : SlicePlan(); }

private:
    // What a lane hands back of its piece.
    struct PieceState {
        std::string path;       // the piece's name
        std::string writePath;  // where its lane writes it: the name, or a name of its own beside it
        std::atomic<bool> created{false};
        std::atomic<bool> removed{false};
        std::atomic<bool> kept{false};  // a resumed split found it whole under its name
        char hex[CMd5Digest::kHexSize] = "";
    };

    // The recovery files' plan, from the pieces' names and the source's
    // first bytes of each; their folder is the destination as given.
    bool PlanRecovery(CFile& input, uint64_t length, const RecoveryRequest& request, std::string* refusal)
    {
        std::vector<std::string> names;
        std::string first;
        for (uint64_t number = 1; number <= m_nPieceCount; ++number) {
            std::string path;
            FormatPiecePath(&path, m_strDest, m_base, static_cast<uint32_t>(number));
            if (number == 1)
                first = path;
            names.push_back(NamePart(path));
        }
        std::string dir = m_strDest;
        if (dir.empty() || dir.back() == ':')
            dir = DirectoryPart(GetFullPath(first.c_str()));
        dir = WithoutTrailingSlashes(dir);
        m_recovery.reset(new CSplitRecovery);
        if (m_recovery->Plan(input, length, m_nPieceSize, names, dir, m_base, request, refusal))
            return true;
        m_recovery.reset();
        return false;
    }

    void SetStatus(int number)
    {
        char status[64];
        std::snprintf(status, sizeof status, kSplittingFormat, number);
        m_host.SetStatusText(status);
    }

    Ready ReadyPiece(int index, LaneWork* work, CFileException*) override
    {
        auto state = std::make_shared<PieceState>();
        m_pieces[index] = state;
        uint32_t number = static_cast<uint32_t>(index) + 1;
        std::string path;
        FormatPiecePath(&path, m_strDest, m_base, number);
        state->path = path;
        state->writePath = path;
        // A piece is written under its marked name and takes its own name
        // when it is whole and in its turn: a kill leaves nothing under a
        // piece's name that is not the piece, and a piece of the same name,
        // left by an earlier split, stays as it was until one stream would
        // replace it. A directory of the name fails the piece as one stream
        // fails it; a name without room for the mark is written as it is.
        std::string temporary = MarkedPathOf(path);
        DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
        bool directory = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!directory && MarkFits(path))
            state->writePath = temporary;
        path = state->writePath;
        bool compare = m_bResume && attributes != INVALID_FILE_ATTRIBUTES && !directory;
        uint64_t begin = static_cast<uint64_t>(index) * m_nPieceSize;
        // Never past 64 bits: a piece may be as large as any size of them.
        uint64_t end = m_nLength - begin > m_nPieceSize ? begin + m_nPieceSize : m_nLength;
        std::string source = m_strSource;
        bool readAhead = m_bReadAhead;
        CSplitRecovery* recovery = m_recovery.get();
        *work = [=](CLane& lane) {
            return CopyPiece(lane, source, path, begin, end - begin, readAhead, compare, *state, recovery, index);
        };
        return Ready::start;
    }

    // Copies its range of the source into a new piece, on the piece's lane,
    // unless `compare` finds the piece there whole. A piece left unfinished,
    // given up or by a file error, is removed.
    static LaneEnd CopyPiece(CLane& lane, const std::string& source, const std::string& path, uint64_t begin,
                             uint64_t size, bool readAhead, bool compare, PieceState& state,
                             CSplitRecovery* recovery, int index)
    {
        try {
            LaneEnd end = LaneEnd::finished;
            if (compare && KeptAsItIs(lane, source, begin, size, state, &end))
                return end;
            return CopyInto(lane, source, path, begin, size, readAhead, state, recovery, index);
        } catch (CFileException& error) {
            // The piece's own name is the one the user knows.
            if (state.writePath != state.path && error.m_strFileName == GetFullPath(state.writePath.c_str()))
                error.m_strFileName = GetFullPath(state.path.c_str());
            throw;
        }
    }

    // The piece under its name is kept when it has exactly the length of its
    // range and the same bytes: true, with the lane's `end`, when it was kept
    // or the pass was given up; false when the piece is to be written (it
    // differs, has another length, or cannot be read), with its file closed.
    static bool KeptAsItIs(CLane& lane, const std::string& source, uint64_t begin, uint64_t size,
                           PieceState& state, LaneEnd* end)
    {
        CFile piece;
        if (!piece.Open(state.path.c_str(), CFile::modeRead) || !HasLength(piece, size))
            return false;
        CFile input;
        input.OpenOrThrow(source.c_str(), CFile::modeRead);
        bool same = false;
        *end = CompareLaneBytes(lane, input, begin, size, piece, &same);
        if (*end != LaneEnd::finished)
            return true;
        if (!same) {
            lane.ReadsAgain();
            return false;
        }
        lane.Hasher().FinalHex(state.hex);
        state.kept = true;
        return true;
    }

    static bool HasLength(const CFile& file, uint64_t size)
    {
        try {
            return file.GetLength() == size;
        } catch (const CFileException&) {
            return false;
        }
    }

    static LaneEnd CopyInto(CLane& lane, const std::string& source, const std::string& path, uint64_t begin,
                            uint64_t size, bool readAhead, PieceState& state, CSplitRecovery* recovery, int index)
    {
        CFile input;
        input.OpenOrThrow(source.c_str(), CFile::modeRead);
        CFile piece;
        piece.OpenOrThrow(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        state.created = true;
        UnfinishedPiece unfinished(piece, path, state.removed);
        LaneCopy copy = {&input, begin, &piece, 0, size, true};
        copy.readAhead = readAhead;
        if (recovery != nullptr) {
            recovery->BeginPiece(index, input);
            copy.onBlock = [recovery, index](uint64_t offset, const char* data, uint32_t bytes) {
                recovery->PieceBlock(index, offset, data, bytes);
            };
        }
        LaneEnd end = MoveLaneBytes(lane, copy);
        if (end != LaneEnd::finished)
            return end;
        piece.Close();
        unfinished.Finish();
        lane.Hasher().FinalHex(state.hex);
        return LaneEnd::finished;
    }

    void PieceInTurn(int index) override { SetStatus(index + 1); }

    bool PieceEnded(int index, LaneEnd end, const CFileException* error) override
    {
        auto state = m_pieces[index];
        if (end != LaneEnd::finished) {
            if (error != nullptr)
                m_error.reset(new CFileException(*error));
            return false;
        }
        m_pieces.erase(index);
        if (!state->kept && state->writePath != state->path &&
            !MoveFileExW(SystemPath(state->writePath).c_str(), SystemPath(state->path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
            LONG os = static_cast<LONG>(GetLastError());
            DeleteFileW(SystemPath(state->writePath).c_str());
            m_error.reset(new CFileException(CFileException::OsErrorToException(os), os,
                                             GetFullPath(state->path.c_str()).c_str()));
            return false;
        }
        uint32_t number = static_cast<uint32_t>(index) + 1;
        if (!m_descriptor.AppendDigestLine(state->hex, m_base, number)) {
            // A piece that its descriptor does not list is not of the set:
            // it goes, as every piece after the last listed one goes, so
            // that no check takes a whole piece for a failed one. A piece
            // that was kept was there before the job, and stays.
            m_error.reset(new CFileException(DescriptorError()));
            if (!state->kept && DeleteFileW(SystemPath(state->path).c_str()))
                m_bUnfinishedRemoved = true;
            return false;
        }
        m_nPiecesWritten = number;
        if (m_recovery)
            m_recovery->PieceDone(index, state->hex);
        HashSourceUpTo(std::min<uint64_t>(static_cast<uint64_t>(number) * m_nPieceSize, m_nLength));
        if (state->kept)
            ++m_nPiecesKept;
        return true;
    }

    CFileException DescriptorError() const
    {
        try {
            ThrowDescriptorError(m_descriptor, m_strDescPath);
        } catch (const CFileException& error) {
            return error;
        }
    }

    // What the piece's lane wrote, under the name it wrote it; a piece it
    // kept was written by no one here.
    void Discard(int index) override
    {
        auto it = m_pieces.find(index);
        if (it != m_pieces.end() && !it->second->kept)
            DeleteFileW(SystemPath(it->second->writePath).c_str());
    }

    // The piece at which the split ended is gone, as one stream leaves it:
    // one stream had begun it under its name, replacing what lay there, and
    // removed it unfinished.
    void RemoveUnfinished()
    {
        auto it = m_pieces.find(static_cast<int>(m_nPiecesWritten));
        if (it == m_pieces.end() || !it->second->created)
            return;
        const PieceState& state = *it->second;
        if (state.writePath != state.path)
            m_bUnfinishedRemoved = DeleteFileW(SystemPath(state.path).c_str()) != FALSE || state.removed;
        else
            m_bUnfinishedRemoved = state.removed.load();
    }

    void BytesDone(uint64_t bytes) override
    {
        uint64_t done = bytes < m_nLength ? bytes : m_nLength;
        m_host.SetBytesDone(done, m_nLength);
        m_host.SetProgressPos(static_cast<int>(done / m_unit));
        // One lane reads the source front to back: what it has read is
        // the source's first bytes.
        if (m_nLanes == 1)
            HashSourceUpTo(done);
    }

    // Every byte of the source before `end` has been read: those not yet
    // in its digest go there, in order.
    void HashSourceUpTo(uint64_t end)
    {
        if (m_pSourceDigest == nullptr || end <= m_nSourceHashed)
            return;
        m_pSourceDigest->Add(m_pInput, m_nSourceHashed, end - m_nSourceHashed);
        m_nSourceHashed = end;
    }

    bool StopRequested() override { return m_host.IsStopRequested(); }

    ISplitHost& m_host;
    const CTransferBuffer& m_buffer;
    CDescriptorWriter m_descriptor;
    std::string m_strDescPath;
    std::map<int, std::shared_ptr<PieceState>> m_pieces;
    std::unique_ptr<CFileException> m_error;
    std::unique_ptr<CSplitRecovery> m_recovery;  // when the pieces get recovery files
    std::vector<std::string> m_recoveryFiles;
    CInOrderDigest* m_pSourceDigest = nullptr;  // the whole source's, when asked for
    CFile* m_pInput = nullptr;                  // the job's handle of the source, that it reads
    uint64_t m_nSourceHashed = 0;               // the source's bytes handed to its digest
    bool m_bSourceDigestWritten = false;
    uint64_t m_unit = 1;
    uint64_t m_nLength = 0;
    uint64_t m_nPieceCount = 0;
    uint64_t m_nPiecesWritten = 0;
    uint64_t m_nPiecesKept = 0;
    SplitLeftovers m_leftovers;
    uint64_t m_nPieceSize = 0;
    int m_nLanes = 0;
    bool m_bReadAhead = false;
    bool m_bResume = false;
    bool m_bUnfinishedRemoved = false;
    std::string m_strSource, m_strDest;
    std::string m_base;
    std::string m_sourceDir;
};

}  // namespace

uint64_t PiecesFor(uint64_t length, uint64_t pieceSize)
{
    if (pieceSize == 0)
        return 0;
    uint64_t pieces = length / pieceSize + (length % pieceSize != 0 ? 1 : 0);
    return pieces != 0 ? pieces : 1;
}

SplitResult RunSplit(ISplitHost& host)
{
    uint64_t pieceSize = host.GetPieceSize();
    CTransferBuffer buffer;
    bool refused = !buffer.Acquire(host);
    if (!refused && pieceSize < 1) {
        host.ShowMessageBox(kBadPieceSizeText, IJobHost::MessageKind::report);
        refused = true;
    }
    if (refused) {
        host.OnJobEnded();
        return {SplitOutcome::refused, 0, 0, false, 0};
    }

    SplitResult result = {SplitOutcome::completed, 0, 0, false, 0};
    {
        SplitJob job(host, buffer);
        try {
            result.outcome = job.Run(pieceSize);
        } catch (const CFileException& error) {
            host.ShowMessageBox(error.ReportText().c_str(), IJobHost::MessageKind::report);
            result.outcome = SplitOutcome::fileError;
        } catch (const std::bad_alloc&) {
            // Out of memory on the way: reported as the system reports it,
            // and what the split left unfinished is removed as after an error.
            host.ShowMessageBox(CFileException(CFileException::generic, ERROR_NOT_ENOUGH_MEMORY).ReportText().c_str(),
                                IJobHost::MessageKind::report);
            result.outcome = SplitOutcome::fileError;
        }
        result.piecesWritten = job.PiecesWritten();
        result.pieceCount = job.PieceCount();
        result.unfinishedRemoved = job.UnfinishedRemoved();
        result.lanes = job.Lanes();
        result.piecesKept = job.PiecesKept();
        result.piecesBeyond = job.Leftovers().beyondLast;
        result.firstBeyond = job.Leftovers().firstBeyond;
        result.sourceDigestWritten = job.SourceDigestWritten();
        result.recoveryFiles = job.RecoveryFiles();
        result.recoveryPlan = job.RecoveryPlan();
    }
    buffer.Release();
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
