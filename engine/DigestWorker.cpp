#include "engine/DigestWorker.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <new>

#include "engine/LaneCopy.h"
#include "engine/PathHelpers.h"
#include "engine/LaneCount.h"
#include "engine/LaneScheduler.h"
#include "engine/TransferBuffer.h"
#include "framework/File.h"
#include "framework/FileException.h"

namespace {

class DigestJob : private IPieceSchedule {
public:
    DigestJob(const std::vector<std::string>& files, uint64_t total, DigestKind kind, IDigestHost& host)
        : m_files(files), m_nTotal(total), m_kind(kind), m_host(host) {}

    DigestResult Run(const CTransferBuffer& buffer)
    {
        const int count = static_cast<int>(m_files.size());
        bool fixed = std::all_of(m_files.begin(), m_files.end(), IsOnFixedDisk);
        CLaneScheduler scheduler(buffer.Data(), buffer.Size(), LanesFor(fixed, static_cast<int64_t>(m_files.size())));
        m_result.lanes = scheduler.LaneCount();
        if (m_result.lanes == 0) {
            m_host.ShowMessageBox(kNoLanesText, IJobHost::MessageKind::report);
            m_result.failed = count;
            return m_result;
        }
        m_result.stopped = scheduler.Run(count, *this) == CLaneScheduler::Ending::stopped;
        return m_result;
    }

private:
    struct FileState {
        std::unique_ptr<CFileException> error;
        std::string hex;
    };

    Ready ReadyPiece(int index, LaneWork* work, CFileException*) override
    {
        auto state = std::make_shared<FileState>();
        m_states[index] = state;
        std::string name = m_files[static_cast<size_t>(index)];
        DigestKind kind = m_kind;
        // Read to its end, whatever kind of file it is.
        *work = [state, name, kind](CLane& lane) {
            LaneEnd end = DigestWholeFile(lane, name, KindBit(kind), nullptr, &state->error);
            if (end == LaneEnd::finished && !state->error)
                state->hex = lane.Hasher().Result().Hex(kind);
            return end;
        };
        return Ready::start;
    }

    bool PieceEnded(int index, LaneEnd end, const CFileException*) override
    {
        std::shared_ptr<FileState> state = m_states[index];
        m_states.erase(index);
        if (end != LaneEnd::finished)
            return false;
        ++m_result.done;
        if (state->error) {
            ++m_result.failed;
            m_host.DigestFailed(index, state->error->ReportText().c_str());
        } else {
            m_host.DigestDone(index, state->hex.c_str());
        }
        return true;
    }

    void BytesDone(uint64_t bytes) override
    {
        m_host.SetBytesDone(m_nTotal != 0 && bytes > m_nTotal ? m_nTotal : bytes, m_nTotal);
    }

    bool StopRequested() override { return m_host.IsStopRequested(); }

    const std::vector<std::string>& m_files;
    uint64_t m_nTotal;
    DigestKind m_kind;
    IDigestHost& m_host;
    std::map<int, std::shared_ptr<FileState>> m_states;
    DigestResult m_result = {0, 0, false, 0};
};

}  // namespace

DigestResult RunDigests(const std::vector<std::string>& files, uint64_t total, IDigestHost& host,
                        DigestKind kind)
{
    DigestResult result = {0, 0, false, 0};
    CTransferBuffer buffer;
    if (!buffer.Acquire(host)) {
        result.failed = static_cast<int>(files.size());
    } else if (!files.empty()) {
        DigestJob job(files, total, kind, host);
        result = job.Run(buffer);
    }
    host.OnJobEnded();
    return result;
}
