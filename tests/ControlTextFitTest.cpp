// Every text the program puts into a label of its dialogs, with the largest
// numbers it can hold, measured in the label's own font against the label's
// width: a text that does not fit is cut off on the screen. Labels keep their
// template rectangles, so a text that does not fit has to be shorter.
//
// The dialog units scale with the font, and the font's height is rounded to
// whole pixels at every DPI, so a text that fits at 96 DPI may not at 144.
// This test measures at the DPI that the system runs at; the check
// tests/checks/dpi_144.sh runs it again in a prefix set to 144 DPI, and
// TARVELL_EXPECT_DPI says which DPI a run must find.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/MergeWorker.h"
#include "framework/Utf8.h"
#include "res/resource.h"
#include "tests/DialogTemplate.h"

namespace {

// The most pieces a set has, and the longest file (a file's length is a
// signed 64-bit number).
const int kMostPieces = INT_MAX;
const char kLongestFile[] = "9223372036854775807";

struct FitCase {
    int dialog;
    int control;
    std::string text;  // with the largest numbers it can show
    bool fitsAt96;
    bool fitsAt144;
};

std::string Number(long long n)
{
    return std::to_string(n);
}

// The texts this program puts into labels, or that the templates hold. Some
// texts of long standing do not fit with the largest numbers; they stay as
// they are, and their rows say so.
std::vector<FitCase> Cases()
{
    const std::string most = Number(kMostPieces);
    const std::string oneLess = Number(kMostPieces - 1);
    return {
        // The status line: a job's progress and how it ended.
        {IDD_MAIN, IDC_STATUS, "分割檔案 " + most, true, true},
        {IDD_MAIN, IDC_STATUS, "分割完成", true, true},
        {IDD_MAIN, IDC_STATUS, "合併檔案 " + most, true, true},
        {IDD_MAIN, IDC_STATUS, "合併完成", true, true},
        {IDD_MAIN, IDC_STATUS, MergeEndingText(MergeOutcome::stopped, kMostPieces - 1, kMostPieces, false, EndingForm::statusLine), true, true},
        {IDD_MAIN, IDC_STATUS, MergeEndingText(MergeOutcome::cancelled, kMostPieces - 1, kMostPieces, false, EndingForm::statusLine), true, true},
        {IDD_MAIN, IDC_STATUS, MergeEndingText(MergeOutcome::aborted, kMostPieces - 1, kMostPieces, false, EndingForm::statusLine), true, true},
        {IDD_MAIN, IDC_STATUS, MergeEndingText(MergeOutcome::fileError, kMostPieces - 1, kMostPieces, false, EndingForm::statusLine), true, true},
        {IDD_MAIN, IDC_STATUS, MergeEndingText(MergeOutcome::stopped, 0, kMostPieces, false, EndingForm::statusLine), true, true},
        {IDD_MAIN, IDC_STATUS, MergeEndingText(MergeOutcome::cancelled, 0, kMostPieces, false, EndingForm::statusLine), true, true},
        {IDD_MAIN, IDC_STATUS, MergeEndingText(MergeOutcome::aborted, 0, kMostPieces, false, EndingForm::statusLine), true, true},
        {IDD_MAIN, IDC_STATUS, MergeEndingText(MergeOutcome::stopped, 0, kMostPieces, true, EndingForm::statusLine), true, true},
        {IDD_MAIN, IDC_STATUS, MergeEndingText(MergeOutcome::cancelled, 0, kMostPieces, true, EndingForm::statusLine), true, true},
        {IDD_MAIN, IDC_STATUS, MergeEndingText(MergeOutcome::aborted, 0, kMostPieces, true, EndingForm::statusLine), true, true},
        // The source's size.
        {IDD_MAIN, IDC_FILE_SIZE, std::string(kLongestFile) + " bytes", true, true},
        {IDD_MAIN, IDC_FILE_SIZE, "Not file", true, true},
        {IDD_MAIN, IDC_FILE_SIZE, "No file", true, true},
        // The piece count: the most pieces a split makes do not fit, nor the
        // count of a longest file in pieces of one byte.
        {IDD_MAIN, IDC_COUNT, "溢位", true, true},
        {IDD_MAIN, IDC_COUNT, "0 個", true, true},
        {IDD_MAIN, IDC_COUNT, most + " 個", false, false},
        {IDD_MAIN, IDC_COUNT, std::string(kLongestFile) + " 個", false, false},
        // The piece size and the last piece's (less than a piece).
        {IDD_MAIN, IDC_INFO, "每個 " + most + " bytes．最後一個 " + oneLess + " bytes", true, true},
        // The destination's label in both modes.
        {IDD_MAIN, IDC_DEST_LABEL, "儲存分開後的檔案路徑：", true, true},
        {IDD_MAIN, IDC_DEST_LABEL, "儲存合併後的檔案路徑：", true, true},
    };
}

// The labels of the templates that the program leaves as they are, each
// with its fit at 96 and 144 DPI.
struct TemplateLabel {
    int dialog;
    const char* text;
    bool fitsAt96;
    bool fitsAt144;
};

const TemplateLabel kTemplateLabels[] = {
    {IDD_MAIN, "來源檔案：", true, true},
    {IDD_MAIN, "切割大小：", true, true},
    {IDD_MAIN, "檔案大小：", true, true},
    {IDD_MAIN, "切割後檔案數：", true, true},
    {IDD_NEXT_PIECE, "下一個檔案：", true, true},
    {IDD_ABOUTBOX, "Tarvell version 1.00", true, true},
    {IDD_ABOUTBOX, "切割大檔案並以 MD5 驗證合併", true, true},
    {IDD_ABOUTBOX, "不保存任何設定", true, true},
};

// The calling thread sees the system's DPI, as the program does (its
// manifest declares it DPI-aware), for as long as this lives. Looked up at
// run time: Windows 7 has no such call.
class SystemDpiAware {
public:
    SystemDpiAware()
    {
        using SetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
        m_set = reinterpret_cast<SetContext>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
        if (m_set != nullptr)
            m_old = m_set(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE);
    }
    ~SystemDpiAware()
    {
        if (m_set != nullptr && m_old != nullptr)
            m_set(m_old);
    }
    SystemDpiAware(const SystemDpiAware&) = delete;
    SystemDpiAware& operator=(const SystemDpiAware&) = delete;
    bool Set() const { return m_set != nullptr && m_old != nullptr; }

private:
    DPI_AWARENESS_CONTEXT(WINAPI* m_set)(DPI_AWARENESS_CONTEXT) = nullptr;
    DPI_AWARENESS_CONTEXT m_old = nullptr;
};

int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// The dialogs made from their templates, each once, destroyed at the end.
class Dialogs {
public:
    Dialogs()
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
    }
    ~Dialogs()
    {
        for (auto& made : m_made)
            if (made.second != nullptr)
                DestroyWindow(made.second);
    }
    Dialogs(const Dialogs&) = delete;
    Dialogs& operator=(const Dialogs&) = delete;

    HWND Get(int id)
    {
        auto found = m_made.find(id);
        if (found != m_made.end())
            return found->second;
        HWND wnd = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), nullptr, DoNothing, 0);
        m_made[id] = wnd;
        return wnd;
    }

private:
    std::map<int, HWND> m_made;
};

struct Measure {
    int text;  // pixels
    int room;
};

// `text` in the control's own font against the width that the control draws
// into (a label draws its text across its whole client area).
Measure TextInControl(HWND control, const std::string& text)
{
    RECT client = {};
    GetClientRect(control, &client);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, font);
    std::wstring wide = Wide(text);
    SIZE size = {};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {size.cx, client.right - client.left};
}

// The label of `dialog` whose template text is `text`.
HWND LabelWithText(HWND dialog, const std::string& text)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t title[256] = L"";
        GetWindowTextW(child, title, 256);
        if (Utf8(title) == text)
            return child;
    }
    return nullptr;
}

class ControlTextFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_aware.Set()) << "no DPI awareness for the thread";
        m_dpi = ScreenDpi();
        RecordProperty("dpi", m_dpi);
        const char* expected = std::getenv("TARVELL_EXPECT_DPI");
        ASSERT_EQ(expected != nullptr ? std::atoi(expected) : 96, m_dpi) << "the system's DPI";
    }
    bool Expected(bool at96, bool at144) const { return m_dpi == 144 ? at144 : at96; }

    SystemDpiAware m_aware;
    int m_dpi = 0;
};

}  // namespace

// The DPI that SetUp found is the one the dialogs make their fonts at.
TEST_F(ControlTextFit, DialogFontFollowsTheDpi)
{
    Dialogs dialogs;
    HWND main = dialogs.Get(IDD_MAIN);
    ASSERT_NE(nullptr, main) << "error " << GetLastError();
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(main, IDC_STATUS), WM_GETFONT, 0, 0));
    LOGFONTW logFont = {};
    ASSERT_EQ(static_cast<int>(sizeof logFont), GetObjectW(font, sizeof logFont, &logFont));
    EXPECT_EQ(-MulDiv(9, m_dpi, 72), logFont.lfHeight) << "9 points at " << m_dpi << " DPI";
}

TEST_F(ControlTextFit, TextsTheProgramShows)
{
    Dialogs dialogs;
    for (const FitCase& c : Cases()) {
        HWND dialog = dialogs.Get(c.dialog);
        ASSERT_NE(nullptr, dialog) << "dialog " << c.dialog << ": error " << GetLastError();
        HWND control = GetDlgItem(dialog, c.control);
        ASSERT_NE(nullptr, control) << "control " << c.control;
        Measure m = TextInControl(control, c.text);
        EXPECT_EQ(Expected(c.fitsAt96, c.fitsAt144), m.text <= m.room)
            << "control " << c.control << " at " << m_dpi << " DPI: \"" << c.text << "\" takes " << m.text
            << " of " << m.room << " pixels";
    }
}

TEST_F(ControlTextFit, TemplateLabels)
{
    Dialogs dialogs;
    for (const TemplateLabel& c : kTemplateLabels) {
        HWND dialog = dialogs.Get(c.dialog);
        ASSERT_NE(nullptr, dialog) << "dialog " << c.dialog << ": error " << GetLastError();
        HWND label = LabelWithText(dialog, c.text);
        ASSERT_NE(nullptr, label) << "no label \"" << c.text << "\"";
        Measure m = TextInControl(label, c.text);
        EXPECT_EQ(Expected(c.fitsAt96, c.fitsAt144), m.text <= m.room)
            << "at " << m_dpi << " DPI: \"" << c.text << "\" takes " << m.text << " of " << m.room << " pixels";
    }
}
