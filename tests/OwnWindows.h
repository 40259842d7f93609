#pragma once
// Finding the windows this test process shows: other test processes run side
// by side and show windows of the same class and caption.
#include <windows.h>

#include <cstdio>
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

// The top-level windows of this process, for the message of a check that
// did not find the one it looked for: class, caption, visibility, owner.
inline std::string DescribeOwnWindows()
{
    std::string text;
    for (HWND wnd = GetTopWindow(nullptr); wnd != nullptr; wnd = GetWindow(wnd, GW_HWNDNEXT)) {
        DWORD process = 0;
        GetWindowThreadProcessId(wnd, &process);
        if (process != GetCurrentProcessId())
            continue;
        wchar_t className[64] = L"", caption[256] = L"";
        GetClassNameW(wnd, className, 64);
        GetWindowTextW(wnd, caption, 256);
        char line[64];
        snprintf(line, sizeof line, " owner %p%s\n", static_cast<void*>(GetWindow(wnd, GW_OWNER)),
                 IsWindowVisible(wnd) ? " visible" : "");
        text += Utf8(className) + " [" + Utf8(caption) + "]" + line;
    }
    return text;
}
