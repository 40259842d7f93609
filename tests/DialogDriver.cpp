#include "tests/DialogDriver.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

DialogDriver::DialogDriver(std::function<void()> run, std::function<HWND()> find) : m_run(std::move(run))
{
    m_thread = CreateThread(nullptr, 0, &DialogDriver::Run, this, 0, nullptr);
    for (int i = 0; i < 1000 && m_dialog == nullptr; ++i) {
        m_dialog = find();
        if (m_dialog == nullptr)
            Sleep(10);
    }
}

DialogDriver::~DialogDriver()
{
    if (!Ended(0) && m_dialog != nullptr)
        PostMessageA(m_dialog, WM_COMMAND, IDCANCEL, 0);
    WaitForSingleObject(m_thread, 30000);
    CloseHandle(m_thread);
}

DWORD WINAPI DialogDriver::Run(LPVOID self)
{
    static_cast<DialogDriver*>(self)->m_run();
    return 0;
}

bool DialogDriver::Ended(DWORD waitMs)
{
    return WaitForSingleObject(m_thread, waitMs) == WAIT_OBJECT_0;
}

std::string DialogDriver::Text(int id) const
{
    char text[2048] = "";
    GetDlgItemTextA(m_dialog, id, text, sizeof text);
    return text;
}

bool DialogDriver::Shown(int id) const
{
    return (GetWindowLongA(GetDlgItem(m_dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

bool DialogDriver::Enabled(int id) const
{
    return IsWindowEnabled(GetDlgItem(m_dialog, id)) != 0;
}

bool DialogDriver::Checked(int id) const
{
    return SendDlgItemMessageA(m_dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

int DialogDriver::ProgressPos() const
{
    return static_cast<int>(SendDlgItemMessageA(m_dialog, 1015, PBM_GETPOS, 0, 0));
}

void DialogDriver::Type(int id, const std::string& text) const
{
    SendDlgItemMessageA(m_dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void DialogDriver::Click(int id) const
{
    PostMessageA(GetDlgItem(m_dialog, id), BM_CLICK, 0, 0);
}

void DialogDriver::Drop(int id, const std::vector<std::string>& paths) const
{
    DropFiles(GetDlgItem(m_dialog, id), paths);
}

void DialogDriver::DropFiles(HWND target, const std::vector<std::string>& paths)
{
    // A DROPFILES header followed by the names, each with its terminator,
    // and one more terminator: what the shell hands a drop target.
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& path : paths)
        size += path.size() + 1;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = FALSE;
    char* names = reinterpret_cast<char*>(drop) + sizeof(DROPFILES);
    for (const std::string& path : paths) {
        std::memcpy(names, path.c_str(), path.size() + 1);
        names += path.size() + 1;
    }
    GlobalUnlock(memory);
    SendMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

std::string DialogDriver::AnswerBox(const char* caption, DWORD waitMs)
{
    for (DWORD waited = 0; waited <= waitMs; waited += 10) {
        HWND box = FindOwnWindow("#32770", caption);
        if (box != nullptr && IsWindowVisible(box)) {
            char text[1024] = "";
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            // Wait for it to go, so that the next box is not taken for this one.
            for (int i = 0; i < 500 && IsWindow(box); ++i)
                Sleep(10);
            return text;
        }
        Sleep(10);
    }
    return std::string();
}
