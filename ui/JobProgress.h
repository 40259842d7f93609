#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// What a job has reported for its window since the window last looked: the
// status line, the progress bar, the log's new lines. The job's thread
// writes it; the window's thread takes the changes and shows them. The
// first change after a Take calls `changed` (on the job's thread), so that
// a window is told once for any number of changes that come before it looks.
class CJobProgress {
public:
    // One step of the progress bar, in the order the job asked for them.
    // A position drops the positions and steps before it (back to the last
    // range); steps in a row add up.
    struct BarChange {
        enum class Kind { range, position, steps } kind;
        int value;  // the range's maximum, the position, or the number of steps
        bool operator==(const BarChange& other) const { return kind == other.kind && value == other.value; }
    };
    struct Changes {
        bool statusChanged = false;
        std::string status;
        std::vector<BarChange> bar;
        std::vector<std::string> logLines;
        bool Empty() const { return !statusChanged && bar.empty() && logLines.empty(); }
    };

    // `changed` returns false when the window could not be told.
    explicit CJobProgress(std::function<bool()> changed) : m_changed(std::move(changed)) {}

    // On the job's thread.
    void SetStatusText(const std::string& text);
    void SetRange(int maximum);
    void SetPos(int position);
    void StepIt();
    void AddLogLine(const std::string& line);

    // On the window's thread: what changed since the last Take, in order.
    Changes Take();

private:
    // Under the lock: the change has been recorded; tells the window once.
    void Changed(std::unique_lock<std::mutex>& lock);

    std::function<bool()> m_changed;
    std::mutex m_mutex;
    Changes m_changes;
    bool m_bTold = false;  // `changed` was called since the last Take
};
