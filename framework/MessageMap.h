#pragma once
// Message maps: the one way a window class of this framework handles
// messages, its controls' notifications and a dialog's own steps alike.
//
// The rule:
// - A class that handles messages overrides GetMessageMap with a table of
//   its entries whose base is its base class's map, named by a qualified
//   call (`CDialog::GetMessageMap()`), so that the chain follows the classes.
// - A message goes to the most derived class's table first, then to each
//   base's in turn; the first entry that matches handles it and gives the
//   result. A message that no entry names goes on to the window's own
//   processing: a subclassed control's procedure, or the dialog manager's.
// - CDialog's table takes WM_INITDIALOG, IDOK and IDCANCEL (OnInitDialog,
//   OnOK, OnCancel). A dialog that does more there names a handler of its
//   own for the same message in its table and calls the base's handler from
//   it where the base's work is wanted.
// - A handler that also wants the window's own processing of its message
//   calls Default.
// DoDataExchange is data exchange, not dispatch: it stays a virtual.
//
//   const CMessageMap* CExampleDlg::GetMessageMap() const
//   {
//       static const CMessageEntry kEntries[] = {
//           OnMessage(WM_PAINT, &Handle<CExampleDlg, &CExampleDlg::OnPaint>),
//           OnCommand(BN_CLICKED, IDC_GO, &Handle<CExampleDlg, &CExampleDlg::OnGo>),
//           OnCommand(BN_CLICKED, IDOK, &Handle<CExampleDlg, &CExampleDlg::OnOK>),
//       };
//       static const CMessageMap kMap(kEntries, CDialog::GetMessageMap());
//       return &kMap;
//   }
//
// Handle<> and its kin adapt a member handler of one of the shapes below to
// the table.
#include <windows.h>

#include <cstddef>

#include "framework/Wnd.h"

// A handler as the table holds it: the window is the object of the class
// whose table names the handler (or of a class derived from it).
using MessageHandler = LRESULT (*)(CWnd& window, WPARAM wParam, LPARAM lParam);

struct CMessageEntry {
    UINT message;  // WM_COMMAND for a control's notification
    UINT code;     // the notification code (BN_CLICKED, EN_CHANGE), WM_COMMAND only
    UINT id;       // the control's id, WM_COMMAND only
    MessageHandler handler;
};

constexpr CMessageEntry OnMessage(UINT message, MessageHandler handler)
{
    return {message, 0, 0, handler};
}

constexpr CMessageEntry OnCommand(UINT code, UINT id, MessageHandler handler)
{
    return {WM_COMMAND, code, id, handler};
}

// One class's entries and the map of its base (null for a base that
// handles nothing).
class CMessageMap {
public:
    template <size_t N>
    CMessageMap(const CMessageEntry (&entries)[N], const CMessageMap* base)
        : m_entries(entries), m_nEntries(N), m_base(base)
    {
    }

    // Runs the first entry of this map, then of its bases in turn, that
    // matches the message; false when none does.
    bool Dispatch(CWnd& window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) const
    {
        for (const CMessageMap* map = this; map != nullptr; map = map->m_base) {
            for (size_t i = 0; i < map->m_nEntries; ++i) {
                const CMessageEntry& entry = map->m_entries[i];
                if (entry.message != message)
                    continue;
                if (message == WM_COMMAND && (entry.code != HIWORD(wParam) || entry.id != LOWORD(wParam)))
                    continue;
                *result = entry.handler(window, wParam, lParam);
                return true;
            }
        }
        return false;
    }

private:
    const CMessageEntry* m_entries;
    size_t m_nEntries;
    const CMessageMap* m_base;
};

// Handler shapes: a notification or a message with no arguments; the
// dialog's first message; a message with its arguments and result as they
// come; the system menu's command; the size of a window; dropped files; the
// drag icon.
template <class T, void (T::*F)()>
LRESULT Handle(CWnd& window, WPARAM, LPARAM)
{
    (static_cast<T&>(window).*F)();
    return 0;
}
template <class T, BOOL (T::*F)()>
LRESULT HandleInitDialog(CWnd& window, WPARAM, LPARAM)
{
    return (static_cast<T&>(window).*F)();
}
template <class T, LRESULT (T::*F)(WPARAM, LPARAM)>
LRESULT HandleMessage(CWnd& window, WPARAM wParam, LPARAM lParam)
{
    return (static_cast<T&>(window).*F)(wParam, lParam);
}
template <class T, void (T::*F)(UINT, LPARAM)>
LRESULT HandleSysCommand(CWnd& window, WPARAM wParam, LPARAM lParam)
{
    (static_cast<T&>(window).*F)(static_cast<UINT>(wParam), lParam);
    return 0;
}
template <class T, void (T::*F)(UINT, int, int)>
LRESULT HandleSize(CWnd& window, WPARAM wParam, LPARAM lParam)
{
    (static_cast<T&>(window).*F)(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)),
                                 static_cast<short>(HIWORD(lParam)));
    return 0;
}
template <class T, void (T::*F)(HDROP)>
LRESULT HandleDropFiles(CWnd& window, WPARAM wParam, LPARAM)
{
    (static_cast<T&>(window).*F)(reinterpret_cast<HDROP>(wParam));
    return 0;
}
template <class T, HCURSOR (T::*F)()>
LRESULT HandleQueryDragIcon(CWnd& window, WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>((static_cast<T&>(window).*F)());
}
