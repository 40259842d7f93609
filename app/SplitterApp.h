#pragma once
#include "framework/WinApp.h"

class CSplitterDlg;

// Tarvell's application object. Started with its current directory on
// anything but a fixed disk, it hands over to a copy of itself in the
// temporary directory, so that the medium can be changed while it runs;
// otherwise it runs the main dialog, in merge mode when it has a descriptor.
class CSplitterApp : public CWinApp {
public:
    CSplitterApp() = default;
    BOOL InitInstance() override;

    CSplitterDlg* m_pMainDlg = nullptr;
};
