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
    int ShowMessageBox(const char* text, UINT type);
    void EndProgress();
    bool IsStopRequested() const;

private:
    bool m_bConsole;
    std::string m_strLastStatus;  // a closing box that repeats it is not printed again
    int m_nMaximum = 0;
    int m_nShown = -1;
};

// The reports every job makes, shown by a CConsoleOutput.
template <class JobHost>
class CConsoleJobHost : public JobHost {
public:
    void SetStatusText(const char* text) override { m_out.SetStatusText(text); }
    void SetProgressRange(int maximum) override { m_out.SetProgressRange(maximum); }
    void SetProgressPos(int position) override { m_out.SetProgressPos(position); }
    int ShowMessageBox(const char* text, UINT type) override { return m_out.ShowMessageBox(text, type); }
    void OnJobEnded() override { m_out.EndProgress(); }
    bool IsStopRequested() override { return m_out.IsStopRequested(); }

protected:
    CConsoleOutput m_out;
};

class CConsoleSplitHost : public CConsoleJobHost<ISplitHost> {
public:
    CConsoleSplitHost(const char* source, const char* dest, uint32_t pieceSize)
        : m_strSource(source), m_strDest(dest), m_nPieceSize(pieceSize) {}

    void GetSourcePath(char* buffer, int size) override;
    void GetDestDir(char* buffer, int size) override;
    uint32_t GetPieceSize() override { return m_nPieceSize; }

private:
    std::string m_strSource;
    std::string m_strDest;
    uint32_t m_nPieceSize;
};

// A merge on the console: the log lines go to standard output as the merge
// window lists them. A console cannot change discs or ask questions, so a
// prompt ends the merge with its reason on standard error, unless the
// command line answered it beforehand (--overwrite or --append).
class CConsoleMergeHost : public CConsoleJobHost<IMergeHost> {
public:
    CConsoleMergeHost(const char* firstPiece, int count, const char* dest, const char* descDir,
                      int digestCount, const char* digests, int64_t sourceLength,
                      int fileExistsAnswer)
        : m_strFirstPiece(firstPiece), m_strCount(std::to_string(count)), m_strDest(dest),
          m_strDescDir(descDir), m_nDigestCount(digestCount), m_pDigests(digests),
          m_nSourceLength(sourceLength), m_nFileExistsAnswer(fileExistsAnswer) {}

    void GetFirstPiecePath(char* buffer, int size) override;
    void GetPieceCountText(char* buffer, int size) override;
    void GetDestDir(char* buffer, int size) override;
    const char* GetDescriptorDir() override { return m_strDescDir.c_str(); }
    int GetDigestCount() override { return m_nDigestCount; }
    const char* GetDigests() override { return m_pDigests; }
    int64_t GetSourceLength() override { return m_nSourceLength; }
    void StepProgress() override { m_out.SetProgressPos(++m_nDone); }
    void AddLogLine(const char* line) override { m_out.PrintLine(line); }
    int AskFileExists(const char* text) override;
    int AskNextPiece(std::string& path) override;
    // Standard output holds the log alone.
    void SetStatusText(const char*) override {}
    int ShowMessageBox(const char* text, UINT type) override;

private:
    std::string m_strFirstPiece, m_strCount, m_strDest, m_strDescDir;
    int m_nDigestCount;
    const char* m_pDigests;
    int64_t m_nSourceLength;
    int m_nFileExistsAnswer;
    int m_nDone = 0;
};

// A check of a piece set on the console: its lines go to standard output.
class CConsoleVerifyHost : public CConsoleJobHost<IVerifyHost> {
public:
    void AddLogLine(const char* line) override { m_out.PrintLine(line); }
    void SetStatusText(const char*) override {}
};
