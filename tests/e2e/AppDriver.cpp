#include "tests/e2e/AppDriver.h"

#include <tlhelp32.h>

#include <cstring>
#include <functional>

// Polls `done` every 20 ms until it holds or `waitMs` have passed (at least
// once, also with no time to wait).
static bool WaitFor(const std::function<bool()>& done, DWORD waitMs)
{
    for (DWORD waited = 0;; waited += 20) {
        if (done())
            return true;
        if (waited >= waitMs)
            return false;
        Sleep(20);
    }
}

AppProcess::AppProcess(DWORD id)
    : m_process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, id)), m_id(m_process != nullptr ? id : 0)
{
}

AppProcess::~AppProcess()
{
    if (m_process == nullptr)
        return;
    if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_process, 99);
        WaitForSingleObject(m_process, 10000);
    }
    CloseHandle(m_process);
}

AppProcess::AppProcess(AppProcess&& other) noexcept : m_process(other.m_process), m_id(other.m_id)
{
    other.m_process = nullptr;
    other.m_id = 0;
}

AppProcess& AppProcess::operator=(AppProcess&& other) noexcept
{
    if (this != &other) {
        this->~AppProcess();
        m_process = other.m_process;
        m_id = other.m_id;
        other.m_process = nullptr;
        other.m_id = 0;
    }
    return *this;
}

// This process's environment with TMP and TEMP replaced.
static std::vector<wchar_t> EnvironmentWithTemp(const std::string& tempDir)
{
    std::vector<wchar_t> block;
    wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* p = strings; *p != L'\0'; p += wcslen(p) + 1) {
        if (_wcsnicmp(p, L"TMP=", 4) == 0 || _wcsnicmp(p, L"TEMP=", 5) == 0)
            continue;
        block.insert(block.end(), p, p + wcslen(p) + 1);
    }
    FreeEnvironmentStringsW(strings);
    for (const char* name : {"TMP=", "TEMP="}) {
        std::wstring entry = Wide(name + tempDir);
        block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    }
    block.push_back(L'\0');
    return block;
}

bool AppProcess::Start(const std::string& program, const std::string& arguments, const std::string& cwd,
                       const std::string& tempDir)
{
    std::string command = "\"" + program + "\"";
    if (!arguments.empty())
        command += " " + arguments;
    std::wstring commandLine = Wide(command);
    std::vector<wchar_t> environment = EnvironmentWithTemp(tempDir);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(Wide(program).c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, environment.data(), Wide(cwd).c_str(), &startup, &info))
        return false;
    CloseHandle(info.hThread);
    m_process = info.hProcess;
    m_id = info.dwProcessId;
    return true;
}

bool AppProcess::Ended(DWORD waitMs, DWORD* exitCode) const
{
    if (m_process == nullptr || WaitForSingleObject(m_process, waitMs) != WAIT_OBJECT_0)
        return false;
    if (exitCode != nullptr)
        GetExitCodeProcess(m_process, exitCode);
    return true;
}

std::string AppProcess::Image() const
{
    wchar_t path[MAX_PATH * 2] = L"";
    DWORD size = MAX_PATH * 2;
    if (m_process == nullptr || !QueryFullProcessImageNameW(m_process, 0, path, &size))
        return std::string();
    return Utf8(path, size);
}

std::vector<DWORD> ChildProcesses(DWORD parent)
{
    std::vector<DWORD> children;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return children;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        // Wine gives a process ids that others had before, and what an
        // earlier owner of the parent's id started is no child of it: only
        // a program of the same file name counts.
        if (entry.th32ParentProcessID == parent && entry.th32ProcessID != parent &&
            _stricmp(entry.szExeFile, "Tarvell.EXE") == 0)
            children.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return children;
}

static std::string LongForm(const std::string& path)
{
    wchar_t result[MAX_PATH * 2];
    DWORD length = GetLongPathNameW(Wide(path).c_str(), result, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2)
        return path;
    return Utf8(result, length);
}

bool SamePath(const std::string& a, const std::string& b)
{
    return _wcsicmp(Wide(LongForm(a)).c_str(), Wide(LongForm(b)).c_str()) == 0;
}

std::string AppWindow::Caption() const
{
    return WindowText(m_wnd);
}

std::vector<std::string> AppWindow::ListLines(int id) const
{
    // Asked in UTF-16: Wine hands an ANSI LB_GETTEXT from another process
    // the wide text.
    std::vector<std::string> lines;
    HWND list = GetDlgItem(m_wnd, id);
    int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        int length = static_cast<int>(SendMessageW(list, LB_GETTEXTLEN, i, 0));
        if (length < 0)
            break;
        std::vector<wchar_t> wide(length + 1);
        int got = static_cast<int>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(wide.data())));
        if (got < 0)
            break;
        lines.push_back(Utf8(wide.data(), static_cast<size_t>(got)));
    }
    return lines;
}

bool AppWindow::WaitEnabled(int id, DWORD waitMs) const
{
    return WaitFor([&] { return Enabled(id); }, waitMs);
}

bool AppWindow::WaitText(int id, const std::string& text, DWORD waitMs) const
{
    return WaitFor([&] { return Text(id) == text; }, waitMs);
}

void AppWindow::Close() const
{
    PostMessageA(m_wnd, WM_COMMAND, IDCANCEL, 0);
}

std::vector<HWND> VisibleDialogs(DWORD pid)
{
    std::vector<HWND> dialogs;
    HWND wnd = nullptr;
    while ((wnd = FindWindowExA(nullptr, wnd, "#32770", nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(wnd, &owner);
        if (owner == pid && IsWindowVisible(wnd))
            dialogs.push_back(wnd);
    }
    return dialogs;
}

// Waits for a visible dialog of process `pid` that `match` accepts.
static AppWindow WaitForDialogWhere(DWORD pid, const std::function<bool(const AppWindow&)>& match,
                                    DWORD waitMs)
{
    AppWindow found;
    WaitFor(
        [&] {
            for (HWND wnd : VisibleDialogs(pid)) {
                if (match(AppWindow(wnd))) {
                    found = AppWindow(wnd);
                    return true;
                }
            }
            return false;
        },
        waitMs);
    return found;
}

AppWindow WaitForDialog(DWORD pid, const char* captionPrefix, int controlId, DWORD waitMs)
{
    return WaitForDialogWhere(
        pid,
        [&](const AppWindow& window) {
            return window.Caption().compare(0, strlen(captionPrefix), captionPrefix) == 0 &&
                   (controlId == 0 || GetDlgItem(window.Handle(), controlId) != nullptr);
        },
        waitMs);
}

AppWindow WaitForMainDialog(DWORD pid, DWORD waitMs)
{
    return WaitForDialog(pid, "Tarvell", 1022, waitMs);
}

std::string AnswerBox(DWORD pid, DWORD waitMs)
{
    // A message box bears the program's name and shows its text in static
    // 0xFFFF; the main dialog, which can bear the same caption, has Start.
    AppWindow box = WaitForDialogWhere(
        pid,
        [](const AppWindow& window) {
            return window.Caption() == "Tarvell" && GetDlgItem(window.Handle(), 0xFFFF) != nullptr &&
                   GetDlgItem(window.Handle(), 1022) == nullptr;
        },
        waitMs);
    if (!box.Exists())
        return std::string();
    std::string text = box.Text(0xFFFF);
    PostMessageA(box.Handle(), WM_COMMAND, IDOK, 0);
    // Wait for it to go, so that the next box is not taken for this one.
    WaitFor([&] { return !box.Exists(); }, 5000);
    return text;
}

std::string DescribeWindows(DWORD pid)
{
    std::string text;
    HWND wnd = nullptr;
    while ((wnd = FindWindowExA(nullptr, wnd, nullptr, nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(wnd, &owner);
        if (owner != pid)
            continue;
        char className[64] = "";
        GetClassNameA(wnd, className, sizeof className);
        AppWindow window(wnd);
        text += std::string("[") + className + " \"" + window.Caption() + "\"" +
                (IsWindowVisible(wnd) ? " visible" : "") + " text: " + window.Text(0xFFFF) + "] ";
    }
    return text.empty() ? "no windows" : text;
}

std::string TarvellExePath()
{
    // This program is built as <build>\tests\e2e\, the program as <build>\app\.
    char path[MAX_PATH * 2] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string self = path;
    for (int i = 0; i < 3; ++i)
        self.erase(self.find_last_of('\\'));
    return self + "\\app\\Tarvell.exe";
}
