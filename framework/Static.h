#pragma once
#include "framework/Wnd.h"

// A static text control.
class CStatic : public CWnd {
};
