#pragma once
#include <windows.h>

#include <string>

class CMessageMap;

// A window: its handle and the calls made on it. A CWnd that subclasses a
// control (DDX_Control) sees the control's messages first, through its
// message map (MessageMap.h); whatever the map leaves goes on to the
// control's own procedure.
class CWnd {
public:
    CWnd() = default;
    explicit CWnd(HWND wnd) : m_hWnd(wnd) {}
    CWnd(const CWnd& other) : m_hWnd(other.m_hWnd) {}  // a second view of the handle
    CWnd& operator=(const CWnd& other) = delete;
    virtual ~CWnd();

    HWND GetSafeHwnd() const { return m_hWnd; }
    CWnd GetDlgItem(int id) const { return CWnd(::GetDlgItem(m_hWnd, id)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

    // Texts are UTF-8 here; the window holds them in UTF-16.
    void SetWindowText(const char* text);
    std::string GetWindowText() const;
    // In UTF-16 units.
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }
    void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
    BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE)
    {
        return ::MoveWindow(m_hWnd, x, y, width, height, repaint);
    }
    HMENU GetSystemMenu(BOOL revert) const { return ::GetSystemMenu(m_hWnd, revert); }

    // Takes over the control `id` of `parent`; false when there is none.
    bool SubclassDlgItem(int id, const CWnd& parent);
    bool SubclassWindow(HWND wnd);
    // Hands the window back to its own procedure.
    void UnsubclassWindow();

    HWND m_hWnd = nullptr;

protected:
    // This class's message map, chained to its bases' (MessageMap.h); the
    // base handles nothing and has none.
    virtual const CMessageMap* GetMessageMap() const;
    // A message to this window before its own procedure sees it, through
    // the message map: true, with the result, when an entry handled it.
    bool RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The window's own processing of a message that a handler also wants
    // done (a system command it does not take, painting it leaves alone).
    virtual LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK SubclassProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
    WNDPROC m_pfnOwnProc = nullptr;  // the window's procedure before this object took it over
};
