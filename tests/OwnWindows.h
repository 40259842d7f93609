#pragma once
// Finding the windows this test process shows: other test processes run side
// by side and show windows of the same class and caption.
#include <windows.h>

inline HWND FindOwnWindow(const char* className, const char* caption)
{
    HWND wnd = nullptr;
    while ((wnd = FindWindowExA(nullptr, wnd, className, caption)) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(wnd, &process);
        if (process == GetCurrentProcessId())
            return wnd;
    }
    return nullptr;
}
