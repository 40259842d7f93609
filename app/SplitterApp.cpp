#include "app/SplitterApp.h"

#include <cstring>
#include <direct.h>

#include "app/Startup.h"
#include "engine/PathHelpers.h"
#include "framework/CommonControls.h"
#include "pieces/Descriptor.h"
#include "ui/SplitterDlg.h"

// The relaunched copy's argument: the descriptor given, else the full path
// of one found in the current directory (the copy must not depend on where
// the search ran), else none.
static void FormRelaunchArgument(char* argument, DescriptorArgument kind, const char* given)
{
    argument[0] = '\0';
    if (kind == DescriptorArgument::Path) {
        strcpy(argument, given);
        return;
    }
    char found[kPathSize];
    char cwd[kPathSize];
    if (kind == DescriptorArgument::None && FindDescriptor(found) && _getcwd(cwd, sizeof cwd) != nullptr)
        JoinCurrentDirectory(argument, cwd, found);
}

BOOL CSplitterApp::InitInstance()
{
    AfxInitCommonControls();

    char descriptor[kPathSize];
    DescriptorArgument kind = TakeDescriptorArgument(m_lpCmdLine, descriptor);

    // A long argument cannot be passed on whole, so that instance stays.
    if (!CurrentDriveIsFixed() && kind != DescriptorArgument::TooLong) {
        char argument[kPathSize];
        FormRelaunchArgument(argument, kind, descriptor);
        if (RelaunchFromTemp(m_pszModulePath, m_pszProgramDir, m_pszExeName, argument))
            return FALSE;
    }

    m_pMainDlg = new CSplitterDlg;
    m_pMainWnd = m_pMainDlg;
    if (kind == DescriptorArgument::Path)
        strcpy(m_pMainDlg->m_szDescPath, descriptor);
    else if (kind == DescriptorArgument::None)
        FindDescriptor(m_pMainDlg->m_szDescPath);
    GetDirPart(m_pMainDlg->m_szDescDir, m_pMainDlg->m_szDescPath);

    m_pMainDlg->DoModal();
    m_pMainWnd = nullptr;
    delete m_pMainDlg;
    m_pMainDlg = nullptr;
    return FALSE;
}
