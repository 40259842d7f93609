#include "ui/JobProgress.h"

#include <utility>

void CJobProgress::Changed(std::unique_lock<std::mutex>& lock)
{
    if (m_bTold)
        return;
    m_bTold = true;
    lock.unlock();
    // A window that could not be told is told with the next change.
    if (m_changed && !m_changed()) {
        lock.lock();
        m_bTold = false;
    }
}

void CJobProgress::SetStatusText(const std::string& text)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changes.statusChanged = true;
    m_changes.status = text;
    Changed(lock);
}

void CJobProgress::SetRange(int maximum)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changes.bar.push_back({BarChange::Kind::range, maximum});
    Changed(lock);
}

void CJobProgress::SetPos(int position)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    std::vector<BarChange>& bar = m_changes.bar;
    while (!bar.empty() && bar.back().kind != BarChange::Kind::range)
        bar.pop_back();
    bar.push_back({BarChange::Kind::position, position});
    Changed(lock);
}

void CJobProgress::StepIt()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    std::vector<BarChange>& bar = m_changes.bar;
    if (!bar.empty() && bar.back().kind == BarChange::Kind::steps)
        ++bar.back().value;
    else
        bar.push_back({BarChange::Kind::steps, 1});
    Changed(lock);
}

void CJobProgress::AddLogLine(const std::string& line)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changes.logLines.push_back(line);
    Changed(lock);
}

CJobProgress::Changes CJobProgress::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Changes taken = std::move(m_changes);
    m_changes = Changes();
    m_bTold = false;
    return taken;
}
