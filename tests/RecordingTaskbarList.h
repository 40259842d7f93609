#pragma once
// A taskbar list that records what a window's button is told. The shell's
// own list shows nothing that a test can read back (and Wine's takes every
// call and shows nothing at all), so the tests that follow a job on the
// button hand the window this one through its list source, and send the
// window the shell's "button created" message themselves.
// The window's thread calls it; the test's thread reads it.
#include <windows.h>

#include <shobjidl.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class RecordingTaskbarList : public ITaskbarList3 {
public:
    struct Call {
        std::string what;  // "init", "state none|normal|error|indeterminate|paused", "value"
        HWND window = nullptr;
        uint64_t done = 0, total = 0;  // of a value
    };

    // For a list source: the list with a reference for the caller.
    ITaskbarList3* Take()
    {
        AddRef();
        return this;
    }
    void FailInit() { m_bFailInit = true; }

    std::vector<Call> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    // The states told, in order ("none", "normal", "error").
    std::vector<std::string> States() const
    {
        std::vector<std::string> states;
        for (const Call& call : Calls()) {
            if (call.what.compare(0, 6, "state ") == 0)
                states.push_back(call.what.substr(6));
        }
        return states;
    }
    std::vector<Call> Values() const
    {
        std::vector<Call> values;
        for (const Call& call : Calls()) {
            if (call.what == "value")
                values.push_back(call);
        }
        return values;
    }
    // References held by others than the test's own object.
    long Held() const { return m_refs - 1; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_ITaskbarList || iid == IID_ITaskbarList2 || iid == IID_ITaskbarList3) {
            *object = static_cast<ITaskbarList3*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_refs); }

    // ITaskbarList
    HRESULT STDMETHODCALLTYPE HrInit() override
    {
        Record({"init"});
        return m_bFailInit ? E_FAIL : S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return Other("AddTab"); }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return Other("DeleteTab"); }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return Other("ActivateTab"); }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return Other("SetActiveAlt"); }
    // ITaskbarList2
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, WINBOOL) override { return Other("MarkFullscreenWindow"); }
    // ITaskbarList3
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND window, ULONGLONG done, ULONGLONG total) override
    {
        Record({"value", window, done, total});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND window, TBPFLAG flags) override
    {
        const char* name = flags == TBPF_NOPROGRESS      ? "none"
                           : flags == TBPF_NORMAL        ? "normal"
                           : flags == TBPF_ERROR         ? "error"
                           : flags == TBPF_INDETERMINATE ? "indeterminate"
                           : flags == TBPF_PAUSED        ? "paused"
                                                         : "?";
        Record({std::string("state ") + name, window});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return Other("RegisterTab"); }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return Other("UnregisterTab"); }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return Other("SetTabOrder"); }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return Other("SetTabActive"); }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return Other("ThumbBarAddButtons"); }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override
    {
        return Other("ThumbBarUpdateButtons");
    }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return Other("ThumbBarSetImageList"); }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return Other("SetOverlayIcon"); }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return Other("SetThumbnailTooltip"); }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return Other("SetThumbnailClip"); }

private:
    void Record(const Call& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }
    // A call that the progress has no business making, recorded so that a
    // test sees it.
    HRESULT Other(const char* name)
    {
        Record({name});
        return S_OK;
    }

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::atomic<long> m_refs{1};
    bool m_bFailInit = false;
};
