#include "framework/CommonControls.h"

#include <windows.h>

#include <commctrl.h>

void AfxInitCommonControls()
{
    static const bool done = [] {
        INITCOMMONCONTROLSEX init = {sizeof init, ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
        if (InitCommonControlsEx(&init))
            return true;
        // Before version 6, comctl32 refuses ICC_STANDARD_CLASSES.
        init.dwICC &= ~ICC_STANDARD_CLASSES;
        return InitCommonControlsEx(&init) != FALSE;
    }();
    (void)done;
}
