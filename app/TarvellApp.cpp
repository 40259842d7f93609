#include <windows.h>
#include <commctrl.h>

// The program's window arrives with the main dialog; until then the program
// starts the common controls it will use and ends.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    return 0;
}
