// Windows and the control wrappers over them, on real controls of a real
// dialog: what they show and read, subclassing and handing a window back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include "tests/TestDialog.h"

namespace {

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



}  // namespace
