// Message maps on real dialogs: which handler a message or a control's
// notification reaches, what result comes back, and what goes on to the
// dialog manager.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include "tests/TestDialog.h"

namespace {

// Drives dialogs through RunDriven, whose callback sends messages and clicks while the dialog is
// up, and compares the results and counters once it has returned. MappedDialog puts its own table
// in front of TestDialog's, and RemappedDialog puts one more in front of that, so a lookup goes
// from the most derived table towards the base and, failing a match, on to the dialog manager.
// Each callback ends by clicking IDOK, which closes the dialog.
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

// Adding wParam shows that the argument arrived and keeps the result apart from AnswerSecond's 2.
LRESULT AnswerFirst(CWnd&, WPARAM wParam, LPARAM) { return 1000 + static_cast<LRESULT>(wParam); }
LRESULT AnswerSecond(CWnd&, WPARAM, LPARAM) { return 2; }
LRESULT GrayForStatics(CWnd&, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(GetStockObject(GRAY_BRUSH)); }

const CMessageMap* MappedDialog::GetMessageMap() const
{
    // The two OnStray entries cross a code with the other control's id. Matching by id alone would
    // send a button click to the first entry, and matching by code alone would send an edit change
    // there; either would raise strayCalls.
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
    // The base's map is fetched by a qualified call, because a virtual one would come back into
    // this function. Both tables are static, so the returned pointer stays good after the call.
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

// A dialog procedure returns the results of these two messages directly, not through
// DWLP_MSGRESULT, so a handle reduced to plain TRUE would show here.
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
    // System cursors and stock brushes are shared, so asking again yields the same handle to
    // compare with.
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
    // The default button's id is in the low word and DC_HASDEFID in the high word, an answer only
    // the default processing gives here.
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
    // The derived entry gives 2; had MappedDialog's table been searched first, AnswerFirst would
    // have given 1000 + 5 = 1005.
    EXPECT_EQ(2, answer);
    EXPECT_EQ(1, dialog.buttonClicks);
    EXPECT_EQ(1, dialog.initCalls);
    EXPECT_EQ(1, dialog.okCalls);
    EXPECT_EQ(MAKELRESULT(IDOK, DC_HASDEFID), defId);
}

// A top-level window of the test's own, to own dialogs or stand for the main window.

}  // namespace
