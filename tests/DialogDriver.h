#pragma once
// Drives a modal dialog as a user would: the dialog runs on a thread of its
// own, and the test sends it the messages that typing, clicking and dropping
// send, then reads back what the user would see.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/DialogView.h"
#include "tests/OwnWindows.h"

// Polls `condition` every 10 ms until it holds or `waitMs` have passed.
inline bool WaitUntil(const std::function<bool()>& condition, DWORD waitMs = 30000)
{
    for (DWORD waited = 0; waited <= waitMs; waited += 10) {
        if (condition())
            return true;
        Sleep(10);
    }
    return condition();
}

class DialogDriver : public DialogView {
public:
    // `run` makes and runs the dialog on the dialog thread and returns when
    // it has ended; `find` tells the dialog's window once it exists.
    DialogDriver(std::function<void()> run, std::function<HWND()> find);
    ~DialogDriver();  // closes the dialog if it is still up, and waits for it

    HWND Dialog() const { return m_wnd; }
    bool Ended(DWORD waitMs = 10000);

    int ProgressPos() const;
    // WM_DROPFILES with a drop of `paths` on control `id`.
    void Drop(int id, const std::vector<std::string>& paths) const;
    // The same on any window, such as a prompt's field.
    static void DropFiles(HWND target, const std::vector<std::string>& paths);

    // Waits for a message box of this process with `caption`, gives its
    // text and presses its OK (or only) button; empty when none came.
    static std::string AnswerBox(const char* caption, DWORD waitMs = 10000);

private:
    static DWORD WINAPI Run(LPVOID self);
    std::function<void()> m_run;
    HANDLE m_thread = nullptr;
};
