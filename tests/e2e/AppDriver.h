#pragma once
// Operates Tarvell.exe from outside, as a user would: starts it as a process
// of its own, finds its windows by class and caption, types into fields,
// clicks buttons, answers its boxes and prompts, and reads what they show.
#include <windows.h>

#include <string>
#include <vector>

#include "tests/DialogView.h"

// A process of the program under test; terminated at the end if it still runs.
class AppProcess {
public:
    AppProcess() = default;
    explicit AppProcess(DWORD id);  // a process that another one started
    ~AppProcess();
    AppProcess(AppProcess&& other) noexcept;
    AppProcess& operator=(AppProcess&& other) noexcept;
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // Starts `program` with the command line "\"program\" arguments" (or the
    // program alone when `arguments` is empty), in `cwd`, with TMP and TEMP
    // set to `tempDir`.
    bool Start(const std::string& program, const std::string& arguments, const std::string& cwd,
               const std::string& tempDir);
    bool Valid() const { return m_process != nullptr; }
    DWORD Id() const { return m_id; }
    // Waits for the process to end; true with its exit code when it did.
    bool Ended(DWORD waitMs, DWORD* exitCode = nullptr) const;
    // The program file the process runs, as the system gives it.
    std::string Image() const;

private:
    HANDLE m_process = nullptr;
    DWORD m_id = 0;
};

// The copies of Tarvell that `parent` started, alive now.
std::vector<DWORD> ChildProcesses(DWORD parent);

// True when two paths name the same file, compared as Windows does.
bool SamePath(const std::string& a, const std::string& b);

// A top-level dialog of one process.
class AppWindow : public DialogView {
public:
    AppWindow() = default;
    explicit AppWindow(HWND wnd) : DialogView(wnd) {}
    HWND Handle() const { return m_wnd; }
    bool Exists() const { return m_wnd != nullptr && IsWindow(m_wnd); }
    std::string Caption() const;

    // The lines of a list box.
    std::vector<std::string> ListLines(int id) const;
    // Waits until control `id` is enabled.
    bool WaitEnabled(int id, DWORD waitMs = 20000) const;
    // Waits until control `id` shows `text`.
    bool WaitText(int id, const std::string& text, DWORD waitMs = 20000) const;
    // Posts IDCANCEL, as the close box does.
    void Close() const;
};

// Waits for a visible dialog of process `pid` whose caption begins with
// `captionPrefix` and that has a control `controlId` (0: any dialog).
AppWindow WaitForDialog(DWORD pid, const char* captionPrefix, int controlId, DWORD waitMs = 20000);
// The program's main dialog (it holds the Start button) in process `pid`.
AppWindow WaitForMainDialog(DWORD pid, DWORD waitMs = 20000);
// Waits for a message box of process `pid` (caption "Tarvell", the
// program's name), gives its text and presses its OK (or only) button;
// empty when none came.
std::string AnswerBox(DWORD pid, DWORD waitMs = 20000);
// The dialogs that process `pid` shows now.
std::vector<HWND> VisibleDialogs(DWORD pid);

// The captions of the windows that process `pid` shows, for a failure's report.
std::string DescribeWindows(DWORD pid);

// The Windows form of this test program's path to the built Tarvell.exe.
std::string TarvellExePath();
