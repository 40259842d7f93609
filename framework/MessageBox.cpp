#include "framework/MessageBox.h"

#include <string>

#include "framework/Path.h"
#include "framework/Utf8.h"
#include "framework/WinApp.h"
#include "framework/Wnd.h"

static HWND g_mainWnd = nullptr;

void AfxSetMainWnd(HWND wnd) { g_mainWnd = wnd; }

// The window a dialog registered while it runs, else the application's main
// window once that has a window.
HWND AfxGetMainWnd()
{
    if (g_mainWnd != nullptr)
        return g_mainWnd;
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd != nullptr)
        return app->m_pMainWnd->m_hWnd;
    return nullptr;
}

const char* AfxGetAppName()
{
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pszAppName != nullptr)
        return app->m_pszAppName;
    static const std::string name = WithoutExtension(NamePart(AfxModuleFileName()));
    return name.c_str();
}

int AfxMessageBox(const char* text, UINT type, UINT /*helpId*/)
{
    if ((type & MB_TYPEMASK) == MB_OK && (type & MB_ICONMASK) == 0)
        type |= MB_ICONWARNING;
    HWND owner = AfxGetMainWnd();
    if (owner != nullptr && IsWindow(owner))
        owner = GetLastActivePopup(owner);
    else
        owner = nullptr;
    return MessageBoxW(owner, Wide(text).c_str(), Wide(AfxGetAppName()).c_str(), type);
}
