#pragma once
#include <windows.h>

#include "framework/String.h"
#include "framework/Wnd.h"

class CDialog;

// What DoDataExchange is asked to do: fill the controls from the members, or
// the members from the controls.
class CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CDialog* m_pDlgWnd;
    bool m_bSaveAndValidate;
};

// Binds `control` to the dialog's control `id`, subclassing it (once).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// Copies the text of control `id` to or from `value`.
void DDX_Text(CDataExchange* dx, int id, CString& value);

// A modal dialog built from a dialog template in the program's resources.
// Owner rules: the parent given to the constructor owns the dialog; without
// one, the program's main window does (AfxGetMainWnd), or nothing. The first
// dialog to run without an owner becomes the main window for message boxes.
class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog until EndDialog; returns EndDialog's result, or -1
    // when the dialog could not be made.
    virtual INT_PTR DoModal();
    void EndDialog(int result);

    // Called when the dialog's controls exist; binds and fills them through
    // DoDataExchange. Returns TRUE to give the focus to the first tab stop.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* dx);
    // IDOK: saves the controls (UpdateData) and ends with IDOK.
    virtual void OnOK();
    // IDCANCEL (the close box, Esc): ends with IDCANCEL.
    virtual void OnCancel();
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

protected:
    // The base routes WM_INITDIALOG, IDOK and IDCANCEL; derived classes add
    // their message maps in front (see MessageMap.h).
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The dialog manager's processing of the message being handled.
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    UINT m_nDefaulting = 0;  // the message the dialog manager is processing for us
    static INT_PTR CALLBACK DialogProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool m_bBecomesMainWnd = false;  // runs without an owner while there is no main window
};
