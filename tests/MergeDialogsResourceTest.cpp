// The resources of res/MergeDialogs.rc as the program gets them: the merge's
// progress window, its "file exists" question, its prompt for the next piece
// and the "About" box, each created from its template for real, their texts
// read with the ANSI functions (code page 950); the template bytes where a
// live window could hide what Windows would read; and the About box's
// picture.
//
// The texts read with GetWindowTextA are code page 950 bytes, compared as
// the characters they stand for.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/DialogTemplate.h"

namespace {

const int kStatic = -1;  // the id of labels and pictures

// Style bits a test compares on a live control, whatever its kind.
// WS_BORDER is not among them: edit controls trade it for an edge of their
// own once created (see HasFrame); nor are WS_VSCROLL and WS_HSCROLL, which a
// list box drops while it has nothing to scroll.
const DWORD kCommonBits = WS_VISIBLE | WS_TABSTOP | WS_GROUP | WS_DISABLED;
const DWORD kListBits = LBS_NOTIFY | LBS_SORT | LBS_NOSEL | LBS_NOINTEGRALHEIGHT |
                        LBS_MULTIPLESEL | LBS_EXTENDEDSEL | LBS_DISABLENOSCROLL |
                        LBS_MULTICOLUMN | LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE;

struct Control {
    int id;
    const char* className;
    const char* text;  // for a picture: ""
    WORD image;        // a picture's resource id (its title ordinal), else 0
    DWORD style;       // the template's style, every bit
    DWORD exStyle;     // the template's extended style
    int x, y, cx, cy;
};

const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kPush = kChild | BS_PUSHBUTTON | WS_TABSTOP;
const DWORD kDefault = kChild | BS_DEFPUSHBUTTON | WS_TABSTOP;

// Each dialog's controls in template order, which is also their z-order.
const Control kMergeProgress[] = {
    {IDOK, "Button", "OK", 0, kDefault, 0, 187, 128, 50, 14},
    {IDCANCEL, "Button", "Cancel", 0, kPush, 0, 245, 128, 50, 14},
    {1037, "ListBox", "", 0,
     kChild | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOSEL | LBS_NOINTEGRALHEIGHT, 0,
     7, 7, 288, 112},
};
const Control kFileExist[] = {
    {IDCANCEL, "Button", "Cancel", 0, kDefault, 0, 177, 84, 50, 14},
    {1033, "Button", "Overwrite", 0, kPush, 0, 63, 84, 50, 14},
    {3, "Button", "Append", 0, kPush, 0, 120, 84, 50, 14},
    {1034, "Static", "檔案已存在", 0, kChild | SS_LEFT | SS_SUNKEN, 0, 7, 7, 221, 72},
};
const Control kNextPiece[] = {
    {IDOK, "Button", "確認", 0, kDefault, 0, 201, 50, 50, 14},
    {1035, "Edit", "", 0, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_ACCEPTFILES,
     7, 26, 299, 15},
    {kStatic, "Static", "下一個檔案：", 0, kChild | SS_LEFT, 0, 7, 13, 92, 10},
    {IDCANCEL, "Button", "取消", 0, kPush, 0, 256, 50, 50, 14},
};
const Control kAbout[] = {
    {kStatic, "Static", "", 128, kChild | SS_ICON | SS_SUNKEN, 0, 11, 17, 20, 20},
    {kStatic, "Static", "Tarvell version 1.00", 0, kChild | SS_LEFT | SS_NOPREFIX, 0,
     45, 13, 102, 8},
    {kStatic, "Static", "切割大檔案並以 MD5 驗證合併", 0, kChild | SS_LEFT, 0, 45, 29, 110, 8},
    {IDOK, "Button", "確定", 0, kDefault, 0, 157, 7, 32, 14},
    {kStatic, "Static", "", 130, kChild | SS_BITMAP, 0, 161, 33, 21, 21},
    {kStatic, "Static", "不保存任何設定", 0, kChild | SS_LEFT, 0, 45, 43, 94, 9},
};

struct DialogEntry {
    const char* name;
    int id;
    bool extended;  // a DIALOGEX template
    const char* caption;
    DWORD style;  // the template's style, every bit
    short cx, cy;
    const Control* controls;
    int count;
    std::vector<int> tabStops;  // the controls that Tab visits, in turn
};

const DWORD kModal = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;

const DialogEntry kDialogs[] = {
    {"merge progress", 136, false, "MergeProcDlg",
     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT, 302, 149, kMergeProgress,
     3, {IDOK, IDCANCEL}},
    {"file exists", 134, false, "FileExist", kModal, 235, 105, kFileExist, 4,
     {IDCANCEL, 1033, 3}},
    {"next piece", 135, true, "Change disc or input the correct path", kModal, 313, 69,
     kNextPiece, 4, {IDOK, 1035, IDCANCEL}},
    {"about", 100, false, "關於 Tarvell", kModal, 196, 67, kAbout, 6, {IDOK}},
};

// The style bits that matter for a control of this kind.
DWORD StyleMask(const char* className)
{
    if (lstrcmpiA(className, "Button") == 0)
        return kCommonBits | BS_TYPEMASK;
    if (lstrcmpiA(className, "Edit") == 0)
        return kCommonBits | ES_AUTOHSCROLL | ES_READONLY | ES_MULTILINE;
    if (lstrcmpiA(className, "Static") == 0)
        return kCommonBits | SS_TYPEMASK | SS_NOPREFIX | SS_SUNKEN;
    if (lstrcmpiA(className, "ListBox") == 0)
        return kCommonBits | kListBits;
    return kCommonBits;
}

// Whether a live control shows a frame: its template's WS_BORDER, or the
// sunken edge that the dialog manager gives edit controls instead of it.
bool HasFrame(HWND wnd)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongA(wnd, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(wnd, GWL_EXSTYLE));
    return (style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE);
}

// A dialog created from its template in this process's resources.
class LiveDialog {
public:
    explicit LiveDialog(int id)
    {
        m_wnd = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), nullptr,
                                   DoNothing, 0);
    }
    ~LiveDialog()
    {
        if (m_wnd)
            DestroyWindow(m_wnd);
    }
    LiveDialog(const LiveDialog&) = delete;
    LiveDialog& operator=(const LiveDialog&) = delete;

    HWND Get() const { return m_wnd; }

private:
    HWND m_wnd = nullptr;
};

// The size of a bitmap, or of an icon's colour image.
SIZE BitmapSize(HBITMAP bitmap)
{
    SIZE size = {0, 0};
    BITMAP info = {};
    if (bitmap && GetObjectA(bitmap, sizeof info, &info)) {
        size.cx = info.bmWidth;
        size.cy = info.bmHeight;
    }
    return size;
}

SIZE IconSize(HICON icon)
{
    SIZE size = {0, 0};
    ICONINFO info = {};
    if (!icon || !GetIconInfo(icon, &info))
        return size;
    size = BitmapSize(info.hbmColor);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return size;
}

// --- Tests ----------------------------------------------------------------

TEST(MergeDialogsResource, IdsHaveTheirAgreedNumbers)
{
    const struct {
        const char* name;
        int value, expected;
    } ids[] = {
        {"IDD_ABOUTBOX", IDD_ABOUTBOX, 100},
        {"IDD_FILE_EXIST", IDD_FILE_EXIST, 134},
        {"IDD_NEXT_PIECE", IDD_NEXT_PIECE, 135},
        {"IDD_MERGE_PROGRESS", IDD_MERGE_PROGRESS, 136},
        {"IDB_ABOUT", IDB_ABOUT, 130},
        {"IDR_MAINFRAME", IDR_MAINFRAME, 128},
        {"IDC_OVERWRITE", IDC_OVERWRITE, 1033},
        {"IDC_EXIST_TEXT", IDC_EXIST_TEXT, 1034},
        {"IDC_NEXT_PATH", IDC_NEXT_PATH, 1035},
        {"IDC_LOG", IDC_LOG, 1037},
        {"IDC_STATIC", IDC_STATIC, -1},
        {"IDABORT (Append)", IDABORT, 3},
    };
    for (const auto& id : ids) {
        SCOPED_TRACE(id.name);
        EXPECT_EQ(id.expected, id.value);
    }
}

TEST(MergeDialogsResource, CodePage950ReadsBackAsTheSameCharacters)
{
    // Guards every ANSI text comparison below, which reads code page 950
    // bytes back as UTF-8: the full-width colon is A1 47.
    std::string bytes;
    ASSERT_TRUE(EncodeCodePage(950, "：", &bytes));
    EXPECT_EQ("\xA1\x47", bytes);
    ASSERT_TRUE(EncodeCodePage(950, "確定", &bytes));
    EXPECT_EQ("\xBD\x54\xA9\x77", bytes);
}

TEST(MergeDialogsResource, CaptionsAndWindowStyles)
{
    for (const DialogEntry& d : kDialogs) {
        SCOPED_TRACE(d.name);
        LiveDialog dialog(d.id);
        ASSERT_NE(nullptr, dialog.Get()) << "error " << GetLastError();
        EXPECT_EQ(d.caption, AnsiText(dialog.Get()));

        const DWORD style = static_cast<DWORD>(GetWindowLongA(dialog.Get(), GWL_STYLE));
        const bool sizable = d.id == IDD_MERGE_PROGRESS;
        const struct {
            const char* name;
            DWORD bit;
            bool set;
        } bits[] = {
            {"WS_POPUP", WS_POPUP, true},
            {"WS_VISIBLE", WS_VISIBLE, false},
            {"WS_CAPTION", WS_CAPTION, true},
            {"WS_SYSMENU", WS_SYSMENU, true},
            {"WS_MINIMIZEBOX", WS_MINIMIZEBOX, false},
            {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX, false},
            {"WS_THICKFRAME", WS_THICKFRAME, sizable},
            {"WS_CHILD", WS_CHILD, false},
            {"WS_DISABLED", WS_DISABLED, false},
        };
        for (const auto& b : bits) {
            SCOPED_TRACE(b.name);
            EXPECT_EQ(b.set, (style & b.bit) != 0);
        }
        const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(dialog.Get(), GWL_EXSTYLE));
        EXPECT_EQ(!sizable, (exStyle & WS_EX_DLGMODALFRAME) != 0) << "DS_MODALFRAME's frame";
        EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);
        EXPECT_EQ(nullptr, GetMenu(dialog.Get()));

        // The client area is the template's size in dialog units.
        RECT expected = {0, 0, d.cx, d.cy};
        ASSERT_TRUE(MapDialogRect(dialog.Get(), &expected));
        RECT client;
        GetClientRect(dialog.Get(), &client);
        EXPECT_EQ(expected.right, client.right) << "width";
        EXPECT_EQ(expected.bottom, client.bottom) << "height";
    }
}

TEST(MergeDialogsResource, ControlsInZOrder)
{
    for (const DialogEntry& d : kDialogs) {
        SCOPED_TRACE(d.name);
        LiveDialog dialog(d.id);
        ASSERT_NE(nullptr, dialog.Get()) << "error " << GetLastError();

        HWND child = GetWindow(dialog.Get(), GW_CHILD);
        for (int i = 0; i < d.count; ++i) {
            const Control& c = d.controls[i];
            SCOPED_TRACE(testing::Message() << "control " << i + 1 << ", id " << c.id);
            ASSERT_NE(nullptr, child) << "fewer controls than expected";

            // Statics' -1 is kept as a WORD or a DWORD depending on the
            // template kind; the low word is the id either way.
            EXPECT_EQ(LOWORD(c.id), LOWORD(GetDlgCtrlID(child)));
            EXPECT_EQ(0, lstrcmpiA(c.className, ClassName(child).c_str()))
                << "class " << ClassName(child);

            const DWORD mask = StyleMask(c.className);
            const DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
            EXPECT_EQ(c.style & mask, style & mask) << std::hex << "style 0x" << style;
            const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(child, GWL_EXSTYLE));
            EXPECT_EQ(c.exStyle & WS_EX_ACCEPTFILES, exStyle & WS_EX_ACCEPTFILES);
            EXPECT_EQ((c.style & WS_BORDER) != 0, HasFrame(child));

            // The dialog manager converts the position and the size each on
            // its own, so both go through MapDialogRect as they are: left and
            // top the position, right and bottom the size.
            RECT expected = {c.x, c.y, c.cx, c.cy};
            ASSERT_TRUE(MapDialogRect(dialog.Get(), &expected));
            RECT actual;
            GetWindowRect(child, &actual);
            MapWindowPoints(HWND_DESKTOP, dialog.Get(), reinterpret_cast<POINT*>(&actual), 2);
            EXPECT_EQ(expected.left, actual.left) << "x";
            EXPECT_EQ(expected.top, actual.top) << "y";

            if (c.image == 0) {
                EXPECT_EQ(c.text, AnsiText(child));
                EXPECT_EQ(expected.right, actual.right - actual.left) << "width";
                EXPECT_EQ(expected.bottom, actual.bottom - actual.top) << "height";
            } else {
                // A picture loads its image from the template's resource id
                // and takes the image's size, whatever the template's
                // (TemplateItems checks those).
                SIZE image = {0, 0};
                if ((c.style & SS_TYPEMASK) == SS_ICON) {
                    HICON icon =
                        reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
                    ASSERT_NE(nullptr, icon) << "no icon";
                    image = IconSize(icon);
                } else {
                    HBITMAP bitmap = reinterpret_cast<HBITMAP>(
                        SendMessageA(child, STM_GETIMAGE, IMAGE_BITMAP, 0));
                    ASSERT_NE(nullptr, bitmap) << "no bitmap";
                    image = BitmapSize(bitmap);
                }
                EXPECT_EQ(32, image.cx);
                EXPECT_EQ(32, image.cy);
                RECT inside;
                GetClientRect(child, &inside);
                EXPECT_GE(actual.right - actual.left, inside.right);
                EXPECT_LE(actual.right - actual.left, image.cx + 4) << "width";
                EXPECT_LE(actual.bottom - actual.top, image.cy + 4) << "height";
                EXPECT_GE(actual.right - actual.left, image.cx - 4) << "width";
                EXPECT_GE(actual.bottom - actual.top, image.cy - 4) << "height";
            }
            child = GetWindow(child, GW_HWNDNEXT);
        }
        EXPECT_EQ(nullptr, child) << "more controls than expected: id " << GetDlgCtrlID(child);
    }
}

TEST(MergeDialogsResource, TabCyclesThroughTheStops)
{
    for (const DialogEntry& d : kDialogs) {
        SCOPED_TRACE(d.name);
        LiveDialog dialog(d.id);
        ASSERT_NE(nullptr, dialog.Get()) << "error " << GetLastError();

        // From the last stop round to it again, and back.
        HWND at = GetDlgItem(dialog.Get(), d.tabStops.back());
        ASSERT_NE(nullptr, at);
        for (int id : d.tabStops) {
            at = GetNextDlgTabItem(dialog.Get(), at, FALSE);
            ASSERT_NE(nullptr, at);
            EXPECT_EQ(id, GetDlgCtrlID(at)) << "forward";
        }
        for (size_t i = d.tabStops.size(); i-- > 0;) {
            const int id = d.tabStops[(i + d.tabStops.size() - 1) % d.tabStops.size()];
            at = GetNextDlgTabItem(dialog.Get(), at, TRUE);
            ASSERT_NE(nullptr, at);
            EXPECT_EQ(id, GetDlgCtrlID(at)) << "backward";
        }
    }
}

TEST(MergeDialogsResource, TemplateHeadersAndFonts)
{
    for (const DialogEntry& d : kDialogs) {
        SCOPED_TRACE(d.name);
        Template t;
        ASSERT_TRUE(ReadDialogTemplate(d.id, &t));
        EXPECT_EQ(d.extended, t.extended);
        if (d.extended) {
            EXPECT_EQ(1, t.dlgVer);
            EXPECT_EQ(0xFFFF, t.signature);
            EXPECT_EQ(0u, t.helpId);
        }
        EXPECT_EQ(d.style, t.style) << std::hex << "style 0x" << t.style;
        EXPECT_EQ(0u, t.exStyle);
        EXPECT_EQ(d.count, t.itemCount);
        EXPECT_EQ(0, t.x);
        EXPECT_EQ(0, t.y);
        EXPECT_EQ(d.cx, t.cx);
        EXPECT_EQ(d.cy, t.cy);
        EXPECT_EQ(0, t.menu.ordinal);
        EXPECT_EQ(L"", t.menu.name) << "no menu";
        EXPECT_EQ(0, t.windowClass.ordinal);
        EXPECT_EQ(L"", t.windowClass.name);
        EXPECT_EQ(Wide(d.caption), t.title);
        EXPECT_EQ(9, t.pointSize);
        EXPECT_EQ(L"\u65B0\u7D30\u660E\u9AD4", t.typeface) << "新細明體";
        if (d.extended) {
            EXPECT_EQ(0, t.weight);
            EXPECT_EQ(0, t.italic);
            EXPECT_EQ(DEFAULT_CHARSET, t.charset);
        }
    }
}

// Every style bit exactly, which the live windows cannot show: controls may
// change their own styles once created.
TEST(MergeDialogsResource, TemplateItems)
{
    for (const DialogEntry& d : kDialogs) {
        SCOPED_TRACE(d.name);
        Template t;
        ASSERT_TRUE(ReadDialogTemplate(d.id, &t));
        ASSERT_EQ(static_cast<size_t>(d.count), t.items.size());
        for (int i = 0; i < d.count; ++i) {
            const Control& c = d.controls[i];
            const TemplateItem& item = t.items[i];
            SCOPED_TRACE(testing::Message() << "control " << i + 1 << ", id " << c.id);
            // A plain template keeps the id as a WORD: -1 reads 0xFFFF.
            const DWORD id = d.extended ? static_cast<DWORD>(c.id) : LOWORD(c.id);
            EXPECT_EQ(id, item.id);
            EXPECT_EQ(0, lstrcmpiA(c.className, ItemClass(item.windowClass).c_str()))
                << "class " << ItemClass(item.windowClass);
            EXPECT_EQ(c.image, item.title.ordinal) << "the title's resource id";
            EXPECT_EQ(Wide(c.text), item.title.name);
            EXPECT_EQ(c.style, item.style) << std::hex << "style 0x" << item.style;
            EXPECT_EQ(c.exStyle, item.exStyle) << std::hex << "extended style 0x"
                                               << item.exStyle;
            EXPECT_EQ(c.x, item.x);
            EXPECT_EQ(c.y, item.y);
            EXPECT_EQ(c.cx, item.cx);
            EXPECT_EQ(c.cy, item.cy);
            EXPECT_EQ(0u, item.helpId);
        }
    }
}

TEST(MergeDialogsResource, DialogFonts)
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    for (const DialogEntry& d : kDialogs) {
        SCOPED_TRACE(d.name);
        LiveDialog dialog(d.id);
        ASSERT_NE(nullptr, dialog.Get()) << "error " << GetLastError();
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog.Get(), WM_GETFONT, 0, 0));
        ASSERT_NE(nullptr, font) << "DS_SETFONT gives the dialog its own font";
        LOGFONTA logFont = {};
        ASSERT_EQ(static_cast<int>(sizeof logFont), GetObjectA(font, sizeof logFont, &logFont));
        EXPECT_EQ(-MulDiv(9, dpi, 72), logFont.lfHeight) << "9 points";
        EXPECT_EQ(0, logFont.lfItalic);
        // Wine may give the dialog a substitute face; TemplateHeadersAndFonts
        // checks the name that Windows asks for.
    }
}

// What the log's styles mean in use: lines stay in the order they are added
// (no LBS_SORT), and a long line brings the horizontal scroll bar. (LBS_NOSEL
// is checked as a style only: Wine's list box still selects on a click.)
TEST(MergeDialogsResource, LogKeepsTheOrderOfItsLines)
{
    LiveDialog dialog(IDD_MERGE_PROGRESS);
    ASSERT_NE(nullptr, dialog.Get()) << "error " << GetLastError();
    HWND log = GetDlgItem(dialog.Get(), IDC_LOG);
    ASSERT_NE(nullptr, log);

    const char* lines[] = {"MD5 OK : b.002", "MD5 OK : a.001", "Success. All Checked OK."};
    for (const char* line : lines)
        SendMessageA(log, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    ASSERT_EQ(3, SendMessageA(log, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < 3; ++i) {
        char text[64] = "";
        SendMessageA(log, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(lines[i], text) << "line " << i;
    }
    RECT client;
    GetClientRect(log, &client);
    SendMessageA(log, LB_SETHORIZONTALEXTENT, 4 * client.right, 0);
    EXPECT_TRUE(GetWindowLongA(log, GWL_STYLE) & WS_HSCROLL) << "a line wider than the log";
}

TEST(MergeDialogsResource, AboutPictureIs32By32At24BitsAPixel)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(instance, MAKEINTRESOURCEA(IDB_ABOUT),
                                                     IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(nullptr, bitmap) << "error " << GetLastError();
    BITMAP info = {};
    ASSERT_EQ(static_cast<int>(sizeof info), GetObjectA(bitmap, sizeof info, &info));
    EXPECT_EQ(32, info.bmWidth);
    EXPECT_EQ(32, info.bmHeight);
    EXPECT_EQ(24, info.bmBitsPixel);
    EXPECT_EQ(1, info.bmPlanes);
    ASSERT_NE(nullptr, info.bmBits) << "a DIB section";
    ASSERT_EQ(96, info.bmWidthBytes);

    // A drawing, not a blank: the corner holds the dialog face's grey, and
    // the two pieces bring colours of their own.
    const BYTE* bits = static_cast<const BYTE*>(info.bmBits);
    EXPECT_EQ(0xF0, bits[0]);
    EXPECT_EQ(0xF0, bits[1]);
    EXPECT_EQ(0xF0, bits[2]);
    std::set<DWORD> colours;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const BYTE* p = bits + y * info.bmWidthBytes + 3 * x;
            colours.insert(static_cast<DWORD>(p[0] | p[1] << 8 | p[2] << 16));
        }
    }
    EXPECT_GE(colours.size(), 5u) << "the grey, and each piece's fill and outline";
    DeleteObject(bitmap);

    // The resource itself: an uncompressed 24-bit DIB with no palette.
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(IDB_ABOUT), RT_BITMAP);
    ASSERT_NE(nullptr, found);
    ASSERT_GE(SizeofResource(instance, found), sizeof(BITMAPINFOHEADER) + 32u * 96u);
    BITMAPINFOHEADER header;
    std::memcpy(&header, LockResource(LoadResource(instance, found)), sizeof header);
    EXPECT_EQ(sizeof header, header.biSize);
    EXPECT_EQ(32, header.biWidth);
    EXPECT_EQ(32, header.biHeight) << "bottom-up rows";
    EXPECT_EQ(24, header.biBitCount);
    EXPECT_EQ(static_cast<DWORD>(BI_RGB), header.biCompression);
    EXPECT_EQ(0u, header.biClrUsed);
}

}  // namespace
