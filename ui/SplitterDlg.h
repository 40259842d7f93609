#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/MergeWorker.h"
#include "engine/SplitWorker.h"
#include "framework/Dialog.h"
#include "framework/File.h"
#include "framework/MessageMap.h"
#include "framework/ProgressCtrl.h"
#include "framework/Static.h"
#include "framework/Thread.h"
#include "framework/Path.h"
#include "pieces/Descriptor.h"
#include "pieces/PieceSet.h"
#include "ui/DropEdit.h"

// The main window: it collects one job (split or merge), shows the source's
// size and the pieces a split would make, and starts the job. A split runs
// on a worker thread beside the live dialog and reports through ISplitHost;
// a merge runs inside the merge window and reports through IMergeHost.
// The dialog owns the split's thread and does not end before it has joined
// it; the merge window owns the merge's.
class CMergeProcDlg;

class CSplitterDlg : public CDialog, public ISplitHost, public IMergeHost {
public:
    explicit CSplitterDlg(CWnd* parent = nullptr);
    // Stops and joins a split still running, should the dialog go without
    // its end having come (the window's own endings wait for it).
    ~CSplitterDlg() override;

    // Recomputes the piece size and count and their labels, clears the
    // status line and the progress bar, and makes Start usable again, Start
    // last. On the dialog's own thread only: after a split, once its thread
    // has been joined.
    void RecalcPieces();
    void SetSplitMode();
    void SetMergeMode();
    // Formats into a 2048-byte buffer and sets the control's text; returns
    // the length of the text.
    static int SetItemTextF(CWnd& control, const char* format, ...);
    // Asks the running job to stop after its current block.
    void RequestStop() { m_bStopRequested = true; }
    // Tests a destination typed by the user (see TestDestination), showing
    // the refusal in a box; `text` may be shortened.
    bool CheckDestination(std::string& text);

    // UTF-8, as every text of the program.
    char m_szDescDir[kPathBytes] = "";
    char m_szDescPath[kPathBytes] = "";
    // The set of the merge under way, from Start until the merge window
    // has closed: its naming, its digests by piece number, its length.
    PieceSet m_set;
    CMergeProcDlg* m_pMergeDlg = nullptr;
    int m_nMode = 0;          // 0 before initialisation, 1 split, 2 merge
    uint64_t m_nPieceCount = 0;
    int m_nPieceSize = 0;
    int m_nUnit = 0;          // 0 before initialisation, 1 bytes, 2 KB, 3 MB
    CFile m_fileProbe;
    uint64_t m_nTotalSize = 0;
    CStatic m_staticStatus;
    CProgressCtrl m_progress;
    CStatic m_staticInfo;
    CEdit m_editSize;
    CStatic m_staticCount;
    CStatic m_staticFileSize;
    CDropEdit m_editDest;
    CDropEdit m_editSource;
    HICON m_hIcon;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // During a split both wait for its end: they ask the worker to stop,
    // and the dialog ends with their result once the worker has ended.
    void OnOK() override;
    void OnCancel() override;
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnChangeSource();
    void OnUnitBytes();
    void OnUnitKB();
    void OnUnitMB();
    void OnChangeSize();
    void OnStart();
    void OnBrowseSource();
    void OnBrowseDest();
    void OnSplitEnded();
    void ApplyMode(int mode);  // 1 split, 2 merge
    // Names `descriptor`, or the dialog's own when it is empty.
    void ShowDescriptorDamaged(const std::string& descriptor = std::string());
    // Opens the set of `given` (a descriptor, a piece or a check file) in
    // merge mode, its first piece, count and destination filled in; false,
    // leaving the dialog as it was, when it names no set.
    bool OpenSet(const std::string& given);
    // In merge mode, a descriptor or a check file typed, dropped or chosen
    // in the first-piece field is replaced by the set's first piece, and a
    // piece fills the count with the pieces from it to the set's end.
    void FillFromSet(const std::string& typed);
    // The set that the first-piece field names, for the merge: the
    // descriptor's when the piece is of its set, else the one its own
    // files describe (none: no digests). False, after saying why, when the
    // merge must not start.
    bool LoadSetOfField(const std::string& firstPiece, int count);
    // A piece's path as the merge finds it: as it stands with a drive, else
    // in the descriptor's directory.
    std::string PiecePath(const std::string& piece) const;
    // Ticks "MD5 Check" when the job will write or check digests.
    void ShowMd5Check();
    void EndAfterSplit(int result);

    // ISplitHost and IJobHost, called on the worker's thread (the split's or
    // the merge's); the controls' messages are sent to the dialog's thread.
    std::string GetSourcePath() override;
    std::string GetDestDir() override;
    uint32_t GetPieceSize() override { return static_cast<uint32_t>(m_nPieceSize); }
    void SetStatusText(const char* text) override;
    void SetProgressRange(int maximum) override;
    void SetProgressPos(int position) override;
    // The dialog's bar and status line say enough; the bytes are for a console.
    void SetBytesDone(uint64_t, uint64_t) override {}
    void ShowMessageBox(const char* text, MessageKind kind) override;
    bool IsStopRequested() override { return m_bStopRequested; }
    // A job's last call, on its thread. It does nothing: the dialog
    // recalculates on its own thread once the job has ended (OnSplitEnded,
    // and after the merge window has closed), so that Start cannot come
    // back while the worker is still finishing.
    void OnJobEnded() override {}

    // IMergeHost, called on the merge worker's thread.
    std::string GetFirstPiecePath() override;
    int GetPieceCount() override;
    std::string GetDescriptorDir() override { return m_szDescDir; }
    const PieceSet& GetPieceSet() override { return m_set; }
    void StepProgress() override;
    void AddLogLine(const char* line) override;
    FileExistsAnswer AskFileExists(const char* text) override;
    DiskFullAnswer AskDiskFull(const char* text) override;
    bool AskNextPiece(std::string& path) override;

    // The controls a running split must not see changed.
    void EnableJobInputs(BOOL enable);
    static UINT SplitThread(LPVOID param);

    static const CMessageEntry<CSplitterDlg> kMessageMap[];
    // The running split's thread; null when no split runs.
    std::unique_ptr<CWinThread> m_pSplitThread;
    std::atomic<bool> m_bStopRequested{false};
    bool m_bCloseWhenDone = false;
    int m_nCloseResult = IDCANCEL;  // what the dialog ends with after the split
    // False while the size and unit give no piece size (the count label
    // says overflow): Start then refuses to split.
    bool m_bPieceSizeValid = false;
    // The set has digests: a merge of it checks them.
    bool m_bDescriptorHasDigests = false;
    // The first-piece field is being filled from a set, not typed.
    bool m_bFilling = false;
};
