// The merge window: its log, its layout, the length of its lines; real
// windows, as a merge from the main dialog leaves them.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/MainDialogRunner.h"
#include "tests/MergeWindows.h"
#include "tests/TestFiles.h"
#include "ui/MergeProcDlg.h"

namespace {

// A merge of one empty piece ends at once and leaves its window up: a
// window to test the log and the layout with.
class AFinishedMergeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFileText(dir / "x.001", "");
        WriteFileText(dir / "x.tarv.ini", "x.001\r\n1 0 1 0\r\n\r\nd41d8cd98f00b204e9800998ecf8427e *x.001\r\n");
        main.reset(new MainDialog(dir / "x.tarv.ini", dir.Path() + "\\"));
        main->Driver().Type(IDC_DEST, dir / "out");
        main->Driver().Click(IDC_START);
        merge = WaitForDialog(kMergeCaption);
        ASSERT_NE(nullptr, merge);
        ASSERT_TRUE(WaitUntil([&] { return Ended(merge); }));
    }
    void TearDown() override
    {
        if (merge != nullptr)
            PressButton(merge, IDOK);
        WaitUntil([&] { return merge == nullptr || !IsWindow(merge); });
    }
    RECT ChildRect(int id)
    {
        RECT rect;
        GetWindowRect(GetDlgItem(merge, id), &rect);
        MapWindowPoints(nullptr, merge, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    void ExpectLayout(int cx, int cy)
    {
        auto atLeast0 = [](int n) { return n > 0 ? n : 0; };
        RECT list = ChildRect(IDC_LOG);
        EXPECT_EQ(10, list.left);
        EXPECT_EQ(10, list.top);
        EXPECT_EQ(atLeast0(cx - 20), list.right - list.left);
        EXPECT_EQ(atLeast0(cy - 54), list.bottom - list.top);
        RECT ok = ChildRect(IDOK);
        EXPECT_EQ(cx - 170, ok.left);
        EXPECT_EQ(cy - 30, ok.top);
        EXPECT_EQ(75, ok.right - ok.left);
        RECT cancel = ChildRect(IDCANCEL);
        EXPECT_EQ(cx - 85, cancel.left);
        EXPECT_EQ(21, cancel.bottom - cancel.top);
    }

    TempDir dir;
    std::unique_ptr<MainDialog> main;
    HWND merge = nullptr;
};

TEST_F(AFinishedMergeWindow, TheLogScrollsFromItsThirdLine)
{
    CMergeProcDlg* window = main->Object().m_pMergeDlg;
    ASSERT_NE(nullptr, window);
    HWND list = GetDlgItem(merge, IDC_LOG);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // A list one line high shows whether it scrolled.
    int line = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    RECT frame;
    GetWindowRect(merge, &frame);
    RECT client;
    GetClientRect(merge, &client);
    int extra = (frame.bottom - frame.top) - client.bottom;
    SetWindowPos(merge, nullptr, 0, 0, frame.right - frame.left, 54 + line + 2 + extra, SWP_NOMOVE | SWP_NOZORDER);

    const int expectedTop[] = {0, 0, 2, 3};
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        window->AddLogLine("line %d", n);
        EXPECT_EQ(expectedTop[n - 1], static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0)));
    }
    EXPECT_EQ((std::vector<std::string>{"line 1", "line 2", "line 3", "line 4"}), LogOf(merge));
}

TEST_F(AFinishedMergeWindow, TheLayoutFollowsTheSize)
{
    const struct {
        int width, height;
    } sizes[] = {{700, 400}, {420, 260}, {60, 40}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.width);
        SetWindowPos(merge, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER);
        RECT client;
        GetClientRect(merge, &client);
        ExpectLayout(client.right, client.bottom);
    }
    SetWindowPos(merge, nullptr, 0, 0, 640, 360, SWP_NOMOVE | SWP_NOZORDER);
    RECT before;
    GetClientRect(merge, &before);
    SendMessageA(merge, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    SendMessageA(merge, WM_SYSCOMMAND, SC_RESTORE, 0);
    RECT after;
    GetClientRect(merge, &after);
    EXPECT_EQ(before.right, after.right);
    ExpectLayout(after.right, after.bottom);
}

// A line is formatted into 2048 bytes: the length says how long it would
// have been, the list holds the first 2047 bytes.
// A line names paths as long as Windows holds: it is shown whole.
TEST_F(AFinishedMergeWindow, ALongLineIsShownWhole)
{
    CMergeProcDlg* window = main->Object().m_pMergeDlg;
    ASSERT_NE(nullptr, window);
    const struct {
        size_t length;
        size_t shown;
    } cases[] = {{0, 0}, {2047, 2047}, {2048, 2048}, {33000, 33000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string line(c.length, 'x');
        EXPECT_EQ(static_cast<int>(c.length), window->AddLogLine("%s", line.c_str()));
        std::vector<std::string> log = LogOf(merge);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(line.substr(0, c.shown), log.back());
    }
}

}  // namespace
