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
        : m_pDialog(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CDialog* m_pDialog;
    bool m_bSaveAndValidate;  // the members from the controls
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

    // Binds the controls to members and copies their values (DDX_*), the
    // way UpdateData asks; a derived dialog calls the base's first.
    virtual void DoDataExchange(CDataExchange* dx);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

protected:
    // The dialog's own steps, in its message map (MessageMap.h): a derived
    // dialog that does more there maps the same message to a handler of its
    // own, which calls these where their work is wanted.
    // WM_INITDIALOG, when the dialog's controls exist: binds and fills them
    // through DoDataExchange. Returns TRUE to give the focus to the first
    // tab stop.
    BOOL OnInitDialog();
    // IDOK: saves the controls (UpdateData) and ends with IDOK.
    void OnOK();
    // IDCANCEL (the close box, Esc): ends with IDCANCEL.
    void OnCancel();
    const CMessageMap* GetMessageMap() const override;
    // The dialog manager's processing of the message being handled.
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    UINT m_nMessageInDefault = 0;  // the message the dialog manager is processing for Default
    static INT_PTR CALLBACK DialogProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool m_bBecomesMainWnd = false;  // runs without an owner while there is no main window
};
