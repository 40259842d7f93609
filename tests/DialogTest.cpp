// The dialog layer as a user meets it: real dialogs from tests/TestDialogs.rc
// run modally on the test's thread, while a helper thread sends them what a
// user's actions send (typing, clicks, the close box) and reads back what
// the user would see.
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

namespace {

const UINT kDialogId = 900;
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

BOOL CALLBACK EndIfOwnDialog(HWND wnd, LPARAM)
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
void EndOwnDialogs()
{
    EnumWindows(EndIfOwnDialog, 0);
}

// This process's dialog with `caption` once it shows, or null after half a
// minute: long enough for a slow, loaded machine, and only a failure waits it out.
HWND WaitForDialog(const char* caption)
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
bool WaitUntilEnded(HWND dlg)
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

DWORD WINAPI DriveDialog(LPVOID param)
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
INT_PTR RunDriven(const std::function<INT_PTR()>& run, std::function<void(HWND)> act, const char* caption)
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

INT_PTR RunDriven(CDialog& dialog, std::function<void(HWND)> act, const char* caption = kCaption)
{
    return RunDriven([&] { return dialog.DoModal(); }, std::move(act), caption);
}

void Click(HWND dlg, int id)
{
    SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0);
}

void Type(HWND dlg, int id, const std::string& text)
{
    SetItemText(dlg, id, text);
}

std::string TextOf(HWND wnd)
{
    return WindowText(wnd);
}

// More than MAX_PATH characters, double-byte ones among them.
std::string LongText()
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

TEST(Dialog, OkButtonEndsWithIdok)
{
    TestDialog dialog;
    EXPECT_EQ(IDOK, RunDriven(dialog, [](HWND dlg) { Click(dlg, IDOK); }));
    EXPECT_EQ(1, dialog.okCalls);
    EXPECT_EQ(0, dialog.cancelCalls);
    EXPECT_EQ(nullptr, dialog.m_hWnd);
}

TEST(Dialog, CancelButtonEndsWithIdcancel)
{
    TestDialog dialog;
    EXPECT_EQ(IDCANCEL, RunDriven(dialog, [](HWND dlg) { Click(dlg, IDCANCEL); }));
    EXPECT_EQ(0, dialog.okCalls);
    EXPECT_EQ(1, dialog.cancelCalls);
}

TEST(Dialog, CloseMessageEndsWithIdcancel)
{
    TestDialog dialog;
    EXPECT_EQ(IDCANCEL, RunDriven(dialog, [](HWND dlg) { PostMessageA(dlg, WM_CLOSE, 0, 0); }));
    EXPECT_EQ(1, dialog.cancelCalls);
}

TEST(Dialog, CloseBoxEndsWithIdcancel)
{
    TestDialog dialog;
    EXPECT_EQ(IDCANCEL, RunDriven(dialog, [](HWND dlg) { SendMessageA(dlg, WM_SYSCOMMAND, SC_CLOSE, 0); }));
    EXPECT_EQ(1, dialog.cancelCalls);
    EXPECT_EQ(0, dialog.okCalls);
}

TEST(Dialog, DoModalReturnsWhatEndDialogWasGiven)
{
    TestDialog dialog;
    dialog.hook = [](TestDialog& self) { self.EndDialog(77); };
    EXPECT_EQ(77, RunDriven(dialog, [](HWND dlg) { SendMessageA(dlg, kRunHook, 0, 0); }));
}

TEST(Dialog, AMissingTemplateGivesMinusOne)
{
    TestDialog dialog(4321);
    EXPECT_EQ(-1, dialog.DoModal());
    EXPECT_EQ(0, dialog.initCalls);
    EXPECT_EQ(nullptr, AfxGetMainWnd());
}

TEST(Dialog, OnInitDialogRunsOnceWithTheControlsPresent)
{
    TestDialog dialog;
    bool seenHandle = false;
    dialog.hook = [&](TestDialog& self) { seenHandle = self.m_hWnd != nullptr && IsWindow(self.m_hWnd); };
    RunDriven(dialog, [](HWND dlg) {
        SendMessageA(dlg, kRunHook, 0, 0);
        Click(dlg, IDOK);
    });
    EXPECT_EQ(1, dialog.initCalls);
    EXPECT_TRUE(dialog.controlsAtInit);
    EXPECT_TRUE(seenHandle);
}

// A dialog that exchanges a text with its edit.
class TextDialog : public TestDialog {
public:
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, kEditId, text); }
    CString text;
};

TEST(DDX_Text, FillsTheEditAtInitAndSavesItOnOk)
{
    TextDialog dialog;
    dialog.text = "初始文字";
    std::string shown;
    INT_PTR result = RunDriven(dialog, [&](HWND dlg) {
        shown = TextOf(GetDlgItem(dlg, kEditId));
        Type(dlg, kEditId, "使用者輸入");
        Click(dlg, IDOK);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ("初始文字", shown);
    EXPECT_EQ("使用者輸入", dialog.text.str());
}

TEST(DDX_Text, ATextLongerThanMaxPathSurvivesWhole)
{
    const std::string text = LongText();
    ASSERT_GT(text.size(), 2u * MAX_PATH);
    TextDialog dialog;
    dialog.text = text.c_str();
    std::string shown;
    INT_PTR result = RunDriven(dialog, [&](HWND dlg) {
        shown = TextOf(GetDlgItem(dlg, kEditId));
        Type(dlg, kEditId, text + "!");
        Click(dlg, IDOK);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(text, shown);
    EXPECT_EQ(text + "!", dialog.text.str());
}

TEST(DDX_Text, CancelLeavesTheMemberAlone)
{
    TextDialog dialog;
    dialog.text = "保留";
    EXPECT_EQ(IDCANCEL, RunDriven(dialog, [](HWND dlg) {
        Type(dlg, kEditId, "丟棄");
        Click(dlg, IDCANCEL);
    }));
    EXPECT_EQ("保留", dialog.text.str());
}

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

class SubclassingDialog : public TestDialog {
public:
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, kEditId, edit);
        DDX_Text(dx, kEditId, text);
    }
    CapitalsEdit edit;
    CString text;
};

struct SeenInEdit {
    std::string typed;
    LRESULT answer = 0;
    std::string set;
};

void TypeIntoCapitalsEdit(HWND dlg, SeenInEdit* seen)
{
    HWND edit = GetDlgItem(dlg, kEditId);
    for (char c : std::string("a1b2c"))
        SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    seen->typed = TextOf(edit);
    seen->answer = SendMessageA(edit, kAskEdit, 0, 0);
    Type(dlg, kEditId, "set whole");
    seen->set = TextOf(edit);
    Click(dlg, IDOK);
}

TEST(DDX_Control, SubclassesTheEditWithTheDialogsOwnClass)
{
    SubclassingDialog dialog;
    HWND boundAtHook = nullptr;
    dialog.hook = [&](TestDialog&) { boundAtHook = dialog.edit.m_hWnd; };
    SeenInEdit seen;
    INT_PTR result = RunDriven(dialog, [&](HWND dlg) {
        SendMessageA(dlg, kRunHook, 0, 0);
        if (boundAtHook != GetDlgItem(dlg, kEditId))
            return;
        TypeIntoCapitalsEdit(dlg, &seen);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_NE(nullptr, boundAtHook);
    EXPECT_EQ("ABC", seen.typed);
    EXPECT_EQ(5, dialog.edit.charsSeen);
    EXPECT_EQ(4242, seen.answer);
    EXPECT_EQ("set whole", seen.set);
    EXPECT_EQ("set whole", dialog.text.str());
    // The control is gone with its dialog, and the object knows it.
    EXPECT_EQ(nullptr, dialog.edit.m_hWnd);
}

TEST(DDX_Control, BindsAgainWhenTheDialogRunsAgain)
{
    SubclassingDialog dialog;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        SeenInEdit seen;
        EXPECT_EQ(IDOK, RunDriven(dialog, [&](HWND dlg) { TypeIntoCapitalsEdit(dlg, &seen); }));
        EXPECT_EQ("ABC", seen.typed);
        EXPECT_EQ(4242, seen.answer);
    }
    EXPECT_EQ(10, dialog.edit.charsSeen);
}

// A dialog whose message map counts notifications and answers messages.
class MappedDialog : public TestDialog {
public:
    void OnButton() { ++buttonClicks; }
    void OnEditChange() { ++editChanges; }
    void OnStray() { ++strayCalls; }
    HCURSOR OnQueryDragIcon() { return LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)); }

    int buttonClicks = 0;
    int editChanges = 0;
    int strayCalls = 0;

protected:
    const CMessageMap* GetMessageMap() const override;
};

LRESULT AnswerFirst(CWnd&, WPARAM wParam, LPARAM) { return 1000 + static_cast<LRESULT>(wParam); }
LRESULT AnswerSecond(CWnd&, WPARAM, LPARAM) { return 2; }
LRESULT GrayForStatics(CWnd&, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(GetStockObject(GRAY_BRUSH)); }

const CMessageMap* MappedDialog::GetMessageMap() const
{
    static const CMessageEntry kEntries[] = {
        OnCommand(EN_CHANGE, kButtonId, &Handle<MappedDialog, &MappedDialog::OnStray>),
        OnCommand(BN_CLICKED, kButtonId, &Handle<MappedDialog, &MappedDialog::OnButton>),
        OnCommand(EN_CHANGE, kEditId, &Handle<MappedDialog, &MappedDialog::OnEditChange>),
        OnCommand(BN_CLICKED, kEditId, &Handle<MappedDialog, &MappedDialog::OnStray>),
        OnMessage(WM_APP + 1, &AnswerFirst),
        OnMessage(WM_APP + 1, &AnswerSecond),
        OnMessage(WM_QUERYDRAGICON, &HandleQueryDragIcon<MappedDialog, &MappedDialog::OnQueryDragIcon>),
        OnMessage(WM_CTLCOLORSTATIC, &GrayForStatics),
    };
    static const CMessageMap kMap(kEntries, TestDialog::GetMessageMap());
    return &kMap;
}

TEST(MessageMap, RoutesClicksAndEditChangesToTheirHandlers)
{
    MappedDialog dialog;
    EXPECT_EQ(IDOK, RunDriven(dialog, [](HWND dlg) {
        for (int i = 0; i < 3; ++i)
            Click(dlg, kButtonId);
        Type(dlg, kEditId, "一");
        Type(dlg, kEditId, "二");
        Click(dlg, IDOK);
    }));
    EXPECT_EQ(3, dialog.buttonClicks);
    EXPECT_EQ(2, dialog.editChanges);
    EXPECT_EQ(0, dialog.strayCalls);
    EXPECT_EQ(1, dialog.okCalls);
}

TEST(MessageMap, AWindowMessageGetsTheFirstMatchingHandlersResult)
{
    MappedDialog dialog;
    LRESULT answer = 0;
    RunDriven(dialog, [&](HWND dlg) {
        answer = SendMessageA(dlg, WM_APP + 1, 5, 0);
        Click(dlg, IDOK);
    });
    EXPECT_EQ(1005, answer);
}

TEST(MessageMap, DragIconAndControlColourResultsComeBackUnchanged)
{
    MappedDialog dialog;
    LRESULT icon = 0;
    LRESULT brush = 0;
    RunDriven(dialog, [&](HWND dlg) {
        icon = SendMessageA(dlg, WM_QUERYDRAGICON, 0, 0);
        HWND label = GetDlgItem(dlg, kStaticId);
        HDC dc = GetDC(label);
        brush = SendMessageA(dlg, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label));
        ReleaseDC(label, dc);
        Click(dlg, IDOK);
    });
    EXPECT_EQ(reinterpret_cast<LRESULT>(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND))), icon);
    EXPECT_EQ(reinterpret_cast<LRESULT>(GetStockObject(GRAY_BRUSH)), brush);
}

TEST(MessageMap, MessagesNoEntryNamesGoToTheDialogsDefault)
{
    MappedDialog dialog;
    LRESULT defId = 0;
    RunDriven(dialog, [&](HWND dlg) {
        defId = SendMessageA(dlg, DM_GETDEFID, 0, 0);
        Click(dlg, IDOK);
    });
    EXPECT_EQ(MAKELRESULT(IDOK, DC_HASDEFID), defId);
}

// A dialog that answers one message its base's table also names.
class RemappedDialog : public MappedDialog {
protected:
    const CMessageMap* GetMessageMap() const override
    {
        static const CMessageEntry kEntries[] = {
            OnMessage(WM_APP + 1, &AnswerSecond),
        };
        static const CMessageMap kMap(kEntries, MappedDialog::GetMessageMap());
        return &kMap;
    }
};

TEST(MessageMap, TheDerivedClassesEntryComesFirstAndTheBasesTakeTheRest)
{
    RemappedDialog dialog;
    LRESULT answer = 0;
    LRESULT defId = 0;
    EXPECT_EQ(IDOK, RunDriven(dialog, [&](HWND dlg) {
        answer = SendMessageA(dlg, WM_APP + 1, 5, 0);
        Click(dlg, kButtonId);
        defId = SendMessageA(dlg, DM_GETDEFID, 0, 0);
        Click(dlg, IDOK);
    }));
    EXPECT_EQ(2, answer);
    EXPECT_EQ(1, dialog.buttonClicks);
    EXPECT_EQ(1, dialog.initCalls);
    EXPECT_EQ(1, dialog.okCalls);
    EXPECT_EQ(MAKELRESULT(IDOK, DC_HASDEFID), defId);
}

// A top-level window of the test's own, to own dialogs or stand for the main window.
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

struct SeenOwner {
    HWND owner = reinterpret_cast<HWND>(1);
    HWND main = reinterpret_cast<HWND>(1);
    HWND self = nullptr;
};

void RunAndSeeOwner(TestDialog& dialog, SeenOwner* seen)
{
    dialog.hook = [seen](TestDialog& self) {
        seen->self = self.m_hWnd;
        seen->owner = GetWindow(self.m_hWnd, GW_OWNER);
        seen->main = AfxGetMainWnd();
    };
    EXPECT_EQ(IDCANCEL, RunDriven(dialog, [](HWND dlg) {
        SendMessageA(dlg, kRunHook, 0, 0);
        Click(dlg, IDCANCEL);
    }));
}

TEST(DialogOwner, TheParentOwnsTheDialog)
{
    PopupWindow parent;
    ASSERT_NE(nullptr, parent.m_hWnd);
    CWnd parentWnd(parent.m_hWnd);
    TestDialog dialog(kDialogId, &parentWnd);
    SeenOwner seen;
    RunAndSeeOwner(dialog, &seen);
    EXPECT_EQ(parent.m_hWnd, seen.owner);
    EXPECT_EQ(nullptr, seen.main);  // an owned dialog does not become the main window
    EXPECT_EQ(nullptr, AfxGetMainWnd());
}

TEST(DialogOwner, WithoutAParentTheMainWindowOwnsIt)
{
    PopupWindow main;
    ASSERT_NE(nullptr, main.m_hWnd);
    AfxSetMainWnd(main.m_hWnd);
    TestDialog dialog;
    SeenOwner seen;
    RunAndSeeOwner(dialog, &seen);
    AfxSetMainWnd(nullptr);
    EXPECT_EQ(main.m_hWnd, seen.owner);
    EXPECT_EQ(main.m_hWnd, seen.main);
}

TEST(DialogOwner, WithoutAnyOwnerTheDialogIsTheMainWindowForItsLife)
{
    TestDialog dialog;
    SeenOwner seen;
    RunAndSeeOwner(dialog, &seen);
    EXPECT_EQ(nullptr, seen.owner);
    EXPECT_NE(nullptr, seen.self);
    EXPECT_EQ(seen.self, seen.main);
    EXPECT_EQ(nullptr, AfxGetMainWnd());
}

TEST(DialogOwner, ADeadMainWindowIsReplacedAndComesBackAfter)
{
    HWND dead = PopupWindow().m_hWnd;
    ASSERT_FALSE(IsWindow(dead));
    AfxSetMainWnd(dead);
    TestDialog dialog;
    SeenOwner seen;
    RunAndSeeOwner(dialog, &seen);
    HWND after = AfxGetMainWnd();
    AfxSetMainWnd(nullptr);
    EXPECT_EQ(nullptr, seen.owner);
    EXPECT_EQ(seen.self, seen.main);
    EXPECT_EQ(dead, after);
}

TEST(DialogOwner, ADialogOpenedFromTheMainDialogIsOwnedByIt)
{
    TestDialog outer;
    TestDialog inner(kInnerDialogId);
    SeenOwner seenInner;
    INT_PTR innerResult = 0;
    HWND mainAfterInner = nullptr;
    inner.hook = [&](TestDialog& self) {
        seenInner.self = self.m_hWnd;
        seenInner.owner = GetWindow(self.m_hWnd, GW_OWNER);
        seenInner.main = AfxGetMainWnd();
    };
    outer.hook = [&](TestDialog&) {
        innerResult = RunDriven(inner, [](HWND dlg) {
            SendMessageA(dlg, kRunHook, 0, 0);
            Click(dlg, IDOK);
        }, kInnerCaption);
        mainAfterInner = AfxGetMainWnd();
    };
    HWND outerWnd = nullptr;
    INT_PTR outerResult = RunDriven(outer, [&](HWND dlg) {
        outerWnd = dlg;
        SendMessageA(dlg, kRunHook, 0, 0);
        Click(dlg, IDOK);
    });
    EXPECT_EQ(IDOK, outerResult);
    EXPECT_EQ(IDOK, innerResult);
    EXPECT_EQ(outerWnd, seenInner.owner);
    EXPECT_EQ(outerWnd, seenInner.main);
    EXPECT_EQ(outerWnd, mainAfterInner);
    EXPECT_EQ(nullptr, AfxGetMainWnd());
}

// What the dialog's own thread saw of its controls through CWnd.
struct SeenControls {
    std::string initialLabel;
    std::string label;
    int labelLength = 0;
    bool visibleAtFirst = false;
    bool hidden = true;
    bool shownAgain = false;
    bool enabledAtFirst = false;
    bool disabled = true;
    int controlId = 0;
};

TEST(CWnd, ShowsReadsAndChangesRealControls)
{
    TestDialog dialog;
    SeenControls seen;
    std::string userSees;
    bool userSeesEnabled = true;
    dialog.hook = [&](TestDialog& self) {
        CWnd label = self.GetDlgItem(kStaticId);
        seen.initialLabel = label.GetWindowText();
        label.SetWindowText("新的標籤");
        seen.label = label.GetWindowText();
        seen.labelLength = label.GetWindowTextLength();
        seen.controlId = label.GetDlgCtrlID();

        seen.visibleAtFirst = label.IsWindowVisible();
        label.ShowWindow(SW_HIDE);
        seen.hidden = !label.IsWindowVisible();
        label.ShowWindow(SW_SHOW);
        seen.shownAgain = label.IsWindowVisible();

        CWnd button = self.GetDlgItem(kButtonId);
        seen.enabledAtFirst = button.IsWindowEnabled();
        button.EnableWindow(FALSE);
        seen.disabled = !button.IsWindowEnabled();
    };
    RunDriven(dialog, [&](HWND dlg) {
        SendMessageA(dlg, kRunHook, 0, 0);
        userSees = TextOf(GetDlgItem(dlg, kStaticId));
        userSeesEnabled = IsWindowEnabled(GetDlgItem(dlg, kButtonId));
        Click(dlg, IDOK);
    });
    EXPECT_EQ("靜態文字", seen.initialLabel);
    EXPECT_EQ("新的標籤", seen.label);
    EXPECT_EQ(4, seen.labelLength);  // UTF-16 units
    EXPECT_EQ(kStaticId, seen.controlId);
    EXPECT_TRUE(seen.visibleAtFirst);
    EXPECT_TRUE(seen.hidden);
    EXPECT_TRUE(seen.shownAgain);
    EXPECT_TRUE(seen.enabledAtFirst);
    EXPECT_TRUE(seen.disabled);
    EXPECT_EQ("新的標籤", userSees);
    EXPECT_FALSE(userSeesEnabled);
}

class ControlsDialog : public TestDialog {
public:
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, kListId, list);
        DDX_Control(dx, kProgressId, progress);
        DDX_Control(dx, kStaticId, label);
    }
    CListBox list;
    CProgressCtrl progress;
    CStatic label;
};

TEST(CListBox, AddsCountsAndReadsItsLines)
{
    ControlsDialog dialog;
    int indexes[3] = {-1, -1, -1};
    int count = 0;
    int length = 0;
    std::string second;
    int top = -1;
    int userCount = 0;
    std::string ansiSecond;
    dialog.hook = [&](TestDialog&) {
        indexes[0] = dialog.list.AddString("第一行");
        indexes[1] = dialog.list.AddString("MD5 OK : S:\\片段.001");
        indexes[2] = dialog.list.AddString("第三行");
        for (int i = 0; i < 40; ++i)
            dialog.list.AddString("更多");
        count = dialog.list.GetCount();
        length = dialog.list.GetTextLen(1);
        second = dialog.list.GetText(1);
        // An ANSI reader of the list, on a code page 950 system.
        char ansi[64] = "";
        SendMessageA(dialog.list.m_hWnd, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(ansi));
        ansiSecond = ansi;
        dialog.list.SetTopIndex(20);
        top = dialog.list.GetTopIndex();
    };
    RunDriven(dialog, [&](HWND dlg) {
        SendMessageA(dlg, kRunHook, 0, 0);
        userCount = static_cast<int>(SendMessageA(GetDlgItem(dlg, kListId), LB_GETCOUNT, 0, 0));
        Click(dlg, IDOK);
    });
    EXPECT_EQ(0, indexes[0]);
    EXPECT_EQ(1, indexes[1]);
    EXPECT_EQ(2, indexes[2]);
    EXPECT_EQ(43, count);
    EXPECT_EQ(43, userCount);
    EXPECT_EQ("MD5 OK : S:\\片段.001", second);
    EXPECT_EQ(static_cast<int>(Wide(second).size()), length);
    EXPECT_EQ(Cp950("MD5 OK : S:\\片段.001"), ansiSecond);
    EXPECT_EQ(20, top);
}

TEST(CProgressCtrl, MovesThroughItsRange)
{
    AfxInitCommonControls();
    ControlsDialog dialog;
    int previous = -1, posAfterSet = -1, previousStep = -1, beforeStep = -1, afterStep = -1;
    int userPos = -1;
    dialog.hook = [&](TestDialog&) {
        dialog.progress.SetRange(0, 200);
        previous = dialog.progress.SetPos(50);
        posAfterSet = dialog.progress.GetPos();
        previousStep = dialog.progress.SetStep(25);
        beforeStep = dialog.progress.StepIt();
        dialog.progress.StepIt();
        afterStep = dialog.progress.GetPos();
    };
    RunDriven(dialog, [&](HWND dlg) {
        SendMessageA(dlg, kRunHook, 0, 0);
        userPos = static_cast<int>(SendMessageA(GetDlgItem(dlg, kProgressId), PBM_GETPOS, 0, 0));
        Click(dlg, IDOK);
    });
    EXPECT_EQ(0, previous);
    EXPECT_EQ(50, posAfterSet);
    EXPECT_EQ(10, previousStep);  // the control's own step
    EXPECT_EQ(50, beforeStep);
    EXPECT_EQ(100, afterStep);
    EXPECT_EQ(100, userPos);
}

TEST(CWnd, SubclassDlgItemFailsForAControlThatIsNotThere)
{
    TestDialog dialog;
    bool missing = true;
    bool present = false;
    bool twice = true;
    dialog.hook = [&](TestDialog& self) {
        CStatic none;
        missing = none.SubclassDlgItem(999, self);
        CStatic label;
        present = label.SubclassDlgItem(kStaticId, self);
        CStatic second;
        twice = second.SubclassDlgItem(kStaticId, self);
    };
    RunDriven(dialog, [](HWND dlg) {
        SendMessageA(dlg, kRunHook, 0, 0);
        Click(dlg, IDOK);
    });
    EXPECT_FALSE(missing);
    EXPECT_TRUE(present);
    EXPECT_FALSE(twice);  // a window has one object at a time
}

TEST(CEdit, LimitsWhatTheUserTypesAndSelects)
{
    TestDialog dialog;
    CEdit edit;
    DWORD selection = 0;
    dialog.hook = [&](TestDialog& self) {
        if (edit.m_hWnd == nullptr) {
            edit.SubclassDlgItem(kEditId, self);
            edit.SetLimitText(4);
        } else {
            edit.SetSel(1, 3);
            selection = static_cast<DWORD>(edit.SendMessage(EM_GETSEL));
        }
    };
    std::string typed;
    RunDriven(dialog, [&](HWND dlg) {
        SendMessageA(dlg, kRunHook, 0, 0);
        for (char c : std::string("abcdef"))
            SendMessageA(GetDlgItem(dlg, kEditId), WM_CHAR, static_cast<unsigned char>(c), 1);
        typed = TextOf(GetDlgItem(dlg, kEditId));
        SendMessageA(dlg, kRunHook, 0, 0);
        Click(dlg, IDOK);
    });
    EXPECT_EQ("abcd", typed);
    EXPECT_EQ(MAKELONG(1, 3), static_cast<LONG>(selection));
}

// A dialog that paints itself through CPaintDC.
class PaintingDialog : public TestDialog {
public:
    void OnPaint()
    {
        CPaintDC dc(this);
        ++paints;
        paintedWithDc = paintedWithDc && dc.GetSafeHdc() != nullptr;
    }
    int paints = 0;
    bool paintedWithDc = true;

protected:
    const CMessageMap* GetMessageMap() const override
    {
        static const CMessageEntry kEntries[] = {
            OnMessage(WM_PAINT, &Handle<PaintingDialog, &PaintingDialog::OnPaint>),
        };
        static const CMessageMap kMap(kEntries, TestDialog::GetMessageMap());
        return &kMap;
    }
};

TEST(CPaintDC, PaintsAndValidatesTheWindow)
{
    PaintingDialog dialog;
    int paintsBefore = -1;
    bool leftInvalid = true;
    dialog.hook = [&](TestDialog& self) {
        paintsBefore = dialog.paints;
        InvalidateRect(self.m_hWnd, nullptr, TRUE);
        UpdateWindow(self.m_hWnd);
        leftInvalid = GetUpdateRect(self.m_hWnd, nullptr, FALSE) != FALSE;
    };
    RunDriven(dialog, [](HWND dlg) {
        SendMessageA(dlg, kRunHook, 0, 0);
        Click(dlg, IDOK);
    });
    EXPECT_GE(paintsBefore, 0);
    EXPECT_GT(dialog.paints, paintsBefore);
    EXPECT_TRUE(dialog.paintedWithDc);
    EXPECT_FALSE(leftInvalid);
}

HWND MakeEdit()
{
    // A Unicode window, as every control of the program's dialogs is.
    return CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_AUTOHSCROLL, 0, 0, 200, 24, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

TEST(CWnd, AnObjectGoneBeforeItsWindowHandsTheWindowBack)
{
    HWND edit = MakeEdit();
    ASSERT_NE(nullptr, edit);
    LONG_PTR ownProc = GetWindowLongPtrW(edit, GWLP_WNDPROC);
    {
        CapitalsEdit capitals;
        ASSERT_TRUE(capitals.SubclassWindow(edit));
        EXPECT_EQ(edit, capitals.m_hWnd);
        EXPECT_NE(ownProc, GetWindowLongPtrW(edit, GWLP_WNDPROC));
        SendMessageA(edit, WM_CHAR, 'x', 1);
        SendMessageA(edit, WM_CHAR, '7', 1);
        EXPECT_EQ("X", TextOf(edit));
        EXPECT_EQ(4242, SendMessageA(edit, kAskEdit, 0, 0));
    }
    bool handedBack = GetWindowLongPtrW(edit, GWLP_WNDPROC) == ownProc;
    EXPECT_TRUE(handedBack);
    if (!handedBack)  // the object is gone: its procedure must not run again
        SetWindowLongPtrW(edit, GWLP_WNDPROC, ownProc);
    SendMessageA(edit, WM_CHAR, 'y', 1);
    SendMessageA(edit, WM_CHAR, '7', 1);
    EXPECT_EQ("Xy7", TextOf(edit));
    EXPECT_NE(4242, SendMessageA(edit, kAskEdit, 0, 0));
    DestroyWindow(edit);
}

TEST(CWnd, UnsubclassWindowHandsTheWindowBackAtOnce)
{
    HWND edit = MakeEdit();
    ASSERT_NE(nullptr, edit);
    LONG_PTR ownProc = GetWindowLongPtrW(edit, GWLP_WNDPROC);
    CapitalsEdit capitals;
    ASSERT_TRUE(capitals.SubclassWindow(edit));
    capitals.UnsubclassWindow();
    EXPECT_EQ(nullptr, capitals.m_hWnd);
    EXPECT_EQ(ownProc, GetWindowLongPtrW(edit, GWLP_WNDPROC));
    SendMessageA(edit, WM_CHAR, 'q', 1);
    EXPECT_EQ("q", TextOf(edit));
    EXPECT_EQ(0, capitals.charsSeen);
    CapitalsEdit again;
    EXPECT_TRUE(again.SubclassWindow(edit));
    DestroyWindow(edit);
    EXPECT_EQ(nullptr, again.m_hWnd);
}

TEST(CWnd, AWindowDestroyedFirstLeavesTheObjectEmpty)
{
    HWND edit = MakeEdit();
    ASSERT_NE(nullptr, edit);
    CapitalsEdit capitals;
    ASSERT_TRUE(capitals.SubclassWindow(edit));
    DestroyWindow(edit);
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(nullptr, capitals.m_hWnd);
    EXPECT_EQ(nullptr, capitals.GetSafeHwnd());
}

TEST(AfxInitCommonControls, MakesTheProgressBarAvailable)
{
    AfxInitCommonControls();
    AfxInitCommonControls();
    HWND bar = CreateWindowExA(0, "msctls_progress32", "", WS_POPUP, 0, 0, 100, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, bar);
    CProgressCtrl progress;
    ASSERT_TRUE(progress.SubclassWindow(bar));
    progress.SetRange(0, 10);
    progress.SetPos(7);
    EXPECT_EQ(7, progress.GetPos());
    DestroyWindow(bar);
}

const char kFilter[] = "描述檔 (*.ini)\0*.ini\0所有檔案 (*.*)\0*.*\0";

TEST(CFileDialog, FillsTheOpenFileNameForTheCaller)
{
    PopupWindow parent;
    CWnd parentWnd(parent.m_hWnd);
    CFileDialog dialog(TRUE, "ini", "片段.tarv.ini", OFN_HIDEREADONLY, kFilter, &parentWnd);
    EXPECT_EQ(sizeof(OPENFILENAMEW), dialog.m_ofn.lStructSize);
    EXPECT_EQ(parent.m_hWnd, dialog.m_ofn.hwndOwner);
    EXPECT_STREQ(L"片段.tarv.ini", dialog.m_ofn.lpstrFile);
    EXPECT_EQ(32768u, dialog.m_ofn.nMaxFile);
    const wchar_t kWideFilter[] = L"描述檔 (*.ini)\0*.ini\0所有檔案 (*.*)\0*.*\0";
    EXPECT_EQ(0, std::memcmp(kWideFilter, dialog.m_ofn.lpstrFilter, sizeof kWideFilter));
    EXPECT_STREQ(L"ini", dialog.m_ofn.lpstrDefExt);
    EXPECT_EQ(static_cast<DWORD>(OFN_HIDEREADONLY), dialog.m_ofn.Flags);
    EXPECT_EQ("片段.tarv.ini", dialog.GetPathName().str());

    CFileDialog empty(FALSE);
    EXPECT_STREQ(L"", empty.m_ofn.lpstrFile);
    EXPECT_EQ(nullptr, empty.m_ofn.hwndOwner);
    EXPECT_EQ(static_cast<DWORD>(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), empty.m_ofn.Flags);
}

// The common dialog's own OK button (its toolbar's buttons share the id).
HWND OkButtonOf(HWND dlg)
{
    for (HWND child = GetWindow(dlg, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[16] = "";
        GetClassNameA(child, className, sizeof className);
        if (GetDlgCtrlID(child) == IDOK && std::string(className) == "Button")
            return child;
    }
    return nullptr;
}

// Types `name` into the file dialog's name box and presses its OK button.
void ChooseFile(HWND dlg, const std::string& name)
{
    const int kFileNameBox = 0x47C;  // cmb13 of the explorer-style template
    SetItemText(dlg, kFileNameBox, name);
    SendMessageA(OkButtonOf(dlg), BM_CLICK, 0, 0);
}

TEST(CFileDialog, AChosenFileComesBackWithItsPath)
{
    TempDir dir;
    const std::string path = dir / "分割來源.bin";
    WriteFileText(path, "x");
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, kFilter);
    dialog.m_ofn.Flags |= OFN_FILEMUSTEXIST | OFN_ENABLESIZING;
    INT_PTR result = RunDriven([&] { return dialog.DoModal(); }, [&](HWND dlg) { ChooseFile(dlg, path); }, nullptr);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(path, dialog.GetPathName().str());
}

TEST(CFileDialog, CancelGivesIdcancelAndKeepsTheName)
{
    CFileDialog dialog(FALSE, "ini", "原來的名稱.ini", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter);
    INT_PTR result = RunDriven([&] { return dialog.DoModal(); },
                               [](HWND dlg) { SendMessageA(GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0); }, nullptr);
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ("原來的名稱.ini", dialog.GetPathName().str());
}

// A visible dialog of this process other than `dlg`, e.g. a message box it shows.
HWND FindOtherOwnDialog(HWND dlg)
{
    for (HWND wnd = nullptr; (wnd = FindWindowExA(nullptr, wnd, "#32770", nullptr)) != nullptr;) {
        DWORD process = 0;
        GetWindowThreadProcessId(wnd, &process);
        if (process == GetCurrentProcessId() && wnd != dlg && IsWindowVisible(wnd))
            return wnd;
    }
    return nullptr;
}

// Waits for the message box that `dlg` shows, answers it, and waits until it
// has gone; false when none showed.
bool AnswerBoxOf(HWND dlg, WPARAM answer)
{
    HWND box = nullptr;
    for (int i = 0; i < 3000 && box == nullptr; ++i) {
        box = FindOtherOwnDialog(dlg);
        if (box == nullptr)
            Sleep(10);
    }
    if (box == nullptr)
        return false;
    PostMessageA(box, WM_COMMAND, answer, 0);
    for (int i = 0; i < 3000 && IsWindow(box) && IsWindowVisible(box); ++i)
        Sleep(10);
    return true;
}

// Types `name` and clicks OK without waiting: the dialog may answer with a
// message box, which a sent click would wait for.
void ChooseFileAndGoOn(HWND dlg, const std::string& name)
{
    const int kFileNameBox = 0x47C;
    SetItemText(dlg, kFileNameBox, name);
    PostMessageA(OkButtonOf(dlg), BM_CLICK, 0, 0);
}

TEST(CFileDialog, FlagsAddedBeforeDoModalTakeEffect)
{
    TempDir dir;
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, kFilter);
    dialog.m_ofn.Flags |= OFN_FILEMUSTEXIST;
    bool refused = false;
    bool stayed = false;
    INT_PTR result = RunDriven([&] { return dialog.DoModal(); }, [&](HWND dlg) {
        ChooseFileAndGoOn(dlg, dir / "不存在.bin");
        refused = AnswerBoxOf(dlg, IDOK);
        stayed = IsWindow(dlg) && IsWindowVisible(dlg);
        SendMessageA(GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0);
    }, nullptr);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(IDCANCEL, result);
}

TEST(CFileDialog, ASaveDialogAsksBeforeReplacingAFile)
{
    TempDir dir;
    const std::string path = dir / "已存在.ini";
    WriteFileText(path, "x");
    CFileDialog dialog(FALSE, "ini", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter);
    bool asked = false;
    INT_PTR result = RunDriven([&] { return dialog.DoModal(); }, [&](HWND dlg) {
        ChooseFileAndGoOn(dlg, path);
        asked = AnswerBoxOf(dlg, IDYES);
    }, nullptr);
    EXPECT_TRUE(asked);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(path, dialog.GetPathName().str());
}

HWND OwnerOfFileDialog(CFileDialog& dialog)
{
    HWND owner = nullptr;
    RunDriven([&] { return dialog.DoModal(); }, [&](HWND dlg) {
        owner = GetWindow(dlg, GW_OWNER);
        SendMessageA(GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0);
    }, nullptr);
    return owner;
}

TEST(CFileDialog, TheParentOwnsIt)
{
    PopupWindow parent;
    CWnd parentWnd(parent.m_hWnd);
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, kFilter, &parentWnd);
    EXPECT_EQ(parent.m_hWnd, OwnerOfFileDialog(dialog));
}

TEST(CFileDialog, WithoutAParentTheMainWindowOwnsIt)
{
    PopupWindow main;
    AfxSetMainWnd(main.m_hWnd);
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, kFilter);
    HWND owner = OwnerOfFileDialog(dialog);
    AfxSetMainWnd(nullptr);
    EXPECT_EQ(main.m_hWnd, owner);
    EXPECT_EQ(nullptr, dialog.m_ofn.hwndOwner);  // chosen afresh at each DoModal
}

}  // namespace
