#include "ui/SplitterDlg.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/PathHelpers.h"
#include "framework/Button.h"
#include "framework/File.h"
#include "framework/FileDialog.h"
#include "framework/FileException.h"
#include "framework/MessageBox.h"
#include "framework/MessageMap.h"
#include "framework/PaintDC.h"
#include "framework/Path.h"
#include "framework/SpinButtonCtrl.h"
#include "framework/Thread.h"
#include "framework/SystemPath.h"
#include "framework/Utf8.h"
#include "pieces/Descriptor.h"
#include "pieces/PieceNames.h"
#include "res/resource.h"
#include "ui/AboutDlg.h"
#include "ui/MergeHost.h"
#include "ui/MergeProcDlg.h"
#include "ui/MergeSetCheck.h"
#include "ui/PieceSizeText.h"

namespace {

// Posted by the split's thread as its very last act: the thread is ending,
// and the dialog joins it.
const UINT WM_SPLIT_ENDED = WM_APP + 1;

const char kPathTooLong[] = "路徑太長 (最多 %u 個字元): %s";
const char kDescriptorDamaged[] = "描述檔 %s 已損壞, 無法依它合併.";
const char kPieceSizeInvalid[] = "分割大小無效: 請輸入 1 byte 到 2047 MB 之間的大小";

// The controls that a running split depends on, besides Start and the modes.
const int kJobInputs[] = {IDC_SOURCE, IDC_BROWSE_SOURCE, IDC_DEST,       IDC_BROWSE_DEST,
                          IDC_PIECE_SIZE,   IDC_SPIN,          IDC_UNIT_MB,    IDC_UNIT_KB,
                          IDC_UNIT_BYTES};

}  // namespace

CSplitterDlg::CSplitterDlg(CWnd* parent) : CDialog(IDD_MAIN, parent)
{
    m_hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

CSplitterDlg::~CSplitterDlg()
{
    if (m_pSplitThread) {
        // Its boxes are refused from now on: the join cannot wait for one.
        m_pSplitHost->Link().Close();
        m_pSplitThread->Join();
    }
}

const CMessageMap* CSplitterDlg::GetMessageMap() const
{
    static const CMessageEntry kEntries[] = {
        OnMessage(WM_INITDIALOG, &HandleInitDialog<CSplitterDlg, &CSplitterDlg::OnInitDialog>),
        OnCommand(BN_CLICKED, IDOK, &Handle<CSplitterDlg, &CSplitterDlg::OnOK>),
        OnCommand(BN_CLICKED, IDCANCEL, &Handle<CSplitterDlg, &CSplitterDlg::OnCancel>),
        OnMessage(WM_SYSCOMMAND, &HandleSysCommand<CSplitterDlg, &CSplitterDlg::OnSysCommand>),
        OnMessage(WM_PAINT, &Handle<CSplitterDlg, &CSplitterDlg::OnPaint>),
        OnMessage(WM_QUERYDRAGICON, &HandleQueryDragIcon<CSplitterDlg, &CSplitterDlg::OnQueryDragIcon>),
        OnCommand(EN_CHANGE, IDC_SOURCE, &Handle<CSplitterDlg, &CSplitterDlg::OnChangeSource>),
        OnCommand(BN_CLICKED, IDC_UNIT_BYTES, &Handle<CSplitterDlg, &CSplitterDlg::OnUnitBytes>),
        OnCommand(BN_CLICKED, IDC_UNIT_KB, &Handle<CSplitterDlg, &CSplitterDlg::OnUnitKB>),
        OnCommand(BN_CLICKED, IDC_UNIT_MB, &Handle<CSplitterDlg, &CSplitterDlg::OnUnitMB>),
        OnCommand(EN_CHANGE, IDC_PIECE_SIZE, &Handle<CSplitterDlg, &CSplitterDlg::OnChangeSize>),
        OnCommand(BN_CLICKED, IDC_START, &Handle<CSplitterDlg, &CSplitterDlg::OnStart>),
        OnCommand(BN_CLICKED, IDC_MODE_MERGE, &Handle<CSplitterDlg, &CSplitterDlg::SetMergeMode>),
        OnCommand(BN_CLICKED, IDC_MODE_SPLIT, &Handle<CSplitterDlg, &CSplitterDlg::SetSplitMode>),
        OnCommand(BN_CLICKED, IDC_BROWSE_SOURCE, &Handle<CSplitterDlg, &CSplitterDlg::OnBrowseSource>),
        OnCommand(BN_CLICKED, IDC_BROWSE_DEST, &Handle<CSplitterDlg, &CSplitterDlg::OnBrowseDest>),
        OnMessage(WM_SPLIT_ENDED, &Handle<CSplitterDlg, &CSplitterDlg::OnSplitEnded>),
        OnMessage(CTaskbarProgress::ButtonCreatedMessage(),
                  &Handle<CSplitterDlg, &CSplitterDlg::OnTaskbarButtonCreated>),
        OnMessage(WM_DESTROY, &Handle<CSplitterDlg, &CSplitterDlg::OnDestroy>),
    };
    static const CMessageMap kMap(kEntries, CDialog::GetMessageMap());
    return &kMap;
}

void CSplitterDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_STATUS, m_staticStatus);
    DDX_Control(dx, IDC_PROGRESS, m_progress);
    DDX_Control(dx, IDC_INFO, m_staticPieceSizes);
    DDX_Control(dx, IDC_PIECE_SIZE, m_editPieceSize);
    DDX_Control(dx, IDC_COUNT, m_staticPieceCount);
    DDX_Control(dx, IDC_FILE_SIZE, m_staticSourceSize);
    DDX_Control(dx, IDC_DEST, m_editDest);
    DDX_Control(dx, IDC_SOURCE, m_editSource);
}

BOOL CSplitterDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    HMENU menu = GetSystemMenu(FALSE);
    wchar_t about[128] = L"";
    if (menu != nullptr && LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTBOX, about, 128) > 0) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, about);
    }
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    m_taskbarProgress.Attach(m_hWnd);
    CSpinButtonCtrl(GetDlgItem(IDC_SPIN)).SetRange(1, 32767);
    // The paths Windows holds, past the 30,000 characters a field takes of
    // what is typed unless told.
    m_editSource.SetLimitText(kMaxPathUnits);
    m_editDest.SetLimitText(kMaxPathUnits);

    m_sizeUnit = SizeUnit::megabytes;
    CButton(GetDlgItem(IDC_UNIT_MB)).SetCheck(BST_CHECKED);
    m_nSourceSize = 0;
    m_editPieceSize.SetWindowText("1");  // runs RecalcPieces
    m_nPieceBytes = 1 << 20;

    if (m_szDescriptorPath[0] != '\0' && OpenSet(m_szDescriptorPath)) {
        ShowMd5Check();
        return TRUE;
    }
    DescriptorHeader header;
    if (ReadDescriptorHeader(m_szDescriptorPath, &header) == DescriptorStatus::damaged)
        ShowDescriptorDamaged();
    SetSplitMode();
    ShowMd5Check();
    return TRUE;
}

bool CSplitterDlg::OpenSet(const std::string& given)
{
    PieceSet set;
    std::string problem;
    SetStatus status = FindPieceSet(given, &set, &problem);
    if (status == SetStatus::descriptorDamaged)
        Utf8Copy(m_szDescriptorPath, sizeof m_szDescriptorPath, set.descriptor);  // named in the box that follows
    if (status != SetStatus::ok)
        return false;
    SetMergeMode();
    m_bFillingFromSet = true;
    CWnd pieces = GetDlgItem(IDC_PIECES);
    if (!set.descriptor.empty()) {
        // The first piece as the descriptor names it, found beside it.
        Utf8Copy(m_szDescriptorPath, sizeof m_szDescriptorPath, set.descriptor);
        Utf8Copy(m_szDescriptorDir, sizeof m_szDescriptorDir, DirectoryPart(set.descriptor));
        m_editSource.SetWindowText(set.header.firstPiece.c_str());
        SetItemTextF(pieces, "%d", set.header.pieceCount);
        m_editDest.SetWindowText(set.header.sourceDir.c_str());
    } else {
        // No descriptor: the set's pieces, merged beside them.
        m_szDescriptorPath[0] = '\0';
        m_szDescriptorDir[0] = '\0';
        m_editSource.SetWindowText(set.PiecePath(set.first).c_str());
        SetItemTextF(pieces, "%d", set.count);
        m_editDest.SetWindowText(WithoutTrailingSlashes(DirectoryPart(set.prefix)).c_str());
    }
    m_bFillingFromSet = false;
    m_bSetHasDigests = set.Checkable();
    return true;
}

std::string CSplitterDlg::PiecePath(const std::string& piece) const
{
    return DividePath(piece).drive.empty() ? JoinPath(m_szDescriptorDir, piece) : piece;
}

void CSplitterDlg::FillFromSet(const std::string& typed)
{
    if (m_bFillingFromSet || typed.empty() || !PathFits(typed) || FindNameFault(typed) != NameFault::none)
        return;
    std::string path = PiecePath(typed);
    DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return;
    PieceSet set;
    std::string problem;
    if (FindPieceSet(path, &set, &problem) != SetStatus::ok || set.count < 1)
        return;
    m_bFillingFromSet = true;
    int number = set.first;
    if (IsPiecePath(typed) && SameSet(path, set.PiecePath(set.first))) {
        number = StartNumberIn(DividePath(typed), set.width);
    } else {
        // A descriptor or a check file stands for the set's first piece.
        Utf8Copy(m_szDescriptorPath, sizeof m_szDescriptorPath, set.descriptor);
        Utf8Copy(m_szDescriptorDir, sizeof m_szDescriptorDir,
                 set.descriptor.empty() ? "" : DirectoryPart(set.descriptor));
        m_editSource.SetWindowText(set.PiecePath(set.first).c_str());
    }
    int last = set.LastJoinable();
    if (number >= set.first && number <= last) {
        CWnd pieces = GetDlgItem(IDC_PIECES);
        SetItemTextF(pieces, "%d", last - number + 1);
    }
    m_bSetHasDigests = set.Checkable();
    ShowMd5Check();
    m_bFillingFromSet = false;
}

bool CSplitterDlg::LoadSetOfField(const std::string& firstPiece, int count)
{
    m_mergeSet = PieceSet();
    DescriptorHeader header;
    std::string given = PiecePath(firstPiece);
    // The descriptor's own set, or another one typed or dropped: its own
    // digests, never the descriptor's, which would fail every good piece.
    if (ReadDescriptorHeader(m_szDescriptorPath, &header) == DescriptorStatus::ok &&
        SameSet(given, PiecePath(header.firstPiece)))
        given = m_szDescriptorPath;
    std::string problem;
    SetStatus status = FindPieceSet(given, &m_mergeSet, &problem);
    if (status == SetStatus::descriptorDamaged) {
        // Damaged since it was read a moment ago, or the one beside the
        // piece typed.
        ShowDescriptorDamaged(m_mergeSet.descriptor);
        return false;
    }
    if (status != SetStatus::ok) {
        // No set to be found (its first piece is on a disc not yet in the
        // drive): the merge asks for the pieces, named as the one typed,
        // and checks nothing.
        m_mergeSet = SetOfTypedPiece(firstPiece);
        return true;
    }
    MergeSetVerdict verdict =
        JudgeMergeOfSet(m_mergeSet, StartNumberIn(DividePath(firstPiece), m_mergeSet.width), count);
    if (!verdict.box.empty())
        AfxMessageBox(verdict.box.c_str(), MB_OK);
    return !verdict.refused;
}

void CSplitterDlg::ShowDescriptorDamaged(const std::string& descriptor)
{
    char text[kPathBytes + 64];
    std::snprintf(text, sizeof text, kDescriptorDamaged, descriptor.empty() ? m_szDescriptorPath : descriptor.c_str());
    AfxMessageBox(text, MB_OK);
}

void CSplitterDlg::ShowMd5Check()
{
    // A split always writes digests; a merge checks only with a table.
    bool checks = m_mode == DialogMode::split || m_bSetHasDigests;
    CButton(GetDlgItem(IDC_MD5_CHECK)).SetCheck(checks ? BST_CHECKED : BST_UNCHECKED);
}

int CSplitterDlg::SetItemTextF(CWnd& control, const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    control.SetWindowText(text);
    return length;
}

void CSplitterDlg::OnChangeSource()
{
    std::string name = m_editSource.GetWindowText();
    if (m_mode == DialogMode::merge) {
        FillFromSet(name);
        // The first piece lies where the merge will look for it.
        name = PiecePath(m_editSource.GetWindowText());
    }
    CFile source;
    if (source.Open(name.c_str(), CFile::modeRead)) {
        try {
            m_nSourceSize = source.GetLength();
        } catch (const CFileException&) {
            m_nSourceSize = 0;
        }
        SetItemTextF(m_staticSourceSize, "%" PRIu64 " bytes", m_nSourceSize);
        RecalcPieces();
        source.Close();
    } else {
        m_nSourceSize = 0;
        m_staticSourceSize.SetWindowText("Not file");
    }
}

void CSplitterDlg::RecalcPieces()
{
    if (m_sizeUnit == SizeUnit::none)
        return;
    m_nPieceBytes = PieceSizeOf(m_editPieceSize.GetWindowText().c_str(), m_sizeUnit);
    m_bPieceSizeValid = m_nPieceBytes >= 1;
    if (m_nPieceBytes < 1) {
        m_nPieceBytes = 1;
        m_staticPieceCount.SetWindowText("溢位");
    } else {
        uint64_t piece = static_cast<uint64_t>(m_nPieceBytes);
        m_nSplitPieceCount = m_nSourceSize / piece + (m_nSourceSize % piece != 0 ? 1 : 0);
        SetItemTextF(m_staticPieceCount, "%" PRIu64 " 個", m_nSplitPieceCount);
    }
    SetItemTextF(m_staticPieceSizes, "每個 %d bytes．最後一個 %" PRIu64 " bytes", m_nPieceBytes,
                 m_nSourceSize % static_cast<uint64_t>(m_nPieceBytes));
    m_progress.SetPos(0);
    m_taskbarProgress.SetState(CTaskbarProgress::State::none);
    SetItemTextF(m_staticStatus, "");
    // After a job the inputs it locked are free again (in merge mode the
    // size and the units stay off), and the modes, before Start says the
    // dialog is ready.
    if (m_mode == DialogMode::split)
        EnableJobInputs(TRUE);
    GetDlgItem(IDC_MODE_SPLIT).EnableWindow(TRUE);
    GetDlgItem(IDC_MODE_MERGE).EnableWindow(TRUE);
    GetDlgItem(IDC_START).EnableWindow(TRUE);
}

void CSplitterDlg::EnableJobInputs(BOOL enable)
{
    for (int id : kJobInputs)
        GetDlgItem(id).EnableWindow(enable);
}

void CSplitterDlg::SetSplitMode()
{
    ApplyMode(DialogMode::split);
}

void CSplitterDlg::SetMergeMode()
{
    ApplyMode(DialogMode::merge);
}

void CSplitterDlg::ApplyMode(DialogMode mode)
{
    bool merge = mode == DialogMode::merge;
    m_mode = mode;
    CButton(GetDlgItem(merge ? IDC_MODE_MERGE : IDC_MODE_SPLIT)).SetCheck(BST_CHECKED);
    CButton(GetDlgItem(merge ? IDC_MODE_SPLIT : IDC_MODE_MERGE)).SetCheck(BST_UNCHECKED);
    SetWindowText(merge ? "Tarvell 合併檔案" : "Tarvell");
    CWnd label = GetDlgItem(IDC_DEST_LABEL);
    SetItemTextF(label, merge ? "儲存合併後的檔案路徑：" : "儲存分開後的檔案路徑：");
    // Merging takes a number of pieces; splitting a size, a unit and the
    // pieces that they make.
    GetDlgItem(IDC_PIECES).ShowWindow(merge ? SW_SHOW : SW_HIDE);
    m_staticPieceSizes.ShowWindow(merge ? SW_HIDE : SW_SHOW);
    m_staticPieceCount.ShowWindow(merge ? SW_HIDE : SW_SHOW);
    for (int id : {IDC_PIECE_SIZE, IDC_UNIT_MB, IDC_UNIT_KB, IDC_UNIT_BYTES})
        GetDlgItem(id).EnableWindow(!merge);
    ShowMd5Check();
}

void CSplitterDlg::SetUnit(SizeUnit unit)
{
    m_sizeUnit = unit;
    RecalcPieces();
}

void CSplitterDlg::OnUnitBytes()
{
    SetUnit(SizeUnit::bytes);
}

void CSplitterDlg::OnUnitKB()
{
    SetUnit(SizeUnit::kilobytes);
}

void CSplitterDlg::OnUnitMB()
{
    SetUnit(SizeUnit::megabytes);
}

void CSplitterDlg::OnChangeSize()
{
    RecalcPieces();
}

// The whole text of a field when it is no longer than a path and names
// only files and folders; otherwise false, after saying so, so that no job
// ever sees a path cut short or a device.
static bool ReadPathField(CWnd& field, std::string* text)
{
    *text = field.GetWindowText();
    if (!PathFits(*text)) {
        // The first 199 characters of it are enough to know it by.
        std::string shown = text->substr(0, Utf8FitLength(*text, 199));
        char message[1024];
        std::snprintf(message, sizeof message, kPathTooLong, static_cast<unsigned>(kMaxPathUnits), shown.c_str());
        AfxMessageBox(message, MB_OK);
        return false;
    }
    // A name that Windows would take for a device or trim is said at once,
    // before anything is read or made.
    std::string refusal = NameFaultRefusal(*text);
    if (!refusal.empty()) {
        AfxMessageBox(refusal.c_str(), MB_OK);
        return false;
    }
    return true;
}

bool CSplitterDlg::CheckDestination(std::string& text)
{
    std::string refusal;
    if (TestDestination(text, &refusal))
        return true;
    AfxMessageBox(refusal.c_str(), MB_OK);
    return false;
}

void CSplitterDlg::OnStart()
{
    // Start is off while a split runs; a click that comes all the same
    // (sent, not from the button) starts nothing beside it.
    if (m_pSplitThread)
        return;
    GetDlgItem(IDC_MODE_SPLIT).EnableWindow(FALSE);
    GetDlgItem(IDC_MODE_MERGE).EnableWindow(FALSE);
    std::string dest, source;
    if (!ReadPathField(m_editDest, &dest) || !ReadPathField(m_editSource, &source))
        return;
    // The label says overflow, and the stand-in size of one byte would cut
    // the source into pieces that do not hold it, reported as a success.
    if (m_mode == DialogMode::split && !m_bPieceSizeValid) {
        AfxMessageBox(kPieceSizeInvalid, MB_OK);
        return;
    }
    // A merge that has no count of pieces, a damaged descriptor or a set
    // that cannot be joined is refused before anything is made, the
    // destination included.
    int count = 0;
    DescriptorHeader header;
    if (m_mode == DialogMode::merge) {
        bool refused = false;
        if (!ParsePieceCount(GetDlgItem(IDC_PIECES).GetWindowText().c_str(), &count)) {
            AfxMessageBox(kBadPieceCountText, MB_OK);
            refused = true;
        } else if (ReadDescriptorHeader(m_szDescriptorPath, &header) == DescriptorStatus::damaged) {
            ShowDescriptorDamaged();
            refused = true;
        } else if (!LoadSetOfField(source, count)) {
            // The set the merge would join: refused when its digests
            // contradict each other, its split listed none of the pieces
            // asked for, or the count goes past its end.
            refused = true;
        }
        if (refused) {
            // Nothing was started: the user may change modes at once.
            GetDlgItem(IDC_MODE_SPLIT).EnableWindow(TRUE);
            GetDlgItem(IDC_MODE_MERGE).EnableWindow(TRUE);
            return;
        }
    }
    // The paths the job would make are known: one that no file may have is
    // said before the destination is made.
    std::string base, sourceDir;
    SplitSourcePath(source, &base, &sourceDir);
    std::string refusal = MadePathsRefusal(
        m_mode == DialogMode::merge ? MergeMadePaths(dest, source, m_szDescriptorDir)
                                    : SplitMadePaths(dest, base, m_nSplitPieceCount));
    if (!refusal.empty()) {
        AfxMessageBox(refusal.c_str(), MB_OK);
        return;
    }
    // The job gets the field as it is; the test may shorten its copy.
    const std::string destField = dest;
    if (!CheckDestination(dest))
        return;
    if (m_mode == DialogMode::merge) {
        DisableStart();
        RunMerge(source, destField, count);
        return;
    }
    EnableJobInputs(FALSE);
    DisableStart();
    m_bCloseWhenDone = false;
    SplitRequest request;
    request.source = source;
    request.destDir = destField;
    request.pieceSize = static_cast<uint64_t>(m_nPieceBytes);
    m_pSplitHost.reset(new CSplitHost(std::move(request), m_staticStatus, m_progress, m_taskbarProgress));
    m_pSplitThread = AfxBeginThread(SplitThread, this);
    if (!m_pSplitThread) {
        m_pSplitHost.reset();
        RecalcPieces();
    }
}

void CSplitterDlg::DisableStart()
{
    CWnd start = GetDlgItem(IDC_START);
    if (::GetFocus() == start.m_hWnd) {
        HWND next = ::GetNextDlgTabItem(m_hWnd, start.m_hWnd, FALSE);
        if (next != nullptr && next != start.m_hWnd)
            SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
    }
    start.EnableWindow(FALSE);
}

void CSplitterDlg::RunMerge(const std::string& firstPiece, const std::string& destDir, int count)
{
    // The merge window runs the merge worker and stays until the user
    // closes it; the request, with the set, lives as long as the window.
    m_bSetHasDigests = m_mergeSet.Checkable();
    ShowMd5Check();
    MergeRequest request;
    request.firstPiece = firstPiece;
    request.destDir = destDir;
    request.descriptorDir = m_szDescriptorDir;
    request.pieceCount = count;
    request.set = std::move(m_mergeSet);
    m_mergeSet = PieceSet();
    MergeResult result = {MergeOutcome::completed, 0, 0, 0, false, 0, CheckTally()};
    {
        CMergeHost host(std::move(request), m_staticStatus, m_progress, m_taskbarProgress);
        CMergeProcDlg merge(this, host);
        m_pMergeDlg = &merge;
        merge.DoModal();
        m_pMergeDlg = nullptr;
        result = merge.m_result;
    }
    RecalcPieces();
    // A merge that ended part-way keeps saying so until the next edit.
    if (result.outcome != MergeOutcome::completed && result.outcome != MergeOutcome::refused)
        m_staticStatus.SetWindowText(
            MergeEndingText(result.outcome, result.piecesJoined, result.pieceCount, result.outputRemoved,
                            EndingForm::statusLine)
                .c_str());
}

UINT CSplitterDlg::SplitThread(LPVOID param)
{
    CSplitterDlg* dialog = static_cast<CSplitterDlg*>(param);
    // Whatever the split meets, the dialog hears that the thread ends.
    try {
        SplitWorker(static_cast<ISplitHost*>(dialog->m_pSplitHost.get()));
    } catch (...) {
    }
    // The thread's last use of the dialog; nothing follows but its return.
    ::PostMessageW(dialog->m_hWnd, WM_SPLIT_ENDED, 0, 0);
    return 0;
}

void CSplitterDlg::OnSplitEnded()
{
    if (!m_pSplitThread)
        return;
    m_pSplitThread->Join();
    m_pSplitThread.reset();
    // What the split reported last is on the screen before anything follows.
    m_pSplitHost->Link().ShowProgress();
    m_pSplitHost->Link().Ended();
    m_pSplitHost.reset();
    if (m_bCloseWhenDone) {
        EndDialog(m_nCloseResult);
        return;
    }
    RecalcPieces();
}

// Closing during a split stops it after its current block; the dialog goes
// once the worker has ended, with the result of the first request.
void CSplitterDlg::EndAfterSplit(int result)
{
    if (!m_bCloseWhenDone)
        m_nCloseResult = result;
    m_pSplitHost->Link().RequestStop();
    m_bCloseWhenDone = true;
}

void CSplitterDlg::OnOK()
{
    if (m_pSplitThread) {
        EndAfterSplit(IDOK);
        return;
    }
    CDialog::OnOK();
}

void CSplitterDlg::OnCancel()
{
    if (m_pSplitThread) {
        EndAfterSplit(IDCANCEL);
        return;
    }
    CDialog::OnCancel();
}

void CSplitterDlg::OnBrowseSource()
{
    CFileDialog chooser(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, nullptr);
    chooser.m_ofn.Flags |= OFN_FILEMUSTEXIST | OFN_ENABLESIZING;
    if (chooser.DoModal() == IDOK)
        m_editSource.SetWindowText(chooser.GetPathName());
}

void CSplitterDlg::OnBrowseDest()
{
    wchar_t path[MAX_PATH] = L"";  // the display name only
    BROWSEINFOW info = {};
    info.hwndOwner = m_hWnd;
    info.pszDisplayName = path;
    info.lpszTitle = L"";
    info.ulFlags = BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
    if (chosen == nullptr)
        return;
    // A folder without a file-system path leaves the field as it was; one
    // longer than the program takes reaches the field whole, where Start
    // refuses it with its message.
    std::vector<wchar_t> folder(32768);
    if (SHGetPathFromIDListEx(chosen, folder.data(), static_cast<DWORD>(folder.size()), GPFIDL_DEFAULT))
        m_editDest.SetWindowText(Utf8(folder.data()).c_str());
    CoTaskMemFree(chosen);
}

void CSplitterDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    Default(WM_SYSCOMMAND, id, lParam);
}

void CSplitterDlg::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        RECT rect;
        GetClientRect(&rect);
        int x = (rect.right - rect.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
        int y = (rect.bottom - rect.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        Default(WM_PAINT, 0, 0);
    }
}

// The shell sends this once the dialog's taskbar button exists, and again
// when it makes the button anew.
void CSplitterDlg::OnTaskbarButtonCreated()
{
    m_taskbarProgress.OnButtonCreated();
}

void CSplitterDlg::OnDestroy()
{
    // The taskbar list goes on the thread that took it, with the window.
    m_taskbarProgress.Detach();
    Default(WM_DESTROY, 0, 0);
}

HCURSOR CSplitterDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}
