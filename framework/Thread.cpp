#include "framework/Thread.h"

#include <process.h>

CWinThread::~CWinThread()
{
    if (m_hThread == nullptr)
        return;
    Join();
    CloseHandle(m_hThread);
}

void CWinThread::Join()
{
    // A thread waiting for itself would wait for ever.
    if (m_hThread != nullptr && m_nThreadID != GetCurrentThreadId())
        WaitForSingleObject(m_hThread, INFINITE);
}

UINT CWinThread::GetExitCode() const
{
    DWORD code = 0;
    if (m_hThread != nullptr)
        GetExitCodeThread(m_hThread, &code);
    return code;
}

unsigned __stdcall CWinThread::Entry(void* self)
{
    CWinThread* thread = static_cast<CWinThread*>(self);
    return thread->m_pfnProc(thread->m_pParam);
}

std::unique_ptr<CWinThread> AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority,
                                           UINT stackSize, DWORD createFlags, LPSECURITY_ATTRIBUTES security)
{
    std::unique_ptr<CWinThread> thread(new CWinThread);
    thread->m_pfnProc = proc;
    thread->m_pParam = param;
    // Started suspended so that the priority is set before the procedure runs.
    unsigned id = 0;
    uintptr_t handle = _beginthreadex(security, stackSize, &CWinThread::Entry, thread.get(),
                                      CREATE_SUSPENDED, &id);
    if (handle == 0)
        return nullptr;
    thread->m_hThread = reinterpret_cast<HANDLE>(handle);
    thread->m_nThreadID = id;
    SetThreadPriority(thread->m_hThread, priority);
    if ((createFlags & CREATE_SUSPENDED) == 0)
        ResumeThread(thread->m_hThread);
    return thread;
}
