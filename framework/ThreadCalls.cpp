#include "framework/ThreadCalls.h"

#include <new>
#include <utility>

namespace {

const wchar_t kClassName[] = L"FrameworkThreadCalls";
const UINT WM_RUN_CALL = WM_APP + 0x3F00;

}  // namespace

CThreadCalls::CThreadCalls() : m_nThreadId(::GetCurrentThreadId())
{
    static const ATOM registered = [] {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = &CThreadCalls::WindowProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        return ::RegisterClassW(&windowClass);
    }();
    (void)registered;
    m_hWnd = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
    if (m_hWnd != nullptr)
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    else
        m_bClosed = true;  // no window, no way to the thread: every call is refused
}

CThreadCalls::~CThreadCalls()
{
    Close();
    if (m_hWnd == nullptr)
        return;
    // Messages still queued for the window find no object behind it.
    ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
    if (::GetCurrentThreadId() == m_nThreadId)
        ::DestroyWindow(m_hWnd);
    else
        ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);  // only its own thread can destroy it
}

bool CThreadCalls::Queue(std::function<void()> call, bool waited, unsigned* id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bClosed)
        return false;
    *id = m_nNextId++;
    try {
        m_calls[*id] = Call{std::move(call), waited, State::queued};
    } catch (const std::bad_alloc&) {
        m_calls.erase(*id);
        return false;
    }
    if (!::PostMessageW(m_hWnd, WM_RUN_CALL, *id, 0)) {
        m_calls.erase(*id);
        return false;
    }
    return true;
}

bool CThreadCalls::Run(const std::function<void()>& call)
{
    unsigned id = 0;
    if (!Queue(call, true, &id))
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] {
        State state = m_calls.at(id).state;
        return state == State::done || state == State::refused;
    });
    bool ran = m_calls.at(id).state == State::done;
    m_calls.erase(id);
    return ran;
}

bool CThreadCalls::Post(std::function<void()> call)
{
    unsigned id = 0;
    return Queue(std::move(call), false, &id);
}

void CThreadCalls::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bClosed = true;
    for (auto it = m_calls.begin(); it != m_calls.end();) {
        Call& call = it->second;
        if (call.state != State::queued) {
            ++it;
        } else if (call.waited) {
            call.state = State::refused;  // its waiter removes it
            ++it;
        } else {
            it = m_calls.erase(it);
        }
    }
    m_changed.notify_all();
}

bool CThreadCalls::IsClosed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bClosed;
}

void CThreadCalls::RunQueued(unsigned id)
{
    std::function<void()> function;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_calls.find(id);
        if (it == m_calls.end() || it->second.state != State::queued)
            return;  // refused by Close, or dropped
        it->second.state = State::running;
        function = std::move(it->second.function);
    }
    // Nothing may leave through the window procedure; a call that failed on
    // the way (out of memory) counts as not run, so that its waiter wakes.
    bool ran = true;
    try {
        function();
    } catch (...) {
        ran = false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_calls.find(id);
    if (it->second.waited) {
        it->second.state = ran ? State::done : State::refused;
        m_changed.notify_all();
    } else {
        m_calls.erase(it);
    }
}

LRESULT CALLBACK CThreadCalls::WindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_RUN_CALL) {
        auto* self = reinterpret_cast<CThreadCalls*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
        if (self != nullptr)
            self->RunQueued(static_cast<unsigned>(wParam));
        return 0;
    }
    return ::DefWindowProcW(wnd, message, wParam, lParam);
}
