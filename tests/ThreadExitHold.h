#pragma once
// Holds one thread of this process at its very end: after its procedure has
// returned and before the thread has ended, in the thread-detach callback
// that every thread runs on its way out. While it is held, whoever only
// waits for the thread's last message goes on, and whoever waits for the
// thread itself does not: a test sees which one the program does. The held
// thread holds the loader's lock: meanwhile no other thread of the process
// starts or ends, so a test reads what happens from windows and handles.
#include <windows.h>

class ThreadExitHold {
public:
    // Holds thread `threadId` once it ends; one hold at a time.
    explicit ThreadExitHold(DWORD threadId);
    ~ThreadExitHold();  // releases the thread and waits for it to end
    ThreadExitHold(const ThreadExitHold&) = delete;
    ThreadExitHold& operator=(const ThreadExitHold&) = delete;

    // True once the thread is held, within `waitMs`.
    bool WaitHeld(DWORD waitMs = 20000) const;
    // Lets the thread end.
    void Release();

private:
    HANDLE m_thread;
};
