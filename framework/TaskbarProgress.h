#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>

struct ITaskbarList3;

// The progress that a top-level window shows on its taskbar button, where
// the shell offers it (ITaskbarList3: Windows 7 and later). The shell says
// that the button exists, and again whenever it makes it anew (after
// Explorer restarts), with ButtonCreatedMessage(); only then is the taskbar
// list taken. Until that message, and for good when the list cannot be
// made, the calls below only keep what the button is to show: nothing is
// shown and nothing fails.
// Every call on the window's own thread, in a COM apartment (the
// framework's entry point puts the user-interface thread in one).
class CTaskbarProgress {
public:
    enum class State { none, normal, error };
    // Gives a taskbar list with a reference for this object, or null. The
    // shell's is made by default; a test that observes the button's calls
    // gives its own.
    using ListSource = std::function<ITaskbarList3*()>;

    CTaskbarProgress();
    ~CTaskbarProgress();
    CTaskbarProgress(const CTaskbarProgress&) = delete;
    CTaskbarProgress& operator=(const CTaskbarProgress&) = delete;

    // The registered "TaskbarButtonCreated" message, the same in every process.
    static UINT ButtonCreatedMessage();

    // The window whose button shows the progress, once it exists (at
    // WM_INITDIALOG, say); it lets the shell's message through to a
    // program that runs elevated.
    void Attach(HWND window);
    // On ButtonCreatedMessage: takes the taskbar list anew and shows on the
    // button what was set before.
    void OnButtonCreated();
    // The window is going: the list is let go.
    void Detach();

    // Normal and error show the value; none shows nothing and forgets it.
    void SetState(State state);
    // `done` of `total`; a total of 0 shows no value (an empty bar).
    void SetValue(uint64_t done, uint64_t total);
    State GetState() const { return m_state; }
    // The button is told (a taskbar list was taken).
    bool HasList() const { return m_pList != nullptr; }

    void SetListSource(ListSource source) { m_source = std::move(source); }

private:
    void ShowState();
    void ShowValue();

    HWND m_hWnd = nullptr;
    ITaskbarList3* m_pList = nullptr;
    ListSource m_source;
    State m_state = State::none;
    uint64_t m_done = 0;
    uint64_t m_total = 0;
};
