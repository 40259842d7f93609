// The system's slim lock and its condition variable, as the lanes and the
// hashers use them: the lock keeps the other threads out, a wake-up reaches
// the thread that waits for it, every waiter wakes on notify_all, and a
// wait with a timeout ends with the lock held again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/SlimLock.h"

namespace {

// Long enough never to end a wait that is woken; a wake-up that is lost
// fails the test instead of hanging it.
const auto kLostWakeUp = std::chrono::seconds(20);

TEST(SlimLock, KeepsEveryOtherThreadOut)
{
    CSlimLock lock;
    long long counter = 0;  // not atomic: only the lock keeps the additions whole
    const int threads = 8, rounds = 100000;
    std::vector<std::thread> adders;
    for (int t = 0; t < threads; ++t) {
        adders.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                std::lock_guard<CSlimLock> held(lock);
                counter = counter + 1;
            }
        });
    }
    for (std::thread& adder : adders)
        adder.join();
    EXPECT_EQ(static_cast<long long>(threads) * rounds, counter);

    // Held by one thread, it cannot be taken by another until let go.
    std::unique_lock<CSlimLock> held(lock);
    bool taken = true;
    std::thread([&] { taken = lock.try_lock(); }).join();
    EXPECT_FALSE(taken);
    held.unlock();
    std::thread([&] {
        taken = lock.try_lock();
        if (taken)
            lock.unlock();
    }).join();
    EXPECT_TRUE(taken);
}

// Two threads hand a turn to each other, as a lane and the job's thread
// hand a block: every turn is seen by the thread it is handed to.
TEST(SlimLock, AWakeUpReachesTheThreadThatWaitsForIt)
{
    CSlimLock lock;
    CConditionVariable changed;
    const int turns = 2000;
    int turn = 0;  // even: the first thread's, odd: the second's
    std::atomic<bool> lost{false};
    auto player = [&](int parity) {
        for (;;) {
            std::unique_lock<CSlimLock> held(lock);
            if (!changed.wait_for(held, kLostWakeUp, [&] { return turn >= turns || turn % 2 == parity; })) {
                lost = true;
                turn = turns;
                changed.notify_all();
                return;
            }
            if (turn >= turns)
                return;
            ++turn;
            changed.notify_one();
        }
    };
    std::thread first(player, 0), second(player, 1);
    first.join();
    second.join();
    EXPECT_FALSE(lost) << "a turn was handed over and its thread never woke";
    EXPECT_EQ(turns, turn);
}

TEST(SlimLock, NotifyAllWakesEveryWaiter)
{
    CSlimLock lock;
    CConditionVariable changed;
    bool open = false;
    int waiting = 0, woken = 0;
    const int waiters = 6;
    std::vector<std::thread> threads;
    for (int t = 0; t < waiters; ++t) {
        threads.emplace_back([&] {
            std::unique_lock<CSlimLock> held(lock);
            ++waiting;
            changed.notify_all();
            if (changed.wait_for(held, kLostWakeUp, [&] { return open; }))
                ++woken;
        });
    }
    {
        std::unique_lock<CSlimLock> held(lock);
        ASSERT_TRUE(changed.wait_for(held, kLostWakeUp, [&] { return waiting == waiters; }));
        open = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(waiters, woken);
}

// A wait whose condition never comes true ends when its time is up, with
// what the condition says and the lock held again; one whose condition
// holds already does not sleep at all.
TEST(SlimLock, AWaitWithATimeoutEndsWithTheLockHeld)
{
    CSlimLock lock;
    CConditionVariable changed;
    std::unique_lock<CSlimLock> held(lock);
    EXPECT_FALSE(changed.wait_for(held, std::chrono::milliseconds(30), [] { return false; }));
    EXPECT_TRUE(held.owns_lock());
    bool taken = true;
    std::thread([&] { taken = lock.try_lock(); }).join();
    EXPECT_FALSE(taken);

    int asked = 0;
    EXPECT_TRUE(changed.wait_for(held, std::chrono::hours(1), [&] { return ++asked > 0; }));
    EXPECT_EQ(1, asked);
}

}  // namespace
