#include "engine/VerifyWorker.h"

#include <windows.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <memory>
#include <new>

#include "engine/LaneCopy.h"
#include "engine/PathHelpers.h"
#include "engine/PieceLanes.h"
#include "engine/PieceSetPaths.h"
#include "engine/SplitWorker.h"
#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/Utf8.h"
#include "pieces/Md5Digest.h"

namespace {

class VerifyJob : private ILaneSchedule {
public:
    VerifyJob(const VerifyInputs& inputs, IVerifyHost& host) : m_inputs(inputs), m_host(host) {}

    VerifyResult Run(char* buffer)
    {
        PathParts parts = DividePath(m_inputs.firstPiece);
        m_strPrefix = PiecePrefixFor(parts, m_inputs.descriptorDir);
        m_nStart = StartNumberFor(parts);
        // The bar counts pieces, up to its 16 bits.
        m_nMaximum = m_inputs.pieceCount < 0xFFFF ? m_inputs.pieceCount : 0xFFFF;
        m_host.SetProgressRange(m_nMaximum);
        m_nWholeLength = m_inputs.sourceLength >= 0 && m_nStart == 1 ? static_cast<uint64_t>(m_inputs.sourceLength) : 0;

        // Pieces side by side only on a fixed disk; from a disc or a floppy
        // they are read one after the other.
        std::string first;
        bool fixed = FormPieceName(&first, m_strPrefix, m_nStart) && IsOnFixedDisk(first);
        int lanes = fixed && m_inputs.pieceCount > 1 ? std::min(LanesForFixedDisks(), m_inputs.pieceCount) : 1;
        CPieceLanes pieceLanes(buffer, kTransferBufferSize, lanes);
        m_result.lanes = pieceLanes.LaneCount();
        if (m_result.lanes == 0) {
            m_host.ShowMessageBox(kNoLanesText, IJobHost::MessageKind::report);
            m_result.failed = m_inputs.pieceCount;
            return m_result;
        }
        CPieceLanes::Ending ending = pieceLanes.Run(m_inputs.pieceCount, *this);
        if (ending == CPieceLanes::Ending::stopped) {
            m_result.stopped = true;
            return m_result;
        }
        // The pieces of a whole set add up to its source.
        bool lengthFailed = m_inputs.sourceLength >= 0 && m_nStart == 1 &&
                            m_result.checked == m_inputs.pieceCount &&
                            m_nTotal != static_cast<uint64_t>(m_inputs.sourceLength);
        if (lengthFailed)
            m_host.AddLogLine(LengthMismatchLine(m_nTotal, static_cast<uint64_t>(m_inputs.sourceLength)).c_str());
        m_host.AddLogLine(SummaryLine(m_result.failed, m_inputs.pieceCount, lengthFailed).c_str());
        if (lengthFailed)
            ++m_result.failed;
        return m_result;
    }

private:
    // What a lane hands back of its piece.
    struct PieceState {
        std::string name;
        bool missing = false;
        std::unique_ptr<CFileException> error;  // it could not be read
        uint64_t size = 0;
        DWORD milliseconds = 0;
        char hex[CMd5Digest::kHexSize] = "";
    };

    Ready ReadyPiece(int index, std::function<LaneEnd(CLane&)>* work, CFileException*) override
    {
        auto state = std::make_shared<PieceState>();
        bool named = FormPieceName(&state->name, m_strPrefix, m_nStart + index);
        if (!named)
            state->name = m_strPrefix.substr(0, Utf8FitLength(m_strPrefix, kMaxPathUnits - 7)) + "...";
        state->missing = !named || GetFileAttributesW(Wide(state->name).c_str()) == INVALID_FILE_ATTRIBUTES;
        m_pieces[index] = state;
        *work = [state](CLane& lane) { return state->missing ? LaneEnd::finished : DigestOfPiece(lane, *state); };
        return Ready::start;
    }

    // The digest of one piece, on its lane; a piece that cannot be read
    // keeps its error, to be reported in its turn.
    static LaneEnd DigestOfPiece(CLane& lane, PieceState& state)
    {
        DWORD t0 = GetTickCount();
        LaneEnd end = DigestWholeFile(lane, state.name, state.hex, &state.size, &state.error);
        if (end != LaneEnd::finished)
            return end;
        state.milliseconds = GetTickCount() - t0;
        return LaneEnd::finished;
    }

    bool Prepare(int) override { return false; }
    void NowAt(int) override {}

    bool PieceEnded(int index, LaneEnd end, const CFileException*) override
    {
        std::shared_ptr<PieceState> state = m_pieces[index];
        m_pieces.erase(index);
        if (end != LaneEnd::finished)
            return false;
        if (state->missing) {
            int rest = m_inputs.pieceCount - index - 1;
            if (index >= m_inputs.digestCount && rest > 0) {
                // No digest would check any of the pieces after this one.
                char line[kPathBytes + 96];
                std::snprintf(line, sizeof line, "MISSING : %s (+%d)", state->name.c_str(), rest);
                m_host.AddLogLine(line);
                m_result.failed += rest + 1;
                return false;
            }
            m_host.AddLogLine(("MISSING : " + state->name).c_str());
            ++m_result.failed;
            return true;
        }
        if (state->error) {
            m_host.ShowMessageBox(state->error->ReportText().c_str(), IJobHost::MessageKind::report);
            m_host.AddLogLine(("UNREADABLE : " + state->name).c_str());
            ++m_result.failed;
            return true;
        }
        ++m_result.checked;
        m_nTotal += state->size;
        bool matched = index < m_inputs.digestCount &&
                       DigestsMatch(state->hex, m_inputs.digests + static_cast<size_t>(index) * 32);
        if (!matched)
            ++m_result.failed;
        m_host.AddLogLine(
            PieceLogLine(CheckPrefix(true, matched, state->hex), state->name, state->size, state->milliseconds).c_str());
        m_host.SetProgressPos(index + 1 < m_nMaximum ? index + 1 : m_nMaximum);
        return true;
    }

    void Discard(int) override {}

    void BytesDone(uint64_t bytes) override
    {
        uint64_t done = m_nWholeLength != 0 && bytes > m_nWholeLength ? m_nWholeLength : bytes;
        m_host.SetBytesDone(done, m_nWholeLength);
    }

    bool StopRequested() override { return m_host.IsStopRequested(); }
    // Nothing is written.
    std::string DiskToWatch() override { return std::string(); }
    bool RoomForBlock(int, uint32_t) override { return true; }
    bool HoldsFirstWrite() override { return false; }
    void BeforeFirstWrite() override {}
    void CutBack(int, uint64_t) override {}

    const VerifyInputs& m_inputs;
    IVerifyHost& m_host;
    std::map<int, std::shared_ptr<PieceState>> m_pieces;
    VerifyResult m_result = {0, 0, false, false, 0};
    std::string m_strPrefix;
    int m_nStart = 0;
    int m_nMaximum = 0;
    uint64_t m_nTotal = 0;
    uint64_t m_nWholeLength = 0;
};

VerifyResult CheckPieces(const VerifyInputs& inputs, IVerifyHost& host)
{
    VerifyResult result = {0, 0, false, false, 0};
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
    VerifyJob job(inputs, host);
    return job.Run(buffer.get());
}

}  // namespace

VerifyResult RunVerify(const VerifyInputs& inputs, IVerifyHost& host)
{
    VerifyResult result = CheckPieces(inputs, host);
    host.OnJobEnded();
    return result;
}
