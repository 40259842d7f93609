#include "framework/Wnd.h"

// The window property that leads from a subclassed window to its CWnd.
static const char kObjectProp[] = "FrameworkCWnd";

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
    if (m_pfnSuper != nullptr || !::IsWindow(wnd) || ::GetPropA(wnd, kObjectProp) != nullptr)
        return false;
    if (!::SetPropA(wnd, kObjectProp, this))
        return false;
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
    m_hWnd = wnd;
    return true;
}

void CWnd::UnsubclassWindow()
{
    if (m_pfnSuper == nullptr)
        return;
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    ::RemovePropA(m_hWnd, kObjectProp);
    m_pfnSuper = nullptr;
    m_hWnd = nullptr;
}

LRESULT CALLBACK CWnd::SubclassProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* self = static_cast<CWnd*>(::GetPropA(wnd, kObjectProp));
    if (self == nullptr)
        return ::DefWindowProcA(wnd, message, wParam, lParam);
    // Kept here: a handler may unsubclass the window while it runs.
    WNDPROC super = self->m_pfnSuper;
    LRESULT result = 0;
    if (!self->OnWndMsg(message, wParam, lParam, &result))
        result = ::CallWindowProcA(super, wnd, message, wParam, lParam);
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
    return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
}

bool CWnd::OnWndMsg(UINT, WPARAM, LPARAM, LRESULT*)
{
    return false;
}
