// AfxMessageBox as the user sees it: a real box, found by its caption and
// answered as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "framework/MessageBox.h"
#include "tests/OwnWindows.h"
#include "tests/WindowText.h"

namespace {

struct SeenBox {
    std::string text;
    HICON icon = nullptr;
    bool found = false;
};

// Waits for the box with the program's caption, notes what it shows, then
// presses its default button.
DWORD WINAPI AnswerBox(LPVOID param)
{
    SeenBox* seen = static_cast<SeenBox*>(param);
    for (int i = 0; i < 500 && !seen->found; ++i) {
        HWND box = FindOwnWindow("#32770", AfxGetAppName());
        if (box == nullptr) {
            Sleep(10);
            continue;
        }
        seen->text = ItemText(box, 0xFFFF);  // the box's message
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (HICON icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0)))
                seen->icon = icon;
        seen->found = true;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    return 0;
}

int ShowAndAnswer(const char* text, UINT type, SeenBox* seen)
{
    HANDLE thread = CreateThread(nullptr, 0, AnswerBox, seen, 0, nullptr);
    int result = AfxMessageBox(text, type);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    return result;
}

TEST(AfxMessageBox, CaptionIsTheProgramsNameWithoutExtension)
{
    EXPECT_STREQ("tarvell_tests", AfxGetAppName());
}

TEST(AfxMessageBox, APlainOkBoxGetsTheWarningIcon)
{
    const struct {
        UINT type;
        LPCSTR icon;
    } cases[] = {
        {MB_OK, IDI_EXCLAMATION},
        {MB_ICONINFORMATION, IDI_ASTERISK},
        {MB_OK | MB_ICONERROR, IDI_HAND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SeenBox seen;
        EXPECT_EQ(IDOK, ShowAndAnswer("分割完成", c.type, &seen));
        ASSERT_TRUE(seen.found);
        EXPECT_EQ("分割完成", seen.text);
        EXPECT_NE(nullptr, seen.icon);
        EXPECT_EQ(LoadIconA(nullptr, c.icon), seen.icon);
    }
}

}  // namespace
