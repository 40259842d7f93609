#include <windows.h>

#include "framework/CommonControls.h"
#include "ui/SplitterDlg.h"

// Until start-up learns to relaunch from removable media and to find a
// descriptor, the program opens the main dialog in split mode.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    AfxInitCommonControls();
    CSplitterDlg dialog;
    dialog.DoModal();
    return 0;
}
