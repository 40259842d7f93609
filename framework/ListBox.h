#pragma once
#include <string>
#include <vector>

#include "framework/Utf8.h"
#include "framework/Wnd.h"

// A list box; its lines are UTF-8 here.
class CListBox : public CWnd {
public:
    int AddString(const char* text)
    {
        std::wstring wide = Wide(text);
        return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str())));
    }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
    int SetTopIndex(int index) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, index)); }
    // In UTF-16 units.
    int GetTextLen(int index) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, index)); }
    std::string GetText(int index) const
    {
        int length = GetTextLen(index);
        if (length < 0)
            return std::string();
        std::vector<wchar_t> text(static_cast<size_t>(length) + 1);
        int got = static_cast<int>(SendMessage(LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data())));
        return Utf8(text.data(), static_cast<size_t>(got > 0 ? got : 0));
    }
};
