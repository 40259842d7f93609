#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "framework/Dialog.h"
#include "framework/ProgressCtrl.h"
#include "framework/Static.h"
#include "framework/TaskbarProgress.h"
#include "framework/Thread.h"
#include "framework/Path.h"
#include "pieces/Descriptor.h"
#include "pieces/PieceSet.h"
#include "ui/DropEdit.h"
#include "ui/PieceSizeText.h"
#include "ui/SplitHost.h"

// The main window: it collects one job (split or merge), shows the source's
// size and the pieces a split would make, and starts the job. At Start it
// fills a request from its controls and hands it to a host (CSplitHost,
// CMergeHost); the job reads the request, reports to the host's progress
// state, which this dialog's thread shows, and asks the host for its boxes
// and prompts, which this dialog's thread shows too. A split runs on a
// worker thread beside the live dialog; a merge inside the merge window.
// The dialog owns the split's thread and does not end before it has joined
// it; the merge window owns the merge's.
class CMergeProcDlg;

// What Start does.
enum class DialogMode { none, split, merge };  // none: before initialisation

class CSplitterDlg : public CDialog {
public:
    explicit CSplitterDlg(CWnd* parent = nullptr);
    // Stops and joins a split still running, should the dialog go without
    // its end having come (the window's own endings wait for it).
    ~CSplitterDlg() override;

    // Recomputes the piece size and count and their labels, clears the
    // status line, the progress bar and the taskbar button's progress, and
    // makes Start usable again, Start last. On the dialog's own thread
    // only: after a split, once its thread has been joined.
    void RecalcPieces();
    void SetSplitMode();
    void SetMergeMode();
    // Formats into a 2048-byte buffer and sets the control's text; returns
    // the length of the text.
    static int SetItemTextF(CWnd& control, const char* format, ...);
    // Tests a destination typed by the user (see TestDestination), showing
    // the refusal in a box; `text` may be shortened.
    bool CheckDestination(std::string& text);

    // The split's thread while it runs, else 0.
    DWORD SplitThreadId() const { return m_pSplitThread ? m_pSplitThread->m_nThreadID : 0; }

    // The descriptor that a merge goes by (the one given at start, or that
    // of the set last opened; none: empty) and its directory, where pieces
    // named without a drive lie. UTF-8, as every text of the program.
    char m_szDescriptorDir[kPathBytes] = "";
    char m_szDescriptorPath[kPathBytes] = "";
    // The set that Start found for a merge, until it hands it to the
    // merge's request: its naming, its digests by piece number, its length.
    PieceSet m_mergeSet;
    // The merge window while it is open.
    CMergeProcDlg* m_pMergeDlg = nullptr;
    DialogMode m_mode = DialogMode::none;
    // The pieces a split of the source would make.
    uint64_t m_nSplitPieceCount = 0;
    // The piece size that the size field and its unit give; 1 while they
    // give none (m_bPieceSizeValid is false then).
    int m_nPieceBytes = 0;
    SizeUnit m_sizeUnit = SizeUnit::none;
    uint64_t m_nSourceSize = 0;  // the length of the file the source field names, in bytes
    CStatic m_staticStatus;
    CProgressCtrl m_progress;
    // The job's progress on the dialog's taskbar button.
    CTaskbarProgress m_taskbarProgress;
    CStatic m_staticPieceSizes;
    CEdit m_editPieceSize;
    CStatic m_staticPieceCount;
    CStatic m_staticSourceSize;
    CDropEdit m_editDest;
    CDropEdit m_editSource;
    HICON m_hIcon;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    const CMessageMap* GetMessageMap() const override;

private:
    BOOL OnInitDialog();
    // During a split both wait for its end: they ask the worker to stop,
    // and the dialog ends with their result once the worker has ended.
    void OnOK();
    void OnCancel();
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnTaskbarButtonCreated();
    void OnDestroy();
    void OnChangeSource();
    void OnUnitBytes();
    void OnUnitKB();
    void OnUnitMB();
    void OnChangeSize();
    void OnStart();
    void OnBrowseSource();
    void OnBrowseDest();
    void OnSplitEnded();
    void ApplyMode(DialogMode mode);
    void SetUnit(SizeUnit unit);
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

    // Fills the merge's request and runs the merge window until it closes.
    void RunMerge(const std::string& firstPiece, const std::string& destDir, int count);
    // Disables Start; the focus, when Start had it, goes to the next
    // control that takes it, so that the keyboard still reaches the dialog.
    void DisableStart();

    // The controls a running split must not see changed.
    void EnableJobInputs(BOOL enable);
    static UINT SplitThread(LPVOID param);

    // The running split's host and thread; null when no split runs.
    std::unique_ptr<CSplitHost> m_pSplitHost;
    std::unique_ptr<CWinThread> m_pSplitThread;
    bool m_bCloseWhenDone = false;
    int m_nCloseResult = IDCANCEL;  // what the dialog ends with after the split
    // False while the size and unit give no piece size (the count label
    // says overflow): Start then refuses to split.
    bool m_bPieceSizeValid = false;
    // The set has digests: a merge of it checks them.
    bool m_bSetHasDigests = false;
    // The first-piece field is being filled from a set, not typed.
    bool m_bFillingFromSet = false;
};
