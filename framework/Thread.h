#pragma once
#include <windows.h>

typedef UINT (*AFX_THREADPROC)(LPVOID);

// A worker thread that deletes itself when its procedure returns.
class CWinThread {
public:
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;

private:
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD, LPSECURITY_ATTRIBUTES);
    static unsigned __stdcall Entry(void* self);
    AFX_THREADPROC m_pfnProc = nullptr;
    LPVOID m_pParam = nullptr;
    ~CWinThread();
};

// Starts `proc(param)` on a new thread, or returns null when it cannot start.
// The returned object is gone once the procedure has returned: nobody waits
// for the thread.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param,
                           int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD createFlags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
