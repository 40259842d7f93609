#pragma once
#include "framework/Dialog.h"

// Asks what to do with an output that already holds data: Overwrite
// (1033), Append (3) or Cancel, which has the focus.
class CFileExistDlg : public CDialog {
public:
    explicit CFileExistDlg(CWnd* owner);

    char m_szQuestion[2048];  // the question it shows, UTF-8

protected:
    const CMessageMap* GetMessageMap() const override;

private:
    BOOL OnInitDialog();
    void OnOverwrite();
    void OnAppend();
};
