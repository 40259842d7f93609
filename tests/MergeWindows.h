#pragma once
// The merge window and its prompts as a test finds and works them.
#include <windows.h>

#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/DialogDriver.h"
#include "tests/OwnWindows.h"
#include "tests/WindowText.h"

const char kMergeCaption[] = "MergeProcDlg";
const char kNextPieceCaption[] = "Change disc or input the correct path";

// Waits for a dialog of this process with `caption`.
inline HWND WaitForDialog(const char* caption, DWORD waitMs = 20000)
{
    for (DWORD waited = 0; waited <= waitMs; waited += 10) {
        HWND wnd = FindOwnWindow("#32770", caption);
        if (wnd != nullptr && IsWindowVisible(wnd))
            return wnd;
        Sleep(10);
    }
    return nullptr;
}

inline std::vector<std::string> LogOf(HWND merge)
{
    return ListLines(GetDlgItem(merge, IDC_LOG));
}

inline bool Ended(HWND merge)
{
    return IsWindowEnabled(GetDlgItem(merge, IDOK)) != 0;
}

// Presses Enter in the dialog as a user would: on its focused control.
inline void PressEnter(HWND dialog)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
    HWND target = info.hwndFocus != nullptr ? info.hwndFocus : dialog;
    PostMessageA(target, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(target, WM_KEYUP, VK_RETURN, 0);
}

// Clicks button `id` of `dialog`.
inline void PressButton(HWND dialog, int id)
{
    PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}
