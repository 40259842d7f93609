// The dialog layer as a user meets it: modal dialogs, their data exchange
// and their owners, on real dialogs driven as a user drives them.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include "tests/TestDialog.h"

namespace {

TEST(Dialog, OkButtonEndsWithIdok)
{
    TestDialog dialog;
    EXPECT_EQ(IDOK, RunDriven(dialog, [](HWND dlg) { Click(dlg, IDOK); }));
    EXPECT_EQ(1, dialog.okCalls);
    EXPECT_EQ(0, dialog.cancelCalls);
    // The object must let go of its handle once the dialog has ended.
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
    // WM_CLOSE goes straight to the dialog; CloseBoxEndsWithIdcancel takes the longer way through
    // WM_SYSCOMMAND, which by default leads to the same message.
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
    // 77 is neither IDOK nor IDCANCEL, so it can only have come through EndDialog.
    dialog.hook = [](TestDialog& self) { self.EndDialog(77); };
    EXPECT_EQ(77, RunDriven(dialog, [](HWND dlg) { SendMessageA(dlg, kRunHook, 0, 0); }));
}

TEST(Dialog, AMissingTemplateGivesMinusOne)
{
    // With no template of this id there is no window: OnInitDialog must not run, and no main
    // window may be left set.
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
        // Sent, so the hook has run and seenHandle is set before the click ends the dialog.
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
    // One call serves both directions: it fills the edit at init and reads it back on OK.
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
    // Checks the fixture itself: a text of 520 bytes or fewer would not prove the point.
    ASSERT_GT(text.size(), 2u * MAX_PATH);
    TextDialog dialog;
    dialog.text = text.c_str();
    std::string shown;
    INT_PTR result = RunDriven(dialog, [&](HWND dlg) {
        shown = TextOf(GetDlgItem(dlg, kEditId));
        // The added "!" makes the saved text differ from the first one, so a member that was never
        // written back fails the test.
        Type(dlg, kEditId, text + "!");
        Click(dlg, IDOK);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(text, shown);
    EXPECT_EQ(text + "!", dialog.text.str());
}

// The edit does change here, so an exchange that also saved on Cancel would show as the typed text
// in the member.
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

class SubclassingDialog : public TestDialog {
public:
    void DoDataExchange(CDataExchange* dx) override
    {
        // The control is bound before the text is exchanged, so at init the text goes to an edit
        // that the object already has.
        DDX_Control(dx, kEditId, edit);
        DDX_Text(dx, kEditId, text);
    }
    CapitalsEdit edit;
    CString text;
};

// The defaults match none of the values the tests expect, so a script that stopped early cannot
// pass.
struct SeenInEdit {
    std::string typed;
    LRESULT answer = 0;
    std::string set;
};

void TypeIntoCapitalsEdit(HWND dlg, SeenInEdit* seen)
{
    HWND edit = GetDlgItem(dlg, kEditId);
    // Five separate WM_CHAR messages: the edit sees all five, drops the digits and turns the
    // letters into capitals, which leaves "ABC".
    for (char c : std::string("a1b2c"))
        SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    seen->typed = TextOf(edit);
    seen->answer = SendMessageA(edit, kAskEdit, 0, 0);
    // Setting the whole text does not go through WM_CHAR: the small letters stay as they are and
    // charsSeen remains 5.
    Type(dlg, kEditId, "set whole");
    seen->set = TextOf(edit);
    Click(dlg, IDOK);
}

TEST(DDX_Control, SubclassesTheEditWithTheDialogsOwnClass)
{
    SubclassingDialog dialog;
    HWND boundAtHook = nullptr;
    // Reads the handle while the dialog is up; by the time RunDriven has returned, the edit object
    // has dropped it.
    dialog.hook = [&](TestDialog&) { boundAtHook = dialog.edit.m_hWnd; };
    SeenInEdit seen;
    INT_PTR result = RunDriven(dialog, [&](HWND dlg) {
        SendMessageA(dlg, kRunHook, 0, 0);
        // Without a bound edit the typing is pointless; returning leaves seen empty, and the
        // expectations below report it.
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

// The same edit object takes a new window in each run. Its count is not reset between them, so two
// runs of five characters give 10.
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

struct SeenOwner {
    // The value 1 is no null, so a hook that never ran cannot be mistaken for one that found no
    // owner or no main window.
    HWND owner = reinterpret_cast<HWND>(1);
    HWND main = reinterpret_cast<HWND>(1);
    HWND self = nullptr;
};

// Owner and main window are read inside the hook, since both answers hold only while the dialog is
// up. The hook keeps the pointer, so seen must outlive the run.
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
    // Taken back before the expectations, so that the tests after this one start without a main
    // window.
    AfxSetMainWnd(nullptr);
    EXPECT_EQ(main.m_hWnd, seen.owner);
    EXPECT_EQ(main.m_hWnd, seen.main);
}

TEST(DialogOwner, WithoutAnyOwnerTheDialogIsTheMainWindowForItsLife)
{
    TestDialog dialog;
    SeenOwner seen;
    // With no parent and no main window set, the dialog has no owner and takes the place of the
    // main window until it ends.
    RunAndSeeOwner(dialog, &seen);
    EXPECT_EQ(nullptr, seen.owner);
    EXPECT_NE(nullptr, seen.self);
    EXPECT_EQ(seen.self, seen.main);
    EXPECT_EQ(nullptr, AfxGetMainWnd());
}

TEST(DialogOwner, ADeadMainWindowIsReplacedAndComesBackAfter)
{
    // The temporary is destroyed at the end of this statement, which leaves the handle of a window
    // that is already gone.
    HWND dead = PopupWindow().m_hWnd;
    ASSERT_FALSE(IsWindow(dead));
    AfxSetMainWnd(dead);
    TestDialog dialog;
    SeenOwner seen;
    RunAndSeeOwner(dialog, &seen);
    // Read before the reset below: the dialog must put back the value it found, even though that
    // window is dead.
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
    // The inner dialog runs inside the outer one's message handler. The outer script's
    // SendMessageA therefore returns only after the inner dialog has ended, and only then comes
    // the click that closes the outer one.
    outer.hook = [&](TestDialog&) {
        innerResult = RunDriven(inner, [](HWND dlg) {
            SendMessageA(dlg, kRunHook, 0, 0);
            Click(dlg, IDOK);
        }, kInnerCaption);
        // Seen after the inner dialog has ended and while the outer one is still up: the outer
        // dialog must still be the main window.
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

}  // namespace
