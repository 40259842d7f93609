// The main dialog's resources as the program gets them: the dialog created
// from its template for real, its texts read with the ANSI functions (code
// page 950), its icon loaded at both sizes, and the template's own bytes
// where Wine's window could hide what Windows would read.
//
// The texts read with GetWindowTextA are code page 950 bytes, compared as
// the characters they stand for.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/DialogTemplate.h"

namespace {

const int kStatic = -1;  // the id of labels and group boxes

// Style bits a test compares on a live control, whatever its kind.
// WS_BORDER is not among them: edit and progress controls trade it for an
// edge of their own once created (see HasFrame).
const DWORD kCommonBits = WS_VISIBLE | WS_TABSTOP | WS_GROUP | WS_DISABLED;
const DWORD kUpDownBits = UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ALIGNLEFT |
                          UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_HORZ | UDS_NOTHOUSANDS;

struct Control {
    int id;
    const char* className;
    const char* text;
    DWORD style;    // the template's style, every bit
    DWORD exStyle;  // the template's extended style
    int x, y, cx, cy;
};

const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kEdit = kChild | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
const DWORD kLabel = kChild | SS_LEFT | WS_GROUP;
const DWORD kRadio = kChild | BS_AUTORADIOBUTTON;

// The 27 controls in template order, which is also their z-order.
const Control kControls[] = {
    {1000, "Edit", "", kEdit, WS_EX_ACCEPTFILES, 13, 22, 217, 13},
    {1020, "Button", "...", kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 233, 21, 13, 14},
    {1001, "Edit", "", kEdit, WS_EX_ACCEPTFILES, 13, 51, 217, 13},
    {1021, "Button", "...", kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 233, 51, 13, 14},
    {1002, "Edit", "", kEdit, 0, 13, 89, 47, 14},
    {1019, "msctls_updown32", "Spin2",
     kChild | UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 65, 85, 12, 20},
    {1011, "Button", "MB", kRadio | WS_GROUP | WS_TABSTOP, 0, 84, 91, 28, 10},
    {1012, "Button", "KB", kRadio, 0, 116, 91, 27, 10},
    {1013, "Button", "Bytes", kRadio, 0, 144, 91, 33, 10},
    {1031, "Edit", "", kEdit & ~WS_VISIBLE, 0, 72, 152, 37, 14},
    {1022, "Button", "開始", kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 130, 204, 50, 14},
    {IDCANCEL, "Button", "關閉", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 189, 204, 50, 14},
    {1028, "Button", "分割", kRadio | WS_GROUP | WS_TABSTOP, 0, 20, 205, 36, 12},
    {1030, "Button", "合併", kRadio, 0, 64, 204, 40, 13},
    {kStatic, "Static", "來源檔案：", kLabel, 0, 13, 10, 43, 9},
    {1032, "Static", "儲存分開後的檔案路徑：", kLabel, 0, 13, 41, 101, 10},
    {kStatic, "Static", "切割大小：", kLabel, 0, 13, 75, 47, 12},
    {kStatic, "Button", "Info", kChild | BS_GROUPBOX, 0, 7, 129, 232, 60},
    {kStatic, "Static", "檔案大小：", kLabel, 0, 13, 142, 42, 9},
    {kStatic, "Static", "切割後檔案數：", kLabel, 0, 13, 155, 57, 11},
    {1009, "Static", "No file", kLabel, 0, 61, 142, 167, 9},
    {1010, "Static", "pieces", kLabel, 0, 76, 154, 46, 11},
    {1015, "msctls_progress32", "Progress2", kChild | WS_BORDER, 0, 13, 169, 220, 14},
    {1017, "Static", "Debug Message", kLabel, 0, 13, 115, 223, 11},
    {1023, "Static", "Static", kLabel, 0, 129, 154, 103, 9},
    {kStatic, "Button", "Mode", kChild | BS_GROUPBOX, 0, 7, 195, 110, 23},
    {1036, "Button", "MD5 Check", kChild | BS_CHECKBOX | WS_DISABLED, 0, 181, 70, 51, 11},
};
const int kControlCount = sizeof kControls / sizeof kControls[0];

// The style bits that matter for a control of this kind.
DWORD StyleMask(const char* className)
{
    if (lstrcmpiA(className, "Button") == 0)
        return kCommonBits | BS_TYPEMASK;
    if (lstrcmpiA(className, "Edit") == 0)
        return kCommonBits | ES_AUTOHSCROLL;
    if (lstrcmpiA(className, "Static") == 0)
        return kCommonBits | SS_TYPEMASK;
    if (lstrcmpiA(className, "msctls_updown32") == 0)
        return kCommonBits | kUpDownBits;
    return kCommonBits;
}

// Whether a live control shows a frame: its template's WS_BORDER, or the
// sunken edge that the dialog manager gives edit controls instead of it.
bool HasFrame(HWND wnd)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongA(wnd, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(wnd, GWL_EXSTYLE));
    return (style & WS_BORDER) || (exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
}

// The main dialog, created from its template in this process's resources.
class MainDialog {
public:
    MainDialog()
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
        m_wnd = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_MAIN), nullptr,
                                   DoNothing, 0);
    }
    ~MainDialog()
    {
        if (m_wnd)
            DestroyWindow(m_wnd);
    }
    MainDialog(const MainDialog&) = delete;
    MainDialog& operator=(const MainDialog&) = delete;

    HWND Get() const { return m_wnd; }

private:
    HWND m_wnd = nullptr;
};

// --- Tests ----------------------------------------------------------------

TEST(MainDialogResource, IdsHaveTheirAgreedNumbers)
{
    const struct {
        const char* name;
        int value, expected;
    } ids[] = {
        {"IDD_MAIN", IDD_MAIN, 102},
        {"IDR_MAINFRAME", IDR_MAINFRAME, 128},
        {"IDS_ABOUTBOX", IDS_ABOUTBOX, 101},
        {"IDM_ABOUTBOX", IDM_ABOUTBOX, 0x0010},
        {"IDC_SOURCE", IDC_SOURCE, 1000},
        {"IDC_BROWSE_SOURCE", IDC_BROWSE_SOURCE, 1020},
        {"IDC_DEST", IDC_DEST, 1001},
        {"IDC_BROWSE_DEST", IDC_BROWSE_DEST, 1021},
        {"IDC_PIECE_SIZE", IDC_PIECE_SIZE, 1002},
        {"IDC_SPIN", IDC_SPIN, 1019},
        {"IDC_UNIT_MB", IDC_UNIT_MB, 1011},
        {"IDC_UNIT_KB", IDC_UNIT_KB, 1012},
        {"IDC_UNIT_BYTES", IDC_UNIT_BYTES, 1013},
        {"IDC_PIECES", IDC_PIECES, 1031},
        {"IDC_START", IDC_START, 1022},
        {"IDC_MODE_SPLIT", IDC_MODE_SPLIT, 1028},
        {"IDC_MODE_MERGE", IDC_MODE_MERGE, 1030},
        {"IDC_DEST_LABEL", IDC_DEST_LABEL, 1032},
        {"IDC_FILE_SIZE", IDC_FILE_SIZE, 1009},
        {"IDC_COUNT", IDC_COUNT, 1010},
        {"IDC_PROGRESS", IDC_PROGRESS, 1015},
        {"IDC_INFO", IDC_INFO, 1017},
        {"IDC_STATUS", IDC_STATUS, 1023},
        {"IDC_MD5_CHECK", IDC_MD5_CHECK, 1036},
        {"IDC_STATIC", IDC_STATIC, -1},
    };
    for (const auto& id : ids) {
        SCOPED_TRACE(id.name);
        EXPECT_EQ(id.expected, id.value);
    }
}

TEST(MainDialogResource, CodePage950ReadsBackAsTheSameCharacters)
{
    // Guards every ANSI text comparison below, which reads code page 950
    // bytes back as UTF-8: the full-width colon is A1 47.
    std::string bytes;
    ASSERT_TRUE(EncodeCodePage(950, "：", &bytes));
    EXPECT_EQ("\xA1\x47", bytes);
    ASSERT_TRUE(EncodeCodePage(950, "開始", &bytes));
    EXPECT_EQ("\xB6\x7D\xA9\x6C", bytes);
}

TEST(MainDialogResource, CaptionAndWindowStyles)
{
    MainDialog dialog;
    ASSERT_NE(nullptr, dialog.Get()) << "error " << GetLastError();
    EXPECT_EQ("Tarvell", AnsiText(dialog.Get()));

    const DWORD style = static_cast<DWORD>(GetWindowLongA(dialog.Get(), GWL_STYLE));
    const struct {
        const char* name;
        DWORD bit;
        bool set;
    } bits[] = {
        {"WS_POPUP", WS_POPUP, true},
        {"WS_VISIBLE", WS_VISIBLE, true},
        {"WS_CAPTION", WS_CAPTION, true},
        {"WS_SYSMENU", WS_SYSMENU, true},
        {"WS_MINIMIZEBOX", WS_MINIMIZEBOX, false},
        {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX, false},
        {"WS_THICKFRAME", WS_THICKFRAME, false},
        {"WS_CHILD", WS_CHILD, false},
    };
    for (const auto& b : bits) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(b.set, (style & b.bit) != 0);
    }
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(dialog.Get(), GWL_EXSTYLE));
    EXPECT_TRUE(exStyle & WS_EX_APPWINDOW);
    EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME) << "DS_MODALFRAME's frame";
    EXPECT_EQ(nullptr, GetMenu(dialog.Get()));
}

TEST(MainDialogResource, ControlsInZOrder)
{
    MainDialog dialog;
    ASSERT_NE(nullptr, dialog.Get()) << "error " << GetLastError();

    HWND child = GetWindow(dialog.Get(), GW_CHILD);
    for (int i = 0; i < kControlCount; ++i) {
        const Control& c = kControls[i];
        SCOPED_TRACE(testing::Message() << "control " << i + 1 << ", id " << c.id);
        ASSERT_NE(nullptr, child) << "fewer controls than expected";

        // Statics' -1 is kept as a WORD or a DWORD depending on the template
        // kind; the low word is the id either way.
        EXPECT_EQ(LOWORD(c.id), LOWORD(GetDlgCtrlID(child)));
        EXPECT_EQ(0, lstrcmpiA(c.className, ClassName(child).c_str()))
            << "class " << ClassName(child);
        EXPECT_EQ(c.text, AnsiText(child));

        const DWORD mask = StyleMask(c.className);
        const DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
        EXPECT_EQ(c.style & mask, style & mask) << std::hex << "style 0x" << style;
        const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(child, GWL_EXSTYLE));
        EXPECT_EQ(c.exStyle & WS_EX_ACCEPTFILES, exStyle & WS_EX_ACCEPTFILES);

        // A progress bar draws its own frame and drops WS_BORDER from its
        // style (under Wine with no edge style in its place either);
        // TemplateItems checks the template's WS_BORDER.
        if (lstrcmpiA(c.className, "msctls_progress32") != 0) {
            EXPECT_EQ((c.style & WS_BORDER) != 0, HasFrame(child));
        }

        // The dialog manager converts the position and the size each on its
        // own, so both go through MapDialogRect as they are: left and top the
        // position, right and bottom the size. (Converting the right edge
        // instead would round differently by a pixel.)
        RECT expected = {c.x, c.y, c.cx, c.cy};
        ASSERT_TRUE(MapDialogRect(dialog.Get(), &expected));
        RECT actual;
        GetWindowRect(child, &actual);
        MapWindowPoints(HWND_DESKTOP, dialog.Get(), reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(expected.left, actual.left) << "x";
        EXPECT_EQ(expected.top, actual.top) << "y";
        if (lstrcmpiA(c.className, "msctls_updown32") == 0) {
            // A vertical up-down control gives itself the width of its
            // arrows, never more than its template's; TemplateItems checks
            // the template's width.
            EXPECT_GT(actual.right - actual.left, 0) << "width";
            EXPECT_LE(actual.right - actual.left, expected.right) << "width";
        } else {
            EXPECT_EQ(expected.right, actual.right - actual.left) << "width";
        }
        EXPECT_EQ(expected.bottom, actual.bottom - actual.top) << "height";

        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(nullptr, child) << "more controls than expected: id " << GetDlgCtrlID(child);
}

TEST(MainDialogResource, TabCyclesThroughTheVisibleStops)
{
    MainDialog dialog;
    ASSERT_NE(nullptr, dialog.Get()) << "error " << GetLastError();

    // 1031 has a tab stop but is hidden; the spin, the other radio buttons,
    // the labels and the disabled check box have none.
    const int forward[] = {1020, 1001, 1021, 1002, 1011, 1022, IDCANCEL, 1028, 1000};
    HWND at = GetDlgItem(dialog.Get(), IDC_SOURCE);
    ASSERT_NE(nullptr, at);
    for (int id : forward) {
        at = GetNextDlgTabItem(dialog.Get(), at, FALSE);
        ASSERT_NE(nullptr, at);
        EXPECT_EQ(id, GetDlgCtrlID(at));
    }
    const int backward[] = {1028, IDCANCEL, 1022, 1011, 1002, 1021, 1001, 1020, 1000};
    for (int id : backward) {
        at = GetNextDlgTabItem(dialog.Get(), at, TRUE);
        ASSERT_NE(nullptr, at);
        EXPECT_EQ(id, GetDlgCtrlID(at));
    }
}

TEST(MainDialogResource, TemplateHeaderAndFont)
{
    Template t;
    ASSERT_TRUE(ReadDialogTemplate(IDD_MAIN, &t));
    EXPECT_EQ(1, t.dlgVer);
    EXPECT_EQ(0xFFFF, t.signature) << "a DIALOGEX template";
    EXPECT_EQ(static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                                 DS_SETFONT),
              t.style);
    EXPECT_EQ(static_cast<DWORD>(WS_EX_APPWINDOW), t.exStyle);
    EXPECT_EQ(27, t.itemCount);
    EXPECT_EQ(0, t.x);
    EXPECT_EQ(0, t.y);
    EXPECT_EQ(252, t.cx);
    EXPECT_EQ(225, t.cy);
    EXPECT_EQ(0, t.menu.ordinal);
    EXPECT_EQ(L"", t.menu.name) << "no menu";
    EXPECT_EQ(L"", t.windowClass.name);
    EXPECT_EQ(L"Tarvell", t.title);
    EXPECT_EQ(9, t.pointSize);
    EXPECT_EQ(0, t.weight);
    EXPECT_EQ(0, t.italic);
    EXPECT_EQ(DEFAULT_CHARSET, t.charset);
    EXPECT_EQ(L"\u65B0\u7D30\u660E\u9AD4", t.typeface) << "新細明體";
}

// Every style bit exactly, which the live windows cannot show: controls may
// change their own styles once created.
TEST(MainDialogResource, TemplateItems)
{
    Template t;
    ASSERT_TRUE(ReadDialogTemplate(IDD_MAIN, &t));
    ASSERT_EQ(static_cast<size_t>(kControlCount), t.items.size());
    for (int i = 0; i < kControlCount; ++i) {
        const Control& c = kControls[i];
        const TemplateItem& item = t.items[i];
        SCOPED_TRACE(testing::Message() << "control " << i + 1 << ", id " << c.id);
        EXPECT_EQ(static_cast<DWORD>(c.id), item.id);
        EXPECT_EQ(0, lstrcmpiA(c.className, ItemClass(item.windowClass).c_str()))
            << "class " << ItemClass(item.windowClass);
        EXPECT_EQ(Wide(c.text), item.title.name);
        EXPECT_EQ(c.style, item.style) << std::hex << "style 0x" << item.style;
        EXPECT_EQ(c.exStyle, item.exStyle) << std::hex << "extended style 0x" << item.exStyle;
        EXPECT_EQ(c.x, item.x);
        EXPECT_EQ(c.y, item.y);
        EXPECT_EQ(c.cx, item.cx);
        EXPECT_EQ(c.cy, item.cy);
        EXPECT_EQ(0u, item.helpId);
    }
}

TEST(MainDialogResource, DialogFont)
{
    MainDialog dialog;
    ASSERT_NE(nullptr, dialog.Get()) << "error " << GetLastError();
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog.Get(), WM_GETFONT, 0, 0));
    ASSERT_NE(nullptr, font) << "DS_SETFONT gives the dialog its own font";
    LOGFONTA logFont = {};
    ASSERT_EQ(static_cast<int>(sizeof logFont), GetObjectA(font, sizeof logFont, &logFont));

    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(-MulDiv(9, dpi, 72), logFont.lfHeight) << "9 points";
    EXPECT_EQ(0, logFont.lfItalic);

    if (std::strcmp("新細明體", logFont.lfFaceName) != 0) {
        // Wine may give the dialog a substitute face; the template's name is
        // what Windows asks for.
        Template t;
        ASSERT_TRUE(ReadDialogTemplate(IDD_MAIN, &t));
        EXPECT_EQ(Wide("新細明體"), t.typeface) << "the window's face: " << logFont.lfFaceName;
    }
}

TEST(MainDialogResource, AboutText)
{
    char text[256] = "";
    const int length = LoadStringA(GetModuleHandleA(nullptr), IDS_ABOUTBOX, text, sizeof text);
    std::string expected;
    ASSERT_TRUE(EncodeCodePage(950, "關於 Tarvell(A)...", &expected));
    EXPECT_EQ(expected, std::string(text));  // the code page 950 bytes
    EXPECT_EQ(static_cast<int>(expected.size()), length);
    wchar_t wide[256] = L"";
    LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTBOX, wide, 256);
    EXPECT_EQ("關於 Tarvell(A)...", Utf8(wide));
}

// The size of an icon's colour image.
SIZE IconSize(HICON icon)
{
    SIZE size = {0, 0};
    ICONINFO info = {};
    if (!GetIconInfo(icon, &info))
        return size;
    BITMAP bitmap = {};
    if (info.hbmColor && GetObjectA(info.hbmColor, sizeof bitmap, &bitmap)) {
        size.cx = bitmap.bmWidth;
        size.cy = bitmap.bmHeight;
    }
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return size;
}

TEST(MainDialogResource, IconLoadsAtBothSizes)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    for (int side : {16, 32}) {
        SCOPED_TRACE(side);
        HICON icon = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME),
                                                   IMAGE_ICON, side, side, LR_DEFAULTCOLOR));
        ASSERT_NE(nullptr, icon) << "error " << GetLastError();
        SIZE size = IconSize(icon);
        EXPECT_EQ(side, size.cx);
        EXPECT_EQ(side, size.cy);
        DestroyIcon(icon);
    }
    HICON standard = LoadIconA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(nullptr, standard);
    SIZE size = IconSize(standard);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), size.cx);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), size.cy);
}

// LoadImage stretches the nearest image when a size is missing, so the icon
// directory itself must list both sizes, each at 256 colours.
TEST(MainDialogResource, IconHoldsA16And32PixelImageAt8BitsAPixel)
{
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDR_MAINFRAME), RT_GROUP_ICON);
    ASSERT_NE(nullptr, found);
    const BYTE* dir = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    ASSERT_NE(nullptr, dir);
    const WORD count = static_cast<WORD>(dir[4] | dir[5] << 8);
    ASSERT_EQ(2, count);
    ASSERT_GE(SizeofResource(module, found), 6u + 14u * count);

    for (int side : {16, 32}) {
        SCOPED_TRACE(side);
        int id = LookupIconIdFromDirectoryEx(const_cast<BYTE*>(dir), TRUE, side, side,
                                             LR_DEFAULTCOLOR);
        ASSERT_NE(0, id);
        HRSRC image = FindResourceA(module, MAKEINTRESOURCEA(id), RT_ICON);
        ASSERT_NE(nullptr, image);
        ASSERT_GE(SizeofResource(module, image), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER header;
        std::memcpy(&header, LockResource(LoadResource(module, image)), sizeof header);
        EXPECT_EQ(side, header.biWidth);
        EXPECT_EQ(2 * side, header.biHeight) << "colour image and mask";
        EXPECT_EQ(8, header.biBitCount);
    }
}

}  // namespace
