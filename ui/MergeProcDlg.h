#pragma once
#include "framework/Dialog.h"
#include "framework/ListBox.h"
#include "framework/MessageMap.h"

class CSplitterDlg;

// The merge window: it starts the merge worker and lists its log. It can be
// closed only once the worker has ended; closing it before asks the worker
// to stop, and the window goes when the worker has.
class CMergeProcDlg : public CDialog {
public:
    explicit CMergeProcDlg(CWnd* owner);

    // Appends a formatted line; from the third line on, the list scrolls
    // to its newest. Returns the length of the line.
    int AddLogLine(const char* format, ...);

    bool m_bReady = false;
    CSplitterDlg* m_pMain = nullptr;
    CListBox m_listLog;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void OnSize(UINT type, int cx, int cy);
    void OnMergeEnded();
    static UINT MergeThread(LPVOID param);

    static const CMessageEntry<CMergeProcDlg> kMessageMap[];
    bool m_bRunning = false;
    bool m_bCloseWhenDone = false;
};
