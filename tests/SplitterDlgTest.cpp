// The main dialog, run for real and driven as a user drives it: typing,
// clicks, drops; read back as a user reads it.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/CommonControls.h"
#include "framework/MessageBox.h"
#include "tests/WindowText.h"
#include "pieces/Descriptor.h"
#include "res/resource.h"
#include "tests/DialogDriver.h"
#include "tests/MainDialogRunner.h"
#include "tests/OwnWindows.h"
#include "tests/RecordingTaskbarList.h"
#include "tests/TestFiles.h"
#include "tests/ThreadExitHold.h"
#include "ui/SplitterDlg.h"

namespace {

struct ControlState {
    int id;
    std::string text;
    bool shown;
    bool enabled;
};

void ExpectControls(DialogDriver& d, const std::vector<ControlState>& expected)
{
    for (const ControlState& c : expected) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.text, d.Text(c.id));
        EXPECT_EQ(c.shown, d.Shown(c.id));
        EXPECT_EQ(c.enabled, d.Enabled(c.id));
    }
}

// Fills in a split of dir\a.bin into dir\out, in pieces of 1000 bytes.
void SplitIntoPiecesOf1000(DialogDriver& d, const TempDir& dir)
{
    d.Type(IDC_SOURCE, dir / "a.bin");
    d.Type(IDC_DEST, dir / "out");
    d.Press(IDC_UNIT_BYTES);
    d.Type(IDC_PIECE_SIZE, "1000");
}

TEST(SplitterDlg, OpensInSplitModeWithoutADescriptor)
{
    MainDialog dialog;
    DialogDriver& d = dialog.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    EXPECT_EQ("Tarvell", WindowText(d.Dialog()));
    ExpectControls(d, {
                          {IDC_SOURCE, "", true, true},
                          {IDC_DEST, "", true, true},
                          {IDC_PIECE_SIZE, "1", true, true},
                          {IDC_FILE_SIZE, "No file", true, true},
                          {IDC_COUNT, "0 個", true, true},
                          {IDC_INFO, "每個 1048576 bytes．最後一個 0 bytes", true, true},
                          {IDC_STATUS, "", true, true},
                          {IDC_PIECES, "", false, true},
                          {IDC_DEST_LABEL, "儲存分開後的檔案路徑：", true, true},
                          {IDC_START, "開始", true, true},
                          {IDC_MODE_SPLIT, "分割", true, true},
                          {IDC_MODE_MERGE, "合併", true, true},
                          {IDC_MD5_CHECK, "MD5 Check", true, false},
                      });
    EXPECT_TRUE(d.Checked(IDC_UNIT_MB));
    EXPECT_FALSE(d.Checked(IDC_UNIT_KB));
    EXPECT_TRUE(d.Checked(IDC_MODE_SPLIT));
    EXPECT_FALSE(d.Checked(IDC_MODE_MERGE));
    EXPECT_TRUE(d.Checked(IDC_MD5_CHECK));
    EXPECT_EQ(0, d.ProgressPos());
    EXPECT_EQ(1 << 20, dialog.Object().m_nPieceBytes);
}

TEST(SplitterDlg, OpensInMergeModeWithADescriptor)
{
    TempDir dir;
    WriteFileText(dir / "movie.avi.tarv.ini",
                  "movie.avi.001\r\n3 2500000 1048576 402848\r\nC:\\data\r\n");
    MainDialog dialog(dir / "movie.avi.tarv.ini");
    DialogDriver& d = dialog.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    EXPECT_EQ("Tarvell 合併檔案", WindowText(d.Dialog()));
    // An ANSI reader of a code page 950 system gets the bytes it always got.
    EXPECT_EQ(Cp950("Tarvell 合併檔案"), AnsiWindowText(d.Dialog()));
    ExpectControls(d, {
                          {IDC_SOURCE, "movie.avi.001", true, true},
                          {IDC_PIECES, "3", true, true},
                          {IDC_DEST, "C:\\data", true, true},
                          {IDC_FILE_SIZE, "Not file", true, true},
                          {IDC_PIECE_SIZE, "1", true, false},
                          {IDC_UNIT_MB, "MB", true, false},
                          {IDC_UNIT_KB, "KB", true, false},
                          {IDC_UNIT_BYTES, "Bytes", true, false},
                          {IDC_COUNT, "0 個", false, true},
                          {IDC_DEST_LABEL, "儲存合併後的檔案路徑：", true, true},
                      });
    EXPECT_FALSE(d.Shown(IDC_INFO));
    EXPECT_TRUE(d.Checked(IDC_MODE_MERGE));
}

struct SizeCase {
    std::string size;
    int unit;  // the button to click
    uint64_t source;
    std::string count;
    std::string info;
};

TEST(SplitterDlg, RecalcPiecesOverSizesUnitsAndSources)
{
    TempDir dir;
    const uint64_t big = (5ull << 30) + 7;
    std::string bigFile = dir / "big.bin";
    {
        HANDLE h = CreateFileW(Wide(bigFile).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(big);
        SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
        SetEndOfFile(h);
        CloseHandle(h);
    }
    WriteFileBytes(dir / "a.bin", PatternBytes(10485761, 1));
    WriteFileBytes(dir / "b.bin", PatternBytes(2097152, 2));
    const std::string thirtyDigits = "123456789012345678901234567890";
    const std::string overflow = "溢位", oneByte = "每個 1 bytes．最後一個 0 bytes";

    const struct {
        std::string source;
        std::string size;
        int unit;
        std::string count;  // label 1010
        std::string info;   // label 1017
    } cases[] = {
        {dir / "a.bin", "1", IDC_UNIT_MB, "11 個", "每個 1048576 bytes．最後一個 1 bytes"},
        {dir / "a.bin", "10", IDC_UNIT_MB, "2 個", "每個 10485760 bytes．最後一個 1 bytes"},
        {dir / "b.bin", "1", IDC_UNIT_MB, "2 個", "每個 1048576 bytes．最後一個 0 bytes"},
        {dir / "b.bin", "2047", IDC_UNIT_MB, "1 個", "每個 2146435072 bytes．最後一個 2097152 bytes"},
        {dir / "b.bin", "2048", IDC_UNIT_MB, "溢位", "每個 1 bytes．最後一個 0 bytes"},
        {dir / "b.bin", "4096", IDC_UNIT_MB, "溢位", "每個 1 bytes．最後一個 0 bytes"},
        // Sizes whose true value is beyond the largest piece, whatever 32
        // bits would make of them (1 MiB, 1,777,336,320 bytes, 1 KiB, 1 byte).
        {dir / "b.bin", "4097", IDC_UNIT_MB, overflow, oneByte},
        {dir / "b.bin", "99999", IDC_UNIT_MB, overflow, oneByte},
        {dir / "b.bin", thirtyDigits, IDC_UNIT_MB, overflow, oneByte},
        {dir / "b.bin", "2097151", IDC_UNIT_KB, "1 個", "每個 2147482624 bytes．最後一個 2097152 bytes"},
        {dir / "b.bin", "2097152", IDC_UNIT_KB, "溢位", "每個 1 bytes．最後一個 0 bytes"},
        {dir / "b.bin", "4194305", IDC_UNIT_KB, overflow, oneByte},
        {dir / "b.bin", thirtyDigits, IDC_UNIT_KB, overflow, oneByte},
        {dir / "b.bin", "2147483647", IDC_UNIT_BYTES, "1 個", "每個 2147483647 bytes．最後一個 2097152 bytes"},
        {dir / "b.bin", "2147483648", IDC_UNIT_BYTES, overflow, oneByte},
        {dir / "b.bin", "4294967297", IDC_UNIT_BYTES, overflow, oneByte},
        {dir / "b.bin", thirtyDigits, IDC_UNIT_BYTES, overflow, oneByte},
        // The whole text counts, however long: this is 1 MB.
        {dir / "b.bin", std::string(40, '0') + "1", IDC_UNIT_MB, "2 個", "每個 1048576 bytes．最後一個 0 bytes"},
        {dir / "b.bin", "", IDC_UNIT_BYTES, "溢位", "每個 1 bytes．最後一個 0 bytes"},
        {dir / "b.bin", "0", IDC_UNIT_BYTES, "溢位", "每個 1 bytes．最後一個 0 bytes"},
        {dir / "b.bin", "-5", IDC_UNIT_BYTES, "溢位", "每個 1 bytes．最後一個 0 bytes"},
        {dir / "b.bin", "12abc", IDC_UNIT_BYTES, "174763 個", "每個 12 bytes．最後一個 8 bytes"},
        {bigFile, "1", IDC_UNIT_MB, "5121 個", "每個 1048576 bytes．最後一個 7 bytes"},
        {bigFile, "1", IDC_UNIT_BYTES, "5368709127 個", "每個 1 bytes．最後一個 0 bytes"},
    };
    MainDialog dialog;
    DialogDriver& d = dialog.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " " + c.size);
        d.Type(IDC_SOURCE, c.source);
        SendMessageA(GetDlgItem(d.Dialog(), c.unit), BM_CLICK, 0, 0);
        d.Type(IDC_PIECE_SIZE, c.size);
        EXPECT_EQ(c.count, d.Text(IDC_COUNT));
        EXPECT_EQ(c.info, d.Text(IDC_INFO));
    }
    d.Type(IDC_SOURCE, bigFile);
    EXPECT_EQ("5368709127 bytes", d.Text(IDC_FILE_SIZE));
}

TEST(SplitterDlg, TheSourceProbe)
{
    TempDir dir;
    WriteFileBytes(dir / "a.bin", PatternBytes(3000, 1));
    WriteFileBytes(dir / "held.bin", PatternBytes(10, 1));
    MainDialog dialog;
    DialogDriver& d = dialog.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    d.Type(IDC_SOURCE, dir / "a.bin");
    EXPECT_EQ("3000 bytes", d.Text(IDC_FILE_SIZE));
    EXPECT_EQ("1 個", d.Text(IDC_COUNT));

    HANDLE held = CreateFileW(Wide(dir / "held.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    for (const std::string& name : {dir / "missing.bin", dir.Path(), dir / "held.bin", std::string()}) {
        SCOPED_TRACE(name);
        d.Type(IDC_SOURCE, name);
        EXPECT_EQ("Not file", d.Text(IDC_FILE_SIZE));
        // Nothing is recomputed for a name that does not open.
        EXPECT_EQ("1 個", d.Text(IDC_COUNT));
    }
    CloseHandle(held);
    EXPECT_EQ(0u, dialog.Object().m_nSourceSize);
    EXPECT_EQ(1u, dialog.Object().m_nSplitPieceCount);
}

TEST(SplitterDlg, ModesSwitchTheForm)
{
    MainDialog dialog;
    DialogDriver& d = dialog.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    SendMessageA(GetDlgItem(d.Dialog(), IDC_MODE_MERGE), BM_CLICK, 0, 0);
    EXPECT_TRUE(d.Shown(IDC_PIECES));
    EXPECT_FALSE(d.Shown(IDC_COUNT));
    EXPECT_FALSE(d.Enabled(IDC_PIECE_SIZE));
    EXPECT_EQ("儲存合併後的檔案路徑：", d.Text(IDC_DEST_LABEL));
    SendMessageA(GetDlgItem(d.Dialog(), IDC_MODE_SPLIT), BM_CLICK, 0, 0);
    EXPECT_FALSE(d.Shown(IDC_PIECES));
    EXPECT_TRUE(d.Shown(IDC_COUNT));
    EXPECT_TRUE(d.Enabled(IDC_PIECE_SIZE));
    EXPECT_EQ("0 個", d.Text(IDC_COUNT));
}

TEST(SplitterDlg, ARefusedDestinationThenASizeEdit)
{
    TempDir dir;
    WriteFileText(dir / "file.txt", "x");
    MainDialog dialog;
    DialogDriver& d = dialog.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    // A file dropped on the destination is taken, then refused by Start.
    d.Drop(IDC_DEST, {dir / "file.txt"});
    EXPECT_EQ(dir / "file.txt", d.Text(IDC_DEST));
    d.Click(IDC_START);
    EXPECT_EQ((dir / "file.txt") + " 不是一個有效目錄", DialogDriver::AnswerBox(AfxGetAppName()));
    EXPECT_TRUE(d.Enabled(IDC_START));
    EXPECT_FALSE(d.Enabled(IDC_MODE_SPLIT));
    EXPECT_FALSE(d.Enabled(IDC_MODE_MERGE));
    d.Type(IDC_PIECE_SIZE, "2");
    EXPECT_TRUE(d.Enabled(IDC_MODE_SPLIT));
    EXPECT_TRUE(d.Enabled(IDC_MODE_MERGE));
}

TEST(SplitterDlg, StartRefusesASizeThatOverflows)
{
    TempDir dir;
    WriteFileBytes(dir / "a.bin", PatternBytes(3000, 1));
    MainDialog dialog;
    DialogDriver& d = dialog.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    SplitIntoPiecesOf1000(d, dir);
    EXPECT_EQ("3 個", d.Text(IDC_COUNT));
    // Then sizes that give no piece size, in every unit: the count of 3
    // must not be split into pieces of the stand-in size, nor of what the
    // size would wrap around to.
    const std::string thirtyDigits = "123456789012345678901234567890";
    const struct {
        int unit;
        std::string size;
    } refused[] = {
        {IDC_UNIT_BYTES, "0"},       {IDC_UNIT_BYTES, ""},        {IDC_UNIT_BYTES, "-5"},
        {IDC_UNIT_BYTES, "2147483648"}, {IDC_UNIT_BYTES, thirtyDigits}, {IDC_UNIT_KB, "2097152"},
        {IDC_UNIT_KB, thirtyDigits}, {IDC_UNIT_MB, "2048"},      {IDC_UNIT_MB, "4096"},
        {IDC_UNIT_MB, "4097"},       {IDC_UNIT_MB, "99999"},     {IDC_UNIT_MB, thirtyDigits},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.size + " in unit " + std::to_string(c.unit));
        d.Press(c.unit);
        d.Type(IDC_PIECE_SIZE, c.size);
        EXPECT_EQ("溢位", d.Text(IDC_COUNT));
        d.Click(IDC_START);
        EXPECT_EQ("分割大小無效: 請輸入 1 byte 到 2047 MB 之間的大小", DialogDriver::AnswerBox(AfxGetAppName()));
        EXPECT_EQ(std::vector<std::string>{"a.bin"}, ListDirectory(dir.Path()));
    }
    // A valid size again: the split runs.
    d.Type(IDC_PIECE_SIZE, "1");
    EXPECT_TRUE(d.Enabled(IDC_START));
    d.Click(IDC_START);
    EXPECT_EQ("分割完成", DialogDriver::AnswerBox(AfxGetAppName(), 30000));
    EXPECT_EQ((std::vector<std::string>{"a.bin.001", "a.bin.tarv.ini"}), ListDirectory(dir / "out"));
}

TEST(SplitterDlg, ThreeFilesDroppedOnTheSourceGiveTheFirst)
{
    TempDir dir;
    WriteFileBytes(dir / "one.bin", PatternBytes(1234, 1));
    WriteFileBytes(dir / "two.bin", PatternBytes(10, 1));
    MainDialog dialog;
    DialogDriver& d = dialog.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    d.Drop(IDC_SOURCE, {dir / "one.bin", dir / "two.bin", dir / "three.bin"});
    EXPECT_EQ(dir / "one.bin", d.Text(IDC_SOURCE));
    EXPECT_EQ("1234 bytes", d.Text(IDC_FILE_SIZE));
}

// The control that has the keyboard's focus in the dialog's thread.
GUITHREADINFO InputOf(HWND dialog)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
    return info;
}

HWND FocusOf(HWND dialog)
{
    return InputOf(dialog).hwndFocus;
}

void PressKey(HWND target, WPARAM key)
{
    PostMessageA(target, WM_KEYDOWN, key, 0);
    PostMessageA(target, WM_KEYUP, key, 0);
}

// Start pressed with the space bar disables itself: the focus goes on to a
// control that takes it, where Tab and Esc still reach the dialog.
TEST(SplitterDlg, TheKeyboardStillWorksOnceStartHasDisabledItself)
{
    TempDir dir;
    WriteFileBytes(dir / "a.bin", PatternBytes(3000, 2));
    MainDialog dialog;
    DialogDriver& d = dialog.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    d.Type(IDC_SOURCE, dir / "a.bin");
    d.Type(IDC_DEST, dir / "out");
    HWND start = GetDlgItem(d.Dialog(), IDC_START);
    // The test programs beside this one share its desktop: a window of
    // theirs that is activated meanwhile takes the focus and the button's
    // capture, and the key then clicks nothing. The key is pressed again
    // until Start has run; what is checked is where the focus went then.
    HWND during = nullptr;
    HWND active = nullptr;
    bool started = false;
    for (int attempt = 0; attempt < 10 && !started; ++attempt) {
        SendMessageA(d.Dialog(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(start), TRUE);
        if (!WaitUntil([&] { return FocusOf(d.Dialog()) == start; }))
            continue;
        // Sent, not posted: when the key is up, Start has run and disabled
        // itself. The focus is then on a live control, the dialog's or, once
        // the split's closing box is up, the box's.
        SendMessageA(start, WM_KEYDOWN, VK_SPACE, 0);
        SendMessageA(start, WM_KEYUP, VK_SPACE, 0);
        GUITHREADINFO input = InputOf(d.Dialog());
        during = input.hwndFocus;
        active = input.hwndActive;
        started = !IsWindowEnabled(start);
    }
    ASSERT_TRUE(started) << "the key never reached Start";
    // No focus only while the dialog is not the active window (another
    // program's is), or while the closing box is being made: it disables
    // its owner before it takes the focus.
    if (during == nullptr) {
        EXPECT_TRUE(active != d.Dialog() || FindOwnWindow("#32770", AfxGetAppName()) != nullptr);
    }
    EXPECT_NE(start, during);
    EXPECT_TRUE(during == nullptr || IsWindowEnabled(during));
    EXPECT_EQ("分割完成", DialogDriver::AnswerBox(AfxGetAppName()));
    ASSERT_TRUE(WaitUntil([&] { return d.Enabled(IDC_START); }));
    // Esc on the control that took the focus from Start still reaches the
    // dialog. (Where the focus goes once the box has closed depends on which
    // window the system activates then: other test programs run beside.)
    if (during != nullptr && GetParent(during) == d.Dialog()) {
        PressKey(during, VK_ESCAPE);
    } else {
        PressKey(d.Dialog(), VK_ESCAPE);
    }
    ASSERT_TRUE(d.Ended());
    EXPECT_EQ(IDCANCEL, dialog.Result());
}

TEST(SplitterDlg, ASplitStartedFromTheWindow)
{
    TempDir dir;
    std::vector<unsigned char> bytes = PatternBytes(2500000, 3);
    WriteFileBytes(dir / "movie.avi", bytes);
    // A native check (tests/checks/dialog_split_md5sum.sh) names a directory
    // to keep the pieces in, for GNU md5sum to check them.
    const char* kept = std::getenv("TARVELL_DIALOG_SPLIT_DIR");
    std::string out = kept != nullptr ? kept : dir / "out";
    MainDialog dialog;
    DialogDriver& d = dialog.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    d.Type(IDC_SOURCE, dir / "movie.avi");
    d.Type(IDC_DEST, out);
    d.Click(IDC_START);
    EXPECT_EQ("分割完成", DialogDriver::AnswerBox(AfxGetAppName(), 30000));
    // The box is up until answered; after it the dialog is ready again.
    for (int i = 0; i < 3000 && !d.Enabled(IDC_START); ++i)
        Sleep(10);
    EXPECT_TRUE(d.Enabled(IDC_START));
    EXPECT_TRUE(d.Enabled(IDC_SOURCE));
    EXPECT_EQ("", d.Text(IDC_STATUS));
    EXPECT_EQ(0, d.ProgressPos());

    std::string text = ReadFileText(out + "\\movie.avi.tarv.ini");
    std::string expected = "movie.avi.001\r\n3 2500000 1048576 402848\r\n" + dir.Path() + "\r\n";
    for (int n = 1; n <= 3; ++n) {
        size_t from = static_cast<size_t>(n - 1) << 20;
        size_t to = n == 3 ? bytes.size() : from + (1 << 20);
        std::vector<unsigned char> piece(bytes.begin() + from, bytes.begin() + to);
        std::string name = "movie.avi.00" + std::to_string(n);
        EXPECT_EQ(piece, ReadFileBytes(out + "\\" + name));
        expected += Md5Hex(piece) + " *" + name + "\r\n";
    }
    EXPECT_EQ(expected, text);
}

// The pieces are counted from the source as the split opens it: a source
// that grew after the dialog measured it is still split whole, and line 2
// describes it as split.
TEST(SplitterDlg, ASourceThatGrewSinceItWasMeasuredIsSplitWhole)
{
    TempDir dir;
    WriteFileBytes(dir / "a.bin", PatternBytes(3000, 4));
    MainDialog dialog;
    DialogDriver& d = dialog.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    SplitIntoPiecesOf1000(d, dir);
    ASSERT_EQ("3 個", d.Text(IDC_COUNT));
    std::vector<unsigned char> grown = PatternBytes(4500, 5);
    WriteFileBytes(dir / "a.bin", grown);
    d.Click(IDC_START);
    EXPECT_EQ("分割完成", DialogDriver::AnswerBox(AfxGetAppName(), 30000));
    std::string text = ReadFileText(dir / "out\\a.bin.tarv.ini");
    EXPECT_EQ(0u, text.find("a.bin.001\r\n5 4500 1000 500\r\n"));
    std::vector<unsigned char> joined;
    for (int n = 1; n <= 5; ++n) {
        std::vector<unsigned char> piece = ReadFileBytes(dir / ("out\\a.bin.00" + std::to_string(n)));
        joined.insert(joined.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(grown, joined);
}

// After a file error the report is the ending: no closing box says that the
// split is done.
TEST(SplitterDlg, AFileErrorIsTheEndingOfASplit)
{
    TempDir dir;
    WriteFileBytes(dir / "a.bin", PatternBytes(3000, 4));
    CreateDirectoryW(Wide(dir / "out").c_str(), nullptr);
    CreateDirectoryW(Wide(dir / "out\\a.bin.002").c_str(), nullptr);  // takes piece 2's name
    MainDialog dialog;
    DialogDriver& d = dialog.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    SplitIntoPiecesOf1000(d, dir);
    d.Click(IDC_START);
    EXPECT_EQ((dir / "out\\a.bin.002") + " 是一個目錄, 不是檔案.",
              DialogDriver::AnswerBox(AfxGetAppName(), 30000));
    for (int i = 0; i < 3000 && !d.Enabled(IDC_START); ++i)
        Sleep(10);
    EXPECT_TRUE(d.Enabled(IDC_START));
    EXPECT_EQ("", DialogDriver::AnswerBox(AfxGetAppName(), 1000));  // no second box
}

// The dialog's taskbar button follows a split: normal from Start, with the
// bar's value; red once a file error is reported; nothing once the split has
// ended and the dialog is ready again. No shell under test says that the
// button exists, so the test sends its message, and a recording list takes
// what the button is told.
TEST(SplitterDlg, TheTaskbarButtonFollowsASplit)
{
    const struct {
        const char* name;
        bool pieceTwoTaken;  // a directory takes piece 2's name: a file error
        std::vector<std::string> statesUnderTheBox;
    } cases[] = {
        {"a split that ends well", false, {"none", "normal"}},
        {"a file error", true, {"none", "normal", "error"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFileBytes(dir / "a.bin", PatternBytes(3000, 4));
        if (c.pieceTwoTaken) {
            CreateDirectoryW(Wide(dir / "out").c_str(), nullptr);
            CreateDirectoryW(Wide(dir / "out\\a.bin.002").c_str(), nullptr);
        }
        RecordingTaskbarList list;
        MainDialog dialog("", "", [&](CSplitterDlg& dlg) {
            dlg.m_taskbarProgress.SetListSource([&] { return list.Take(); });
        });
        DialogDriver& d = dialog.Driver();
        ASSERT_NE(nullptr, d.Dialog());
        SendMessageW(d.Dialog(), CTaskbarProgress::ButtonCreatedMessage(), 0, 0);
        SplitIntoPiecesOf1000(d, dir);
        d.Click(IDC_START);

        ASSERT_TRUE(WaitUntil([] {
            HWND box = FindOwnWindow("#32770", AfxGetAppName());
            return box != nullptr && IsWindowVisible(box);
        }));
        EXPECT_EQ(c.statesUnderTheBox, list.States());
        std::vector<RecordingTaskbarList::Call> values = list.Values();
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(values[0].total, values[i].total) << "one range for the split";
            EXPECT_LE(values[i].done, values[i].total);
            if (i > 0) {
                EXPECT_LE(values[i - 1].done, values[i].done) << "the value only grows";
            }
        }
        if (!c.pieceTwoTaken) {
            ASSERT_FALSE(values.empty());
            EXPECT_EQ(values.back().total, values.back().done) << "the button is full when the split is done";
        }
        DialogDriver::AnswerBox(AfxGetAppName());
        ASSERT_TRUE(WaitUntil([&] { return d.Enabled(IDC_START); }));

        std::vector<std::string> states = c.statesUnderTheBox;
        states.push_back("none");
        EXPECT_EQ(states, list.States());
        for (const RecordingTaskbarList::Call& call : list.Calls()) {
            if (call.what != "init") {
                EXPECT_EQ(d.Dialog(), call.window) << call.what;
            }
        }
        EXPECT_EQ("init", list.Calls().front().what);
    }
}

TEST(SplitterDlg, ClosingDuringASplitStopsIt)
{
    TempDir dir;
    {
        // 512 MiB: long enough that the close comes while pieces are written.
        std::vector<unsigned char> chunk = PatternBytes(8 << 20, 4);
        FILE* f = std::fopen((dir / "big.bin").c_str(), "wb");
        ASSERT_NE(nullptr, f);
        for (int i = 0; i < 64; ++i) {
            chunk[0] = static_cast<unsigned char>(i);
            std::fwrite(chunk.data(), 1, chunk.size(), f);
        }
        std::fclose(f);
    }
    // The close box, and IDOK (Enter, or any other sender): both wait for
    // the split to stop before the dialog ends.
    const struct {
        const char* what;
        UINT message;
        WPARAM wParam;
        INT_PTR result;
        const char* out;
    } endings[] = {
        {"the close box", WM_CLOSE, 0, IDCANCEL, "out"},
        {"IDOK", WM_COMMAND, IDOK, IDOK, "out-ok"},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.what);
        MainDialog dialog;
        DialogDriver& d = dialog.Driver();
        ASSERT_NE(nullptr, d.Dialog());
        d.Type(IDC_SOURCE, dir / "big.bin");
        d.Type(IDC_PIECE_SIZE, "1");
        d.Type(IDC_DEST, dir / e.out);
        d.Click(IDC_START);
        // Wait until the split is under way, then end the dialog.
        for (int i = 0; i < 1000 && d.Text(IDC_STATUS).find("分割檔案") == std::string::npos; ++i)
            Sleep(5);
        EXPECT_FALSE(d.Enabled(IDC_SOURCE));
        EXPECT_FALSE(d.Enabled(IDC_START));
        PostMessageA(d.Dialog(), e.message, e.wParam, 0);
        ASSERT_TRUE(d.Ended(60000));
        EXPECT_EQ(e.result, dialog.Result());
        // The split has ended with the dialog: nothing holds the source open.
        HANDLE source = CreateFileW(Wide(dir / "big.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, source);
        CloseHandle(source);

        // The descriptor lists whole pieces only, and fewer than all of them.
        int count = 0;
        char* digests = nullptr;
        std::string out = std::string(e.out) + "\\";
        LoadDigestTable((dir / (out + "big.bin.tarv.ini")).c_str(), &count, &digests);
        EXPECT_LT(count, 512);
        for (int n = 1; n <= count; ++n) {
            std::vector<unsigned char> piece = ReadFileBytes(dir / (out + PieceName("big.bin", n)));
            ASSERT_EQ(1u << 20, piece.size());
            EXPECT_EQ(std::string(digests + (n - 1) * 32, 32), Md5Hex(piece));
        }
        FreeDigestTable(digests);
    }
}

// The split's thread waits while its closing box is up: the test holds it
// as it ends, after its last report. Until
// the thread has ended, the dialog neither makes Start usable again nor
// ends, whatever asked it to.
TEST(SplitterDlg, NothingComesBackBeforeTheSplitsThreadHasEnded)
{
    TempDir dir;
    WriteFileBytes(dir / "a.bin", PatternBytes(3000, 1));
    const struct {
        const char* what;
        UINT message;  // sent while the closing box is up; 0: none
        WPARAM wParam;
        INT_PTR result;
    } cases[] = {
        {"the dialog stays", 0, 0, 0},
        {"IDOK", WM_COMMAND, IDOK, IDOK},
        {"the close box", WM_CLOSE, 0, IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainDialog dialog;
        DialogDriver& d = dialog.Driver();
        ASSERT_NE(nullptr, d.Dialog());
        d.Type(IDC_SOURCE, dir / "a.bin");
        d.Type(IDC_DEST, dir / "out");
        d.Click(IDC_START);
        HWND box = nullptr;
        for (int i = 0; i < 3000 && (box == nullptr || !IsWindowVisible(box)); ++i) {
            box = FindOwnWindow("#32770", AfxGetAppName());
            Sleep(10);
        }
        ASSERT_NE(nullptr, box);
        // The box is the dialog's, on the dialog's thread, owned by it.
        EXPECT_EQ(GetWindowThreadProcessId(d.Dialog(), nullptr), GetWindowThreadProcessId(box, nullptr));
        EXPECT_EQ(d.Dialog(), GetWindow(box, GW_OWNER));
        ASSERT_NE(0u, dialog.Object().SplitThreadId());
        ThreadExitHold hold(dialog.Object().SplitThreadId());
        if (c.message != 0)
            SendMessageA(d.Dialog(), c.message, c.wParam, 0);
        EXPECT_EQ("分割完成", DialogDriver::AnswerBox(AfxGetAppName()));
        ASSERT_TRUE(hold.WaitHeld());

        // For half a second the dialog neither goes nor becomes ready. (Its
        // window tells; its thread could not end while another is held.)
        for (int i = 0; i < 50 && IsWindowVisible(d.Dialog()) && !d.Enabled(IDC_START); ++i)
            Sleep(10);
        EXPECT_TRUE(IsWindowVisible(d.Dialog()));
        EXPECT_FALSE(d.Enabled(IDC_START));
        EXPECT_FALSE(d.Enabled(IDC_MODE_SPLIT));
        EXPECT_FALSE(d.Enabled(IDC_MODE_MERGE));
        EXPECT_FALSE(d.Enabled(IDC_SOURCE));
        hold.Release();
        if (c.message == 0) {
            for (int i = 0; i < 3000 && !d.Enabled(IDC_START); ++i)
                Sleep(10);
            EXPECT_TRUE(d.Enabled(IDC_START));
            EXPECT_TRUE(d.Enabled(IDC_MODE_MERGE));
            EXPECT_TRUE(d.Enabled(IDC_SOURCE));
            EXPECT_FALSE(d.Ended(0));
        } else {
            ASSERT_TRUE(d.Ended(20000));
            EXPECT_EQ(c.result, dialog.Result());
        }
    }
}

TEST(SplitterDlg, TheUpDownControlWritesPlainDigits)
{
    MainDialog dialog;
    DialogDriver& d = dialog.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    SendDlgItemMessageA(d.Dialog(), IDC_SPIN, UDM_SETPOS32, 0, 1500);
    EXPECT_EQ("1500", d.Text(IDC_PIECE_SIZE));
    SendMessageA(GetDlgItem(d.Dialog(), IDC_UNIT_KB), BM_CLICK, 0, 0);
    EXPECT_EQ(1500 << 10, dialog.Object().m_nPieceBytes);
}

TEST(SplitterDlg, TheSystemMenuHasTheAboutItem)
{
    MainDialog dialog;
    DialogDriver& d = dialog.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    HMENU menu = GetSystemMenu(d.Dialog(), FALSE);
    wchar_t text[64] = L"";
    GetMenuStringW(menu, IDM_ABOUTBOX, text, 64, MF_BYCOMMAND);
    EXPECT_EQ("關於 Tarvell(A)...", Utf8(text));
    int items = GetMenuItemCount(menu);
    ASSERT_GE(items, 2);
    EXPECT_EQ(UINT(IDM_ABOUTBOX), GetMenuItemID(menu, items - 1));
    EXPECT_EQ(UINT(0), GetMenuItemID(menu, items - 2));  // the separator before it
}

TEST(SplitterDlg, APathTooLongForAJobIsRefused)
{
    TempDir dir;
    WriteFileBytes(dir / "a.bin", PatternBytes(100, 1));
    MainDialog dialog;
    DialogDriver& d = dialog.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    d.Type(IDC_SOURCE, dir / "a.bin");
    std::string dest = dir.Path() + "\\" + std::string(32768 - dir.Path().size() - 1, 'd');
    d.Type(IDC_DEST, dest);
    d.Click(IDC_START);
    std::string box = DialogDriver::AnswerBox(AfxGetAppName());
    EXPECT_EQ(0u, box.find("路徑太長 (最多 32767 個字元)")) << box;
    EXPECT_TRUE(d.Enabled(IDC_START));
    EXPECT_EQ(std::vector<std::string>{"a.bin"}, ListDirectory(dir.Path()));
}

}  // namespace

namespace {

// What the user types or pastes into a path field goes up to the longest
// path Windows holds, past the 30,000 characters a field takes unless told.
TEST(SplitterDlg, ThePathFieldsTakeTheLongestPath)
{
    MainDialog dialog;
    DialogDriver& d = dialog.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    for (int id : {IDC_SOURCE, IDC_DEST}) {
        SCOPED_TRACE(id);
        HWND field = GetDlgItem(d.Dialog(), id);
        d.Type(id, "");
        // A paste replaces the selection as typing does, within the limit.
        std::wstring pasted(32768, L'p');
        SendMessageW(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(pasted.c_str()));
        EXPECT_EQ(32767, GetWindowTextLengthW(field));
    }
}

// Folders past 259 characters, typed into the window: the split writes its
// pieces there as anywhere.
TEST(SplitterDlg, ASplitFromTheWindowAtALongPath)
{
    TempDir dir;
    std::string deep = dir.Path();
    for (int level = 0; level < 3; ++level) {
        deep += "\\" + std::string(100, static_cast<char>('a' + level));
        ASSERT_TRUE(CreateDirectoryW(Wide(deep).c_str(), nullptr));
    }
    std::vector<unsigned char> bytes = PatternBytes(2500, 3);
    WriteFileBytes(deep + "\\a.bin", bytes);
    const std::string out = deep + "\\" + std::string(100, 'o');
    ASSERT_GT(out.size(), 400u);
    MainDialog dialog;
    DialogDriver& d = dialog.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    d.Type(IDC_SOURCE, deep + "\\a.bin");
    d.Type(IDC_DEST, out);
    d.Press(IDC_UNIT_BYTES);
    d.Type(IDC_PIECE_SIZE, "1000");
    d.Click(IDC_START);
    EXPECT_EQ("分割完成", DialogDriver::AnswerBox(AfxGetAppName(), 30000));
    for (int n = 1; n <= 3; ++n) {
        size_t from = static_cast<size_t>(n - 1) * 1000;
        size_t to = n == 3 ? bytes.size() : from + 1000;
        EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + from, bytes.begin() + to),
                  ReadFileBytes(out + "\\" + PieceName("a.bin", static_cast<unsigned>(n))));
    }
    EXPECT_TRUE(FileExists(out + "\\a.bin.tarv.ini"));
}

// A device's name or a trimmed name in either field: the window says so and
// makes nothing, in both modes.
TEST(SplitterDlg, DevicesAndTrimmedNamesAreRefusedBeforeAnythingIsMade)
{
    TempDir dir;
    WriteFileBytes(dir / "a.bin", PatternBytes(3000, 1));
    const struct {
        std::string source, dest;
        std::string box;
    } cases[] = {
        {"nul.bin", dir / "out", "nul.bin 是裝置的名稱"},
        {dir / "Com1.avi", dir / "out", dir / "Com1.avi 中的 \"Com1.avi\" 是裝置的名稱"},
        {dir / "a.bin", dir / "out\\aux", (dir / "out\\aux") + " 中的 \"aux\" 是裝置的名稱"},
        {dir / "a.bin", dir / "spc ", (dir / "spc ") + " 中的 \"spc \" 以句點或空格結尾"},
        {dir / "a.bin", dir / "out.\\x", (dir / "out.\\x") + " 中的 \"out.\" 以句點或空格結尾"},
        {dir / "a.bin.", dir / "out", (dir / "a.bin.") + " 中的 \"a.bin.\" 以句點或空格結尾"},
    };
    for (int mode : {IDC_MODE_SPLIT, IDC_MODE_MERGE}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.source + " | " + c.dest);
            MainDialog dialog;
            DialogDriver& d = dialog.Driver();
            ASSERT_NE(nullptr, d.Dialog());
            d.Press(mode);
            d.Type(IDC_SOURCE, c.source);
            d.Type(IDC_DEST, c.dest);
            d.Type(IDC_PIECES, "3");
            d.Click(IDC_START);
            std::string box = DialogDriver::AnswerBox(AfxGetAppName());
            EXPECT_EQ(0u, box.find(c.box)) << box;
            EXPECT_TRUE(d.Enabled(IDC_START));
            EXPECT_EQ(std::vector<std::string>{"a.bin"}, ListDirectory(dir.Path()));
        }
    }
}

}  // namespace
