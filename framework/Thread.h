#pragma once
#include <windows.h>

#include <memory>

typedef UINT (*AFX_THREADPROC)(LPVOID);

// A worker thread, owned by whoever started it. The object stays when the
// procedure returns: its owner waits for the thread with Join() before it
// lets go of what the procedure uses, and the destructor waits too if the
// owner has not, so that no thread outlives its object (a thread still
// running when the process ends can take the process down with it).
class CWinThread {
public:
    ~CWinThread();  // joins the thread if it is still running, then closes its handle
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // Waits until the procedure has returned (at once when it has). Must
    // not be called on the thread itself.
    void Join();
    // The procedure's return value; meaningful once Join() has returned.
    UINT GetExitCode() const;

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;

private:
    friend std::unique_ptr<CWinThread> AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD,
                                                      LPSECURITY_ATTRIBUTES);
    CWinThread() = default;
    static unsigned __stdcall Entry(void* self);
    AFX_THREADPROC m_pfnProc = nullptr;
    LPVOID m_pParam = nullptr;
};

// Starts `proc(param)` on a new thread, or returns null when it cannot
// start. The caller owns the thread: it joins it (or lets the object's
// destructor do so) before anything that `param` points to goes away. With
// CREATE_SUSPENDED in `createFlags` the thread waits for ResumeThread.
std::unique_ptr<CWinThread> AfxBeginThread(AFX_THREADPROC proc, LPVOID param,
                                           int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                                           DWORD createFlags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
