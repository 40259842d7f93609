#include "tests/ThreadExitHold.h"

#include <atomic>

namespace {

std::atomic<DWORD> g_heldThread{0};
HANDLE g_held = nullptr;     // set by the held thread
HANDLE g_release = nullptr;  // set by the test

// Runs on every thread as it ends, under the loader's lock: the held thread
// does nothing here but wait, and only as long as a test could need.
void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_THREAD_DETACH || g_heldThread.load() != GetCurrentThreadId())
        return;
    SetEvent(g_held);
    WaitForSingleObject(g_release, 60000);
}

}  // namespace

// The C runtime's table of thread callbacks runs from .CRT$XLA to .CRT$XLZ.
extern "C" {
extern const PIMAGE_TLS_CALLBACK tarvellTestsThreadExitHold;
__attribute__((section(".CRT$XLM"), used)) const PIMAGE_TLS_CALLBACK tarvellTestsThreadExitHold =
    &OnThreadEvent;
}

ThreadExitHold::ThreadExitHold(DWORD threadId)
    : m_thread(OpenThread(SYNCHRONIZE, FALSE, threadId))
{
    g_held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_heldThread = threadId;
}

ThreadExitHold::~ThreadExitHold()
{
    Release();
    // The events stay until the thread has left the callback.
    if (m_thread != nullptr) {
        WaitForSingleObject(m_thread, 60000);
        CloseHandle(m_thread);
    }
    g_heldThread = 0;
    CloseHandle(g_held);
    CloseHandle(g_release);
    g_held = g_release = nullptr;
}

bool ThreadExitHold::WaitHeld(DWORD waitMs) const
{
    return WaitForSingleObject(g_held, waitMs) == WAIT_OBJECT_0;
}

void ThreadExitHold::Release()
{
    SetEvent(g_release);
}
