#include "framework/FileDialog.h"

#include <cstring>

#include "framework/MbcsText.h"
#include "framework/MessageBox.h"

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : m_bOpenFileDialog(openFileDialog)
{
    MbcsCopy(m_szFile, sizeof m_szFile, fileName ? fileName : "");
    std::memset(&m_ofn, 0, sizeof m_ofn);
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.hwndOwner = parent ? parent->GetSafeHwnd() : nullptr;
    m_ofn.lpstrFile = m_szFile;
    m_ofn.nMaxFile = sizeof m_szFile;
    m_ofn.lpstrFilter = filter;
    m_ofn.lpstrDefExt = defaultExt;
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
    BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
    m_ofn.hwndOwner = given;
    return chosen ? IDOK : IDCANCEL;
}
