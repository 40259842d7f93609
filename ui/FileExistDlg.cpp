#include "ui/FileExistDlg.h"

#include "res/resource.h"

const CMessageEntry<CFileExistDlg> CFileExistDlg::kMessageMap[] = {
    OnCommand(BN_CLICKED, IDC_OVERWRITE, &Handle<CFileExistDlg, &CFileExistDlg::OnOverwrite>),
    OnCommand(BN_CLICKED, IDC_APPEND, &Handle<CFileExistDlg, &CFileExistDlg::OnAppend>),
};

CFileExistDlg::CFileExistDlg(CWnd* owner) : CDialog(IDD_FILE_EXIST, owner)
{
    m_szText[0] = '\0';
}

bool CFileExistDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return DispatchMessageMap(*this, kMessageMap, message, wParam, lParam, result) ||
           CDialog::OnWndMsg(message, wParam, lParam, result);
}

BOOL CFileExistDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetDlgItem(IDC_EXIST_TEXT).SetWindowText(m_szText);
    return TRUE;
}

void CFileExistDlg::OnOverwrite()
{
    EndDialog(IDC_OVERWRITE);
}

void CFileExistDlg::OnAppend()
{
    EndDialog(IDC_APPEND);
}
