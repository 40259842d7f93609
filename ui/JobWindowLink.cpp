#include "ui/JobWindowLink.h"

#include "framework/MessageBox.h"

CJobWindowLink::CJobWindowLink(CStatic& statusLine, CProgressCtrl& bar)
    : m_statusLine(statusLine), m_bar(bar), m_progress([this] { return m_calls.Post([this] { ShowProgress(); }); })
{
}

void CJobWindowLink::ShowMessageBox(const char* text, IJobHost::MessageKind kind)
{
    Ask([&] { AfxMessageBox(text, kind == IJobHost::MessageKind::done ? MB_ICONINFORMATION : MB_OK); });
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
    if (m_showLogLine) {
        for (const std::string& line : changes.logLines)
            m_showLogLine(line);
    }
}

void CJobWindowLink::Close()
{
    m_bStopRequested = true;
    m_calls.Close();
}
