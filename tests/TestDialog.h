#pragma once
// The framework's test dialogs (tests/TestDialogs.rc) and the helpers that
// drive them: a modal dialog runs on the test's thread while a helper thread
// does to it what a user would (typing, clicks, the close box) and reads
// back what the user would see.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include "framework/CommonControls.h"
#include "framework/Dialog.h"
#include "framework/Edit.h"
#include "framework/FileDialog.h"
#include "framework/ListBox.h"
#include "framework/MessageBox.h"
#include "framework/MessageMap.h"
#include "framework/PaintDC.h"
#include "framework/ProgressCtrl.h"
#include "framework/Static.h"
#include "tests/OwnWindows.h"
#include "tests/TestFiles.h"
#include "tests/WindowText.h"


constexpr UINT kDialogId = 900;
const UINT kInnerDialogId = 910;
const int kEditId = 901;
const int kButtonId = 902;
const int kListId = 903;
const int kStaticId = 904;
const int kProgressId = 905;
const char kCaption[] = "測試對話框";
const char kInnerCaption[] = "內層對話框";

// DoModal's result when the helper had to end a dialog that did not end.
const INT_PTR kGaveUp = 0x6A7E;
// Runs the test dialog's hook on the dialog's own thread.
const UINT kRunHook = WM_APP + 10;
// Answered by the test's own edit class, never by an edit control.
const UINT kAskEdit = WM_APP + 20;

inline BOOL CALLBACK EndIfOwnDialog(HWND wnd, LPARAM)
{
    char className[16] = "";
    DWORD process = 0;
    GetWindowThreadProcessId(wnd, &process);
    GetClassNameA(wnd, className, sizeof className);
    if (process == GetCurrentProcessId() && std::string(className) == "#32770" && IsWindowVisible(wnd))
        EndDialog(wnd, kGaveUp);
    return TRUE;
}

// Ends every dialog this process still shows, so that a failing test ends.
inline void EndOwnDialogs()
{
    EnumWindows(EndIfOwnDialog, 0);
}

// This process's dialog with `caption` once it shows, or null after half a
// minute: long enough for a slow, loaded machine, and only a failure waits it out.
inline HWND WaitForDialog(const char* caption)
{
    for (int i = 0; i < 3000; ++i) {
        HWND dlg = FindOwnWindow("#32770", caption);
        if (dlg != nullptr && IsWindowVisible(dlg))
            return dlg;
        Sleep(10);
    }
    return nullptr;
}

// True once `dlg` has ended (EndDialog hides it at once), false after half a minute.
inline bool WaitUntilEnded(HWND dlg)
{
    for (int i = 0; i < 3000; ++i) {
        if (!IsWindow(dlg) || !IsWindowVisible(dlg))
            return true;
        Sleep(10);
    }
    return false;
}

struct Drive {
    const char* caption;
    std::function<void(HWND)> act;
};

inline DWORD WINAPI DriveDialog(LPVOID param)
{
    Drive& drive = *static_cast<Drive*>(param);
    HWND dlg = WaitForDialog(drive.caption);
    if (dlg != nullptr)
        drive.act(dlg);
    if (dlg == nullptr || !WaitUntilEnded(dlg))
        EndOwnDialogs();
    return 0;
}

// Runs a modal dialog through `run` while `act` does to it, from a second
// thread, what a user would; a dialog still up a few seconds later ends
// with kGaveUp. A null caption stands for any dialog of this process.
inline INT_PTR RunDriven(const std::function<INT_PTR()>& run, std::function<void(HWND)> act, const char* caption)
{
    Drive drive{caption, std::move(act)};
    HANDLE thread = CreateThread(nullptr, 0, DriveDialog, &drive, 0, nullptr);
    INT_PTR result = run();
    if (WaitForSingleObject(thread, 30000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the helper thread did not end";
        TerminateThread(thread, 1);  // it would use this frame's locals
    }
    CloseHandle(thread);
    return result;
}

inline INT_PTR RunDriven(CDialog& dialog, std::function<void(HWND)> act, const char* caption = kCaption)
{
    return RunDriven([&] { return dialog.DoModal(); }, std::move(act), caption);
}

inline void Click(HWND dlg, int id)
{
    SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0);
}

inline void Type(HWND dlg, int id, const std::string& text)
{
    SetItemText(dlg, id, text);
}

inline std::string TextOf(HWND wnd)
{
    return WindowText(wnd);
}

// More than MAX_PATH characters, double-byte ones among them.
inline std::string LongText()
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "分割檔案 piece ";
    return text;
}

// The base dialog with counters, and a hook that the helper runs on the
// dialog's thread with kRunHook.
class TestDialog : public CDialog {
public:
    explicit TestDialog(UINT id = kDialogId, CWnd* parent = nullptr) : CDialog(id, parent) {}

    BOOL OnInitDialog()
    {
        ++initCalls;
        controlsAtInit = GetDlgItem(kEditId).GetSafeHwnd() != nullptr &&
                         GetDlgItem(kButtonId).GetSafeHwnd() != nullptr &&
                         GetDlgItem(kListId).GetSafeHwnd() != nullptr &&
                         GetDlgItem(kStaticId).GetSafeHwnd() != nullptr &&
                         GetDlgItem(kProgressId).GetSafeHwnd() != nullptr;
        return CDialog::OnInitDialog();
    }
    void OnOK()
    {
        ++okCalls;
        CDialog::OnOK();
    }
    void OnCancel()
    {
        ++cancelCalls;
        CDialog::OnCancel();
    }
    void RunHook()
    {
        if (hook)
            hook(*this);
    }

    std::function<void(TestDialog&)> hook;
    int initCalls = 0;
    bool controlsAtInit = false;
    int okCalls = 0;
    int cancelCalls = 0;

protected:
    const CMessageMap* GetMessageMap() const override
    {
        static const CMessageEntry kEntries[] = {
            OnMessage(WM_INITDIALOG, &HandleInitDialog<TestDialog, &TestDialog::OnInitDialog>),
            OnCommand(BN_CLICKED, IDOK, &Handle<TestDialog, &TestDialog::OnOK>),
            OnCommand(BN_CLICKED, IDCANCEL, &Handle<TestDialog, &TestDialog::OnCancel>),
            OnMessage(kRunHook, &Handle<TestDialog, &TestDialog::RunHook>),
        };
        static const CMessageMap kMap(kEntries, CDialog::GetMessageMap());
        return &kMap;
    }
};

// An edit that turns typed letters into capitals, keeps digits out and
// answers kAskEdit; the rest goes on to the edit control.
class CapitalsEdit : public CEdit {
public:
    int charsSeen = 0;

protected:
    const CMessageMap* GetMessageMap() const override
    {
        static const CMessageEntry kEntries[] = {
            OnMessage(WM_CHAR, &HandleMessage<CapitalsEdit, &CapitalsEdit::OnChar>),
            OnMessage(kAskEdit, &HandleMessage<CapitalsEdit, &CapitalsEdit::OnAsk>),
        };
        static const CMessageMap kMap(kEntries, CEdit::GetMessageMap());
        return &kMap;
    }

private:
    LRESULT OnChar(WPARAM wParam, LPARAM lParam)
    {
        ++charsSeen;
        if (wParam >= '0' && wParam <= '9')
            return 0;
        return Default(WM_CHAR, std::toupper(static_cast<int>(wParam)), lParam);
    }
    LRESULT OnAsk(WPARAM, LPARAM) { return 4242; }
};

class PopupWindow {
public:
    PopupWindow()
        : m_hWnd(CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr))
    {
    }
    ~PopupWindow() { DestroyWindow(m_hWnd); }
    HWND m_hWnd;
};
