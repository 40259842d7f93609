#pragma once
#include <windows.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

// Calls made from other threads that run on the thread that made this
// object (a window's thread), through a hidden window of its own: the
// posted call runs in whatever message loop that thread is in, a modal
// dialog's or a message box's included.
//
// The thread that made the object runs the calls and calls Close and the
// destructor. Run and Post may be called from any other thread.
class CThreadCalls {
public:
    CThreadCalls();
    // Refuses what is still pending, then removes the hidden window.
    ~CThreadCalls();
    CThreadCalls(const CThreadCalls&) = delete;
    CThreadCalls& operator=(const CThreadCalls&) = delete;

    // Runs `call` on the object's thread and waits until it has returned:
    // true then; false, without running it, once the object is closed (or
    // closes while the call waits in the queue), and false when it could
    // not be queued or ended by an exception, which goes no further.
    bool Run(const std::function<void()>& call);
    // Queues `call` for the object's thread and returns at once; dropped
    // once the object is closed. False when it was not queued.
    bool Post(std::function<void()> call);
    // From now on every call still waiting in the queue, and every later
    // one, is refused. The owning thread calls this before it waits for a
    // thread that may be waiting in Run, so that the wait cannot deadlock.
    void Close();
    bool IsClosed() const;

private:
    enum class State { queued, running, done, refused };
    struct Call {
        std::function<void()> function;
        bool waited;  // Run's caller waits for the end; Post's does not
        State state;
    };
    static LRESULT CALLBACK WindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool Queue(std::function<void()> call, bool waited, unsigned* id);
    void RunQueued(unsigned id);

    HWND m_hWnd = nullptr;
    DWORD m_nThreadId = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<unsigned, Call> m_calls;  // queued or running, by id
    unsigned m_nNextId = 1;
    bool m_bClosed = false;
};
