#pragma once
#include "framework/Wnd.h"

// A button: push button, check box or radio button.
class CButton : public CWnd {
public:
    CButton() = default;
    explicit CButton(HWND wnd) : CWnd(wnd) {}
    CButton(const CWnd& other) : CWnd(other) {}  // a view of a dialog's item
    // BST_CHECKED, BST_UNCHECKED or BST_INDETERMINATE.
    void SetCheck(int state) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(state)); }
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
};
