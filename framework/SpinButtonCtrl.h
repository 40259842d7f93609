#pragma once
#include <windows.h>

#include <commctrl.h>

#include "framework/Wnd.h"

// An up-down control ("msctls_updown32").
class CSpinButtonCtrl : public CWnd {
public:
    CSpinButtonCtrl() = default;
    CSpinButtonCtrl(const CWnd& other) : CWnd(other) {}  // a view of a dialog's item
    // `lower` may be above `upper`: the arrows then count the other way.
    void SetRange(short lower, short upper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(upper, lower)); }
};
