#include "app/tarv/ConsoleHost.h"

#include <cstdio>

#include "framework/MbcsText.h"

static volatile LONG g_stopRequested = 0;

static BOOL WINAPI OnConsoleBreak(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        // The job ends after the block it is on, with its files closed.
        InterlockedExchange(&g_stopRequested, 1);
        return TRUE;
    }
    return FALSE;
}

void ListenForStop()
{
    SetConsoleCtrlHandler(OnConsoleBreak, TRUE);
}

bool StopRequested()
{
    return g_stopRequested != 0;
}

CConsoleOutput::CConsoleOutput()
{
    DWORD mode;
    m_bConsole = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

CConsoleOutput::~CConsoleOutput() {}

void CConsoleOutput::EndProgress()
{
    if (m_bConsole && m_nShown >= 0) {
        std::fprintf(stderr, "\r%*s\r", 40, "");
        std::fflush(stderr);
    }
    m_nShown = -1;
}

void CConsoleOutput::SetStatusText(const char* text)
{
    PrintLine(text);
    m_strLastStatus = text;
}

void CConsoleOutput::PrintLine(const char* line)
{
    EndProgress();
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void CConsoleOutput::SetProgressRange(int maximum)
{
    m_nMaximum = maximum;
}

void CConsoleOutput::SetProgressPos(int position)
{
    if (!m_bConsole || m_nMaximum <= 0)
        return;
    int percent = static_cast<int>(static_cast<long long>(position) * 100 / m_nMaximum);
    if (percent == m_nShown)
        return;
    m_nShown = percent;
    std::fprintf(stderr, "\r%3d%%", percent);
    std::fflush(stderr);
}

int CConsoleOutput::ShowMessageBox(const char* text, UINT type)
{
    EndProgress();
    bool report = (type & MB_ICONMASK) != MB_ICONINFORMATION;
    // The closing box of a split says what its last status line said.
    if (!report && m_strLastStatus == text)
        return IDOK;
    std::fprintf(report ? stderr : stdout, "%s\n", text);
    std::fflush(report ? stderr : stdout);
    return IDOK;
}

bool CConsoleOutput::IsStopRequested() const
{
    return StopRequested();
}

void CConsoleSplitHost::GetSourcePath(char* buffer, int size)
{
    MbcsCopy(buffer, static_cast<size_t>(size), m_strSource.c_str());
}

void CConsoleSplitHost::GetDestDir(char* buffer, int size)
{
    MbcsCopy(buffer, static_cast<size_t>(size), m_strDest.c_str());
}

void CConsoleMergeHost::GetFirstPiecePath(char* buffer, int size)
{
    MbcsCopy(buffer, static_cast<size_t>(size), m_strFirstPiece.c_str());
}

void CConsoleMergeHost::GetPieceCountText(char* buffer, int size)
{
    MbcsCopy(buffer, static_cast<size_t>(size), m_strCount.c_str());
}

void CConsoleMergeHost::GetDestDir(char* buffer, int size)
{
    MbcsCopy(buffer, static_cast<size_t>(size), m_strDest.c_str());
}

int CConsoleMergeHost::AskFileExists(const char* text)
{
    if (m_nFileExistsAnswer != 0)
        return m_nFileExistsAnswer;
    m_out.EndProgress();
    std::fprintf(stderr, "%s\ntarv: the output already holds data; give --overwrite or --append\n", text);
    return IDCANCEL;
}

int CConsoleMergeHost::AskNextPiece(std::string& path)
{
    m_out.EndProgress();
    std::fprintf(stderr, "tarv: missing piece: %s\n", path.c_str());
    return IDCANCEL;
}

int CConsoleMergeHost::ShowMessageBox(const char* text, UINT type)
{
    m_out.ShowMessageBox(text, type);
    // The only question a merge asks in a box is whether to wait for space
    // on a full disk; a console does not wait.
    return (type & MB_TYPEMASK) == MB_ABORTRETRYIGNORE ? IDABORT : IDOK;
}
