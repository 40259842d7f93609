#include "framework/Wnd.h"

#include <vector>

#include "framework/MessageMap.h"
#include "framework/Utf8.h"

// The window property that leads from a subclassed window to its CWnd.
static const wchar_t kObjectProp[] = L"FrameworkCWnd";

void CWnd::SetWindowText(const char* text)
{
    ::SetWindowTextW(m_hWnd, Wide(text).c_str());
}

std::string CWnd::GetWindowText() const
{
    // The length is an upper bound; the copy says how much there was.
    std::vector<wchar_t> text(static_cast<size_t>(::GetWindowTextLengthW(m_hWnd)) + 1);
    int length = ::GetWindowTextW(m_hWnd, text.data(), static_cast<int>(text.size()));
    return Utf8(text.data(), static_cast<size_t>(length > 0 ? length : 0));
}

CWnd::~CWnd()
{
    if (m_pfnOwnProc != nullptr)
        UnsubclassWindow();
}

bool CWnd::SubclassDlgItem(int id, const CWnd& parent)
{
    HWND control = ::GetDlgItem(parent.m_hWnd, id);
    return control != nullptr && SubclassWindow(control);
}

bool CWnd::SubclassWindow(HWND wnd)
{
    if (m_pfnOwnProc != nullptr || !::IsWindow(wnd) || ::GetPropW(wnd, kObjectProp) != nullptr)
        return false;
    if (!::SetPropW(wnd, kObjectProp, this))
        return false;
    m_pfnOwnProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
    m_hWnd = wnd;
    return true;
}

void CWnd::UnsubclassWindow()
{
    if (m_pfnOwnProc == nullptr)
        return;
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnOwnProc));
    ::RemovePropW(m_hWnd, kObjectProp);
    m_pfnOwnProc = nullptr;
    m_hWnd = nullptr;
}

LRESULT CALLBACK CWnd::SubclassProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* self = static_cast<CWnd*>(::GetPropW(wnd, kObjectProp));
    if (self == nullptr)
        return ::DefWindowProcW(wnd, message, wParam, lParam);
    // Kept here: a handler may unsubclass the window while it runs.
    WNDPROC ownProc = self->m_pfnOwnProc;
    LRESULT result = 0;
    if (!self->RouteMessage(message, wParam, lParam, &result))
        result = ::CallWindowProcW(ownProc, wnd, message, wParam, lParam);
    if (message == WM_NCDESTROY && self->m_hWnd == wnd)
        self->UnsubclassWindow();
    return result;
}

LRESULT CWnd::Default(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window that this object did not subclass has no procedure to defer
    // to here; a dialog's own default comes after its DialogProc says no.
    if (m_pfnOwnProc == nullptr)
        return 0;
    return ::CallWindowProcW(m_pfnOwnProc, m_hWnd, message, wParam, lParam);
}

const CMessageMap* CWnd::GetMessageMap() const
{
    return nullptr;
}

bool CWnd::RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const CMessageMap* map = GetMessageMap();
    return map != nullptr && map->Dispatch(*this, message, wParam, lParam, result);
}
