#pragma once
#include <cstdint>
#include <string>

#include "engine/SplitWorker.h"
#include "ui/WindowJobHost.h"

// A split as the main dialog hands it over at Start: the job reads this,
// never a control.
struct SplitRequest {
    std::string source;   // the source field's text
    std::string destDir;  // the destination field's text
    uint64_t pieceSize = 0;
};

// The main dialog's split: made on the dialog's thread at Start, from the
// request; the split's thread calls the ISplitHost methods. Its reports
// reach the dialog's status line, bar and taskbar button through the link.
class CSplitHost : public CWindowJobHost<ISplitHost> {
public:
    CSplitHost(SplitRequest request, CStatic& statusLine, CProgressCtrl& bar, CTaskbarProgress& taskbar)
        : CWindowJobHost(statusLine, bar, taskbar), m_request(std::move(request)) {}

    // On the split's thread.
    std::string GetSourcePath() override { return m_request.source; }
    std::string GetDestDir() override { return m_request.destDir; }
    uint64_t GetPieceSize() override { return m_request.pieceSize; }

private:
    const SplitRequest m_request;
};
