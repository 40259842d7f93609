#pragma once
#include <windows.h>

#include <commdlg.h>

#include <string>

#include "framework/String.h"
#include "framework/Wnd.h"

// The common dialog that chooses a file to open (or to save). `filter` is in
// OPENFILENAME's form: pairs of a description and a pattern, each ended by
// '\0', the whole ended by a second '\0'. m_ofn is filled by the
// constructor (texts in UTF-8); the caller may change it (add Flags) before DoModal. Without
// a parent, the main window (AfxGetMainWnd) owns the dialog.
class CFileDialog {
public:
    CFileDialog(BOOL openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;
    // IDOK when a file was chosen, IDCANCEL otherwise.
    INT_PTR DoModal();
    CString GetPathName() const;

    OPENFILENAMEW m_ofn;

private:
    BOOL m_bOpenFileDialog;
    // Room for any path the system has: one longer than the program takes
    // reaches the field whole, where it is refused with its message.
    enum { kFileBufferSize = 32768 };
    wchar_t m_szFile[kFileBufferSize];
    std::wstring m_strDefaultExt, m_strFilter;
};
