#pragma once
#include "framework/Dialog.h"
#include "framework/MessageMap.h"

// Asks what to do with an output that already holds data: Overwrite
// (1033), Append (3) or Cancel, which has the focus.
class CFileExistDlg : public CDialog {
public:
    explicit CFileExistDlg(CWnd* owner);

    char m_szText[2048];

protected:
    BOOL OnInitDialog() override;
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void OnOverwrite();
    void OnAppend();
    static const CMessageEntry<CFileExistDlg> kMessageMap[];
};
