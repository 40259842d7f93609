#pragma once
#include <cstdint>
// What a job (split, merge or check) reports to the window or console that
// runs it, in types of its own: the host translates them into boxes,
// buttons and lines. Every text is UTF-8.
//
// Every call of this interface and of those built on it (ISplitHost,
// IMergeHost, IVerifyHost, IDigestHost) comes from the job's own thread,
// the one that runs RunSplit, RunMerge, RunVerify or RunDigests. The job
// touches no window: a host that owns windows keeps what is reported for
// its window's thread to show, and runs each box and prompt on that
// thread while the job waits for the answer.
class IJobHost {
public:
    // What a message is: a report of what went wrong (the job's ending when
    // it stops there), or the news that a job is done.
    enum class MessageKind { report, done };

    virtual void SetStatusText(const char* text) = 0;
    // The progress bar runs from 0 to `maximum` (at most 65535).
    virtual void SetProgressRange(int maximum) = 0;
    virtual void SetProgressPos(int position) = 0;
    // The bytes read so far of the `total` the job will read (0 when it
    // cannot know), after every block: a console shows them with the speed
    // and the time left.
    virtual void SetBytesDone(uint64_t done, uint64_t total) = 0;
    // A message the user must see; it returns once it has been seen.
    virtual void ShowMessageBox(const char* text, MessageKind kind) = 0;
    // The job's last call. A window host recalculates its figures on its
    // own thread once the worker has ended, not here.
    virtual void OnJobEnded() = 0;
    // True once the user has asked the job to stop (the window is closing).
    virtual bool IsStopRequested() = 0;

protected:
    ~IJobHost() {}
};
