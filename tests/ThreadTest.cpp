// The framework's worker threads: owned by their starter, who waits for
// them to end.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "framework/Thread.h"
#include "tests/ThreadExitHold.h"

namespace {

UINT ReturnSeven(LPVOID)
{
    return 7;
}

bool Signalled(HANDLE handle)
{
    return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
}

// The thread of ReturnSeven, held as it ends; then the owner's wait, either
// Join() or the destructor, made on another thread. The wait must not
// return before the thread has ended, and must return once it has.
TEST(CWinThread, TheOwnerWaitsForTheThreadToEnd)
{
    const struct {
        const char* what;
        std::function<void(std::unique_ptr<CWinThread>&)> wait;
    } cases[] = {
        {"Join", [](std::unique_ptr<CWinThread>& thread) { thread->Join(); }},
        {"destructor", [](std::unique_ptr<CWinThread>& thread) { thread.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CWinThread> thread = AfxBeginThread(ReturnSeven, nullptr, THREAD_PRIORITY_NORMAL, 0,
                                                            CREATE_SUSPENDED);
        ASSERT_NE(nullptr, thread);
        HANDLE copy = nullptr;
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &copy,
                                    SYNCHRONIZE | THREAD_QUERY_INFORMATION | THREAD_SUSPEND_RESUME, FALSE, 0));
        ThreadExitHold hold(thread->m_nThreadID);
        // The owner's thread starts before the hold begins: no thread can
        // start while one is held.
        HANDLE waiting = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::atomic<bool> waited{false};
        std::thread owner([&] {
            SetEvent(waiting);
            c.wait(thread);
            waited = true;
        });
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(waiting, 20000));
        CloseHandle(waiting);
        // By the copy: the owner may be letting go of the object already.
        ResumeThread(copy);
        EXPECT_TRUE(hold.WaitHeld());

        // The procedure has returned, and the thread has not ended: the
        // owner is still waiting.
        Sleep(300);
        EXPECT_FALSE(Signalled(copy));
        EXPECT_FALSE(waited);
        hold.Release();
        owner.join();
        EXPECT_TRUE(waited);
        EXPECT_TRUE(Signalled(copy));
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(copy, &code));
        EXPECT_EQ(7u, code);
        if (thread) {
            EXPECT_EQ(7u, thread->GetExitCode());
        }
        CloseHandle(copy);
    }
}

struct SelfJoin {
    CWinThread* thread = nullptr;
    bool joined = false;
};

UINT JoinItself(LPVOID param)
{
    SelfJoin* self = static_cast<SelfJoin*>(param);
    self->thread->Join();
    self->joined = true;
    return 0;
}

TEST(CWinThread, AJoinOnTheThreadItselfReturnsAtOnce)
{
    SelfJoin self;
    std::unique_ptr<CWinThread> thread = AfxBeginThread(JoinItself, &self, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, thread);
    self.thread = thread.get();
    ResumeThread(thread->m_hThread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread->m_hThread, 20000));
    EXPECT_TRUE(self.joined);
}

}  // namespace
