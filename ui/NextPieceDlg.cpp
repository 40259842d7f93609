#include "ui/NextPieceDlg.h"

#include "res/resource.h"

CNextPieceDlg::CNextPieceDlg(CWnd* owner) : CDialog(IDD_NEXT_PIECE, owner) {}

void CNextPieceDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_NEXT_PATH, m_editPath);
    DDX_Text(dx, IDC_NEXT_PATH, m_strPath);
}
