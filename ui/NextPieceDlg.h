#pragma once
#include "framework/Dialog.h"
#include "framework/String.h"
#include "ui/DropEdit.h"

// Asks for a missing piece: the path shown can be confirmed, edited or
// replaced by a dropped file. IDOK with the path in m_strPath, or IDCANCEL
// with m_strPath as it was.
class CNextPieceDlg : public CDialog {
public:
    explicit CNextPieceDlg(CWnd* owner);

    CDropEdit m_editPath;
    CString m_strPath;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
