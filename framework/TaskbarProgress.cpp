#include "framework/TaskbarProgress.h"

#include <shobjidl.h>

static ITaskbarList3* MakeShellList()
{
    ITaskbarList3* list = nullptr;
    HRESULT made = CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                    reinterpret_cast<void**>(&list));
    return SUCCEEDED(made) ? list : nullptr;
}

CTaskbarProgress::CTaskbarProgress()
{
    // Registered before any window exists that the shell could tell.
    ButtonCreatedMessage();
}

CTaskbarProgress::~CTaskbarProgress()
{
    Detach();
}

UINT CTaskbarProgress::ButtonCreatedMessage()
{
    static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
    return message;
}

void CTaskbarProgress::Attach(HWND window)
{
    m_hWnd = window;
    // An elevated window hears a registered message from the user's shell
    // only when it lets it through.
    ChangeWindowMessageFilterEx(window, ButtonCreatedMessage(), MSGFLT_ALLOW, nullptr);
}

void CTaskbarProgress::OnButtonCreated()
{
    // A button made anew belongs to a new shell: the old list is of no use.
    Detach();
    ITaskbarList3* list = m_source ? m_source() : MakeShellList();
    if (list == nullptr)
        return;
    if (FAILED(list->HrInit())) {
        list->Release();
        return;
    }
    m_pList = list;
    ShowState();
    ShowValue();
}

void CTaskbarProgress::Detach()
{
    if (m_pList != nullptr) {
        m_pList->Release();
        m_pList = nullptr;
    }
}

void CTaskbarProgress::SetState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (state == State::none) {
        m_done = 0;
        m_total = 0;
    }
    ShowState();
    ShowValue();
}

void CTaskbarProgress::SetValue(uint64_t done, uint64_t total)
{
    if (done == m_done && total == m_total)
        return;
    m_done = done;
    m_total = total;
    ShowValue();
}

void CTaskbarProgress::ShowState()
{
    if (m_pList == nullptr || m_hWnd == nullptr)
        return;
    TBPFLAG flag = m_state == State::normal ? TBPF_NORMAL : m_state == State::error ? TBPF_ERROR : TBPF_NOPROGRESS;
    m_pList->SetProgressState(m_hWnd, flag);
}

void CTaskbarProgress::ShowValue()
{
    // A value given with no progress shown would make the bar appear; a
    // total of 0 (no range yet) is no value.
    if (m_pList == nullptr || m_hWnd == nullptr || m_state == State::none || m_total == 0)
        return;
    m_pList->SetProgressValue(m_hWnd, m_done, m_total);
}
