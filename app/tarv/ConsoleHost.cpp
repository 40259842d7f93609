#include "app/tarv/ConsoleHost.h"

#include "app/tarv/ConsoleText.h"
#include "app/tarv/ProgressLine.h"
#include "framework/Utf8.h"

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

CConsoleOutput::CConsoleOutput() : m_bConsole(ErrIsConsole()), m_nStart(GetTickCount64()) {}

CConsoleOutput::~CConsoleOutput() {}

void CConsoleOutput::EndProgress()
{
    if (m_bConsole && m_nLineWidth > 0)
        WriteErr("\r" + std::string(m_nLineWidth, ' ') + "\r");
    m_nShown = -1;
    m_nLineWidth = 0;
}

void CConsoleOutput::Draw(const std::string& line)
{
    // Blanks cover what is left of a longer line before it.
    size_t width = Utf16Length(line);
    std::string padded = line + std::string(width < m_nLineWidth ? m_nLineWidth - width : 0, ' ');
    WriteErr("\r" + padded);
    m_nLineWidth = width > m_nLineWidth ? width : m_nLineWidth;
}

void CConsoleOutput::SetStatusText(const char* text)
{
    PrintLine(text);
    m_strLastStatus = text;
}

void CConsoleOutput::PrintLine(const char* line)
{
    EndProgress();
    WriteOut(std::string(line) + "\n");
}

void CConsoleOutput::SetProgressRange(int maximum)
{
    m_nMaximum = maximum;
}

void CConsoleOutput::SetProgressPos(int position)
{
    if (!m_bConsole || m_bBytes || m_nMaximum <= 0)
        return;
    int percent = static_cast<int>(static_cast<long long>(position) * 100 / m_nMaximum);
    if (percent == m_nShown)
        return;
    m_nShown = percent;
    Draw(FormatText("%3d%%", percent));
}

void CConsoleOutput::SetBytesDone(uint64_t done, uint64_t total)
{
    m_bBytes = true;
    if (!m_bConsole)
        return;
    // Four times a second is enough for an eye, and costs the job nothing.
    ULONGLONG now = GetTickCount64();
    if (m_nLineWidth > 0 && now - m_nLastDraw < 250 && done != total)
        return;
    m_nLastDraw = now;
    Draw(ProgressLine(done, total, now - m_nStart));
}

void CConsoleOutput::ShowMessageBox(const char* text, IJobHost::MessageKind kind)
{
    EndProgress();
    bool report = kind == IJobHost::MessageKind::report;
    // The closing box of a split says what its last status line said.
    if (!report && m_strLastStatus == text)
        return;
    std::string line = std::string(text) + "\n";
    if (report)
        WriteErr(line);
    else
        WriteOut(line);
}

bool CConsoleOutput::IsStopRequested() const
{
    return StopRequested();
}

IMergeHost::FileExistsAnswer CConsoleMergeHost::AskFileExists(const char* text)
{
    if (m_fileExistsAnswer != FileExistsAnswer::cancel)
        return m_fileExistsAnswer;
    m_out.EndProgress();
    WriteErr(std::string(text) + "\ntarv: the output already holds data; give --overwrite, --append or --resume\n");
    return FileExistsAnswer::cancel;
}

IMergeHost::DiskFullAnswer CConsoleMergeHost::AskDiskFull(const char* text)
{
    // A console does not wait for space to be made.
    m_out.ShowMessageBox(text, MessageKind::report);
    return DiskFullAnswer::abort;
}

bool CConsoleMergeHost::AskNextPiece(std::string& path)
{
    m_out.EndProgress();
    WriteErr("tarv: missing piece: " + path + "\n");
    return false;
}
