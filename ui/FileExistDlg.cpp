#include "ui/FileExistDlg.h"

#include "framework/MessageMap.h"
#include "res/resource.h"

CFileExistDlg::CFileExistDlg(CWnd* owner) : CDialog(IDD_FILE_EXIST, owner)
{
    m_szQuestion[0] = '\0';
}

const CMessageMap* CFileExistDlg::GetMessageMap() const
{
    static const CMessageEntry kEntries[] = {
        OnMessage(WM_INITDIALOG, &HandleInitDialog<CFileExistDlg, &CFileExistDlg::OnInitDialog>),
        OnCommand(BN_CLICKED, IDC_OVERWRITE, &Handle<CFileExistDlg, &CFileExistDlg::OnOverwrite>),
        OnCommand(BN_CLICKED, IDC_APPEND, &Handle<CFileExistDlg, &CFileExistDlg::OnAppend>),
    };
    static const CMessageMap kMap(kEntries, CDialog::GetMessageMap());
    return &kMap;
}

BOOL CFileExistDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetDlgItem(IDC_EXIST_TEXT).SetWindowText(m_szQuestion);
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
