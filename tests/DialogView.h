#pragma once
// What a user sees of a dialog and does to it, by control id: the same calls
// whether the dialog runs in the test's process or in another one.
#include <windows.h>

#include <string>

#include "tests/WindowText.h"

class DialogView {
public:
    DialogView() = default;
    explicit DialogView(HWND wnd) : m_wnd(wnd) {}

    std::string Text(int id) const { return ItemText(m_wnd, id); }
    bool Shown(int id) const
    {
        return (GetWindowLongA(GetDlgItem(m_wnd, id), GWL_STYLE) & WS_VISIBLE) != 0;
    }
    bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(m_wnd, id)) != 0; }
    bool Checked(int id) const { return SendDlgItemMessageA(m_wnd, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    // WM_SETTEXT, as typing or pasting sets a field.
    void Type(int id, const std::string& text) const { SetItemText(m_wnd, id, text); }
    // BM_CLICK; posted, so that a message box the click raises does not
    // hold the test. What the test sends next may be handled before it.
    void Click(int id) const { PostMessageA(GetDlgItem(m_wnd, id), BM_CLICK, 0, 0); }
    // BM_CLICK sent: returns once the dialog has handled the click, so that
    // what the test does next comes after it. For a click that raises no box.
    void Press(int id) const { SendMessageA(GetDlgItem(m_wnd, id), BM_CLICK, 0, 0); }

protected:
    HWND m_wnd = nullptr;
};
