#pragma once
#include <cstdint>
#include <string>

#include "engine/MergeWorker.h"
#include "engine/SplitWorker.h"
#include "engine/VerifyWorker.h"

// Ctrl+C and Ctrl+Break, from the program's start on, ask the job to stop
// after its current block (a stop before the job has begun is seen when it
// begins).
void ListenForStop();
bool StopRequested();

// What a job shows on the console: status and box texts as lines (the
// reports of errors on standard error), a one-line progress display on
// standard error when that is a console, and Ctrl+C as the request to stop.
class CConsoleOutput {
public:
    CConsoleOutput();
    ~CConsoleOutput();

    void SetStatusText(const char* text);
    // A line of standard output (a log line).
    void PrintLine(const char* line);
    void SetProgressRange(int maximum);
    void SetProgressPos(int position);
    // Bytes, speed and time left, a few times a second; the job's own
    // measure (pieces, hundredths) shows only while no bytes are told.
    void SetBytesDone(uint64_t done, uint64_t total);
    void ShowMessageBox(const char* text, IJobHost::MessageKind kind);
    void EndProgress();
    bool IsStopRequested() const;

private:
    void Draw(const std::string& line);

    bool m_bConsole;
    std::string m_strLastStatus;  // a closing box that repeats it is not printed again
    int m_nMaximum = 0;
    int m_nShown = -1;
    bool m_bBytes = false;          // the job tells its bytes
    ULONGLONG m_nStart;             // when the job began, in milliseconds
    ULONGLONG m_nLastDraw = 0;
    size_t m_nLineWidth = 0;        // of the line on the screen, to be covered
};

// The reports every job makes, shown by a CConsoleOutput. Every call comes
// from the job, which runs on the console's one thread.
template <class JobHost>
class CConsoleJobHost : public JobHost {
public:
    void SetStatusText(const char* text) override { m_out.SetStatusText(text); }
    void SetProgressRange(int maximum) override { m_out.SetProgressRange(maximum); }
    void SetProgressPos(int position) override { m_out.SetProgressPos(position); }
    void SetBytesDone(uint64_t done, uint64_t total) override { m_out.SetBytesDone(done, total); }
    void ShowMessageBox(const char* text, IJobHost::MessageKind kind) override { m_out.ShowMessageBox(text, kind); }
    void OnJobEnded() override { m_out.EndProgress(); }
    bool IsStopRequested() override { return m_out.IsStopRequested(); }

protected:
    CConsoleOutput m_out;
};

class CConsoleSplitHost : public CConsoleJobHost<ISplitHost> {
public:
    CConsoleSplitHost(const std::string& source, const std::string& dest, uint64_t pieceSize, bool resume = false,
                      bool sourceDigest = false)
        : m_strSource(source), m_strDest(dest), m_nPieceSize(pieceSize), m_bResume(resume),
          m_bSourceDigest(sourceDigest) {}

    std::string GetSourcePath() override { return m_strSource; }
    std::string GetDestDir() override { return m_strDest; }
    uint64_t GetPieceSize() override { return m_nPieceSize; }
    bool ResumesSet() override { return m_bResume; }
    bool WritesSourceDigest() override { return m_bSourceDigest; }
    bool WritesRecovery(RecoveryRequest* request) override
    {
        *request = recovery;
        return recovery.amount != 0;
    }

    // An amount of 0: no recovery files.
    RecoveryRequest recovery;

private:
    std::string m_strSource;
    std::string m_strDest;
    uint64_t m_nPieceSize;
    bool m_bResume;
    bool m_bSourceDigest;
};

// A merge on the console: the log lines go to standard output as the merge
// window lists them. A console cannot change discs or ask questions, so a
// prompt ends the merge with its reason on standard error, unless the
// command line answered it beforehand (--overwrite or --append; cancel
// stands for no answer given).
class CConsoleMergeHost : public CConsoleJobHost<IMergeHost> {
public:
    CConsoleMergeHost(const std::string& firstPiece, int count, const std::string& dest, const PieceSet& set,
                      FileExistsAnswer fileExistsAnswer)
        : m_strFirstPiece(firstPiece), m_nCount(count), m_strDest(dest), m_set(set),
          m_fileExistsAnswer(fileExistsAnswer) {}

    std::string GetFirstPiecePath() override { return m_strFirstPiece; }
    int GetPieceCount() override { return m_nCount; }
    std::string GetDestDir() override { return m_strDest; }
    // The first piece's path is whole.
    std::string GetDescriptorDir() override { return std::string(); }
    const PieceSet& GetPieceSet() override { return m_set; }
    void StepProgress() override { m_out.SetProgressPos(++m_nDone); }
    void AddLogLine(const char* line) override { m_out.PrintLine(line); }
    FileExistsAnswer AskFileExists(const char* text) override;
    DiskFullAnswer AskDiskFull(const char* text) override;
    bool AskNextPiece(std::string& path) override;
    // Standard output holds the log alone.
    void SetStatusText(const char*) override {}

private:
    std::string m_strFirstPiece;
    int m_nCount;
    std::string m_strDest;
    const PieceSet& m_set;
    FileExistsAnswer m_fileExistsAnswer;
    int m_nDone = 0;
};

// A check of a piece set on the console: its lines go to standard output.
class CConsoleVerifyHost : public CConsoleJobHost<IVerifyHost> {
public:
    void AddLogLine(const char* line) override { m_out.PrintLine(line); }
    void SetStatusText(const char*) override {}
};
