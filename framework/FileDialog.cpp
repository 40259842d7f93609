#include "framework/FileDialog.h"

#include <cstring>

#include "framework/MessageBox.h"
#include "framework/Utf8.h"

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : m_bOpenFileDialog(openFileDialog)
{
    std::wstring name = Wide(fileName);
    if (name.size() >= kFileBufferSize)
        name.clear();
    std::memcpy(m_szFile, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    if (filter != nullptr) {
        // Pairs of texts ended by '\0', the whole ended by a second '\0'.
        const char* p = filter;
        while (*p != '\0') {
            m_strFilter += Wide(p);
            m_strFilter += L'\0';
            p += std::strlen(p) + 1;
        }
        m_strFilter += L'\0';
    }
    if (defaultExt != nullptr)
        m_strDefaultExt = Wide(defaultExt);
    std::memset(&m_ofn, 0, sizeof m_ofn);
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.hwndOwner = parent ? parent->GetSafeHwnd() : nullptr;
    m_ofn.lpstrFile = m_szFile;
    m_ofn.nMaxFile = kFileBufferSize;
    m_ofn.lpstrFilter = filter != nullptr ? m_strFilter.c_str() : nullptr;
    m_ofn.lpstrDefExt = defaultExt != nullptr ? m_strDefaultExt.c_str() : nullptr;
    m_ofn.Flags = flags;
}

INT_PTR CFileDialog::DoModal()
{
    // Without a parent, the program's main window owns the dialog, as it
    // owns message boxes.
    HWND given = m_ofn.hwndOwner;
    HWND main = AfxGetMainWnd();
    if (given == nullptr && main != nullptr && IsWindow(main))
        m_ofn.hwndOwner = GetLastActivePopup(main);
    BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
    m_ofn.hwndOwner = given;
    return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    return CString(Utf8(m_szFile));
}
