#pragma once
#include <windows.h>

#include <string>

class CWnd;

// The program's one application object. The framework's entry point fills
// the members below from the process, then calls InitInstance; an object
// whose InitInstance returns FALSE ends the process without a message loop.
// Every text is UTF-8.
class CWinApp {
public:
    // Without a name, the application's name is the program file's name
    // without its extension.
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance();
    // The message loop, for an application that has a main window of its own.
    virtual int Run();
    // The process's exit status.
    virtual int ExitInstance();

    HINSTANCE m_hInstance = nullptr;
    // The argument text: the command line after the program's own name and
    // the blanks that follow it, unchanged.
    const char* m_lpCmdLine = "";
    int m_nCmdShow = SW_SHOWNORMAL;
    const char* m_pszAppName = nullptr;
    // The program file's name without directory and extension.
    const char* m_pszExeName = nullptr;
    // The program file's full path, as the system gives it.
    const char* m_pszModulePath = nullptr;
    // The program file's directory, with its trailing separator.
    const char* m_pszProgramDir = nullptr;
    // The window that owns message boxes (see AfxGetMainWnd).
    CWnd* m_pMainWnd = nullptr;

    // Fills the members above from the running process; the entry point
    // calls it before InitInstance.
    void InitFromProcess(HINSTANCE instance, int showCommand);

private:
    std::string m_strCmdLine, m_strModulePath, m_strExeName, m_strProgramDir;
    const char* m_pszConstructorAppName = nullptr;  // the name given to the constructor, or null
};

CWinApp* AfxGetApp();

// The program file's full path, however long; empty when the system gives none.
std::string AfxModuleFileName();

// The argument text of a command line: what follows the program's name
// (quoted or not) and the blanks after it.
const char* AfxSkipProgramName(const char* commandLine);

// The framework's entry: runs the application object, on the calling thread
// in a single-threaded COM apartment. wWinMain calls it.
int AfxWinMain(HINSTANCE instance, int showCommand);
