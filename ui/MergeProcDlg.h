#pragma once
#include <memory>

#include "framework/Dialog.h"
#include "framework/ListBox.h"
#include "engine/MergeWorker.h"
#include "framework/Thread.h"

class CMergeHost;

// The merge window: it starts the merge worker on `host` and lists its log.
// It owns the worker's thread and can be closed only once it has joined it;
// closing it before asks the worker to stop, and the window goes when the
// worker has ended. The host's prompts have this window as their owner.
class CMergeProcDlg : public CDialog {
public:
    CMergeProcDlg(CWnd* owner, CMergeHost& host);
    // Stops and joins a merge still running, should the window go without
    // its end having come (its prompts refused first, so that the join
    // cannot wait for one).
    ~CMergeProcDlg() override;

    // Appends a formatted line; from the third line on, the list scrolls
    // to its newest. Returns the length of the line.
    int AddLogLine(const char* format, ...);

    // The merge's thread while it runs, else 0.
    DWORD MergeThreadId() const { return m_pMergeThread ? m_pMergeThread->m_nThreadID : 0; }

    // How the merge ended; set by its thread before its end message.
    MergeResult m_result = {MergeOutcome::completed, 0, 0, 0, false, 0, CheckTally()};
    CListBox m_listLog;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    const CMessageMap* GetMessageMap() const override;

private:
    BOOL OnInitDialog();
    void OnOK();
    void OnCancel();
    void OnSize(UINT type, int cx, int cy);
    void OnMergeEnded();
    static UINT MergeThread(LPVOID param);

    CMergeHost& m_host;
    // OnInitDialog has run: the sizes that come before it leave the
    // controls where the template puts them.
    bool m_bInitDone = false;
    // The running merge's thread; null once it has been joined.
    std::unique_ptr<CWinThread> m_pMergeThread;
    bool m_bCloseWhenDone = false;
};
