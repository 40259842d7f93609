#pragma once
#include <windows.h>

// What a job (split, merge or check) reports to the window or console that
// runs it. Every call comes from the job's own thread; an implementation
// that owns windows hands the work to their thread and waits for it.
class IJobHost {
public:
    virtual void SetStatusText(const char* text) = 0;
    // The progress bar runs from 0 to `maximum` (at most 65535).
    virtual void SetProgressRange(int maximum) = 0;
    virtual void SetProgressPos(int position) = 0;
    // A message box; returns the id of the button chosen.
    virtual int ShowMessageBox(const char* text, UINT type) = 0;
    // The job's last call, on its thread. A window host recalculates its
    // figures on its own thread once the worker has ended, not here.
    virtual void OnJobEnded() = 0;
    // True once the user has asked the job to stop (the window is closing).
    virtual bool IsStopRequested() = 0;

protected:
    ~IJobHost() {}
};
