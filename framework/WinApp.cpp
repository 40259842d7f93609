#include "framework/WinApp.h"

#include <objbase.h>

#include <cstring>

#include "framework/MbcsText.h"

static CWinApp* g_app = nullptr;

CWinApp* AfxGetApp() { return g_app; }

CWinApp::CWinApp(const char* appName) : m_pszGivenName(appName)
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
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    ExitInstance();
    return static_cast<int>(msg.wParam);
}

int CWinApp::ExitInstance() { return 0; }

void AfxExeNameOf(const char* path, char* name, size_t size)
{
    const char* sep = MbcsFindLastOf(path, "\\/:");
    MbcsCopy(name, size, sep ? sep + 1 : path);
    char* dot = const_cast<char*>(MbcsFindLastOf(name, "."));
    if (dot != nullptr && dot != name)
        *dot = '\0';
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
    m_lpCmdLine = AfxSkipProgramName(GetCommandLineA());

    DWORD length = GetModuleFileNameA(nullptr, m_szModulePath, sizeof m_szModulePath);
    if (length == 0 || length >= sizeof m_szModulePath)
        m_szModulePath[0] = '\0';
    AfxExeNameOf(m_szModulePath, m_szExeName, sizeof m_szExeName);
    const char* sep = MbcsFindLastOf(m_szModulePath, "\\/:");
    size_t dirLength = sep != nullptr ? static_cast<size_t>(sep + 1 - m_szModulePath) : 0;
    memcpy(m_szProgramDir, m_szModulePath, dirLength);
    m_szProgramDir[dirLength] = '\0';

    m_pszModulePath = m_szModulePath;
    m_pszExeName = m_szExeName;
    m_pszProgramDir = m_szProgramDir;
    m_pszAppName = m_pszGivenName != nullptr ? m_pszGivenName : m_szExeName;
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
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    return AfxWinMain(instance, showCommand);
}
