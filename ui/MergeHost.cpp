#include "ui/MergeHost.h"

#include "framework/MessageBox.h"
#include "framework/Utf8.h"
#include "res/resource.h"
#include "ui/FileExistDlg.h"
#include "ui/MergeProcDlg.h"
#include "ui/NextPieceDlg.h"

void CMergeHost::SetWindow(CMergeProcDlg* window)
{
    m_pWindow = window;
    m_link.SetLogWindow([window](const std::string& line) { window->AddLogLine("%s", line.c_str()); });
}

IMergeHost::FileExistsAnswer CMergeHost::AskFileExists(const char* text)
{
    INT_PTR result = IDCANCEL;
    m_link.Ask([&] {
        CFileExistDlg prompt(m_pWindow);
        Utf8Copy(prompt.m_szQuestion, sizeof prompt.m_szQuestion, text);
        result = prompt.DoModal();
    });
    if (result == IDC_OVERWRITE)
        return FileExistsAnswer::overwrite;
    if (result == IDC_APPEND)
        return FileExistsAnswer::append;
    return FileExistsAnswer::cancel;
}

IMergeHost::DiskFullAnswer CMergeHost::AskDiskFull(const char* text)
{
    int result = IDABORT;
    m_link.Ask([&] { result = AfxMessageBox(text, MB_ABORTRETRYIGNORE | MB_ICONWARNING); });
    switch (result) {
    case IDRETRY:
        return DiskFullAnswer::retry;
    case IDIGNORE:
        return DiskFullAnswer::ignore;
    default:
        return DiskFullAnswer::abort;
    }
}

bool CMergeHost::AskNextPiece(std::string& path)
{
    bool confirmed = false;
    m_link.Ask([&] {
        CNextPieceDlg prompt(m_pWindow);
        prompt.m_strPath = path;
        if (prompt.DoModal() != IDOK)
            return;
        path = prompt.m_strPath.str();
        confirmed = true;
    });
    return confirmed;
}
