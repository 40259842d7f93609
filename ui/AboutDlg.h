#pragma once
#include "framework/Dialog.h"

// The About box of the main dialog's system menu.
class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};
