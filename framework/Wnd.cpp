#include "framework/Wnd.h"

#include <vector>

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
    if (m_pfnSuper != nullptr)
        UnsubclassWindow();
}

bool CWnd::SubclassDlgItem(int id, const CWnd& parent)
{
    HWND control = ::GetDlgItem(parent.m_hWnd, id);
    return control != nullptr && SubclassWindow(control);
}

bool CWnd::SubclassWindow(HWND wnd)
{
    if (m_pfnSuper != nullptr || !::IsWindow(wnd) || ::GetPropW(wnd, kObjectProp) != nullptr)
        return false;
    if (!::SetPropW(wnd, kObjectProp, this))
        return false;
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
    m_hWnd = wnd;
    return true;
}

void CWnd::UnsubclassWindow()
{
    if (m_pfnSuper == nullptr)
        return;
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    ::RemovePropW(m_hWnd, kObjectProp);
    m_pfnSuper = nullptr;
    m_hWnd = nullptr;
}

LRESULT CALLBACK CWnd::SubclassProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* self = static_cast<CWnd*>(::GetPropW(wnd, kObjectProp));
    if (self == nullptr)
        return ::DefWindowProcW(wnd, message, wParam, lParam);
    // Kept here: a handler may unsubclass the window while it runs.
    WNDPROC super = self->m_pfnSuper;
    LRESULT result = 0;
    if (!self->OnWndMsg(message, wParam, lParam, &result))
        result = ::CallWindowProcW(super, wnd, message, wParam, lParam);
    if (message == WM_NCDESTROY && self->m_hWnd == wnd)
        self->UnsubclassWindow();
    return result;
}

LRESULT CWnd::Default(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window that this object did not subclass has no procedure to defer
    // to here; a dialog's own default comes after its DialogProc says no.
    if (m_pfnSuper == nullptr)
        return 0;
    return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
}

bool CWnd::OnWndMsg(UINT, WPARAM, LPARAM, LRESULT*)
{
    return false;
}
