#pragma once
#include <string>

// A text of the dialogs, in UTF-8 (see Utf8.h).
class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(const std::string& text) : m_text(text) {}
    CString& operator=(const char* text)
    {
        m_text = text ? text : "";
        return *this;
    }
    operator const char*() const { return m_text.c_str(); }
    const char* GetString() const { return m_text.c_str(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    bool operator==(const char* text) const { return m_text == (text ? text : ""); }
    const std::string& str() const { return m_text; }

private:
    std::string m_text;
};
