#pragma once
#include <cstdint>

#include "engine/JobHost.h"
#include "ui/JobWindowLink.h"

// What a window's split and merge hosts share: the reports of IJobHost go
// through the link to the window's thread. `Interface` is the job's host
// interface (ISplitHost, IMergeHost), whose own methods the host adds.
template <class Interface>
class CWindowJobHost : public Interface {
public:
    using MessageKind = IJobHost::MessageKind;

    CWindowJobHost(CStatic& statusLine, CProgressCtrl& bar, CTaskbarProgress& taskbar)
        : m_link(statusLine, bar, taskbar) {}

    // For the window's thread: ShowProgress, RequestStop, Ended, Close.
    CJobWindowLink& Link() { return m_link; }

    // On the job's thread.
    void SetStatusText(const char* text) override { m_link.SetStatusText(text); }
    void SetProgressRange(int maximum) override { m_link.SetProgressRange(maximum); }
    void SetProgressPos(int position) override { m_link.SetProgressPos(position); }
    // The window's bar and status line say enough; the bytes are for a console.
    void SetBytesDone(uint64_t, uint64_t) override {}
    void ShowMessageBox(const char* text, MessageKind kind) override { m_link.ShowMessageBox(text, kind); }
    bool IsStopRequested() override { return m_link.IsStopRequested(); }
    // The window recalculates on its own thread once the job's thread has
    // been joined, so that Start cannot come back while it is finishing.
    void OnJobEnded() override {}

protected:
    CJobWindowLink m_link;
};
