// The main dialog under whatever ANSI code page the system has: its texts,
// Chinese names and the descriptor's bytes do not depend on it. A native
// check (tests/checks/codepage_1252.sh) runs these tests under code page
// 1252 as well as the usual 950.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/MessageBox.h"
#include "res/resource.h"
#include "tests/MainDialogRunner.h"
#include "tests/OwnWindows.h"
#include "tests/TestFiles.h"
#include "tests/WindowText.h"

namespace {

const char kMergeCaption[] = "MergeProcDlg";
const char kUtf8Mark[] = "\xEF\xBB\xBF";

// Every test records the code page it ran under, in the XML report too.
class CodePage : public ::testing::Test {
protected:
    void SetUp() override { RecordProperty("ansi_code_page", static_cast<int>(GetACP())); }
};

std::string Str(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Merges through the merge window of a main dialog opened on `descriptor`
// (with its directory, as start-up hands it over) into `dest`; gives the
// merge window's log. The main dialog is closed again at the end.
std::vector<std::string> MergeFromTheWindow(const std::string& descriptor, const std::string& descriptorDir,
                                            const std::string& dest)
{
    MainDialog main(descriptor, descriptorDir);
    DialogDriver& d = main.Driver();
    if (d.Dialog() == nullptr)
        return {"no main dialog"};
    d.Type(IDC_DEST, dest);
    d.Click(IDC_START);
    HWND merge = nullptr;
    WaitUntil([&] {
        merge = FindOwnWindow("#32770", kMergeCaption);
        return merge != nullptr && IsWindowVisible(merge);
    });
    if (merge == nullptr)
        return {"no merge window"};
    if (!WaitUntil([&] { return IsWindowEnabled(GetDlgItem(merge, IDOK)) != 0; }))
        return {"the merge did not end"};
    std::vector<std::string> log = MaskTimings(ListLines(GetDlgItem(merge, IDC_LOG)), "[T]");
    PostMessageA(GetDlgItem(merge, IDOK), BM_CLICK, 0, 0);
    WaitUntil([&] { return !IsWindow(merge); });
    WaitUntil([&] { return d.Enabled(IDC_START); });
    return log;
}

// The suite runs under code page 950 (scripts/wine-run); the check of code
// page 1252 runs these tests again and says so.
TEST_F(CodePage, IsTheOneTheRunAskedFor)
{
    std::printf("ANSI code page: %u\n", GetACP());
    const char* expected = std::getenv("TARVELL_EXPECT_ACP");
    EXPECT_EQ(expected != nullptr ? std::strtoul(expected, nullptr, 10) : 950ul, GetACP());
}

// A set that an older Tarvell split on a Taiwanese system: its descriptor in
// code page 950, the pieces under their Unicode names.
TEST_F(CodePage, ADescriptorWrittenInCodePage950OpensAndMerges)
{
    SCOPED_TRACE("ANSI code page " + std::to_string(GetACP()));
    TempDir dir;
    std::vector<unsigned char> source = PatternBytes(2500, 950);
    std::string descriptor = "\xA6\xA8\xA5\x5C.avi.001\r\n3 2500 1000 500\r\nC:\\\xB8\xEA\xAE\xC6\r\n";  // 成功, 資料
    for (int n = 1; n <= 3; ++n) {
        std::vector<unsigned char> piece(source.begin() + (n - 1) * 1000,
                                         source.begin() + (n == 3 ? 2500 : n * 1000));
        WriteFileBytes(dir / ("成功.avi.00" + std::to_string(n)), piece);
        descriptor += Md5Hex(piece) + " *\xA6\xA8\xA5\x5C.avi.00" + std::to_string(n) + "\r\n";
    }
    WriteFileText(dir / "成功.avi.tarv.ini", descriptor);

    {
        MainDialog main(dir / "成功.avi.tarv.ini", dir.Path() + "\\");
        DialogDriver& d = main.Driver();
        ASSERT_NE(nullptr, d.Dialog());
        EXPECT_EQ("Tarvell 合併檔案", WindowText(d.Dialog()));
        EXPECT_EQ("成功.avi.001", d.Text(IDC_SOURCE));
        EXPECT_EQ("3", d.Text(IDC_PIECES));
        EXPECT_EQ("C:\\資料", d.Text(IDC_DEST));
        EXPECT_EQ("儲存合併後的檔案路徑：", d.Text(IDC_DEST_LABEL));
        EXPECT_EQ("開始", d.Text(IDC_START));
        EXPECT_EQ("分割", d.Text(IDC_MODE_SPLIT));
        EXPECT_EQ("合併", d.Text(IDC_MODE_MERGE));
        EXPECT_TRUE(d.Checked(IDC_MODE_MERGE));
    }

    std::string piece = dir / "成功.avi.00";
    EXPECT_EQ((std::vector<std::string>{
                  "MD5 OK : " + piece + "1 , 1000 bytes [T]", "",
                  "MD5 OK : " + piece + "2 , 1000 bytes [T]", "",
                  "MD5 OK : " + piece + "3 , 500 bytes [T]", "",
                  "Success. All Checked OK.",
                  "File \"" + (dir / "out\\成功.avi") + "\" Saved.\n",
              }),
              MergeFromTheWindow(dir / "成功.avi.tarv.ini", dir.Path() + "\\", dir / "out"));
    EXPECT_EQ(source, ReadFileBytes(dir / "out\\成功.avi"));
}

// A split through the dialog, of a source in the directory 來源, then a
// merge from the descriptor it wrote. The descriptor is in code page 950
// when the names have a form there, else in UTF-8 behind a byte-order mark:
// never in the system's own code page.
TEST_F(CodePage, ASplitAndAMergeOfNamesInAndOutOfCodePage950)
{
    SCOPED_TRACE("ANSI code page " + std::to_string(GetACP()));
    const struct {
        std::string name;
        std::string cp950;  // the name's bytes in code page 950; empty: it has none
    } cases[] = {
        {"成功.avi", "\xA6\xA8\xA5\x5C.avi"},
        {"Привет.bin", ""},
        {"日本語 ひらがな.txt", ""},
    };
    const std::string sourceDir950 = "\xA8\xD3\xB7\xBD";  // 來源
    uint32_t seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        CreateDirectoryW(Wide(dir / "來源").c_str(), nullptr);
        std::vector<unsigned char> source = PatternBytes(2500, seed++);
        WriteFileBytes(dir / ("來源\\" + c.name), source);
        std::string out = dir / "out";
        {
            MainDialog main;
            DialogDriver& d = main.Driver();
            ASSERT_NE(nullptr, d.Dialog());
            d.Type(IDC_SOURCE, dir / ("來源\\" + c.name));
            d.Type(IDC_DEST, out);
            d.Press(IDC_UNIT_BYTES);
            d.Type(IDC_PIECE_SIZE, "1000");
            d.Click(IDC_START);
            EXPECT_EQ("分割完成", DialogDriver::AnswerBox(AfxGetAppName(), 30000));
            EXPECT_TRUE(WaitUntil([&] { return d.Enabled(IDC_START); }));
        }

        bool in950 = !c.cp950.empty();
        std::string base = in950 ? c.cp950 : c.name;
        std::string expected = (in950 ? "" : kUtf8Mark) + base + ".001\r\n3 2500 1000 500\r\n" + dir.Path() +
                               "\\" + (in950 ? sourceDir950 : "來源") + "\r\n";
        for (int n = 1; n <= 3; ++n) {
            std::vector<unsigned char> piece(source.begin() + (n - 1) * 1000,
                                             source.begin() + (n == 3 ? 2500 : n * 1000));
            std::string suffix = ".00" + std::to_string(n);
            EXPECT_EQ(Str(piece), Str(ReadFileBytes(out + "\\" + c.name + suffix))) << suffix;
            expected += Md5Hex(piece) + " *" + base + suffix + "\r\n";
        }
        EXPECT_EQ(expected, ReadFileText(out + "\\" + c.name + ".tarv.ini"));

        std::vector<std::string> log =
            MergeFromTheWindow(out + "\\" + c.name + ".tarv.ini", out + "\\", dir / "merged");
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ("Success. All Checked OK.", log[log.size() - 2]);
        EXPECT_EQ("File \"" + (dir / ("merged\\" + c.name)) + "\" Saved.\n", log.back());
        EXPECT_EQ(source, ReadFileBytes(dir / ("merged\\" + c.name)));
    }
}

// The characters of `text` that `wnd`'s font has no glyph for.
std::wstring MissingGlyphs(HWND wnd, const std::wstring& text)
{
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(wnd, WM_GETFONT, 0, 0));
    HDC dc = GetDC(wnd);
    HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    std::vector<WORD> glyphs(text.size() + 1);
    GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    ReleaseDC(wnd, dc);
    std::wstring missing;
    for (size_t i = 0; i < text.size(); ++i) {
        if (glyphs[i] == 0xFFFF)
            missing += text[i];
    }
    return missing;
}

// The dialogs ask for 新細明體, which a system without it replaces. Under
// code page 1252 a replacement chosen by the code page alone has no Chinese
// glyphs, and every label would show boxes: the face the window gets must
// draw each character that the main dialog shows, in either mode.
TEST_F(CodePage, TheMainDialogsFontDrawsEveryCharacterItShows)
{
    MainDialog main;
    DialogDriver& d = main.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    for (int mode : {IDC_MODE_SPLIT, IDC_MODE_MERGE}) {
        d.Press(mode);
        int shown = 0;
        for (HWND child = GetWindow(d.Dialog(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            std::wstring text = Wide(WindowText(child));
            if (text.empty())
                continue;
            ++shown;
            EXPECT_EQ(L"", MissingGlyphs(child, text)) << "control " << GetDlgCtrlID(child) << ": " << Utf8(text);
        }
        EXPECT_GE(shown, 10) << "mode " << mode;
    }
}

}  // namespace
