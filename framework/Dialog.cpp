#include "framework/Dialog.h"

#include "framework/MessageBox.h"
#include "framework/MessageMap.h"
#include "framework/Utf8.h"

static bool IsLiveMainWnd(HWND main)
{
    return main != nullptr && ::IsWindow(main);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (control.m_hWnd == nullptr)
        control.SubclassDlgItem(id, *dx->m_pDialog);
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    CWnd control = dx->m_pDialog->GetDlgItem(id);
    if (!dx->m_bSaveAndValidate) {
        control.SetWindowText(value);
        return;
    }
    value = control.GetWindowText();
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal()
{
    HWND previousMain = AfxGetMainWnd();
    HWND owner = nullptr;
    if (m_pParentWnd != nullptr)
        owner = m_pParentWnd->GetSafeHwnd();
    else if (IsLiveMainWnd(previousMain))
        owner = ::GetLastActivePopup(previousMain);
    m_bBecomesMainWnd = owner == nullptr && !IsLiveMainWnd(previousMain);

    INT_PTR result = ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_nIDTemplate), owner,
                                       &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    if (m_bBecomesMainWnd)
        AfxSetMainWnd(previousMain);
    m_bBecomesMainWnd = false;
    return result;
}

void CDialog::EndDialog(int result)
{
    ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate != FALSE);
    DoDataExchange(&dx);
    return TRUE;
}

LRESULT CDialog::Default(UINT message, WPARAM wParam, LPARAM lParam)
{
    UINT outer = m_nMessageInDefault;
    m_nMessageInDefault = message;
    LRESULT result = ::DefDlgProcW(m_hWnd, message, wParam, lParam);
    m_nMessageInDefault = outer;
    return result;
}

const CMessageMap* CDialog::GetMessageMap() const
{
    static const CMessageEntry kEntries[] = {
        OnMessage(WM_INITDIALOG, &HandleInitDialog<CDialog, &CDialog::OnInitDialog>),
        OnCommand(BN_CLICKED, IDOK, &Handle<CDialog, &CDialog::OnOK>),
        OnCommand(BN_CLICKED, IDCANCEL, &Handle<CDialog, &CDialog::OnCancel>),
    };
    static const CMessageMap kMap(kEntries, CWnd::GetMessageMap());
    return &kMap;
}

// The messages whose result a dialog procedure returns itself; for all
// others it returns TRUE and leaves the result in DWLP_MSGRESULT.
static bool ReturnsResultDirectly(UINT message)
{
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

INT_PTR CALLBACK CDialog::DialogProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        CDialog* self = reinterpret_cast<CDialog*>(lParam);
        ::SetWindowLongPtrW(wnd, DWLP_USER, lParam);
        self->m_hWnd = wnd;
        if (self->m_bBecomesMainWnd)
            AfxSetMainWnd(wnd);
    }
    // Null for the few messages (WM_SETFONT, WM_CREATE, ...) before WM_INITDIALOG.
    CDialog* self = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(wnd, DWLP_USER));
    if (self == nullptr)
        return FALSE;
    // The dialog manager asks this procedure first; while it processes a
    // message for Default, the answer is no.
    if (message == self->m_nMessageInDefault)
        return FALSE;

    LRESULT result = 0;
    bool handled = self->RouteMessage(message, wParam, lParam, &result);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(wnd, DWLP_USER, 0);
        self->m_hWnd = nullptr;
    }
    if (!handled)
        return FALSE;
    if (ReturnsResultDirectly(message))
        return result;
    ::SetWindowLongPtrW(wnd, DWLP_MSGRESULT, result);
    return TRUE;
}
