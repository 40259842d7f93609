#include "framework/WinApp.h"

#include <objbase.h>

#include <vector>

#include "framework/Path.h"
#include "framework/Utf8.h"

static CWinApp* g_app = nullptr;

CWinApp* AfxGetApp() { return g_app; }

CWinApp::CWinApp(const char* appName) : m_pszConstructorAppName(appName)
{
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run()
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    ExitInstance();
    return static_cast<int>(msg.wParam);
}

int CWinApp::ExitInstance() { return 0; }

std::string AfxModuleFileName()
{
    // A buffer that the path fills is too small: the system cuts it short.
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
        std::vector<wchar_t> path(size);
        DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0)
            return std::string();
        if (length < size)
            return Utf8(path.data(), length);
    }
    return std::string();
}

const char* AfxSkipProgramName(const char* commandLine)
{
    const char* p = commandLine;
    if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"')
            ++p;
        if (*p == '"')
            ++p;
    } else {
        while (*p != '\0' && *p != ' ' && *p != '\t')
            ++p;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

void CWinApp::InitFromProcess(HINSTANCE instance, int showCommand)
{
    m_hInstance = instance;
    m_nCmdShow = showCommand;
    // The wide command line: every name arrives as the user gave it.
    m_strCmdLine = AfxSkipProgramName(Utf8(GetCommandLineW()).c_str());
    m_lpCmdLine = m_strCmdLine.c_str();

    m_strModulePath = AfxModuleFileName();
    m_strExeName = WithoutExtension(NamePart(m_strModulePath));
    m_strProgramDir = DirectoryPart(m_strModulePath);

    m_pszModulePath = m_strModulePath.c_str();
    m_pszExeName = m_strExeName.c_str();
    m_pszProgramDir = m_strProgramDir.c_str();
    m_pszAppName = m_pszConstructorAppName != nullptr ? m_pszConstructorAppName : m_pszExeName;
}

int AfxWinMain(HINSTANCE instance, int showCommand)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return -1;
    // The user-interface thread is this one, and the shell's choosers that
    // it shows (the folder browser's new style above all) need COM in a
    // single-threaded apartment here. A thread already in another
    // apartment stays in it, and is not uninitialised.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    app->InitFromProcess(instance, showCommand);
    int status = app->InitInstance() ? app->Run() : app->ExitInstance();
    if (SUCCEEDED(com))
        CoUninitialize();
    return status;
}

// In the same file as the application object's constructor, so that a
// program that defines an application object links this entry point too.
// The wide entry (the program links with -municode), so that the C runtime
// never makes an ANSI copy of the command line.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand)
{
    return AfxWinMain(instance, showCommand);
}
