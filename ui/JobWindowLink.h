#pragma once
#include <atomic>
#include <functional>
#include <string>

#include "engine/JobHost.h"
#include "framework/ProgressCtrl.h"
#include "framework/Static.h"
#include "framework/TaskbarProgress.h"
#include "framework/ThreadCalls.h"
#include "ui/JobProgress.h"

// The part of a window's job host that the split and the merge share: the
// job's reports go into a progress state that the window's thread shows,
// and its boxes and prompts run on the window's thread while the job waits.
// Made on the window's thread, before the job starts; it outlives the job.
// The window's taskbar button follows the bar: normal from the start, red
// once an error is reported, and nothing once the job has ended well.
class CJobWindowLink {
public:
    // The status line and the bar that show the job's progress, and the
    // taskbar button of their window, which shows it too from now on.
    CJobWindowLink(CStatic& statusLine, CProgressCtrl& bar, CTaskbarProgress& taskbar);

    // On the window's thread, before the job starts: where the job's log
    // lines go (none: they are dropped).
    void SetLogWindow(std::function<void(const std::string&)> showLine) { m_showLogLine = std::move(showLine); }

    // On the job's thread.
    void SetStatusText(const char* text) { m_progress.SetStatusText(text); }
    void SetProgressRange(int maximum) { m_progress.SetRange(maximum); }
    void SetProgressPos(int position) { m_progress.SetPos(position); }
    void StepProgress() { m_progress.StepIt(); }
    void AddLogLine(const char* line) { m_progress.AddLogLine(line); }
    // A box owned as the window's own boxes are, shown on the window's
    // thread; nothing once the link is closed. A report turns the taskbar
    // button red before it shows.
    void ShowMessageBox(const char* text, IJobHost::MessageKind kind);
    // Runs `ask` on the window's thread, once what the job reported before
    // it is on the screen, and waits for it; false, without running it, once
    // the link is closed.
    bool Ask(const std::function<void()>& ask);
    bool IsStopRequested() const { return m_bStopRequested; }

    // On the window's thread.
    // Shows what the job has reported since the last look.
    void ShowProgress();
    // Asks the job to stop after its current block.
    void RequestStop() { m_bStopRequested = true; }
    // The job's thread has been joined, and what it reported shown: the
    // taskbar button shows no progress when the job ended well; after a
    // reported error, or when `failed` (a check that failed), it stays red
    // until the window is idle again.
    void Ended(bool failed = false);
    // The window is going before the job has ended: the job is asked to
    // stop, and its boxes and prompts, waiting or to come, are refused, so
    // that the window's thread may wait for it to end.
    void Close();

private:
    CStatic& m_statusLine;
    CProgressCtrl& m_bar;
    CTaskbarProgress& m_taskbar;
    bool m_bReported = false;  // an error was reported (window's thread)
    std::function<void(const std::string&)> m_showLogLine;
    CThreadCalls m_calls;
    CJobProgress m_progress;
    std::atomic<bool> m_bStopRequested{false};
};
