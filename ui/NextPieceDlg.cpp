#include "ui/NextPieceDlg.h"

#include "framework/Path.h"
#include "res/resource.h"

CNextPieceDlg::CNextPieceDlg(CWnd* owner) : CDialog(IDD_NEXT_PIECE, owner) {}

void CNextPieceDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_NEXT_PATH, m_editPath);
    if (!dx->m_bSaveAndValidate)
        m_editPath.SetLimitText(kMaxPathUnits);
    DDX_Text(dx, IDC_NEXT_PATH, m_strPath);
}
