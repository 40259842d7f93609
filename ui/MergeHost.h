#pragma once
#include <string>

#include "engine/MergeWorker.h"
#include "pieces/PieceSet.h"
#include "ui/WindowJobHost.h"

class CMergeProcDlg;

// A merge as the main dialog hands it over at Start: the job reads this,
// never a control.
struct MergeRequest {
    std::string firstPiece;     // the first-piece field's text
    std::string destDir;        // the destination field's text
    std::string descriptorDir;  // where pieces named without a drive lie
    int pieceCount = 0;
    PieceSet set;               // its naming, its digests, its length
};

// The main dialog's merge: made on the dialog's thread at Start, from the
// request; the merge's thread calls the IMergeHost methods. The progress
// reaches the main dialog's status line, bar and taskbar button, the log
// lines and the prompts the merge window, all on the windows' thread.
class CMergeHost : public CWindowJobHost<IMergeHost> {
public:
    CMergeHost(MergeRequest request, CStatic& statusLine, CProgressCtrl& bar, CTaskbarProgress& taskbar)
        : CWindowJobHost(statusLine, bar, taskbar), m_request(std::move(request)) {}

    // On the windows' thread, before the merge starts: the window that owns
    // the prompts and lists the log.
    void SetWindow(CMergeProcDlg* window);

    // On the merge's thread.
    std::string GetFirstPiecePath() override { return m_request.firstPiece; }
    int GetPieceCount() override { return m_request.pieceCount; }
    std::string GetDestDir() override { return m_request.destDir; }
    std::string GetDescriptorDir() override { return m_request.descriptorDir; }
    const PieceSet& GetPieceSet() override { return m_request.set; }
    void StepProgress() override { m_link.StepProgress(); }
    void AddLogLine(const char* line) override { m_link.AddLogLine(line); }
    // Each asks on the windows' thread and waits; a prompt refused because
    // the window is going counts as Cancel (Abort for the disk).
    FileExistsAnswer AskFileExists(const char* text) override;
    DiskFullAnswer AskDiskFull(const char* text) override;
    bool AskNextPiece(std::string& path) override;

private:
    const MergeRequest m_request;
    CMergeProcDlg* m_pWindow = nullptr;
};
