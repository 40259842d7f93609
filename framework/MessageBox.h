#pragma once
#include <windows.h>

// The program's name for captions (UTF-8): its file name without directory or extension.
const char* AfxGetAppName();

// The window that owns message boxes; its last active pop-up owns them when
// one is open. Null until the program's main window is set.
void AfxSetMainWnd(HWND wnd);
HWND AfxGetMainWnd();

// A message box with the program's name as caption; a plain MB_OK box that
// names no icon gets the warning icon.
// `text` is UTF-8.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
