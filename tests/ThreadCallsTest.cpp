// Calls from other threads run on the thread that made the CThreadCalls, in
// the order they were made, and are refused once it has closed.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "framework/ThreadCalls.h"

namespace {

// Runs the thread's messages until `done` holds.
template <class Condition>
void PumpUntil(Condition done)
{
    MSG msg;
    while (!done()) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
    }
}

TEST(CThreadCalls, CallsRunOnItsThreadInOrderAndRunReturnsAfterTheCall)
{
    CThreadCalls calls;
    const DWORD self = GetCurrentThreadId();
    std::vector<int> order;
    std::vector<DWORD> threads;
    std::atomic<bool> finished{false};
    std::vector<bool> ran;
    std::thread job([&] {
        for (int n = 1; n <= 3; ++n) {
            calls.Post([&, n] {
                order.push_back(n * 10);
                threads.push_back(GetCurrentThreadId());
            });
            int answer = 0;
            ran.push_back(calls.Run([&, n] {
                order.push_back(n);
                threads.push_back(GetCurrentThreadId());
                answer = n * 100;
            }));
            // The answer is there as soon as Run returns.
            order.push_back(answer);
        }
        finished = true;
    });
    PumpUntil([&] { return finished.load(); });
    job.join();
    EXPECT_EQ((std::vector<int>{10, 1, 100, 20, 2, 200, 30, 3, 300}), order);
    EXPECT_EQ((std::vector<bool>{true, true, true}), ran);
    EXPECT_EQ(std::vector<DWORD>(6, self), threads);
}

// A thread waiting in Run while the owning thread waits for it: Close
// refuses the waiting call, and every later one, without running them.
TEST(CThreadCalls, CloseRefusesTheWaitingCallAndLaterOnes)
{
    CThreadCalls calls;
    std::atomic<int> runs{0};
    bool first = true, later = true;
    std::thread job([&] {
        first = calls.Run([&] { ++runs; });
        later = calls.Run([&] { ++runs; });
        calls.Post([&] { ++runs; });
    });
    // The owning thread runs no messages until it has closed and joined;
    // it closes once the first call is queued, its caller waiting.
    MSG msg;
    while (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
        Sleep(1);
    calls.Close();
    job.join();
    // The call queued before Close finds nothing to run.
    PumpUntil([] {
        MSG msg;
        return !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    });
    EXPECT_FALSE(first);
    EXPECT_FALSE(later);
    EXPECT_TRUE(calls.IsClosed());
    EXPECT_EQ(0, runs.load());
}

// A call that has started runs to its end, and its Run says so, even when
// the object closes meanwhile (the call itself closes it here).
TEST(CThreadCalls, ACallUnderWayEndsWhenClosedMeanwhile)
{
    CThreadCalls calls;
    std::atomic<bool> finished{false};
    bool ran = false, after = true;
    std::thread job([&] {
        ran = calls.Run([&] { calls.Close(); });
        after = calls.Run([] {});
        finished = true;
    });
    PumpUntil([&] { return finished.load(); });
    job.join();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(after);
}

// A call that throws on the window's thread goes no further than the
// window procedure: its waiter wakes with false, and later calls still run.
TEST(CThreadCalls, ACallThatThrowsWakesItsWaiterAndTheNextStillRuns)
{
    CThreadCalls calls;
    std::atomic<bool> finished{false};
    bool threw = true, nextRan = false;
    std::thread job([&] {
        threw = calls.Run([] { throw std::bad_alloc(); });
        nextRan = calls.Run([] {});
        finished = true;
    });
    PumpUntil([&] { return finished.load(); });
    job.join();
    EXPECT_FALSE(threw);
    EXPECT_TRUE(nextRan);
}

}  // namespace
