#include "framework/MessageBox.h"

#include <cstring>

#include "framework/MbcsText.h"

static HWND g_mainWnd = nullptr;

void AfxSetMainWnd(HWND wnd) { g_mainWnd = wnd; }
HWND AfxGetMainWnd() { return g_mainWnd; }

const char* AfxGetAppName()
{
    static char name[MAX_PATH];
    if (name[0] == '\0') {
        char path[MAX_PATH] = "";
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        const char* sep = MbcsFindLastOf(path, "\\/:");
        MbcsCopy(name, sizeof name, sep ? sep + 1 : path);
        char* dot = const_cast<char*>(MbcsFindLastOf(name, "."));
        if (dot != nullptr && dot != name)
            *dot = '\0';
    }
    return name;
}

int AfxMessageBox(const char* text, UINT type, UINT /*helpId*/)
{
    if ((type & MB_TYPEMASK) == MB_OK && (type & MB_ICONMASK) == 0)
        type |= MB_ICONWARNING;
    HWND owner = g_mainWnd;
    if (owner != nullptr && IsWindow(owner))
        owner = GetLastActivePopup(owner);
    else
        owner = nullptr;
    return MessageBoxA(owner, text, AfxGetAppName(), type);
}
