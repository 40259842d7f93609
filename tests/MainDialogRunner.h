#pragma once
// The main dialog run for real on a thread of its own, with the driver that
// works it as a user would.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/CommonControls.h"
#include "tests/DialogDriver.h"
#include "ui/SplitterDlg.h"

class MainDialog {
public:
    // As start-up hands it over: the descriptor's path and its directory.
    // `prepare`, when given, runs on the dialog's thread just before the
    // dialog is made.
    explicit MainDialog(const std::string& descriptor = "", const std::string& descriptorDir = "",
                        std::function<void(CSplitterDlg&)> prepare = nullptr)
    {
        AfxInitCommonControls();
        Utf8Copy(m_dialog.m_szDescriptorPath, sizeof m_dialog.m_szDescriptorPath, descriptor);
        Utf8Copy(m_dialog.m_szDescriptorDir, sizeof m_dialog.m_szDescriptorDir, descriptorDir);
        m_driver.reset(new DialogDriver([this, prepare] {
                                            if (prepare)
                                                prepare(m_dialog);
                                            m_result = m_dialog.DoModal();
                                        },
                                        [this] { return IsWindowVisible(m_dialog.m_hWnd) ? m_dialog.m_hWnd : nullptr; }));
    }
    DialogDriver& Driver() { return *m_driver; }
    CSplitterDlg& Object() { return m_dialog; }
    INT_PTR Result() const { return m_result; }

private:
    CSplitterDlg m_dialog;
    INT_PTR m_result = 0;
    std::unique_ptr<DialogDriver> m_driver;
};
