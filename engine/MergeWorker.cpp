#include "engine/MergeWorker.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "engine/InOrderDigest.h"
#include "engine/LaneCopy.h"
#include "engine/DiskWatch.h"
#include "engine/LaneCount.h"
#include "engine/LaneScheduler.h"
#include "engine/MergeOutput.h"
#include "engine/OutputWriter.h"
#include "engine/MergeRebuild.h"
#include "engine/TransferBuffer.h"
#include "engine/PathHelpers.h"
#include "engine/PieceLog.h"
#include "engine/PieceSetPaths.h"
#include "engine/SplitWorker.h"
#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/Utf8.h"
#include "pieces/Md5Digest.h"
#include "pieces/PieceNames.h"

const char kBadPieceCountText[] = "分割檔數目無效: 請輸入 1 到 2147483647 之間的數目.";

namespace {

const char kMergingFormat[] = "合併檔案 %d";
const char kMergeDoneText[] = "合併完成";
const char kFileExistsFormat[] = "檔案 \n\"%s\" \n已存在 \n大小為 %" PRIu64 " 位元組";
const char kDiskFullFormat[] = "磁碟 %s 空間不足!";
// How a merge ended part-way: in full for the log, and tersely for the
// status line, which has room for little more than two ten-digit counts.
struct EndingTexts {
    const char* stopped;
    const char* cancelled;
    const char* aborted;
    const char* joinedFormat;         // how, pieces joined, pieces
    const char* nothingFormat;        // how, pieces
    const char* nothingRemovedFormat; // how, pieces
};
const EndingTexts kLogEnding = {"合併已停止", "合併已取消", "合併已中止", "%s: 輸出檔含 %d / %d 個分割檔.",
                                "%s: 沒有合併任何分割檔 (共 %d 個).", "%s: 沒有合併任何分割檔 (共 %d 個), 已移除輸出檔."};
const EndingTexts kStatusEnding = {"停止", "取消", "中止", "%s: %d/%d", "%s: 未合併, 共 %d 個", "%s: 0/%d, 輸出已刪"};
const char kUnfinishedNothingFormat[] = "分割未完成: 描述檔 %s 只列出 %d / %d 個分割檔, 第 %d 個起沒有可合併的分割檔.";
const char kOutputIsPieceFormat[] = "輸出檔 %s 就是分割檔 %s (同一個檔案), 合併會毀掉它: 沒有合併任何分割檔.";
const char kPastSetFormat[] = "分割檔組只有 %d 個分割檔 (到 %s), 第 %d 個起沒有可合併的分割檔.";
const char kMarkedNeedsDigestsFormat[] =
    "輸出檔 %s 是沒有完成的合併留下的. 沒有分割檔的 MD5 資料, 無法檢查其中的分割檔, 不能接續: 請選擇覆蓋.";
const char kResumeNeedsDigestsText[] = "沒有分割檔的 MD5 資料, 無法檢查輸出檔中已有的分割檔: 不能接續合併.";
const char kResumeFromFirstFormat[] = "接續合併須從分割檔組的第一個分割檔 %s 開始.";
const char kRebuildingText[] = "以修復檔重建分割檔";
const char kTooLittleRecoveryFormat[] =
    "修復檔不足以重建缺少或損壞的分割檔: 缺少 %" PRIu64 " 個資料片段, 只有 %" PRIu64 " 個修復片段. 輸出檔沒有完成.";
const char kRebuildFailedText[] = "無法以修復檔重建分割檔, 輸出檔沒有完成: ";
const char kGivenPieceSizeFormat[] =
    "分割檔 %s 有 %" PRIu64 " 位元組, 但它在輸出檔中的位置只容得下 %" PRIu64 " 位元組: 沒有寫入.";

// Why a merge from piece `start` has nothing of the set to join.
std::string NoPiecesOfSetText(const PieceSet& set, int start)
{
    char text[kPathBytes + 160];
    if (set.unfinished)
        std::snprintf(text, sizeof text, kUnfinishedNothingFormat, set.descriptor.c_str(), set.listed, set.count,
                      start);
    else
        std::snprintf(text, sizeof text, kPastSetFormat, set.count, NamePart(set.PiecePath(set.Last())).c_str(),
                      start);
    return text;
}

class MergeJob : private IPieceSchedule, private IDiskRoom {
public:
    MergeJob(IMergeHost& host, const CTransferBuffer& buffer) : m_host(host), m_buffer(buffer) {}

    MergeOutcome Run()
    {
        std::string firstPiece = m_host.GetFirstPiecePath();
        std::string dest = m_host.GetDestDir();
        m_nCount = m_host.GetPieceCount();
        if (m_nCount < 1) {
            m_host.ShowMessageBox(kBadPieceCountText, IJobHost::MessageKind::report);
            m_nCount = 0;
            return MergeOutcome::refused;
        }
        PathParts parts = DividePath(firstPiece);
        const PieceSet& set = m_host.GetPieceSet();
        m_pSet = &set;

        m_strOutput = OutputPathFor(dest, parts);
        m_strPrefix = PiecePrefixFor(parts, m_host.GetDescriptorDir());
        m_strSetPrefix = m_strPrefix;
        if (!PathFits(m_strOutput))
            CFileException::ThrowPathTooLong(m_strOutput);
        if (!PathFits(m_strPrefix))
            CFileException::ThrowPathTooLong(m_strPrefix);
        m_nWidth = set.width;
        m_nStart = StartNumberIn(parts, m_nWidth);
        if (!LimitToSet())
            return MergeOutcome::refused;
        // The whole set: its length and the joined file's digests apply.
        m_bWholeSet = set.IsWhole(m_nStart, m_nCount);
        m_nWholeLength = m_bWholeSet && set.sourceLength >= 0 ? static_cast<uint64_t>(set.sourceLength) : 0;
        m_nKinds = set.digests.PieceKinds();
        m_strDisk = ::DiskToWatch(m_strOutput, dest);

        // Written at the pieces' offsets, by several lanes at once, under
        // its marked name until it is whole.
        m_pOut.reset(new CMergeOutput(m_strOutput));
        CMergeOutput::Existing found = m_pOut->Find();
        uint64_t existing = found.length;
        if (existing != 0) {
            if (m_host.IsStopRequested())
                return MergeOutcome::stopped;
            char text[kPathBytes + 128];
            std::snprintf(text, sizeof text, kFileExistsFormat, found.path.c_str(), existing);
            using Answer = IMergeHost::FileExistsAnswer;
            Answer answer = m_host.AskFileExists(text);
            if (answer == Answer::overwrite) {
                // Emptied only once there is a block to write in its place:
                // a merge that ends before leaves the file as it was.
                m_bEmptyFirst = true;
                m_nExisting = existing;
            } else if (answer == Answer::append || answer == Answer::resume) {
                if (!ChooseAppend(answer == Answer::resume, found))
                    return m_host.IsStopRequested() ? MergeOutcome::stopped : MergeOutcome::refused;
            } else {
                return MergeOutcome::cancelled;
            }
        }
        m_nOffset = m_bEmptyFirst || m_bResume ? 0 : existing;
        // The joined file's digests are computed from what it holds, read
        // back behind the lanes; a resume reads back what it keeps.
        bool wholeDigests = m_bWholeSet && !set.digests.ForWholeFile().empty();
        // Pieces that are missing or fail their digests are rebuilt into the
        // output from the recovery files, and proved there by reading it
        // back. A resume keeps to what it proves piece by piece.
        if (!set.recoveryFiles.empty() && set.digests.HasPieceDigests() && !m_bResume)
            m_pRebuild.reset(new CMergeRebuild(set));
        // Written by one thread at a time (the lanes' writer, or the one
        // lane) through the file's position, and read back through a second
        // handle by as many as read.
        bool readsBack = wholeDigests || m_bResume || m_pRebuild;
        // Shared with readers only when it is read back: another program
        // that holds it open at the end would keep it from its name.
        m_pOut->Open(found, CFile::modeWrite |
                                (readsBack ? static_cast<UINT>(CFile::modeReadBack | CFile::modeShareRead) : 0u),
                     m_bResume);
        m_pOutput = &m_pOut->File();
        m_pReadBack = readsBack ? &m_pOut->OpenReadBack() : m_pOutput;
        m_nOldEnd = m_bResume ? m_pOutput->GetLength() : 0;
        if (m_bResume)
            m_host.AddLogLine(("Resuming into " + m_strOutput +
                               ": each piece it holds is checked against its digests and kept, and only what is "
                               "missing or wrong is written.")
                                  .c_str());
        // An output that is one of the pieces under another name (a hard
        // link) would be emptied or written into before it is read.
        if (existing != 0 && !OutputIsNoPiece())
            return MergeOutcome::refused;
        // Added to an output that held data, the set is not the whole file.
        std::unique_ptr<CInOrderDigest> whole;
        if (wholeDigests && m_nOffset == 0) {
            whole.reset(new CInOrderDigest(set.digests.WholeFileKinds()));
            m_pWhole = whole.get();
        }
        m_bVerifying = set.digests.HasPieceDigests() || m_pWhole != nullptr;
        m_bWholeSkipped = wholeDigests && m_pWhole == nullptr;

        // The bar counts pieces; beyond its 16 bits it stays full rather
        // than wrapping round.
        m_host.SetProgressRange(m_nCount < 0xFFFF ? m_nCount : 0xFFFF);
        // Pieces side by side only where the pieces and the output lie on
        // fixed disks; from a disc or a floppy they come one at a time.
        std::string firstName;
        bool fixed = IsOnFixedDisk(m_strOutput) && FormPieceName(&firstName, m_strPrefix, m_nStart) &&
                     IsOnFixedDisk(firstName);
        // Declared before the lanes, so that they outlive the lanes that
        // write through them, whatever way the run ends.
        std::unique_ptr<COutputWriter> writer;
        CDiskWatch watch(this, m_strDisk, m_bEmptyFirst);
        CLaneScheduler scheduler(m_buffer.Data(), m_buffer.Size(), m_bInPlace ? 1 : LanesFor(fixed, m_nCount));
        m_pScheduler = &scheduler;
        m_nLanes = scheduler.LaneCount();
        if (m_nLanes > 1) {
            try {
                writer.reset(new COutputWriter(*m_pOutput));
                scheduler.WriteThrough(writer.get());
            } catch (const std::exception&) {
                // No thread for it: the lanes write themselves, in turns.
            }
        }
        m_bReadAhead = fixed && ReadsAhead(static_cast<uint64_t>(m_nCount));
        m_bFixedPieces = fixed;
        scheduler.LookBeforeEachRead();
        if (m_nLanes > 1)
            m_pOut->WriteAhead();
        CLaneScheduler::Ending ending = scheduler.Run(m_nCount, *this, &watch);
        m_pScheduler = nullptr;
        m_pieces.clear();
        if (m_error)
            throw *m_error;
        if (ending == CLaneScheduler::Ending::stopped)
            return MergeOutcome::stopped;
        if (ending != CLaneScheduler::Ending::completed) {
            if (m_nLanes == 0)
                m_host.ShowMessageBox(kNoLanesText, IJobHost::MessageKind::report);
            return m_ending;
        }
        // Overwritten by pieces that held no byte at all.
        if (m_bEmptyFirst)
            m_pOut->Emptied();
        bool rebuilt = false;
        if (m_pRebuild && !m_pRebuild->Pending().empty()) {
            if (!Rebuild())
                return m_ending;
            rebuilt = true;
        }
        std::vector<std::string> wholeLines;
        if (m_pWhole != nullptr) {
            std::unique_ptr<CFileException> readError;
            if (!m_pWhole->Finish(&readError))
                throw *readError;
            // What it read of the rebuilt pieces was not yet there: the
            // joined file is read again, as it now lies.
            if (rebuilt) {
                whole.reset(new CInOrderDigest(set.digests.WholeFileKinds()));
                m_pWhole = whole.get();
                m_pWhole->Add(m_pOutput, 0, m_nOffset);
                if (!m_pWhole->Finish(&readError))
                    throw *readError;
            }
            m_tally.wholeChecked = true;
            m_tally.wholeFailed = !CheckWholeFile(set.digests.ForWholeFile(), m_pWhole->Result(), m_strOutput,
                                                  &wholeLines);
        }
        m_pOut->Complete(m_nOffset);

        // The whole set must come out as long as its source was.
        bool lengthFailed = m_bWholeSet && set.sourceLength >= 0 &&
                            m_nBytesJoined != static_cast<uint64_t>(set.sourceLength);
        if (lengthFailed)
            m_host.AddLogLine(LengthMismatchLine(m_nBytesJoined, static_cast<uint64_t>(set.sourceLength)).c_str());
        for (const std::string& line : wholeLines)
            m_host.AddLogLine(line.c_str());
        if (m_bWholeSkipped)
            m_host.AddLogLine(("The joined file's digest (" + set.digests.ForWholeFile().front().origin +
                               ") is not checked: it holds only for the whole set joined into an empty file.")
                                  .c_str());
        m_tally.verifying = m_bVerifying;
        m_tally.pieceKinds = m_nKinds;
        m_tally.count = m_nCount;
        m_tally.lengthFailed = lengthFailed;
        if (!m_bWholeSet && set.count > 0) {
            m_tally.partial = true;
            m_tally.from = NamePart(PieceName(m_nStart));
            m_tally.to = NamePart(PieceName(m_nStart + m_nCount - 1));
            m_tally.setCount = set.count;
        }
        if (set.descriptor.empty() && set.countKnown && !set.extra.empty())
            m_tally.notNamed = NamePart(set.extra.front());
        if (m_bResume)
            m_host.AddLogLine(ResumeLine().c_str());
        m_host.AddLogLine(ClosingLine(m_tally).c_str());
        if (lengthFailed)
            ++m_nFailed;
        if (m_tally.wholeFailed)
            ++m_nFailed;
        m_host.AddLogLine(("File \"" + m_strOutput + "\" Saved.\n").c_str());
        m_host.SetStatusText(kMergeDoneText);
        return MergeOutcome::completed;
    }

    // Settles an output that the merge did not complete, saying what
    // stays marked; throws when the system refuses.
    void SettleOutput()
    {
        if (m_pOut == nullptr)
            return;
        std::string line = m_pOut->Settle();
        m_bOutputRemoved = m_pOut->Removed();
        if (!line.empty())
            m_host.AddLogLine(line.c_str());
    }
    bool Resumed() const { return m_bResume; }
    std::string ResumeLine() const
    {
        char line[128];
        std::snprintf(line, sizeof line, "Resumed: %d piece(s) kept as the output held them, %d written.", m_nKept,
                      m_nJoined - m_nKept);
        return line;
    }
    int Kept() const { return m_nKept; }
    int Failed() const { return m_nFailed; }
    const CheckTally& Checks() const { return m_tally; }
    int Joined() const { return m_nJoined; }
    int Count() const { return m_nCount; }
    bool OutputRemoved() const { return m_bOutputRemoved; }
    int Lanes() const { return m_nLanes; }

private:
    // A piece handed to a lane: opened, with its place in the output.
    struct PieceState {
        std::string name;
        CFile file;
        uint64_t offset = 0;
        uint64_t size = 0;
        DWORD milliseconds = 0;
        CMultiDigest digest;
        // Resume: the output's bytes at `offset` are checked first, and
        // kept when they match; `touches` when the piece is written over
        // bytes that the output held.
        bool checkFirst = false;
        bool touches = false;
        bool kept = false;
        bool rewritten = false;  // the output's copy did not match
        bool needsPiece = false; // it did not match, and the piece was not there
        // Left to the rebuild without being written: missing, or not of
        // the length the recovery files give it.
        bool unwritten = false;
        bool missing = false;
        uint64_t lengthFound = 0;  // of an unwritten piece that is there
    };

    // The path of piece `number` where the set lies; empty when too long.
    std::string PieceName(int number) const
    {
        std::string name;
        FormPieceName(&name, m_strSetPrefix, number, m_nWidth);
        return name;
    }

    // Where piece `number` is: where the user last said, else where the set
    // lies. False, with `name` where the user last said, when it is in
    // neither (empty when that name is too long).
    bool LocatePiece(int number, std::string* name) const
    {
        std::string own;
        if (m_strPrefix != m_strSetPrefix && FormPieceName(&own, m_strSetPrefix, number, m_nWidth) &&
            PathExists(own)) {
            // Looked for where the user said first.
            if (!FormPieceName(name, m_strPrefix, number, m_nWidth) || !PathExists(*name))
                *name = own;
            return true;
        }
        return FormPieceName(name, m_strPrefix, number, m_nWidth) && PathExists(*name);
    }

    // False, after saying so, when a piece of the merge is the output itself.
    bool OutputIsNoPiece()
    {
        FileIdentity output;
        if (!m_pOutput->Identity(&output))
            return true;
        std::string name;
        for (int index = 0; index < m_nCount; ++index) {
            FileIdentity piece;
            if (LocatePiece(m_nStart + index, &name) && IdentityOf(name, &piece) && piece == output) {
                std::string text = kOutputIsPieceFormat;
                text.replace(text.find("%s"), 2, m_strOutput);
                text.replace(text.find("%s"), 2, name);
                m_host.ShowMessageBox(text.c_str(), IJobHost::MessageKind::report);
                return false;
            }
            if (m_host.IsStopRequested())
                return true;  // the lanes see the stop at once
        }
        return true;
    }

    // Rebuilds the pieces left to the rebuild into the output and proves
    // them; false after saying why not (the output then holds its whole
    // pieces up to the first of them, and is settled as any merge that
    // did not end).
    bool Rebuild()
    {
        std::vector<int> pending = m_pRebuild->Pending();
        m_host.SetStatusText(kRebuildingText);
        m_host.AddLogLine(RebuildingLine(static_cast<int>(pending.size())).c_str());
        unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
        CMergeRebuild::Result result =
            m_pRebuild->Run(*m_pOutput, m_pSet->digests, threads, [this] { return m_host.IsStopRequested(); });
        if (!result.rebuilt && m_host.IsStopRequested()) {
            m_nJoined = m_nFirstPending;
            m_ending = MergeOutcome::stopped;
            return false;
        }
        if (!result.rebuilt) {
            for (int number : pending)
                m_host.AddLogLine(NotRebuiltLine(NamePart(PieceName(number))).c_str());
            if (result.notEnough) {
                m_host.AddLogLine(TooLittleRecoveryLine(result.missingSlices, result.recoverySlices).c_str());
                char text[256];
                std::snprintf(text, sizeof text, kTooLittleRecoveryFormat, result.missingSlices,
                              result.recoverySlices);
                m_host.ShowMessageBox(text, IJobHost::MessageKind::report);
            } else {
                m_host.AddLogLine(("The rebuild failed: " + result.error + ".").c_str());
                m_host.ShowMessageBox((kRebuildFailedText + result.error).c_str(), IJobHost::MessageKind::report);
            }
            m_nJoined = m_nFirstPending;
            m_ending = MergeOutcome::fileError;
            return false;
        }
        for (int number : pending)
            m_host.AddLogLine(RebuiltLine(PieceName(number)).c_str());
        m_host.AddLogLine("");
        m_nJoined = m_nCount;
        m_pOut->PieceJoined(m_nOffset);
        return true;
    }

    // A merge takes no piece that the set does not have: none past the
    // pieces that a split which did not finish listed, none past a known
    // end. False when nothing is left to join.
    bool LimitToSet()
    {
        const PieceSet& set = *m_pSet;
        if (!set.countKnown || set.count < 1)
            return true;
        int64_t last = set.LastJoinable();
        int64_t asked = static_cast<int64_t>(m_nStart) + m_nCount - 1;
        if (asked <= last)
            return true;
        if (last < m_nStart) {
            m_host.ShowMessageBox(NoPiecesOfSetText(set, m_nStart).c_str(), IJobHost::MessageKind::report);
            m_nCount = 0;
            return false;
        }
        m_nCount = static_cast<int>(last - m_nStart + 1);
        m_host.AddLogLine(("Pieces after " + NamePart(PieceName(static_cast<int>(last))) +
                           (set.unfinished ? " are not listed by the descriptor: left out."
                                           : " are not of the set: left out."))
                              .c_str());
        return true;
    }

    // Append or resume, as the answer, the output and the set allow; false
    // after saying why it cannot be done.
    bool ChooseAppend(bool resumeAsked, const CMergeOutput::Existing& found)
    {
        const PieceSet& set = *m_pSet;
        bool digests = set.digests.HasPieceDigests();
        bool fromFirst = m_nStart == set.first;
        // A file under the output's own name is taken for a merge of the
        // set that did not finish only when it is shorter than the joined
        // file and begins with the set's first piece (or when the user asks
        // to resume): else Append puts the pieces after what it holds, as
        // it always has. A marked file is always what a merge of this
        // output left (an append to the user's file never moves it there).
        if (digests && fromFirst &&
            (resumeAsked || found.marked || (ShorterThanJoined(found.length) && BeginsWithFirstPiece(found)))) {
            m_bResume = true;
            return true;
        }
        std::string text;
        if (!digests && (resumeAsked || found.marked)) {
            if (found.marked) {
                text = kMarkedNeedsDigestsFormat;
                text.replace(text.find("%s"), 2, found.path);
            } else {
                text = kResumeNeedsDigestsText;
            }
        } else if (resumeAsked || found.marked) {
            text = kResumeFromFirstFormat;
            text.replace(text.find("%s"), 2, NamePart(PieceName(set.first)));
        } else {
            // The pieces go after what the user's file holds, written in
            // place, one after the other: moved to the marked name, the
            // user's bytes would be taken by a later resume for a killed
            // merge's and written over. A kill leaves them, then a prefix
            // of the set.
            m_bInPlace = true;
            m_pOut->KeepName();
            return true;
        }
        m_host.ShowMessageBox(text.c_str(), IJobHost::MessageKind::report);
        return false;
    }

    // `length` is less than the joined file's, as far as the source's
    // length or the pieces there tell.
    bool ShorterThanJoined(uint64_t length) const
    {
        if (m_bWholeSet && m_pSet->sourceLength >= 0)
            return length < static_cast<uint64_t>(m_pSet->sourceLength);
        uint64_t total = 0;
        std::string name;
        for (int index = 0; index < m_nCount && total <= length; ++index) {
            uint64_t size = 0;
            if (!LocatePiece(m_nStart + index, &name) || !FileLengthOf(name, &size))
                return true;  // a piece that is not there: only the output has its bytes
            total += size;
        }
        return length < total;
    }

    // Reads the first `size` bytes of `from` into `digest`, in the merge's
    // kinds, and, when `to` is given, writes them at `toOffset` of it: on the
    // job's thread, outside the lanes. False when the host asked to stop;
    // a file that ends sooner is an end-of-file error, thrown with the rest.
    bool ReadIntoDigest(CFile& from, uint64_t size, CMultiDigest* digest, CFile* to = nullptr,
                        uint64_t toOffset = 0)
    {
        std::vector<char> block(1 << 20);
        digest->Init(m_nKinds);
        for (uint64_t done = 0; done < size;) {
            if (m_host.IsStopRequested())
                return false;
            UINT want = static_cast<UINT>(std::min<uint64_t>(block.size(), size - done));
            if (from.ReadAt(done, block.data(), want) != want)
                throw CFileException(CFileException::endOfFile, ERROR_HANDLE_EOF, from.GetFilePath().c_str());
            digest->Update(block.data(), want);
            if (to != nullptr)
                to->WriteAt(toOffset + done, block.data(), want);
            done += want;
        }
        digest->Final();
        return true;
    }

    // The file that was found begins with the set's first piece, whole, as
    // its digests prove; read here, before any lane runs.
    bool BeginsWithFirstPiece(const CMergeOutput::Existing& found)
    {
        std::string name;
        uint64_t size = 0;
        if (!(LocatePiece(m_nStart, &name) && FileLengthOf(name, &size)) && !SizeOfPieceNotThere(0, 0, &size))
            return false;
        if (size == 0 || size > found.length)
            return false;
        CFile file;
        CMultiDigest digest;
        try {
            // One that cannot be read is appended to; its own open reports why.
            file.OpenOrThrow(found.path.c_str(), CFile::modeRead);
            if (!ReadIntoDigest(file, size, &digest))
                return false;
        } catch (const CFileException&) {
            return false;
        }
        std::string prefix;
        return CheckPiece(m_pSet->digests.ForPiece(m_nStart), digest, &prefix) == PieceCheck::matched;
    }

    // The length of a piece that lies in the output only, at `offset`: that
    // of the piece before it (every piece of a set but its last has the same
    // length), or of the first piece of the set that is there, and never
    // past the source's length. False when nothing tells.
    bool SizeOfPieceNotThere(int index, uint64_t offset, uint64_t* size) const
    {
        auto before = m_pieces.find(index - 1);
        uint64_t guess = before != m_pieces.end() ? before->second->size : m_nLastSize;
        std::string name;
        for (int later = index + 1; guess == 0 && later < m_nCount; ++later) {
            uint64_t length = 0;
            if (LocatePiece(m_nStart + later, &name) && FileLengthOf(name, &length)) {
                // The set's last piece is shorter than the others: theirs
                // is what the source's length leaves beside it, and is not
                // known without that length.
                bool setsLast = later == m_nCount - 1 && (m_bWholeSet || !m_pSet->countKnown);
                if (!setsLast) {
                    guess = length;
                } else if (m_bWholeSet && m_pSet->sourceLength >= 0) {
                    uint64_t rest = static_cast<uint64_t>(m_pSet->sourceLength);
                    uint64_t others = static_cast<uint64_t>(m_nCount - 1);
                    if (rest >= length && (rest - length) % others == 0)
                        guess = (rest - length) / others;
                }
            }
            if (m_host.IsStopRequested())
                break;
        }
        if (m_bWholeSet && m_pSet->sourceLength >= 0) {
            uint64_t left = static_cast<uint64_t>(m_pSet->sourceLength);
            left = left > offset ? left - offset : 0;
            if (index == m_nCount - 1 || guess > left)
                guess = left;
        }
        *size = guess;
        return guess != 0;
    }

    // The piece's file opens here, on the job's thread, so that the next
    // piece's offset is known; a piece that is not there waits until every
    // piece before it is joined, and is then asked for. A resume needs no
    // piece whose bytes the output holds, unless they turn out wrong.
    Ready ReadyPiece(int index, LaneWork* work, CFileException* error) override
    {
        auto state = std::make_shared<PieceState>();
        auto before = m_pieces.find(index - 1);
        state->offset = before != m_pieces.end() ? before->second->offset + before->second->size : m_nOffset;
        if (LocatePiece(m_nStart + index, &state->name)) {
            if (!state->file.Open(state->name.c_str(), CFile::modeRead, error))
                return Ready::failed;
            try {
                state->size = state->file.GetLength();
            } catch (const CFileException& caught) {
                *error = caught;
                return Ready::failed;
            }
            // Written at the length it has, it would move every later piece
            // from its place: it is left to the rebuild, which copies its
            // good slices.
            uint64_t described = 0;
            if (m_pRebuild && m_pRebuild->Describes(m_nStart + index, &described) && described != state->size) {
                state->file.Close();
                state->lengthFound = state->size;
                state->size = described;
                state->unwritten = true;
            }
        } else if (m_pRebuild && m_bFixedPieces && m_pRebuild->TakeMissing(m_nStart + index)) {
            // Not asked for: the recovery files rebuild it after the lanes.
            // Pieces on discs are asked for as ever: the rebuild reads the
            // others where they lay, and the disc may be changed by then.
            m_pRebuild->Describes(m_nStart + index, &state->size);
            state->name = PieceName(m_nStart + index);
            state->unwritten = true;
            state->missing = true;
        } else if (!m_bResume || !SizeOfPieceNotThere(index, state->offset, &state->size) ||
                   state->offset + state->size > m_nOldEnd) {
            return Ready::wait;
        } else {
            state->name = PieceName(m_nStart + index);
        }
        if (m_bResume && state->offset < m_nOldEnd) {
            state->checkFirst = state->offset + state->size <= m_nOldEnd;
            state->touches = !state->checkFirst;
        }
        // A piece started again after those past it does not say how long
        // the piece after it is.
        if (index >= m_nHighestReadied) {
            m_nHighestReadied = index;
            m_nLastSize = state->size;
        }
        m_pieces[index] = state;
        CFile* output = m_pOutput;
        CFile* readBack = m_pReadBack;
        CMergeOutput* marked = m_pOut.get();
        const std::vector<ExpectedDigest>* expected = m_pSet->digests.ForPiece(m_nStart + index);
        // Without digests of pieces nothing is compared, so nothing is hashed.
        unsigned kinds = m_nKinds;
        bool readAhead = m_bReadAhead;
        *work = [state, output, readBack, marked, expected, kinds, readAhead](CLane& lane) {
            if (state->unwritten)
                return LaneEnd::finished;
            DWORD t0 = GetTickCount();
            if (state->checkFirst) {
                LaneCopy check = {readBack, state->offset, nullptr, 0, state->size, true};
                check.kinds = kinds;
                check.readAhead = readAhead;
                check.askBeforeReads = true;
                LaneEnd end = MoveLaneBytes(lane, check);
                if (end != LaneEnd::finished)
                    return end;
                state->digest = lane.Hasher().Final();
                std::string prefix;
                state->kept = CheckPiece(expected, state->digest, &prefix) == PieceCheck::matched;
                state->rewritten = !state->kept;
                state->needsPiece = !state->kept && !state->file.IsOpen();
                if (state->kept || state->needsPiece) {
                    state->milliseconds = GetTickCount() - t0;
                    return LaneEnd::finished;
                }
                lane.ReadsAgain();
            }
            if (state->checkFirst || state->touches)
                marked->Touched(state->offset);
            LaneCopy copy = {&state->file, 0, output, state->offset, state->size, kinds != 0};
            copy.kinds = kinds;
            copy.readAhead = readAhead;
            copy.askBeforeReads = true;
            LaneEnd end = MoveLaneBytes(lane, copy);
            if (end == LaneEnd::finished && kinds != 0)
                state->digest = lane.Hasher().Final();
            state->milliseconds = GetTickCount() - t0;
            return end;
        };
        // A resume's check writes only when the output's copy is wrong:
        // writing pieces after it may take the lanes first.
        return state->checkFirst ? Ready::startReading : Ready::start;
    }

    // A resumed piece whose bytes in the output are wrong, and whose file
    // was not where the set lies: asked for, and written over them here,
    // on the job's thread, while the lanes go on with later pieces. False
    // ends the merge, with the ending or the error.
    bool WriteGivenPiece(int index, PieceState& state)
    {
        std::string name;
        if (!FindPiece(index, name, &m_ending))
            return false;
        try {
            CFile piece;
            piece.OpenOrThrow(name.c_str(), CFile::modeRead);
            uint64_t size = piece.GetLength();
            if (size != state.size) {
                char text[kPathBytes + 200];
                std::snprintf(text, sizeof text, kGivenPieceSizeFormat, name.c_str(), size, state.size);
                m_host.ShowMessageBox(text, IJobHost::MessageKind::report);
                m_ending = MergeOutcome::fileError;
                return false;
            }
            m_pOut->Touched(state.offset);
            if (!ReadIntoDigest(piece, size, &state.digest, m_pOutput, state.offset)) {
                m_ending = MergeOutcome::stopped;
                return false;
            }
            state.name = name;
            state.needsPiece = false;
        } catch (const CFileException& caught) {
            m_error.reset(new CFileException(caught));
            return false;
        }
        return true;
    }

    bool WaitForPiece(int index) override
    {
        std::string name;
        if (!FindPiece(index, name, &m_ending))
            return false;
        if (m_nUnnamed == index) {
            ShowMerging(index);
            m_nUnnamed = -1;
        }
        // A disc or a floppy given for the piece: one at a time from here.
        if (!IsOnFixedDisk(name))
            m_pScheduler->OneAtATime();
        return true;
    }

    // A piece is named once it is there: a missing one after the user has
    // given it.
    void PieceInTurn(int index) override
    {
        std::string name;
        if (m_pieces.count(index) == 0 && !LocatePiece(m_nStart + index, &name)) {
            m_nUnnamed = index;
            return;
        }
        ShowMerging(index);
    }

    void ShowMerging(int index)
    {
        char status[64];
        std::snprintf(status, sizeof status, kMergingFormat, m_nStart + index);
        m_host.SetStatusText(status);
    }

    bool PieceEnded(int index, LaneEnd end, const CFileException* error) override
    {
        std::shared_ptr<PieceState> state = m_pieces[index];
        m_pieces.erase(index);
        if (end != LaneEnd::finished) {
            if (error != nullptr)
                m_error.reset(new CFileException(*error));
            return false;
        }
        state->file.Close();
        if (state->needsPiece && !WriteGivenPiece(index, *state))
            return false;
        if (state->rewritten)
            m_host.AddLogLine(("The output's copy of " + state->name +
                               " did not match its digests: written again from the piece.")
                                  .c_str());
        m_nBytesJoined += state->size;
        m_nOffset += state->size;

        // Each piece is compared with the digests of its own number.
        std::string prefix;
        PieceCheck check = PieceCheck::noDigest;
        if (m_bVerifying && !state->unwritten)
            check = CheckPiece(m_pSet->digests.ForPiece(m_nStart + index), state->digest, &prefix);
        // A piece left to the rebuild counts as failed only when the
        // rebuild fails, and then the merge does not end whole.
        if (m_pRebuild && m_pRebuild->Joined(m_nStart + index, state->missing ? std::string() : state->name,
                                             state->offset, !state->unwritten, check == PieceCheck::matched)) {
            if (m_nFirstPending < 0)
                m_nFirstPending = index;
            if (state->missing)
                m_host.AddLogLine(MissingToRebuildLine(state->name, state->size).c_str());
            else if (state->unwritten)
                m_host.AddLogLine(LengthToRebuildLine(state->name, state->lengthFound, state->size).c_str());
            else
                m_host.AddLogLine((PieceLogLine(prefix, state->name, state->size, state->milliseconds) +
                                   kToRebuildTail)
                                      .c_str());
            m_host.AddLogLine("");
            if (index + 1 <= 0xFFFF)
                m_host.StepProgress();
            return true;
        }
        // Past a piece left to the rebuild the joined file is read again,
        // whole, once it is rebuilt; read now, a missing piece's place could
        // lie past the output's end.
        if (m_pWhole != nullptr && m_nFirstPending < 0)
            m_pWhole->Add(m_pReadBack, state->offset, state->size);
        if (m_bVerifying) {
            // A piece without a digest is proved only by the joined file's.
            if (check == PieceCheck::failed || (check == PieceCheck::noDigest && m_pWhole == nullptr)) {
                ++m_nFailed;
                ++m_tally.failed;
            } else if (check == PieceCheck::noDigest) {
                ++m_tally.unchecked;
            }
        }
        std::string line = PieceLogLine(prefix, state->name, state->size, state->milliseconds);
        if (state->kept) {
            line += ", kept as the output held it";
            ++m_nKept;
        }
        m_host.AddLogLine(line.c_str());
        m_host.AddLogLine("");
        // Past a piece left to the rebuild the output holds no whole
        // pieces in order until the rebuild has proved it.
        if (m_nFirstPending < 0) {
            m_nJoined = index + 1;
            m_pOut->PieceJoined(m_nOffset);
        }
        if (index + 1 <= 0xFFFF)
            m_host.StepProgress();
        return true;
    }

    // What a lane wrote of a piece that is not the merge's to keep lies
    // past the whole pieces: the output is cut back to them as the merge
    // ends, so Discard has nothing of its own to do.

    void BytesDone(uint64_t bytes) override
    {
        uint64_t done = m_nWholeLength != 0 && bytes > m_nWholeLength ? m_nWholeLength : bytes;
        m_host.SetBytesDone(done, m_nWholeLength);
    }

    bool StopRequested() override { return m_host.IsStopRequested(); }

    bool RoomForBlock(int, uint32_t bytes) override
    {
        // The file that Overwrite empties gives its space back.
        uint64_t freed = m_bEmptyFirst ? m_nExisting : 0;
        return WatchFreeSpace(bytes > freed ? bytes - freed : 0, &m_ending);
    }

    void BeforeFirstWrite() override
    {
        m_pOut->Emptied();
        m_bEmptyFirst = false;
    }

    // What lanes after the lowest piece wrote lies beyond its bytes so far;
    // what a resume has not yet proved stays.
    void CutBack(int, uint64_t written) override
    {
        uint64_t keep = std::max(m_nOffset + written, m_nOldEnd);
        if (m_pOutput->GetLength() > keep)
            m_pOutput->SetLength(keep);
    }

    // Finds piece j where the prefix says, asking the user as long as it is
    // missing; false with the ending when the user cancels (or the host stops).
    bool FindPiece(int j, std::string& pieceName, MergeOutcome* ending)
    {
        for (;;) {
            // A prefix that makes too long a name finds nothing, and is asked for again.
            if (LocatePiece(m_nStart + j, &pieceName))
                return true;
            if (m_host.IsStopRequested()) {
                *ending = MergeOutcome::stopped;
                return false;
            }
            std::string answer = !pieceName.empty() ? pieceName : m_strPrefix;
            if (!m_host.AskNextPiece(answer)) {
                *ending = MergeOutcome::cancelled;
                return false;
            }
            m_strPrefix = PrefixOfAnswer(answer);
        }
    }

    // Waits until the disk can take `bytes` more, or the user gives way;
    // false with the ending on Abort (or when the host stops).
    bool WatchFreeSpace(uint64_t bytes, MergeOutcome* ending)
    {
        while (!HasFreeSpace(m_strDisk.c_str(), bytes)) {
            if (m_host.IsStopRequested()) {
                *ending = MergeOutcome::stopped;
                return false;
            }
            std::string text = kDiskFullFormat;
            text.replace(text.find("%s"), 2, m_strDisk);
            IMergeHost::DiskFullAnswer answer = m_host.AskDiskFull(text.c_str());
            if (answer == IMergeHost::DiskFullAnswer::abort) {
                *ending = MergeOutcome::aborted;
                return false;
            }
            if (answer == IMergeHost::DiskFullAnswer::ignore)
                break;
        }
        return true;
    }

    IMergeHost& m_host;
    const CTransferBuffer& m_buffer;
    std::unique_ptr<CMergeOutput> m_pOut;
    CFile* m_pOutput = nullptr;  // the output's file, once it is open
    CFile* m_pReadBack = nullptr;  // where the output is read back: its second handle, or the output
    // Pieces are looked for where the user last said they are (m_strPrefix),
    // then where the set lies.
    std::string m_strOutput, m_strPrefix, m_strSetPrefix, m_strDisk;
    const PieceSet* m_pSet = nullptr;
    int m_nWidth = kOwnPieceWidth;
    unsigned m_nKinds = 0;    // the digests computed of each piece
    bool m_bWholeSet = false; // the merge joins the whole set
    bool m_bWholeSkipped = false;  // the set has the joined file's digest, but the output held data
    CInOrderDigest* m_pWhole = nullptr;  // the joined file's digests, when the set has any
    CheckTally m_tally;
    std::map<int, std::shared_ptr<PieceState>> m_pieces;
    std::unique_ptr<CFileException> m_error;
    MergeOutcome m_ending = MergeOutcome::fileError;
    CLaneScheduler* m_pScheduler = nullptr;
    int m_nLanes = 0;
    int m_nUnnamed = -1;  // the piece whose status waits until it is found
    bool m_bReadAhead = false;
    int m_nCount = 0;
    int m_nStart = 0;
    int m_nFailed = 0;
    int m_nJoined = 0;
    uint64_t m_nBytesJoined = 0;
    uint64_t m_nWholeLength = 0;  // the bytes a merge of the whole set joins, or 0 when unknown
    uint64_t m_nOffset = 0;  // the output's length after the last whole piece
    bool m_bVerifying = false;
    bool m_bOutputRemoved = false;
    // Overwrite was chosen: the output is emptied before the first block.
    bool m_bEmptyFirst = false;
    uint64_t m_nExisting = 0;
    // Resume: the output's bytes are the set's first pieces, each proved
    // or written again; m_nOldEnd is how many bytes it held.
    bool m_bResume = false;
    bool m_bInPlace = false;  // appended to the user's file under its own name
    uint64_t m_nOldEnd = 0;
    uint64_t m_nLastSize = 0;  // of the highest piece readied, for one that is only in the output
    int m_nHighestReadied = -1;
    int m_nKept = 0;
    std::unique_ptr<CMergeRebuild> m_pRebuild;  // when the set's recovery files can rebuild pieces
    int m_nFirstPending = -1;  // the index of the first piece left to the rebuild
    bool m_bFixedPieces = false;  // the pieces and the output lie on fixed disks
};

}  // namespace

bool ParsePieceCount(const char* text, int* count)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > INT_MAX)
            return false;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p != '\0' || value < 1)
        return false;
    *count = static_cast<int>(value);
    return true;
}

std::string MergeEndingText(MergeOutcome outcome, int piecesJoined, int pieceCount, bool outputRemoved,
                            EndingForm form)
{
    const EndingTexts& texts = form == EndingForm::statusLine ? kStatusEnding : kLogEnding;
    const char* how = texts.stopped;
    if (outcome == MergeOutcome::cancelled)
        how = texts.cancelled;
    else if (outcome == MergeOutcome::aborted || outcome == MergeOutcome::fileError)
        how = texts.aborted;
    char text[160];
    if (piecesJoined == 0)
        std::snprintf(text, sizeof text, outputRemoved ? texts.nothingRemovedFormat : texts.nothingFormat, how,
                      pieceCount);
    else
        std::snprintf(text, sizeof text, texts.joinedFormat, how, piecesJoined, pieceCount);
    return text;
}

MergeResult RunMerge(IMergeHost& host)
{
    CTransferBuffer buffer;
    if (!buffer.Acquire(host)) {
        host.OnJobEnded();
        return {MergeOutcome::refused, 0, 0, 0, false, 0, CheckTally()};
    }
    MergeResult result = {MergeOutcome::completed, 0, 0, 0, false, 0, CheckTally()};
    {
        MergeJob job(host, buffer);
        try {
            result.outcome = job.Run();
        } catch (const CFileException& error) {
            host.ShowMessageBox(error.ReportText().c_str(), IJobHost::MessageKind::report);
            result.outcome = MergeOutcome::fileError;
        } catch (const std::bad_alloc&) {
            // Out of memory on the way: reported as the system reports it;
            // the output is cut back to its whole pieces as after an error.
            host.ShowMessageBox(CFileException(CFileException::generic, ERROR_NOT_ENOUGH_MEMORY).ReportText().c_str(),
                                IJobHost::MessageKind::report);
            result.outcome = MergeOutcome::fileError;
        }
        // An output the merge did not complete is cut back and named now,
        // so that a failure to do so is reported like any other.
        if (result.outcome != MergeOutcome::completed) {
            try {
                job.SettleOutput();
            } catch (const CFileException& error) {
                host.ShowMessageBox(error.ReportText().c_str(), IJobHost::MessageKind::report);
                if (result.outcome == MergeOutcome::refused)
                    result.outcome = MergeOutcome::fileError;
            }
            if (job.Resumed() && result.outcome != MergeOutcome::refused)
                host.AddLogLine(job.ResumeLine().c_str());
        }
        result.failedChecks = job.Failed();
        result.piecesKept = job.Kept();
        result.piecesJoined = job.Joined();
        result.pieceCount = job.Count();
        result.outputRemoved = job.OutputRemoved();
        result.lanes = job.Lanes();
        result.checks = job.Checks();
    }
    // A merge that did not end whole says how far it came, in the log and
    // on the status line.
    if (result.outcome != MergeOutcome::completed && result.outcome != MergeOutcome::refused) {
        host.AddLogLine(MergeEndingText(result.outcome, result.piecesJoined, result.pieceCount,
                                        result.outputRemoved, EndingForm::log)
                            .c_str());
        host.SetStatusText(MergeEndingText(result.outcome, result.piecesJoined, result.pieceCount,
                                           result.outputRemoved, EndingForm::statusLine)
                               .c_str());
    }
    host.OnJobEnded();
    return result;
}

UINT MergeWorker(LPVOID param)
{
    MergeResult result = RunMerge(*static_cast<IMergeHost*>(param));
    return result.outcome == MergeOutcome::aborted ? 2 : 0;
}
