#pragma once
// Threads that share a piece of work with the thread that starts them.
// As many start as the system gives, up to the number asked: a thread it
// cannot make (std::system_error) or no room for one (std::bad_alloc)
// leaves the work to those that did start and to the caller, so that a
// process short of memory works on, only slower. Whatever a thread's body
// throws is kept, not let out of the thread, and thrown again by Join on
// the starting thread. Every thread started is joined, by Join or by the
// destructor. Started, joined and destroyed on one thread.
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CHelperThreads {
public:
    CHelperThreads() = default;
    // Joins what still runs; what a body threw is dropped.
    ~CHelperThreads();
    CHelperThreads(const CHelperThreads&) = delete;
    CHelperThreads& operator=(const CHelperThreads&) = delete;

    // Starts up to `count` threads, the i-th running body(i) (i from 0);
    // how many did. Never throws.
    unsigned Start(unsigned count, const std::function<void(unsigned)>& body);
    // Waits for every thread started, then throws the first thing a body
    // threw, if any.
    void Join();

private:
    void JoinAll();

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::exception_ptr m_failure;  // guarded by m_mutex
};
