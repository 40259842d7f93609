#include "ui/MergeProcDlg.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/MergeWorker.h"
#include "framework/MessageMap.h"
#include "framework/Thread.h"
#include "res/resource.h"
#include "ui/MergeHost.h"

namespace {
// Posted by the merge's thread as its very last act: the thread is ending,
// and the window joins it.
const UINT WM_MERGE_ENDED = WM_APP + 2;
}  // namespace

CMergeProcDlg::CMergeProcDlg(CWnd* owner, CMergeHost& host) : CDialog(IDD_MERGE_PROGRESS, owner), m_host(host) {}

CMergeProcDlg::~CMergeProcDlg()
{
    if (m_pMergeThread) {
        m_host.Link().Close();
        m_pMergeThread->Join();
    }
}

const CMessageMap* CMergeProcDlg::GetMessageMap() const
{
    static const CMessageEntry kEntries[] = {
        OnMessage(WM_INITDIALOG, &HandleInitDialog<CMergeProcDlg, &CMergeProcDlg::OnInitDialog>),
        OnCommand(BN_CLICKED, IDOK, &Handle<CMergeProcDlg, &CMergeProcDlg::OnOK>),
        OnCommand(BN_CLICKED, IDCANCEL, &Handle<CMergeProcDlg, &CMergeProcDlg::OnCancel>),
        OnMessage(WM_SIZE, &HandleSize<CMergeProcDlg, &CMergeProcDlg::OnSize>),
        OnMessage(WM_MERGE_ENDED, &Handle<CMergeProcDlg, &CMergeProcDlg::OnMergeEnded>),
    };
    static const CMessageMap kMap(kEntries, CDialog::GetMessageMap());
    return &kMap;
}

void CMergeProcDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LOG, m_listLog);
}

BOOL CMergeProcDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetDlgItem(IDOK).EnableWindow(FALSE);
    // Shown before the worker starts: the dialog manager would show it only
    // when its thread first finds nothing to do, and the repaints of the
    // progress that a merge reports can put that off until the merge has
    // ended. The log is seen from the start, and the prompts have an owner
    // on the screen.
    ShowWindow(SW_SHOW);
    m_host.SetWindow(this);
    m_pMergeThread = AfxBeginThread(MergeThread, this);
    if (!m_pMergeThread)
        GetDlgItem(IDOK).EnableWindow(TRUE);
    m_bInitDone = true;
    return TRUE;
}

UINT CMergeProcDlg::MergeThread(LPVOID param)
{
    CMergeProcDlg* dialog = static_cast<CMergeProcDlg*>(param);
    // Whatever the merge meets, the window hears that the thread ends.
    try {
        dialog->m_result = RunMerge(dialog->m_host);
    } catch (...) {
        dialog->m_result.outcome = MergeOutcome::fileError;
    }
    // The thread's last use of the window; nothing follows but its return.
    ::PostMessageW(dialog->m_hWnd, WM_MERGE_ENDED, 0, 0);
    return 0;
}

void CMergeProcDlg::OnMergeEnded()
{
    if (!m_pMergeThread)
        return;
    m_pMergeThread->Join();
    m_pMergeThread.reset();
    // What the merge reported last is shown before the window says it has
    // ended; a check that failed keeps the taskbar button red.
    m_host.Link().ShowProgress();
    m_host.Link().Ended(m_result.failedChecks > 0);
    GetDlgItem(IDOK).EnableWindow(TRUE);
    if (m_bCloseWhenDone)
        EndDialog(IDCANCEL);
}

void CMergeProcDlg::OnOK()
{
    if (!m_pMergeThread)
        CDialog::OnOK();
}

void CMergeProcDlg::OnCancel()
{
    if (m_pMergeThread) {
        m_host.Link().RequestStop();
        m_bCloseWhenDone = true;
        return;
    }
    CDialog::OnCancel();
}

int CMergeProcDlg::AddLogLine(const char* format, ...)
{
    // Any length: a line names paths as long as Windows holds.
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(&line[0], line.size() + 1, format, again);
    va_end(again);
    m_listLog.AddString(line.c_str());
    int count = m_listLog.GetCount();
    if (count > 2)
        m_listLog.SetTopIndex(count - 1);
    return length;
}

void CMergeProcDlg::OnSize(UINT type, int cx, int cy)
{
    Default(WM_SIZE, type, MAKELPARAM(cx, cy));
    if (!m_bInitDone || type != SIZE_RESTORED)
        return;
    // A window made smaller than the margins gives sizes of 0, not below.
    auto atLeast0 = [](int n) { return n > 0 ? n : 0; };
    GetDlgItem(IDC_LOG).MoveWindow(10, 10, atLeast0(cx - 20), atLeast0(cy - 54), FALSE);
    GetDlgItem(IDOK).MoveWindow(cx - 170, cy - 30, 75, 21, FALSE);
    GetDlgItem(IDCANCEL).MoveWindow(cx - 85, cy - 30, 75, 21, FALSE);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
