/*
 * Runs a dialog on a thread of its own while the test's thread finds its window and works it with
 * messages. The constructor starts the thread and polls for the window; the destructor cancels a
 * dialog that is still up and waits for the thread. AnswerBox and DropFiles are static, so they
 * serve windows that have no driver.
 */
#include "tests/DialogDriver.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

#include "framework/Utf8.h"
#include "tests/WindowText.h"

DialogDriver::DialogDriver(std::function<void()> run, std::function<HWND()> find) : m_run(std::move(run))
{
    m_thread = CreateThread(nullptr, 0, &DialogDriver::Run, this, 0, nullptr);
    // Looks up to 1000 times, 10 ms apart, so for about ten seconds; m_wnd stays null if no window
    // came.
    for (int i = 0; i < 1000 && m_wnd == nullptr; ++i) {
        m_wnd = find();
        if (m_wnd == nullptr)
            Sleep(10);
    }
}

DialogDriver::~DialogDriver()
{
    if (!Ended(0) && m_wnd != nullptr)
        PostMessageA(m_wnd, WM_COMMAND, IDCANCEL, 0);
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

int DialogDriver::ProgressPos() const
{
    return static_cast<int>(SendDlgItemMessageA(m_wnd, 1015, PBM_GETPOS, 0, 0));
}

void DialogDriver::Drop(int id, const std::vector<std::string>& paths) const
{
    DropFiles(GetDlgItem(m_wnd, id), paths);
}

void DialogDriver::DropFiles(HWND target, const std::vector<std::string>& paths)
{
    // A DROPFILES header followed by the wide names, each with its
    // terminator, and one more terminator: what the shell hands a drop target.
    std::vector<std::wstring> wide;
    // The wchar_t beyond the header is the list's last terminator, which GMEM_ZEROINIT sets: names
    // of 3 and 5 characters take sizeof(DROPFILES) + 2 + 8 + 12 bytes.
    size_t size = sizeof(DROPFILES) + sizeof(wchar_t);
    for (const std::string& path : paths) {
        wide.push_back(Wide(path));
        size += (wide.back().size() + 1) * sizeof(wchar_t);
    }
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    wchar_t* names = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
    for (const std::wstring& path : wide) {
        std::memcpy(names, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        names += path.size() + 1;
    }
    GlobalUnlock(memory);
    // Sent, not posted, so the target has handled the drop when this returns.
    SendMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

std::string DialogDriver::AnswerBox(const char* caption, DWORD waitMs)
{
    for (DWORD waited = 0; waited <= waitMs; waited += 10) {
        HWND box = FindOwnWindow("#32770", caption);
        if (box != nullptr && IsWindowVisible(box)) {
            // Read before the OK is posted, as the box may be gone after it.
            std::string text = ItemText(box, 0xFFFF);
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
