#include "engine/VerifyWorker.h"

#include <windows.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <memory>
#include <new>

#include "engine/InOrderDigest.h"
#include "engine/LaneCopy.h"
#include "engine/PathHelpers.h"
#include "engine/LaneCount.h"
#include "engine/LaneScheduler.h"
#include "engine/PieceLog.h"
#include "engine/TransferBuffer.h"
#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/Path.h"
#include "framework/Utf8.h"

namespace {

class VerifyJob : private IPieceSchedule {
public:
    VerifyJob(const VerifyInputs& inputs, IVerifyHost& host) : m_inputs(inputs), m_set(*inputs.set), m_host(host) {}

    VerifyResult Run(const CTransferBuffer& buffer)
    {
        PathParts parts = DividePath(m_inputs.firstPiece);
        m_strPrefix = PiecePrefixFor(parts, m_inputs.descriptorDir);
        m_nWidth = m_set.width;
        m_nStart = StartNumberIn(parts, m_nWidth);
        m_nKinds = m_set.digests.PieceKinds();
        // The bar counts pieces, up to its 16 bits.
        m_nMaximum = m_inputs.pieceCount < 0xFFFF ? m_inputs.pieceCount : 0xFFFF;
        m_host.SetProgressRange(m_nMaximum);
        m_bWholeSet = m_set.IsWhole(m_nStart, m_inputs.pieceCount);
        m_nWholeLength = m_bWholeSet && m_set.sourceLength >= 0 ? static_cast<uint64_t>(m_set.sourceLength) : 0;
        std::unique_ptr<CInOrderDigest> whole;
        if (m_bWholeSet && !m_set.digests.ForWholeFile().empty()) {
            whole.reset(new CInOrderDigest(m_set.digests.WholeFileKinds()));
            m_pWhole = whole.get();
        }

        // Pieces side by side only on a fixed disk; from a disc or a floppy
        // they are read one after the other.
        std::string first;
        bool fixed = FormPieceName(&first, m_strPrefix, m_nStart, m_nWidth) && IsOnFixedDisk(first);
        CLaneScheduler scheduler(buffer.Data(), buffer.Size(),
                                 LanesFor(fixed, m_inputs.pieceCount));
        m_result.lanes = scheduler.LaneCount();
        if (m_result.lanes == 0) {
            m_host.ShowMessageBox(kNoLanesText, IJobHost::MessageKind::report);
            m_result.failed = m_inputs.pieceCount;
            return m_result;
        }
        CLaneScheduler::Ending ending = scheduler.Run(m_inputs.pieceCount, *this);
        if (ending == CLaneScheduler::Ending::stopped) {
            m_result.stopped = true;
            return m_result;
        }
        // The pieces of a whole set add up to its source.
        bool lengthFailed = m_bWholeSet && m_set.sourceLength >= 0 && m_result.checked == m_inputs.pieceCount &&
                            m_nTotal != static_cast<uint64_t>(m_set.sourceLength);
        if (lengthFailed)
            m_host.AddLogLine(LengthMismatchLine(m_nTotal, static_cast<uint64_t>(m_set.sourceLength)).c_str());
        CheckTally& tally = m_result.checks;
        if (m_pWhole != nullptr && m_bWholeComplete) {
            std::unique_ptr<CFileException> readError;
            std::vector<std::string> lines;
            if (!m_pWhole->Finish(&readError)) {
                m_host.ShowMessageBox(readError->ReportText().c_str(), IJobHost::MessageKind::report);
                tally.wholeFailed = true;
            } else {
                tally.wholeChecked = true;
                tally.wholeFailed =
                    !CheckWholeFile(m_set.digests.ForWholeFile(), m_pWhole->Result(), m_set.baseName, &lines);
            }
            for (const std::string& line : lines)
                m_host.AddLogLine(line.c_str());
        }
        for (const std::string& extra : m_set.extra)
            m_host.AddLogLine(("EXTRA : " + extra).c_str());
        tally.verb = "checked";
        tally.verifying = true;
        tally.pieceKinds = m_nKinds;
        tally.count = m_inputs.pieceCount;
        tally.failed = m_result.failed;
        tally.lengthFailed = lengthFailed;
        if (!m_bWholeSet && m_set.count > 0) {
            tally.partial = true;
            tally.from = NamePart(PieceName(m_nStart));
            tally.to = NamePart(PieceName(m_nStart + m_inputs.pieceCount - 1));
            tally.setCount = m_set.count;
        }
        if (m_set.descriptor.empty() && m_set.countKnown && !m_set.extra.empty())
            tally.notNamed = NamePart(m_set.extra.front());
        m_host.AddLogLine(ClosingLine(tally).c_str());
        if (lengthFailed)
            ++m_result.failed;
        if (tally.wholeFailed)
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
        CMultiDigest digest;
    };

    std::string PieceName(int number) const
    {
        std::string name;
        FormPieceName(&name, m_strPrefix, number, m_nWidth);
        return name;
    }

    Ready ReadyPiece(int index, LaneWork* work, CFileException*) override
    {
        auto state = std::make_shared<PieceState>();
        bool named = FormPieceName(&state->name, m_strPrefix, m_nStart + index, m_nWidth);
        if (!named)
            state->name = m_strPrefix.substr(0, Utf8FitLength(m_strPrefix, kMaxPathUnits - 7)) + "...";
        state->missing = !named || !PathExists(state->name);
        m_pieces[index] = state;
        unsigned kinds = m_nKinds;
        *work = [state, kinds](CLane& lane) {
            return state->missing ? LaneEnd::finished : DigestOfPiece(lane, *state, kinds);
        };
        return Ready::start;
    }

    // The digests of one piece, on its lane; a piece that cannot be read
    // keeps its error, to be reported in its turn.
    static LaneEnd DigestOfPiece(CLane& lane, PieceState& state, unsigned kinds)
    {
        DWORD t0 = GetTickCount();
        LaneEnd end = DigestWholeFile(lane, state.name, kinds, &state.size, &state.error);
        if (end != LaneEnd::finished)
            return end;
        if (!state.error)
            state.digest = lane.Hasher().Result();
        state.milliseconds = GetTickCount() - t0;
        return LaneEnd::finished;
    }

    bool PieceEnded(int index, LaneEnd end, const CFileException*) override
    {
        std::shared_ptr<PieceState> state = m_pieces[index];
        m_pieces.erase(index);
        if (end != LaneEnd::finished)
            return false;
        const std::vector<ExpectedDigest>* expected = m_set.digests.ForPiece(m_nStart + index);
        if (state->missing) {
            m_bWholeComplete = false;
            int rest = m_inputs.pieceCount - index - 1;
            if (expected == nullptr && rest > 0 && !m_set.digests.Pieces().empty() &&
                m_set.digests.Pieces().rbegin()->first < m_nStart + index) {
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
            m_bWholeComplete = false;
            m_host.ShowMessageBox(state->error->ReportText().c_str(), IJobHost::MessageKind::report);
            m_host.AddLogLine(("UNREADABLE : " + state->name).c_str());
            ++m_result.failed;
            return true;
        }
        ++m_result.checked;
        m_nTotal += state->size;
        if (m_pWhole != nullptr && m_bWholeComplete)
            m_pWhole->Add(state->name, state->size);
        std::string prefix;
        PieceCheck check = CheckPiece(expected, state->digest, &prefix);
        // A piece without a digest is proved only by the joined file's.
        if (check == PieceCheck::failed || (check == PieceCheck::noDigest && m_pWhole == nullptr))
            ++m_result.failed;
        else if (check == PieceCheck::noDigest)
            ++m_result.checks.unchecked;
        m_host.AddLogLine(PieceLogLine(prefix, state->name, state->size, state->milliseconds).c_str());
        m_host.SetProgressPos(index + 1 < m_nMaximum ? index + 1 : m_nMaximum);
        return true;
    }

    void BytesDone(uint64_t bytes) override
    {
        uint64_t done = m_nWholeLength != 0 && bytes > m_nWholeLength ? m_nWholeLength : bytes;
        m_host.SetBytesDone(done, m_nWholeLength);
    }

    bool StopRequested() override { return m_host.IsStopRequested(); }

    const VerifyInputs& m_inputs;
    const PieceSet& m_set;
    IVerifyHost& m_host;
    std::map<int, std::shared_ptr<PieceState>> m_pieces;
    VerifyResult m_result = {0, 0, false, false, 0, CheckTally()};
    std::string m_strPrefix;
    int m_nStart = 0;
    int m_nWidth = kOwnPieceWidth;
    unsigned m_nKinds = 0;
    int m_nMaximum = 0;
    uint64_t m_nTotal = 0;
    uint64_t m_nWholeLength = 0;
    bool m_bWholeSet = false;
    // The joined file's digests, computed from the pieces read in order:
    // only while every piece so far was read.
    CInOrderDigest* m_pWhole = nullptr;
    bool m_bWholeComplete = true;
};

// Whether a check of these pieces has anything to compare with: digests of
// pieces, or of the joined file when the check is of the whole set.
bool HasSomethingToCheck(const VerifyInputs& inputs)
{
    const PieceSet& set = *inputs.set;
    if (set.digests.HasPieceDigests())
        return true;
    PathParts parts = DividePath(inputs.firstPiece);
    return !set.digests.ForWholeFile().empty() && set.IsWhole(StartNumberIn(parts, set.width), inputs.pieceCount);
}

VerifyResult CheckPieces(const VerifyInputs& inputs, IVerifyHost& host)
{
    VerifyResult result = {0, 0, false, false, 0, CheckTally()};
    if (!HasSomethingToCheck(inputs)) {
        host.AddLogLine(kNothingCheckedLine);
        result.nothingToCheck = true;
        return result;
    }
    CTransferBuffer buffer;
    if (!buffer.Acquire(host)) {
        result.failed = inputs.pieceCount > 0 ? inputs.pieceCount : 1;
        return result;
    }
    VerifyJob job(inputs, host);
    return job.Run(buffer);
}

}  // namespace

VerifyResult RunVerify(const VerifyInputs& inputs, IVerifyHost& host)
{
    VerifyResult result = CheckPieces(inputs, host);
    host.OnJobEnded();
    return result;
}
