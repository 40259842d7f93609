#pragma once
#include <cstdint>
#include <string>

#include "engine/SplitWorker.h"
#include "ui/JobWindowLink.h"

// A split as the main dialog hands it over at Start: the job reads this,
// never a control.
struct SplitRequest {
    std::string source;   // the source field's text
    std::string destDir;  // the destination field's text
    uint32_t pieceSize = 0;
};

// The main dialog's split: made on the dialog's thread at Start, from the
// request; the split's thread calls the ISplitHost methods. Its reports
// reach the dialog's status line and bar through the link.
class CSplitHost : public ISplitHost {
public:
    CSplitHost(SplitRequest request, CStatic& statusLine, CProgressCtrl& bar)
        : m_request(std::move(request)), m_link(statusLine, bar) {}

    // For the dialog's thread: ShowProgress, RequestStop, Close.
    CJobWindowLink& Link() { return m_link; }

    // On the split's thread.
    std::string GetSourcePath() override { return m_request.source; }
    std::string GetDestDir() override { return m_request.destDir; }
    uint32_t GetPieceSize() override { return m_request.pieceSize; }
    void SetStatusText(const char* text) override { m_link.SetStatusText(text); }
    void SetProgressRange(int maximum) override { m_link.SetProgressRange(maximum); }
    void SetProgressPos(int position) override { m_link.SetProgressPos(position); }
    // The dialog's bar and status line say enough; the bytes are for a console.
    void SetBytesDone(uint64_t, uint64_t) override {}
    void ShowMessageBox(const char* text, MessageKind kind) override { m_link.ShowMessageBox(text, kind); }
    bool IsStopRequested() override { return m_link.IsStopRequested(); }
    // The dialog recalculates on its own thread once the split's thread has
    // been joined, so that Start cannot come back while it is finishing.
    void OnJobEnded() override {}

private:
    const SplitRequest m_request;
    CJobWindowLink m_link;
};
