#pragma once
// A lock and a condition variable of the system's own: a slim reader/writer
// lock taken exclusively, and a condition variable that sleeps on it. Both
// wait and wake within the process. The C++ library's mutex and condition
// variable of this toolchain are built on kernel semaphores and events, so
// that every wait and every wake-up there is a system call (under Wine a
// round trip to its server, and a notify_all waits until those it woke have
// answered): the few hand-offs a block takes between a job's threads then
// cost more than the block's digest leaves room for.
//
// CSlimLock meets the C++ Lockable requirements, so std::unique_lock and
// std::lock_guard take it; CConditionVariable waits with such a
// std::unique_lock, as std::condition_variable does with its own. Any
// thread may call any of them.
#include <windows.h>

#include <chrono>
#include <mutex>

class CSlimLock {
public:
    CSlimLock() = default;
    CSlimLock(const CSlimLock&) = delete;
    CSlimLock& operator=(const CSlimLock&) = delete;

    void lock() { AcquireSRWLockExclusive(&m_lock); }
    bool try_lock() { return TryAcquireSRWLockExclusive(&m_lock) != FALSE; }
    void unlock() { ReleaseSRWLockExclusive(&m_lock); }

private:
    friend class CConditionVariable;
    SRWLOCK m_lock = SRWLOCK_INIT;
};

class CConditionVariable {
public:
    CConditionVariable() = default;
    CConditionVariable(const CConditionVariable&) = delete;
    CConditionVariable& operator=(const CConditionVariable&) = delete;

    void notify_one() { WakeConditionVariable(&m_condition); }
    void notify_all() { WakeAllConditionVariable(&m_condition); }

    // Lets `lock` go, sleeps until woken (or, as any condition variable
    // may, for no reason) and takes the lock again.
    void wait(std::unique_lock<CSlimLock>& lock) { SleepOn(lock, INFINITE); }
    // Until `done` holds.
    template <class Predicate>
    void wait(std::unique_lock<CSlimLock>& lock, Predicate done)
    {
        while (!done())
            SleepOn(lock, INFINITE);
    }
    // Until `done` holds, for at most `timeout`: what `done` says at the end.
    template <class Rep, class Period, class Predicate>
    bool wait_for(std::unique_lock<CSlimLock>& lock, const std::chrono::duration<Rep, Period>& timeout,
                  Predicate done)
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return done();
            SleepOn(lock, static_cast<DWORD>(left.count()));
        }
        return true;
    }

private:
    // A timeout returns as a wake-up does, with the lock held again.
    void SleepOn(std::unique_lock<CSlimLock>& lock, DWORD milliseconds)
    {
        SleepConditionVariableSRW(&m_condition, &lock.mutex()->m_lock, milliseconds, 0);
    }

    CONDITION_VARIABLE m_condition = CONDITION_VARIABLE_INIT;
};
