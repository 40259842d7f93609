#pragma once
// Message maps: a table per window class that routes window messages and
// control notifications to named handlers, e.g.
//
//   const CMessageEntry<CSplitterDlg> CSplitterDlg::kMessageMap[] = {
//       OnMessage(WM_PAINT, &Handle<CSplitterDlg, &CSplitterDlg::OnPaint>),
//       OnCommand(BN_CLICKED, 1022, &Handle<CSplitterDlg, &CSplitterDlg::OnStart>),
//   };
//   bool CSplitterDlg::OnWndMsg(UINT m, WPARAM w, LPARAM l, LRESULT* r)
//   {
//       return DispatchMessageMap(*this, kMessageMap, m, w, l, r) || CDialog::OnWndMsg(m, w, l, r);
//   }
//
// Handle<> adapts a handler of one of the shapes below to the table.
#include <windows.h>

#include <cstddef>

template <class T>
struct CMessageEntry {
    UINT message;  // WM_COMMAND for a control's notification
    UINT code;     // the notification code (BN_CLICKED, EN_CHANGE), WM_COMMAND only
    UINT id;       // the control's id, WM_COMMAND only
    LRESULT (*handler)(T& window, WPARAM wParam, LPARAM lParam);
};

template <class T>
constexpr CMessageEntry<T> OnMessage(UINT message, LRESULT (*handler)(T&, WPARAM, LPARAM))
{
    return {message, 0, 0, handler};
}

template <class T>
constexpr CMessageEntry<T> OnCommand(UINT code, UINT id, LRESULT (*handler)(T&, WPARAM, LPARAM))
{
    return {WM_COMMAND, code, id, handler};
}

// Handler shapes: a notification or a message with no arguments; the system
// menu's command; the size of a window; dropped files; the drag icon.
template <class T, void (T::*F)()>
LRESULT Handle(T& window, WPARAM, LPARAM)
{
    (window.*F)();
    return 0;
}
template <class T, void (T::*F)(UINT, LPARAM)>
LRESULT HandleSysCommand(T& window, WPARAM wParam, LPARAM lParam)
{
    (window.*F)(static_cast<UINT>(wParam), lParam);
    return 0;
}
template <class T, void (T::*F)(UINT, int, int)>
LRESULT HandleSize(T& window, WPARAM wParam, LPARAM lParam)
{
    (window.*F)(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    return 0;
}
template <class T, void (T::*F)(HDROP)>
LRESULT HandleDropFiles(T& window, WPARAM wParam, LPARAM)
{
    (window.*F)(reinterpret_cast<HDROP>(wParam));
    return 0;
}
template <class T, HCURSOR (T::*F)()>
LRESULT HandleQueryDragIcon(T& window, WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>((window.*F)());
}

// Runs the first entry of `map` that matches the message; false when none does.
template <class T, size_t N>
bool DispatchMessageMap(T& window, const CMessageEntry<T> (&map)[N], UINT message, WPARAM wParam,
                        LPARAM lParam, LRESULT* result)
{
    for (const CMessageEntry<T>& entry : map) {
        if (entry.message != message)
            continue;
        if (message == WM_COMMAND &&
            (entry.code != HIWORD(wParam) || entry.id != LOWORD(wParam)))
            continue;
        *result = entry.handler(window, wParam, lParam);
        return true;
    }
    return false;
}
