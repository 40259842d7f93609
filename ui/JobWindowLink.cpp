#include "ui/JobWindowLink.h"

#include "framework/MessageBox.h"

CJobWindowLink::CJobWindowLink(CStatic& statusLine, CProgressCtrl& bar, CTaskbarProgress& taskbar)
    : m_statusLine(statusLine),
      m_bar(bar),
      m_taskbar(taskbar),
      m_progress([this] { return m_calls.Post([this] { ShowProgress(); }); })
{
    m_taskbar.SetState(CTaskbarProgress::State::normal);
}

void CJobWindowLink::ShowMessageBox(const char* text, IJobHost::MessageKind kind)
{
    Ask([&] {
        bool done = kind == IJobHost::MessageKind::done;
        if (!done) {
            m_bReported = true;
            m_taskbar.SetState(CTaskbarProgress::State::error);
        }
        AfxMessageBox(text, done ? MB_ICONINFORMATION : MB_OK);
    });
}

bool CJobWindowLink::Ask(const std::function<void()>& ask)
{
    return m_calls.Run([&] {
        ShowProgress();
        ask();
    });
}

void CJobWindowLink::ShowProgress()
{
    CJobProgress::Changes changes = m_progress.Take();
    if (changes.statusChanged)
        m_statusLine.SetWindowText(changes.status.c_str());
    for (const CJobProgress::BarChange& change : changes.bar) {
        switch (change.kind) {
        case CJobProgress::BarChange::Kind::range:
            m_bar.SetRange(0, change.value);
            m_bar.SetStep(1);
            break;
        case CJobProgress::BarChange::Kind::position:
            m_bar.SetPos(change.value);
            break;
        case CJobProgress::BarChange::Kind::steps:
            for (int n = 0; n < change.value; ++n)
                m_bar.StepIt();
            break;
        }
    }
    if (!changes.bar.empty())
        m_taskbar.SetValue(static_cast<uint64_t>(m_bar.GetPos()), static_cast<uint64_t>(m_bar.GetRangeUpper()));
    if (m_showLogLine) {
        for (const std::string& line : changes.logLines)
            m_showLogLine(line);
    }
}

void CJobWindowLink::Ended(bool failed)
{
    bool red = failed || m_bReported;
    m_taskbar.SetState(red ? CTaskbarProgress::State::error : CTaskbarProgress::State::none);
}

void CJobWindowLink::Close()
{
    m_bStopRequested = true;
    m_calls.Close();
}
