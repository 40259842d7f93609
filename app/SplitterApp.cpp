#include "app/SplitterApp.h"

#include <string>
#include <vector>

#include "app/Startup.h"
#include "engine/PathHelpers.h"
#include "framework/CommonControls.h"
#include "framework/Path.h"
#include "framework/Utf8.h"
#include "pieces/Descriptor.h"
#include "ui/SplitterDlg.h"

static std::string CurrentDirectory()
{
    std::vector<wchar_t> buffer(32768);
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    return length > 0 && length < buffer.size() ? Utf8(buffer.data(), length) : std::string();
}

// The relaunched copy's argument: the descriptor given, else the full path
// of one found in the current directory (the copy must not depend on where
// the search ran), else none.
static std::string FormRelaunchArgument(DescriptorArgument kind, const std::string& given)
{
    if (kind == DescriptorArgument::Path)
        return given;
    std::string found, argument;
    std::string cwd = CurrentDirectory();
    if (kind == DescriptorArgument::None && FindDescriptor(&found) && !cwd.empty())
        JoinCurrentDirectory(&argument, cwd, found);
    return argument;
}

BOOL CSplitterApp::InitInstance()
{
    AfxInitCommonControls();

    std::string descriptor;
    DescriptorArgument kind = TakeDescriptorArgument(m_lpCmdLine, &descriptor);

    // A long argument cannot be passed on whole, so that instance stays.
    if (!CurrentDriveIsFixed() && kind != DescriptorArgument::TooLong) {
        if (RelaunchFromTemp(m_pszModulePath, m_pszProgramDir, m_pszExeName,
                             FormRelaunchArgument(kind, descriptor)))
            return FALSE;
    }

    m_pMainDlg = new CSplitterDlg;
    m_pMainWnd = m_pMainDlg;
    std::string found;
    if (kind == DescriptorArgument::Path)
        Utf8Copy(m_pMainDlg->m_szDescriptorPath, sizeof m_pMainDlg->m_szDescriptorPath, descriptor);
    else if (kind == DescriptorArgument::None && FindDescriptor(&found))
        Utf8Copy(m_pMainDlg->m_szDescriptorPath, sizeof m_pMainDlg->m_szDescriptorPath, found);
    Utf8Copy(m_pMainDlg->m_szDescriptorDir, sizeof m_pMainDlg->m_szDescriptorDir,
             DirectoryPart(m_pMainDlg->m_szDescriptorPath));

    m_pMainDlg->DoModal();
    m_pMainWnd = nullptr;
    delete m_pMainDlg;
    m_pMainDlg = nullptr;
    return FALSE;
}
