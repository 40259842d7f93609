#include "recovery/HelperThreads.h"

#include <system_error>

CHelperThreads::~CHelperThreads()
{
    JoinAll();
}

unsigned CHelperThreads::Start(unsigned count, const std::function<void(unsigned)>& body)
{
    try {
        // Room for every handle first: a thread started is never lost to
        // a vector that cannot grow.
        m_threads.reserve(m_threads.size() + count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    unsigned started = 0;
    for (; started < count; ++started) {
        try {
            m_threads.emplace_back([this, body, started] {
                try {
                    body(started);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (!m_failure)
                        m_failure = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    return started;
}

void CHelperThreads::JoinAll()
{
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

void CHelperThreads::Join()
{
    JoinAll();
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        failure = m_failure;
        m_failure = nullptr;
    }
    if (failure)
        std::rethrow_exception(failure);
}
