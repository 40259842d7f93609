// The file chooser as a user meets it: what it fills in, what comes back,
// its flags and its owner.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include "tests/TestDialog.h"

namespace {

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
