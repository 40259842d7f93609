#pragma once
// Texts of windows as the tests read and set them: in UTF-8 through the W
// functions, as a user sees them, or as the bytes an ANSI reader gets.
#include <windows.h>

#include <string>
#include <vector>

#include "framework/Utf8.h"

// By WM_GETTEXT, which reaches a control of another process too (GetWindowText
// does not ask such a control).
inline std::string WindowText(HWND wnd)
{
    LRESULT length = SendMessageW(wnd, WM_GETTEXTLENGTH, 0, 0);
    std::vector<wchar_t> text(static_cast<size_t>(length > 0 ? length : 0) + 1);
    LRESULT got = SendMessageW(wnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return Utf8(text.data(), static_cast<size_t>(got > 0 ? got : 0));
}

inline std::string ItemText(HWND dlg, int id)
{
    return WindowText(GetDlgItem(dlg, id));
}

// WM_SETTEXT, as typing or pasting sets a field.
inline void SetText(HWND wnd, const std::string& text)
{
    std::wstring wide = Wide(text);
    SendMessageW(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

inline void SetItemText(HWND dlg, int id, const std::string& text)
{
    SetText(GetDlgItem(dlg, id), text);
}

// What WM_GETTEXT gives an ANSI reader: bytes in the system's code page.
inline std::string AnsiWindowText(HWND wnd)
{
    LRESULT length = SendMessageA(wnd, WM_GETTEXTLENGTH, 0, 0);
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) * 2 + 1);
    LRESULT got = SendMessageA(wnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return std::string(text.data(), static_cast<size_t>(got > 0 ? got : 0));
}

// `text` (UTF-8) in code page 950; empty when it has no exact form there.
inline std::string Cp950(const std::string& text)
{
    std::string bytes;
    EncodeCodePage(950, text, &bytes);
    return bytes;
}

// The lines of a list box, read with LB_GETTEXT W (across processes too).
inline std::vector<std::string> ListLines(HWND list)
{
    std::vector<std::string> lines;
    int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        int length = static_cast<int>(SendMessageW(list, LB_GETTEXTLEN, i, 0));
        std::vector<wchar_t> text(static_cast<size_t>(length > 0 ? length : 0) + 1);
        int got = static_cast<int>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data())));
        lines.push_back(Utf8(text.data(), static_cast<size_t>(got > 0 ? got : 0)));
    }
    return lines;
}
