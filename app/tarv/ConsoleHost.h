#pragma once
#include <cstdint>
#include <string>

#include "engine/SplitWorker.h"

// What a job shows on the console: status and box texts as lines (the
// reports of errors on standard error), a one-line progress display on
// standard error when that is a console, and Ctrl+C as the request to stop.
class CConsoleOutput {
public:
    CConsoleOutput();
    ~CConsoleOutput();

    void SetStatusText(const char* text);
    void SetProgressRange(int maximum);
    void SetProgressPos(int position);
    int ShowMessageBox(const char* text, UINT type);
    void EndProgress();
    bool IsStopRequested() const;

private:
    bool m_bConsole;
    int m_nMaximum = 0;
    int m_nShown = -1;
};

class CConsoleSplitHost : public ISplitHost {
public:
    CConsoleSplitHost(const char* source, const char* dest, uint32_t pieceSize,
                      uint64_t pieceCount)
        : m_strSource(source), m_strDest(dest), m_nPieceSize(pieceSize),
          m_nPieceCount(pieceCount) {}

    void GetSourcePath(char* buffer, int size) override;
    void GetDestDir(char* buffer, int size) override;
    uint32_t GetPieceSize() override { return m_nPieceSize; }
    uint64_t GetPieceCount() override { return m_nPieceCount; }

    void SetStatusText(const char* text) override { m_out.SetStatusText(text); }
    void SetProgressRange(int maximum) override { m_out.SetProgressRange(maximum); }
    void SetProgressPos(int position) override { m_out.SetProgressPos(position); }
    int ShowMessageBox(const char* text, UINT type) override { return m_out.ShowMessageBox(text, type); }
    void RecalcPieces() override { m_out.EndProgress(); }
    bool IsStopRequested() override { return m_out.IsStopRequested(); }

private:
    CConsoleOutput m_out;
    std::string m_strSource;
    std::string m_strDest;
    uint32_t m_nPieceSize;
    uint64_t m_nPieceCount;
};
