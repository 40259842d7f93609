#pragma once
// Finding the windows this test process shows: other test processes run side
// by side and show windows of the same class and caption.
#include <windows.h>

#include <string>

#include "framework/Utf8.h"

// `caption` is UTF-8, or null for any.
inline HWND FindOwnWindow(const char* className, const char* caption)
{
    HWND wnd = nullptr;
    std::wstring wideClass = Wide(className), wideCaption = Wide(caption);
    while ((wnd = FindWindowExW(nullptr, wnd, wideClass.c_str(), caption ? wideCaption.c_str() : nullptr)) !=
           nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(wnd, &process);
        if (process == GetCurrentProcessId())
            return wnd;
    }
    return nullptr;
}
