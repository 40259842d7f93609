#pragma once
// Dialogs of the program's resources seen two ways: the live windows made
// from them, and the template bytes that Windows reads, where a live window
// could hide what the template says.
#include <windows.h>

#include <string>
#include <vector>

#include "framework/Utf8.h"

// A name or ordinal field of a dialog template.
struct NameOrOrdinal {
    WORD ordinal = 0;  // 0: a name (possibly empty)
    std::wstring name;
};

struct TemplateItem {
    DWORD helpId = 0, exStyle = 0, style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    NameOrOrdinal windowClass, title;
};

struct Template {
    bool extended = false;
    WORD dlgVer = 0, signature = 0;
    DWORD helpId = 0, exStyle = 0, style = 0;
    WORD itemCount = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu, windowClass;
    std::wstring title;
    WORD pointSize = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    std::wstring typeface;
    std::vector<TemplateItem> items;
};

// The template of dialog `id` in this process's resources, DLGTEMPLATE or
// DLGTEMPLATEEX; false when there is none or it does not parse.
bool ReadDialogTemplate(int id, Template* t);

// The class a template item names, by name or by one of the predefined
// ordinals; compared without regard to case, as the window manager does.
std::string ItemClass(const NameOrOrdinal& c);

// A dialog procedure that handles nothing, for dialogs made only to be looked at.
INT_PTR CALLBACK DoNothing(HWND, UINT, WPARAM, LPARAM);

std::string AnsiText(HWND wnd);
std::string ClassName(HWND wnd);
