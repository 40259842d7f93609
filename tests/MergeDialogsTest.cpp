// A merge started from the main dialog, with its window, its prompts and the
// About box, all real windows driven as a user drives them.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/MergeWorker.h"
#include "engine/SplitWorker.h"
#include "framework/File.h"
#include "framework/MessageBox.h"
#include "framework/Path.h"
#include "pieces/Descriptor.h"
#include "pieces/Md5Digest.h"
#include "res/resource.h"
#include "tests/MainDialogRunner.h"
#include "tests/MergeWindows.h"
#include "pieces/Sha256Digest.h"
#include "tests/OwnWindows.h"
#include "tests/Par2ProtectedPieces.h"
#include "tests/RecordingTaskbarList.h"
#include "tests/ScriptedSplitHost.h"
#include "tests/TestFiles.h"
#include "tests/WindowText.h"
#include "tests/ThreadExitHold.h"
#include "ui/MergeProcDlg.h"

namespace {

// The last `size` bytes of a file that may be too large to read whole.
std::vector<unsigned char> ReadTail(const std::string& path, size_t size)
{
    std::vector<unsigned char> tail(size);
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = -static_cast<LONGLONG>(size);
    SetFilePointerEx(h, at, nullptr, FILE_END);
    DWORD got = 0;
    ReadFile(h, tail.data(), static_cast<DWORD>(size), &got, nullptr);
    CloseHandle(h);
    tail.resize(got);
    return tail;
}

// A piece set of movie.avi (2,500,000 bytes in pieces of 1 MiB) in set\,
// its source in src\.
class MergeFromTheWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateDirectoryW(Wide(dir / "src").c_str(), nullptr);
        CreateDirectoryW(Wide(dir / "set").c_str(), nullptr);
        source = PatternBytes(2500000, 31);
        WriteFileBytes(dir / "src\\movie.avi", source);
        ScriptedSplitHost split(dir / "src\\movie.avi", dir / "set", 1 << 20);
        ASSERT_EQ(SplitOutcome::completed, RunSplit(split).outcome);
    }

    // The main dialog opened on the descriptor, the destination set to out\.
    std::unique_ptr<MainDialog> Open(std::function<void(CSplitterDlg&)> prepare = nullptr)
    {
        std::unique_ptr<MainDialog> main(
            new MainDialog(dir / "set\\movie.avi.tarv.ini", dir / "set\\", std::move(prepare)));
        main->Driver().Type(IDC_DEST, dir / "out");
        return main;
    }

    std::string Piece(int n) { return dir / ("set\\movie.avi.00" + std::to_string(n)); }

    // A set of 300 pieces of 1 MiB, big.bin, in set\: long enough to act
    // while it is merged. Gives the source's bytes, or nothing when the
    // split failed.
    std::vector<unsigned char> BigSet(uint32_t seed)
    {
        std::vector<unsigned char> big = PatternBytes(300 << 20, seed);
        WriteFileBytes(dir / "src\\big.bin", big);
        ScriptedSplitHost split(dir / "src\\big.bin", dir / "set", 1 << 20);
        if (RunSplit(split).outcome != SplitOutcome::completed)
            big.clear();
        return big;
    }

    TempDir dir;
    std::vector<unsigned char> source;
};

TEST_F(MergeFromTheWindow, AWholeMerge)
{
    std::unique_ptr<MainDialog> main = Open();
    DialogDriver& d = main->Driver();
    ASSERT_NE(nullptr, d.Dialog());
    d.Click(IDC_START);
    HWND merge = WaitForDialog(kMergeCaption);
    ASSERT_NE(nullptr, merge);
    ASSERT_TRUE(WaitUntil([&] { return Ended(merge); }));
    EXPECT_EQ((std::vector<std::string>{
                  "MD5 OK : " + Piece(1) + " , 1048576 bytes [T]", "",
                  "MD5 OK : " + Piece(2) + " , 1048576 bytes [T]", "",
                  "MD5 OK : " + Piece(3) + " , 402848 bytes [T]", "",
                  "Success. All Checked OK.",
                  "File \"" + (dir / "out\\movie.avi") + "\" Saved.\n",
              }),
              MaskTimings(LogOf(merge), "[T]"));
    EXPECT_EQ("合併完成", d.Text(IDC_STATUS));
    EXPECT_EQ(3, d.ProgressPos());
    EXPECT_EQ(source, ReadFileBytes(dir / "out\\movie.avi"));

    PressButton(merge, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(merge); }));
    ASSERT_TRUE(WaitUntil([&] { return d.Enabled(IDC_START); }));
    EXPECT_TRUE(d.Enabled(IDC_MODE_SPLIT));
    EXPECT_EQ("", d.Text(IDC_STATUS));
    EXPECT_EQ(0, d.ProgressPos());
    EXPECT_TRUE(main->Object().m_mergeSet.digests.Empty());
}

TEST_F(MergeFromTheWindow, TheFileExistsPrompt)
{
    const uint64_t existing = 3ull << 30;  // a size beyond 32 bits' signed range
    const struct {
        const char* what;
        int button;  // 0: Enter
        uint64_t size;
        bool sourceAtEnd;
    } cases[] = {
        {"Overwrite", IDC_OVERWRITE, 2500000, true},
        {"Append", 3, existing + 2500000, true},
        {"Cancel", IDCANCEL, existing, false},
        {"Enter cancels", 0, existing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = dir / "out\\movie.avi";
        CreateDirectoryW(Wide(dir / "out").c_str(), nullptr);
        HANDLE h = CreateFileW(Wide(out).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(existing);
        SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
        SetEndOfFile(h);
        CloseHandle(h);

        std::unique_ptr<MainDialog> main = Open();
        DialogDriver& d = main->Driver();
        ASSERT_NE(nullptr, d.Dialog());
        d.Click(IDC_START);
        HWND prompt = WaitForDialog("FileExist");
        ASSERT_NE(nullptr, prompt);
        std::string text = ItemText(prompt, IDC_EXIST_TEXT);
        EXPECT_EQ("檔案 \n\"" + out + "\" \n已存在 \n大小為 3221225472 位元組", text);
        EXPECT_EQ(IDCANCEL, LOWORD(SendMessageA(prompt, DM_GETDEFID, 0, 0)));
        HWND merge = WaitForDialog(kMergeCaption);
        ASSERT_NE(nullptr, merge);
        EXPECT_FALSE(IsWindowEnabled(merge));  // the prompt's owner
        if (c.button == 0)
            PressEnter(prompt);
        else
            PressButton(prompt, c.button);
        ASSERT_TRUE(WaitUntil([&] { return Ended(merge); }));
        EXPECT_EQ(c.size, FileSize(out));
        if (c.sourceAtEnd) {
            EXPECT_EQ(source, ReadTail(out, source.size()));
        } else {
            // Nothing was joined, and the log and the status line say so.
            EXPECT_EQ(std::vector<std::string>{"合併已取消: 沒有合併任何分割檔 (共 3 個)."}, LogOf(merge));
            EXPECT_EQ("取消: 未合併, 共 3 個", d.Text(IDC_STATUS));
        }
        // The main dialog is ready again only once the merge window has gone.
        EXPECT_FALSE(d.Enabled(IDC_START));
        PressButton(merge, IDCANCEL);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(merge); }));
        EXPECT_TRUE(WaitUntil([&] { return d.Enabled(IDC_START); }));
        main.reset();
        DeleteFileW(Wide(out).c_str());
    }
}

// What a killed merge left, its first piece whole and the rest a hole:
// the prompt names the marked file, and Append resumes into it.
TEST_F(MergeFromTheWindow, AppendOnAKilledMergesOutputResumes)
{
    CreateDirectoryW(Wide(dir / "out").c_str(), nullptr);
    std::string out = dir / "out\\movie.avi";
    std::vector<unsigned char> killed(source.begin(), source.begin() + (1 << 20));
    killed.resize(2 << 20, 0);
    WriteFileBytes(out + ".tarv-part", killed);
    std::unique_ptr<MainDialog> main = Open();
    DialogDriver& d = main->Driver();
    ASSERT_NE(nullptr, d.Dialog());
    d.Click(IDC_START);
    HWND prompt = WaitForDialog("FileExist");
    ASSERT_NE(nullptr, prompt);
    EXPECT_EQ("檔案 \n\"" + out + ".tarv-part\" \n已存在 \n大小為 2097152 位元組", ItemText(prompt, IDC_EXIST_TEXT));
    HWND merge = WaitForDialog(kMergeCaption);
    ASSERT_NE(nullptr, merge);
    PressButton(prompt, IDC_APPEND);
    ASSERT_TRUE(WaitUntil([&] { return Ended(merge); }));

    std::vector<std::string> log = MaskTimings(LogOf(merge), "[T]");
    EXPECT_EQ((std::vector<std::string>{
                  "Resuming into " + out +
                      ": each piece it holds is checked against its digests and kept, and only what is missing or "
                      "wrong is written.",
                  "MD5 OK : " + Piece(1) + " , 1048576 bytes [T], kept as the output held it", "",
                  "The output's copy of " + Piece(2) + " did not match its digests: written again from the piece.",
                  "MD5 OK : " + Piece(2) + " , 1048576 bytes [T]", "",
                  "MD5 OK : " + Piece(3) + " , 402848 bytes [T]", "",
                  "Resumed: 1 piece(s) kept as the output held them, 2 written.",
                  "Success. All Checked OK.",
                  "File \"" + out + "\" Saved.\n",
              }),
              log);
    EXPECT_EQ("合併完成", d.Text(IDC_STATUS));
    EXPECT_EQ(source, ReadFileBytes(out));
    EXPECT_FALSE(FileExists(out + ".tarv-part"));
    PressButton(merge, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(merge); }));
}

TEST_F(MergeFromTheWindow, TheNextPiecePrompt)
{
    CreateDirectoryW(Wide(dir / "other").c_str(), nullptr);
    CreateDirectoryW(Wide(dir / "third").c_str(), nullptr);
    MoveFileW(Wide(Piece(2)).c_str(), Wide(dir / "other\\movie.avi.002").c_str());
    MoveFileW(Wide(Piece(3)).c_str(), Wide(dir / "third\\movie.avi.003").c_str());
    std::unique_ptr<MainDialog> main = Open();
    DialogDriver& d = main->Driver();
    ASSERT_NE(nullptr, d.Dialog());
    d.Click(IDC_START);

    HWND prompt = WaitForDialog(kNextPieceCaption);
    ASSERT_NE(nullptr, prompt);
    std::string text = ItemText(prompt, IDC_NEXT_PATH);
    EXPECT_EQ(Piece(2), text);
    // A dropped file replaces the path; Enter confirms it.
    DialogDriver::DropFiles(GetDlgItem(prompt, IDC_NEXT_PATH), {dir / "other\\movie.avi.002"});
    text = ItemText(prompt, IDC_NEXT_PATH);
    EXPECT_EQ(dir / "other\\movie.avi.002", text);
    EXPECT_EQ(IDOK, LOWORD(SendMessageA(prompt, DM_GETDEFID, 0, 0)));
    PressEnter(prompt);

    // Piece 3 is now looked for beside piece 2, then in the set's folder,
    // and is in neither: the prompt names it beside piece 2. Cancel.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(prompt); }));
    prompt = WaitForDialog(kNextPieceCaption);
    ASSERT_NE(nullptr, prompt);
    text = ItemText(prompt, IDC_NEXT_PATH);
    EXPECT_EQ(dir / "other\\movie.avi.003", text);
    PressButton(prompt, IDCANCEL);

    HWND merge = WaitForDialog(kMergeCaption);
    ASSERT_NE(nullptr, merge);
    ASSERT_TRUE(WaitUntil([&] { return Ended(merge); }));
    EXPECT_EQ((std::vector<std::string>{
                  "MD5 OK : " + Piece(1) + " , 1048576 bytes [T]", "",
                  "MD5 OK : " + (dir / "other\\movie.avi.002") + " , 1048576 bytes [T]", "",
                  "合併已取消: 輸出檔含 2 / 3 個分割檔.",
              }),
              MaskTimings(LogOf(merge), "[T]"));
    EXPECT_EQ(2u << 20, FileSize(dir / "out\\movie.avi"));
    EXPECT_EQ("取消: 2/3", d.Text(IDC_STATUS));
    // The cancelled merge has ended, and its window is up: the main dialog
    // recalculates once the window has gone, not before.
    EXPECT_FALSE(d.Enabled(IDC_START));
    PressButton(merge, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(merge); }));
    ASSERT_TRUE(WaitUntil([&] { return d.Enabled(IDC_START); }));
    // The status line still says how far the merge came, until an edit
    // recalculates the dialog.
    EXPECT_EQ("取消: 2/3", d.Text(IDC_STATUS));
    EXPECT_EQ(0, d.ProgressPos());
    d.Type(IDC_SOURCE, Piece(1));
    EXPECT_EQ("", d.Text(IDC_STATUS));
}

// A piece lost from a set with recovery files is not asked for: the merge
// names it, rebuilds it into the output after the others and proves it,
// and ends as a checked merge. The pieces' folder is as it was.
TEST_F(MergeFromTheWindow, ALostPieceIsRebuiltFromTheRecoveryFiles)
{
    std::vector<std::string> pieces;
    for (int n = 1; n <= 3; ++n)
        pieces.push_back(NamePart(Piece(n)));
    ProtectPieces(dir / "set", "movie.avi", pieces, 17);
    DeleteFileW(Wide(Piece(2)).c_str());
    std::vector<std::string> before = ListDirectory(dir / "set");
    std::unique_ptr<MainDialog> main = Open();
    DialogDriver& d = main->Driver();
    ASSERT_NE(nullptr, d.Dialog());
    d.Click(IDC_START);
    HWND merge = WaitForDialog(kMergeCaption);
    ASSERT_NE(nullptr, merge);
    ASSERT_TRUE(WaitUntil([&] { return Ended(merge) || FindOwnWindow("#32770", kNextPieceCaption) != nullptr; }));
    ASSERT_TRUE(Ended(merge)) << "the lost piece was asked for";
    EXPECT_EQ((std::vector<std::string>{
                  "MD5 OK : " + Piece(1) + " , 1048576 bytes [T]", "",
                  "MISSING : " + Piece(2) + " , 1048576 bytes, to be rebuilt from the recovery files", "",
                  "MD5 OK : " + Piece(3) + " , 402848 bytes [T]", "",
                  "Rebuilding 1 piece from the recovery files.",
                  "REBUILT : " + Piece(2) + " from the recovery files", "",
                  "Success. All Checked OK.",
                  "File \"" + (dir / "out\\movie.avi") + "\" Saved.\n",
              }),
              MaskTimings(LogOf(merge), "[T]"));
    EXPECT_EQ("合併完成", d.Text(IDC_STATUS));
    EXPECT_EQ(source, ReadFileBytes(dir / "out\\movie.avi"));
    EXPECT_EQ(before, ListDirectory(dir / "set"));
    EXPECT_FALSE(FileExists(dir / "set\\movie.avi.002"));
    PressButton(merge, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(merge); }));
}

// Start refuses a count that is no number of at least 1, and a descriptor
// damaged since the dialog opened it, before anything is made.
TEST_F(MergeFromTheWindow, StartRefusesNoCountAndADamagedDescriptor)
{
    std::unique_ptr<MainDialog> main = Open();
    DialogDriver& d = main->Driver();
    ASSERT_NE(nullptr, d.Dialog());
    for (const char* count : {"", "0", "-1", "abc", "4294967299"}) {
        SCOPED_TRACE(count);
        d.Type(IDC_PIECES, count);
        d.Click(IDC_START);
        EXPECT_EQ(kBadPieceCountText, DialogDriver::AnswerBox(AfxGetAppName()));
        EXPECT_FALSE(FileExists(dir / "out"));
    }
    d.Type(IDC_PIECES, "3");
    WriteFileText(dir / "set\\movie.avi.tarv.ini", "movie.avi.001\r\n7 2500000 1048576 402848\r\n\r\n");
    d.Click(IDC_START);
    EXPECT_EQ("描述檔 " + (dir / "set\\movie.avi.tarv.ini") + " 已損壞, 無法依它合併.",
              DialogDriver::AnswerBox(AfxGetAppName()));
    EXPECT_FALSE(FileExists(dir / "out"));
    EXPECT_EQ(nullptr, FindOwnWindow("#32770", kMergeCaption));
    // Nothing started: the modes can be changed at once. The dialog turns
    // them back on once its box has returned, which may be a moment after
    // the box was answered here.
    EXPECT_TRUE(WaitUntil([&] { return d.Enabled(IDC_MODE_SPLIT) && d.Enabled(IDC_MODE_MERGE); }));
}

// A damaged descriptor given at start-up is named, and the dialog opens to
// split: nothing is filled in from it.
TEST_F(MergeFromTheWindow, ADamagedDescriptorAtStartIsNamedAndNotMerged)
{
    WriteFileText(dir / "set\\movie.avi.tarv.ini", "movie.avi.001\r\n0\r\n\r\n");
    std::string shown;
    std::thread answer([&] { shown = DialogDriver::AnswerBox(AfxGetAppName()); });
    std::unique_ptr<MainDialog> main = Open();
    answer.join();
    EXPECT_EQ("描述檔 " + (dir / "set\\movie.avi.tarv.ini") + " 已損壞, 無法依它合併.", shown);
    DialogDriver& d = main->Driver();
    ASSERT_NE(nullptr, d.Dialog());
    EXPECT_TRUE(d.Checked(IDC_MODE_SPLIT));
    EXPECT_EQ("", d.Text(IDC_SOURCE));
}

// The MD5 box says whether the merge will check; without digests the log
// says that nothing was checked, and nothing claims a check.
TEST_F(MergeFromTheWindow, WithoutDigestsTheBoxIsClearAndTheLogSaysSo)
{
    {
        std::unique_ptr<MainDialog> main = Open();
        ASSERT_NE(nullptr, main->Driver().Dialog());
        EXPECT_TRUE(main->Driver().Checked(IDC_MD5_CHECK));
    }
    // Pieces without a descriptor or a check file beside them.
    DeleteFileW(Wide(dir / "set\\movie.avi.tarv.ini").c_str());
    std::unique_ptr<MainDialog> main(new MainDialog(Piece(2), dir / "set\\"));
    DialogDriver& d = main->Driver();
    ASSERT_NE(nullptr, d.Dialog());
    EXPECT_FALSE(d.Checked(IDC_MD5_CHECK));
    EXPECT_EQ(Piece(1), d.Text(IDC_SOURCE));
    EXPECT_EQ("3", d.Text(IDC_PIECES));
    d.Type(IDC_DEST, dir / "out");
    d.Click(IDC_START);
    HWND merge = WaitForDialog(kMergeCaption);
    ASSERT_NE(nullptr, merge);
    ASSERT_TRUE(WaitUntil([&] { return Ended(merge); }));
    EXPECT_EQ((std::vector<std::string>{
                  Piece(1) + " , 1048576 bytes [T]", "",
                  Piece(2) + " , 1048576 bytes [T]", "",
                  Piece(3) + " , 402848 bytes [T]", "",
                  "沒有 MD5 資料: 未做任何檢查.",
                  "File \"" + (dir / "out\\movie.avi") + "\" Saved.\n",
              }),
              MaskTimings(LogOf(merge), "[T]"));
    PressButton(merge, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(merge); }));
}

// Runs the merge that the dialog is set up for and gives its log, timings
// masked; the window is closed after.
std::vector<std::string> MergeLog(DialogDriver& d)
{
    d.Click(IDC_START);
    HWND merge = WaitForDialog(kMergeCaption);
    if (merge == nullptr || !WaitUntil([&] { return Ended(merge); }))
        return {"(no merge window, or it did not end)"};
    std::vector<std::string> log = MaskTimings(LogOf(merge), "[T]");
    PressButton(merge, IDOK);
    WaitUntil([&] { return !IsWindow(merge) && d.Enabled(IDC_START); });
    return log;
}

// Started with a piece: the descriptor beside it stands in.
TEST_F(MergeFromTheWindow, APieceBesideItsDescriptorOpensTheDescriptor)
{
    MainDialog main(Piece(2));
    DialogDriver& d = main.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    EXPECT_EQ("Tarvell 合併檔案", WindowText(d.Dialog()));
    EXPECT_EQ("movie.avi.001", d.Text(IDC_SOURCE));
    EXPECT_EQ("3", d.Text(IDC_PIECES));
    EXPECT_TRUE(d.Checked(IDC_MD5_CHECK));
    EXPECT_EQ(dir / "set\\movie.avi.tarv.ini", main.Object().m_szDescriptorPath);
}

// A set of GNU split with md5sum's digests beside it, opened from its first
// piece: merged and checked, and a damaged piece found.
TEST_F(MergeFromTheWindow, APieceWithoutDescriptorIsMergedWithTheDigestsBesideIt)
{
    CreateDirectoryW(Wide(dir / "gnu").c_str(), nullptr);
    std::string sums;
    for (int n = 1; n <= 3; ++n) {
        std::vector<unsigned char> piece = ReadFileBytes(Piece(n));
        WriteFileBytes(dir / ("gnu\\movie.avi.00" + std::to_string(n)), piece);
        sums += Md5Hex(piece) + "  movie.avi.00" + std::to_string(n) + "\n";
    }
    WriteFileText(dir / "gnu\\movie.avi.md5", sums);
    const std::string first = dir / "gnu\\movie.avi.001";
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "piece 2 damaged" : "a sound set");
        if (damaged) {
            std::vector<unsigned char> piece = ReadFileBytes(dir / "gnu\\movie.avi.002");
            piece[7] ^= 1;
            WriteFileBytes(dir / "gnu\\movie.avi.002", piece);
        }
        RemoveTree(dir / "out");
        MainDialog main(first);
        DialogDriver& d = main.Driver();
        ASSERT_NE(nullptr, d.Dialog());
        EXPECT_EQ("Tarvell 合併檔案", WindowText(d.Dialog()));
        EXPECT_EQ(first, d.Text(IDC_SOURCE));
        EXPECT_EQ("3", d.Text(IDC_PIECES));
        EXPECT_EQ(dir / "gnu", d.Text(IDC_DEST));
        EXPECT_TRUE(d.Checked(IDC_MD5_CHECK));
        d.Type(IDC_DEST, dir / "out");
        std::vector<std::string> log = MergeLog(d);
        ASSERT_EQ(8u, log.size()) << ::testing::PrintToString(log);
        EXPECT_EQ("MD5 OK : " + first + " , 1048576 bytes [T]", log[0]);
        EXPECT_EQ(damaged, log[2].rfind("MD5 FAILED : ", 0) == 0) << log[2];
        EXPECT_EQ("MD5 OK : " + (dir / "gnu\\movie.avi.003") + " , 402848 bytes [T]", log[4]);
        EXPECT_EQ(damaged ? "1 of 3 file(s) MD5 Check failed." : "Success. All Checked OK.", log[6]);
        if (!damaged) {
            EXPECT_EQ(source, ReadFileBytes(dir / "out\\movie.avi"));
        }
    }

    // Without the digest file, nothing is checked, and the log says so.
    RemoveTree(dir / "gnu\\movie.avi.md5");
    RemoveTree(dir / "out");
    MainDialog main(first);
    DialogDriver& d = main.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    EXPECT_FALSE(d.Checked(IDC_MD5_CHECK));
    d.Type(IDC_DEST, dir / "out");
    std::vector<std::string> log = MergeLog(d);
    ASSERT_EQ(8u, log.size()) << ::testing::PrintToString(log);
    EXPECT_EQ("沒有 MD5 資料: 未做任何檢查.", log[6]);
}

// Each piece is checked against its own number's digest wherever the merge
// starts, and a merge of part of the set never reads as the whole file.
TEST_F(MergeFromTheWindow, PartOfTheSetIsCheckedByNumberAndSaysItIsPart)
{
    std::unique_ptr<MainDialog> main = Open();
    DialogDriver& d = main->Driver();
    ASSERT_NE(nullptr, d.Dialog());
    // The first piece lies beside the descriptor, wherever the current folder is.
    EXPECT_EQ("1048576 bytes", d.Text(IDC_FILE_SIZE));
    const struct {
        const char* first;
        const char* count;
        int from, to;
        const char* closing;
    } cases[] = {
        {"movie.avi.002", "2", 2, 3,
         "Pieces movie.avi.002 to movie.avi.003 joined, 2 of the set's 3, all checked OK: not the whole file."},
        {"movie.avi.001", "2", 1, 2,
         "Pieces movie.avi.001 to movie.avi.002 joined, 2 of the set's 3, all checked OK: not the whole file."},
        {"movie.avi.001", "3", 1, 3, "Success. All Checked OK."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + std::string(" ") + c.count);
        RemoveTree(dir / "out");
        d.Type(IDC_SOURCE, c.first);
        d.Type(IDC_PIECES, c.count);
        std::vector<std::string> log = MergeLog(d);
        std::vector<std::string> expected;
        for (int n = c.from; n <= c.to; ++n) {
            expected.push_back("MD5 OK : " + Piece(n) + (n < 3 ? " , 1048576 bytes [T]" : " , 402848 bytes [T]"));
            expected.push_back("");
        }
        expected.push_back(c.closing);
        expected.push_back("File \"" + (dir / "out\\movie.avi") + "\" Saved.\n");
        EXPECT_EQ(expected, log);
    }

    // A first piece before the set's first, or a count past its end, is
    // refused before anything is made.
    RemoveTree(dir / "out");
    d.Type(IDC_SOURCE, "movie.avi.000");
    d.Type(IDC_PIECES, "2");
    d.Click(IDC_START);
    EXPECT_EQ("分割檔組從 movie.avi.001 開始.", DialogDriver::AnswerBox(AfxGetAppName()));
    EXPECT_FALSE(FileExists(dir / "out"));
    d.Type(IDC_SOURCE, "movie.avi.002");
    d.Type(IDC_PIECES, "3");
    d.Click(IDC_START);
    EXPECT_EQ("分割檔組只有 3 個分割檔 (到 movie.avi.003): 分割檔數目最多為 2.",
              DialogDriver::AnswerBox(AfxGetAppName()));
    EXPECT_FALSE(FileExists(dir / "out"));
    EXPECT_EQ(nullptr, FindOwnWindow("#32770", kMergeCaption));
}

// Typing, dropping or choosing a piece, a descriptor or a check file in
// merge mode fills the count (and, for a descriptor or a check file, the
// first piece) from the set.
TEST_F(MergeFromTheWindow, TheFieldsFollowTheSetTyped)
{
    MainDialog main;
    DialogDriver& d = main.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    d.Click(IDC_MODE_MERGE);
    ASSERT_TRUE(WaitUntil([&] { return d.Checked(IDC_MODE_MERGE); }));
    const struct {
        std::string typed, first, count;
    } cases[] = {
        {Piece(2), Piece(2), "2"},
        {Piece(1), Piece(1), "3"},
        {dir / "set\\movie.avi.tarv.ini", Piece(1), "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        d.Type(IDC_PIECES, "");
        d.Type(IDC_SOURCE, c.typed);
        EXPECT_TRUE(WaitUntil([&] { return d.Text(IDC_PIECES) == c.count; })) << d.Text(IDC_PIECES);
        EXPECT_EQ(c.first, d.Text(IDC_SOURCE));
        EXPECT_TRUE(d.Checked(IDC_MD5_CHECK));
    }
    // The user may still change them.
    d.Type(IDC_PIECES, "1");
    EXPECT_EQ("1", d.Text(IDC_PIECES));
}

// A descriptor whose split did not finish lists fewer pieces than its
// count: the merge says so first, joins only those, and is no success;
// one that lists none joins nothing, whatever pieces lie beside it.
TEST_F(MergeFromTheWindow, AnUnfinishedSplitIsNeverTakenForASetWithoutDigests)
{
    std::string text = ReadFileText(dir / "set\\movie.avi.tarv.ini");
    std::string header = text.substr(0, text.find("\r\n", text.find("\r\n", text.find("\r\n") + 2) + 2) + 2);
    std::string firstLine = text.substr(header.size(), text.find("\r\n", header.size()) + 2 - header.size());
    const std::string descriptor = dir / "set\\movie.avi.tarv.ini";

    WriteFileText(descriptor, header + firstLine);
    {
        std::unique_ptr<MainDialog> main = Open();
        DialogDriver& d = main->Driver();
        ASSERT_NE(nullptr, d.Dialog());
        d.Click(IDC_START);
        EXPECT_EQ("分割未完成: 描述檔 " + descriptor + " 只列出 1 / 3 個分割檔. 只合併列出的分割檔.",
                  DialogDriver::AnswerBox(AfxGetAppName()));
        HWND merge = WaitForDialog(kMergeCaption);
        ASSERT_NE(nullptr, merge);
        ASSERT_TRUE(WaitUntil([&] { return Ended(merge); }));
        EXPECT_EQ((std::vector<std::string>{
                      "Pieces after movie.avi.001 are not listed by the descriptor: left out.",
                      "MD5 OK : " + Piece(1) + " , 1048576 bytes [T]", "",
                      "Pieces movie.avi.001 to movie.avi.001 joined, 1 of the set's 3, all checked OK: not the "
                      "whole file.",
                      "File \"" + (dir / "out\\movie.avi") + "\" Saved.\n",
                  }),
                  MaskTimings(LogOf(merge), "[T]"));
        PressButton(merge, IDOK);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(merge); }));
    }

    RemoveTree(dir / "out");
    WriteFileText(descriptor, header);
    std::unique_ptr<MainDialog> main = Open();
    DialogDriver& d = main->Driver();
    ASSERT_NE(nullptr, d.Dialog());
    EXPECT_FALSE(d.Checked(IDC_MD5_CHECK));
    d.Click(IDC_START);
    EXPECT_EQ("分割未完成: 描述檔 " + descriptor + " 只列出 0 / 3 個分割檔, 沒有可合併的分割檔.",
              DialogDriver::AnswerBox(AfxGetAppName()));
    EXPECT_FALSE(FileExists(dir / "out"));
    EXPECT_EQ(nullptr, FindOwnWindow("#32770", kMergeCaption));
}

// A set of GNU split's default naming (two digits, from 0) with sha256sum's
// digests: a missing piece is asked for by its own name, and a piece
// beside the set that the digests do not name makes the ending no success.
TEST_F(MergeFromTheWindow, AGnuSetFromZeroWithSha256Sums)
{
    CreateDirectoryW(Wide(dir / "gnu").c_str(), nullptr);
    std::string sums;
    auto name = [](int n) { return "movie.avi.0" + std::to_string(n); };
    for (int n = 0; n < 3; ++n) {
        std::vector<unsigned char> piece = ReadFileBytes(Piece(n + 1));
        WriteFileBytes(dir / ("gnu\\" + name(n)), piece);
        CSha256Digest sha;
        sha.Init();
        sha.Update(piece.data(), piece.size());
        char hex[CSha256Digest::kHexSize];
        sha.FinalHex(hex);
        sums += std::string(hex) + "  " + name(n) + "\n";
    }
    WriteFileText(dir / "gnu\\SHA256SUMS", sums);
    const std::string first = dir / ("gnu\\" + name(0));

    {
        // A stray piece after the set.
        WriteFileText(dir / "gnu\\movie.avi.03", "stray");
        MainDialog main(dir / "gnu\\SHA256SUMS");
        DialogDriver& d = main.Driver();
        ASSERT_NE(nullptr, d.Dialog());
        EXPECT_EQ(first, d.Text(IDC_SOURCE));
        EXPECT_EQ("3", d.Text(IDC_PIECES));
        EXPECT_TRUE(d.Checked(IDC_MD5_CHECK));
        d.Type(IDC_DEST, dir / "out");
        std::vector<std::string> log = MergeLog(d);
        ASSERT_EQ(8u, log.size()) << ::testing::PrintToString(log);
        EXPECT_EQ("SHA256 OK : " + first + " , 1048576 bytes [T]", log[0]);
        EXPECT_EQ("The set and its digests disagree: movie.avi.03 lies beside the set, and no check file names it.",
                  log[6]);
        EXPECT_EQ(source, ReadFileBytes(dir / "out\\movie.avi"));
        DeleteFileW(Wide(dir / "gnu\\movie.avi.03").c_str());
    }

    RemoveTree(dir / "out");
    DeleteFileW(Wide(dir / ("gnu\\" + name(1))).c_str());
    MainDialog main(first);
    DialogDriver& d = main.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    EXPECT_EQ("3", d.Text(IDC_PIECES));
    d.Type(IDC_DEST, dir / "out");
    d.Click(IDC_START);
    HWND prompt = WaitForDialog(kNextPieceCaption);
    ASSERT_NE(nullptr, prompt);
    EXPECT_EQ(dir / ("gnu\\" + name(1)), ItemText(prompt, IDC_NEXT_PATH));
    PressButton(prompt, IDCANCEL);
    HWND merge = WaitForDialog(kMergeCaption);
    ASSERT_NE(nullptr, merge);
    ASSERT_TRUE(WaitUntil([&] { return Ended(merge); }));
    EXPECT_EQ((std::vector<std::string>{
                  "SHA256 OK : " + first + " , 1048576 bytes [T]", "",
                  "合併已取消: 輸出檔含 1 / 3 個分割檔.",
              }),
              MaskTimings(LogOf(merge), "[T]"));
    PressButton(merge, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(merge); }));
}

// The first-piece field changed to another set: the check is that set's own,
// never the descriptor's (which would fail every good piece).
TEST_F(MergeFromTheWindow, AnotherSetInTheFirstPieceFieldIsCheckedWithItsOwnDigests)
{
    std::vector<unsigned char> clip = PatternBytes(3000, 77);
    WriteFileBytes(dir / "src\\clip.bin", clip);
    CreateDirectoryW(Wide(dir / "other").c_str(), nullptr);
    ScriptedSplitHost split(dir / "src\\clip.bin", dir / "other", 1000);
    ASSERT_EQ(SplitOutcome::completed, RunSplit(split).outcome);
    const std::string clipFirst = dir / "other\\clip.bin.001";

    std::unique_ptr<MainDialog> main = Open();
    DialogDriver& d = main->Driver();
    ASSERT_NE(nullptr, d.Dialog());
    d.Type(IDC_SOURCE, clipFirst);
    d.Type(IDC_PIECES, "3");
    std::vector<std::string> log = MergeLog(d);
    ASSERT_EQ(8u, log.size()) << ::testing::PrintToString(log);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ("MD5 OK : " + (dir / ("other\\clip.bin.00" + std::to_string(n))) + " , 1000 bytes [T]",
                  log[2 * (n - 1)]);
    EXPECT_EQ("Success. All Checked OK.", log[6]);
    EXPECT_EQ(clip, ReadFileBytes(dir / "out\\clip.bin"));

    // A set with no digests of its own is merged unchecked, and says so.
    RemoveTree(dir / "other\\clip.bin.tarv.ini");
    RemoveTree(dir / "out");
    d.Type(IDC_SOURCE, clipFirst);
    log = MergeLog(d);
    ASSERT_EQ(8u, log.size()) << ::testing::PrintToString(log);
    EXPECT_EQ((dir / "other\\clip.bin.001") + " , 1000 bytes [T]", log[0]);
    EXPECT_EQ("沒有 MD5 資料: 未做任何檢查.", log[6]);
}

// Joined from its first piece, the set must come out as long as its source.
// A piece of 4 GiB and more, as the console cuts for a stick or a disc,
// opens and merges in the window as any piece does. The piece is sparse,
// with data at its start, across the 4 GiB mark and at its end; the output
// is written whole.
TEST_F(MergeFromTheWindow, APieceOf4GiBOrMoreOpensAndMerges)
{
    const uint64_t first = (4ull << 30) + (1u << 20);  // beyond 32 bits
    const size_t lastSize = 2500;
    if (FreeBytes(dir.Path()) < first + (512u << 20))
        GTEST_SKIP() << "needs 4.5 GiB free for the merged file";
    CreateDirectoryW(Wide(dir / "huge").c_str(), nullptr);
    const std::string piece1 = dir / "huge\\big.bin.001", piece2 = dir / "huge\\big.bin.002";
    const struct {
        uint64_t offset;
        uint32_t seed;
    } data[] = {{0, 41}, {(4ull << 30) - 2048, 42}, {first - 4096, 43}};
    {
        CFile piece;
        piece.OpenOrThrow(piece1.c_str(), CFile::modeCreate | CFile::modeWrite);
        piece.SetSparse(true);
        for (const auto& d : data) {
            std::vector<unsigned char> bytes = PatternBytes(4096, d.seed);
            piece.WriteAt(d.offset, bytes.data(), 4096);
        }
        piece.SetLength(first);
    }
    std::vector<unsigned char> last = PatternBytes(lastSize, 44);
    WriteFileBytes(piece2, last);

    // The descriptor as a split of the source in pieces of `first` bytes
    // writes it, with piece 1's digest read from the file.
    char hex1[CMd5Digest::kHexSize];
    {
        CFile piece;
        piece.OpenOrThrow(piece1.c_str(), CFile::modeRead);
        std::vector<char> block(8 << 20);
        CMd5Digest md5;
        md5.Init();
        for (uint64_t at = 0; at < first;) {
            UINT got = piece.ReadAt(at, block.data(), static_cast<UINT>(block.size()));
            ASSERT_NE(0u, got);
            md5.Update(block.data(), got);
            at += got;
        }
        md5.FinalHex(hex1);
    }
    {
        CDescriptorWriter writer;
        ASSERT_TRUE(writer.Create(dir / "huge\\big.bin.tarv.ini"));
        ASSERT_TRUE(writer.WriteHeader("big.bin", 2, first + lastSize, first, ""));
        ASSERT_TRUE(writer.AppendDigestLine(hex1, "big.bin", 1));
        ASSERT_TRUE(writer.AppendDigestLine(Md5Hex(last).c_str(), "big.bin", 2));
        ASSERT_TRUE(writer.Close());
    }

    std::unique_ptr<MainDialog> main(new MainDialog(dir / "huge\\big.bin.tarv.ini", dir / "huge\\"));
    DialogDriver& d = main->Driver();
    ASSERT_NE(nullptr, d.Dialog());
    EXPECT_EQ("2", d.Text(IDC_PIECES));
    EXPECT_EQ(std::to_string(first) + " bytes", d.Text(IDC_FILE_SIZE));
    d.Type(IDC_DEST, dir / "out");
    d.Click(IDC_START);
    HWND merge = WaitForDialog(kMergeCaption);
    ASSERT_NE(nullptr, merge);
    ASSERT_TRUE(WaitUntil([&] { return Ended(merge); }, 240000));
    const std::string out = dir / "out\\big.bin";
    EXPECT_EQ((std::vector<std::string>{
                  "MD5 OK : " + piece1 + " , " + std::to_string(first) + " bytes [T]", "",
                  "MD5 OK : " + piece2 + " , 2500 bytes [T]", "",
                  "Success. All Checked OK.",
                  "File \"" + out + "\" Saved.\n",
              }),
              MaskTimings(LogOf(merge), "[T]"));
    EXPECT_EQ("合併完成", d.Text(IDC_STATUS));

    // The output holds piece 1 byte for byte, then piece 2.
    ASSERT_EQ(first + lastSize, FileSize(out));
    {
        CFile joined, piece;
        joined.OpenOrThrow(out.c_str(), CFile::modeRead);
        piece.OpenOrThrow(piece1.c_str(), CFile::modeRead);
        std::vector<char> ours(8 << 20), theirs(8 << 20);
        uint64_t differing = UINT64_MAX;
        for (uint64_t at = 0; at < first && differing == UINT64_MAX;) {
            UINT want = static_cast<UINT>(std::min<uint64_t>(ours.size(), first - at));
            UINT got = joined.ReadAt(at, ours.data(), want);
            ASSERT_EQ(want, got);
            ASSERT_EQ(want, piece.ReadAt(at, theirs.data(), want));
            if (std::memcmp(ours.data(), theirs.data(), want) != 0)
                differing = at;
            at += got;
        }
        EXPECT_EQ(UINT64_MAX, differing) << "the output differs from piece 1 in the block at " << differing;
    }
    EXPECT_EQ(last, ReadTail(out, lastSize));
    for (const auto& part : data) {
        std::vector<unsigned char> bytes(4096);
        CFile joined;
        joined.OpenOrThrow(out.c_str(), CFile::modeRead);
        joined.ReadAt(part.offset, bytes.data(), 4096);
        EXPECT_EQ(PatternBytes(4096, part.seed), bytes) << "at " << part.offset;
    }

    PressButton(merge, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(merge); }));
    main.reset();
    DeleteFileW(Wide(out).c_str());
}

TEST_F(MergeFromTheWindow, AJoinedLengthThatIsNotTheSourcesIsAFailure)
{
    std::string text = ReadFileText(dir / "set\\movie.avi.tarv.ini");
    text.replace(text.find("3 2500000 1048576 402848"), 24, "3 3000000 1048576 902848");
    WriteFileText(dir / "set\\movie.avi.tarv.ini", text);
    std::unique_ptr<MainDialog> main = Open();
    DialogDriver& d = main->Driver();
    ASSERT_NE(nullptr, d.Dialog());
    d.Click(IDC_START);
    HWND merge = WaitForDialog(kMergeCaption);
    ASSERT_NE(nullptr, merge);
    ASSERT_TRUE(WaitUntil([&] { return Ended(merge); }));
    std::vector<std::string> log = LogOf(merge);
    ASSERT_EQ(9u, log.size()) << ::testing::PrintToString(log);
    EXPECT_EQ("長度不符: 各分割檔共 2500000 位元組, 來源檔案應為 3000000 位元組.", log[6]);
    EXPECT_EQ("3 file(s) MD5 OK, but the length check failed.", log[7]);
    PressButton(merge, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(merge); }));
}

// The main dialog's taskbar button follows a merge: normal from Start, with
// the bar's value; at the merge's end nothing when every check passed, red
// when one failed, and then nothing once the merge window is closed. The
// test says that the button exists, as the shell would, and a recording
// list takes what the button is told.
TEST_F(MergeFromTheWindow, TheTaskbarButtonFollowsAMerge)
{
    const struct {
        const char* name;
        std::function<void(const std::string& set)> change;
        std::vector<std::string> statesAtTheEnd;
    } cases[] = {
        {"a merge that checks out", [](const std::string&) {}, {"none", "normal", "none"}},
        {"a piece whose digest fails",
         [](const std::string& set) {
             std::vector<unsigned char> piece = ReadFileBytes(set + "\\movie.avi.002");
             piece[1000] ^= 0xFF;
             WriteFileBytes(set + "\\movie.avi.002", piece);
         },
         {"none", "normal", "error"}},
        {"a joined length that is not the source's",
         [](const std::string& set) {
             std::string text = ReadFileText(set + "\\movie.avi.tarv.ini");
             text.replace(text.find("3 2500000 1048576 402848"), 24, "3 3000000 1048576 902848");
             WriteFileText(set + "\\movie.avi.tarv.ini", text);
         },
         {"none", "normal", "error"}},
    };
    const std::vector<unsigned char> piece2 = ReadFileBytes(dir / "set\\movie.avi.002");
    const std::string descriptor = ReadFileText(dir / "set\\movie.avi.tarv.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir / "set\\movie.avi.002", piece2);
        WriteFileText(dir / "set\\movie.avi.tarv.ini", descriptor);
        DeleteFileW(Wide(dir / "out\\movie.avi").c_str());
        c.change(dir / "set");
        RecordingTaskbarList list;
        std::unique_ptr<MainDialog> main = Open([&](CSplitterDlg& dlg) {
            dlg.m_taskbarProgress.SetListSource([&] { return list.Take(); });
        });
        DialogDriver& d = main->Driver();
        ASSERT_NE(nullptr, d.Dialog());
        SendMessageW(d.Dialog(), CTaskbarProgress::ButtonCreatedMessage(), 0, 0);
        d.Click(IDC_START);
        HWND merge = WaitForDialog(kMergeCaption);
        ASSERT_NE(nullptr, merge);
        ASSERT_TRUE(WaitUntil([&] { return Ended(merge); }));

        EXPECT_EQ(c.statesAtTheEnd, list.States());
        std::vector<RecordingTaskbarList::Call> values = list.Values();
        ASSERT_FALSE(values.empty());
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(3u, values[i].total) << "one step a piece";
            if (i > 0) {
                EXPECT_LE(values[i - 1].done, values[i].done) << "the value only grows";
            }
        }
        EXPECT_EQ(3u, values.back().done);

        PressButton(merge, IDOK);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(merge); }));
        ASSERT_TRUE(WaitUntil([&] { return d.Enabled(IDC_START); }));
        std::vector<std::string> states = c.statesAtTheEnd;
        if (states.back() != "none")
            states.push_back("none");
        EXPECT_EQ(states, list.States());
        for (const RecordingTaskbarList::Call& call : list.Calls()) {
            if (call.what != "init") {
                EXPECT_EQ(d.Dialog(), call.window) << call.what << ": the main dialog's button";
            }
        }
    }
}

// The merge is held half-way by the prompt for its missing piece 151;
// the window is closed there, and the merge, given the piece, stops after
// whole pieces.
TEST_F(MergeFromTheWindow, ClosingDuringAMergeStopsItFirst)
{
    std::vector<unsigned char> big = BigSet(5);
    ASSERT_FALSE(big.empty());
    CreateDirectoryW(Wide(dir / "other").c_str(), nullptr);
    ASSERT_TRUE(MoveFileW(Wide(dir / "set\\big.bin.151").c_str(), Wide(dir / "other\\big.bin.151").c_str()));
    MainDialog main(dir / "set\\big.bin.tarv.ini", dir / "set\\");
    DialogDriver& d = main.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    d.Type(IDC_DEST, dir / "out");
    d.Click(IDC_START);
    HWND prompt = WaitForDialog(kNextPieceCaption);
    ASSERT_NE(nullptr, prompt);
    HWND merge = FindOwnWindow("#32770", kMergeCaption);
    ASSERT_NE(nullptr, merge);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(merge, IDOK)));  // no closing by OK while it runs
    // What the merge reported before it asked is on the screen.
    EXPECT_EQ(300u, LogOf(merge).size());
    EXPECT_EQ(150, d.ProgressPos());
    SendMessageA(merge, WM_COMMAND, IDCANCEL, 0);
    SetItemText(prompt, IDC_NEXT_PATH, dir / "other\\big.bin.151");
    PressEnter(prompt);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(merge); }, 60000));
    ASSERT_TRUE(WaitUntil([&] { return d.Enabled(IDC_START); }));
    uint64_t written = FileSize(dir / "out\\big.bin");
    EXPECT_EQ(0u, written % (1 << 20));  // whole pieces only
    EXPECT_LT(written, 300u << 20);
    EXPECT_GE(written, 150u << 20);
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + static_cast<size_t>(written),
                           ReadFileBytes(dir / "out\\big.bin").begin()));
}

// The merge's thread waits while the prompt for a missing piece is up: the
// test holds it as it ends. The window closed during the merge (at the
// second prompt, which holds the merge half-way) goes only once the thread
// has ended.
TEST_F(MergeFromTheWindow, ClosingDuringAMergeWaitsForItsThread)
{
    // 300 pieces of 1 MiB, the second one on in other\, the 151st in third\.
    std::vector<unsigned char> big = BigSet(6);
    ASSERT_FALSE(big.empty());
    CreateDirectoryW(Wide(dir / "other").c_str(), nullptr);
    CreateDirectoryW(Wide(dir / "third").c_str(), nullptr);
    for (int n = 2; n <= 300; ++n) {
        std::string name = PieceName("big.bin", n);
        std::string to = (n == 151 ? dir / "third\\" : dir / "other\\") + name;
        ASSERT_TRUE(MoveFileW(Wide(dir / "set\\" + name).c_str(), Wide(to).c_str()));
    }
    MainDialog main(dir / "set\\big.bin.tarv.ini", dir / "set\\");
    DialogDriver& d = main.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    d.Type(IDC_DEST, dir / "out");
    d.Click(IDC_START);

    HWND prompt = WaitForDialog(kNextPieceCaption);
    ASSERT_NE(nullptr, prompt) << DescribeOwnWindows();
    // The merge window is up before the merge asks anything.
    HWND merge = FindOwnWindow("#32770", kMergeCaption);
    ASSERT_NE(nullptr, merge) << DescribeOwnWindows();
    EXPECT_TRUE(IsWindowVisible(merge));
    // The prompt is the merge window's, on the windows' thread.
    EXPECT_EQ(GetWindowThreadProcessId(merge, nullptr), GetWindowThreadProcessId(prompt, nullptr));
    EXPECT_EQ(merge, GetWindow(prompt, GW_OWNER));
    ASSERT_NE(nullptr, main.Object().m_pMergeDlg);
    ASSERT_NE(0u, main.Object().m_pMergeDlg->MergeThreadId());
    ThreadExitHold hold(main.Object().m_pMergeDlg->MergeThreadId());
    SetItemText(prompt, IDC_NEXT_PATH, dir / "other\\big.bin.002");
    PressEnter(prompt);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(prompt); }));
    // The next prompt comes after 149 MiB joined and hashed: on a machine
    // busy with other work that takes far longer than a prompt's usual wait.
    prompt = WaitForDialog(kNextPieceCaption, 180000);
    ASSERT_NE(nullptr, prompt);
    EXPECT_EQ(300u, LogOf(merge).size());
    SendMessageA(merge, WM_COMMAND, IDCANCEL, 0);
    SetItemText(prompt, IDC_NEXT_PATH, dir / "third\\big.bin.151");
    PressEnter(prompt);
    ASSERT_TRUE(hold.WaitHeld(60000));

    // The worker has made its last report; its thread has not ended.
    EXPECT_FALSE(WaitUntil([&] { return !IsWindow(merge); }, 1000));
    EXPECT_FALSE(d.Enabled(IDC_START));
    hold.Release();
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(merge); }));
    ASSERT_TRUE(WaitUntil([&] { return d.Enabled(IDC_START); }));
    EXPECT_EQ(0u, FileSize(dir / "out\\big.bin") % (1 << 20));
    EXPECT_LT(FileSize(dir / "out\\big.bin"), 300u << 20);
}

TEST(AboutBox, OpensFromTheSystemMenu)
{
    MainDialog main;
    DialogDriver& d = main.Driver();
    ASSERT_NE(nullptr, d.Dialog());
    PostMessageA(d.Dialog(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    HWND about = WaitForDialog("關於 Tarvell");
    ASSERT_NE(nullptr, about);
    EXPECT_EQ(d.Dialog(), GetWindow(about, GW_OWNER));
    std::vector<std::string> texts;
    for (HWND child = GetWindow(about, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        LONG kind = GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK;
        std::string text = WindowText(child);
        bool picture = GetDlgCtrlID(child) != IDOK && (kind == SS_ICON || kind == SS_BITMAP);
        if (!text.empty() && !picture)
            texts.push_back(text);
    }
    EXPECT_EQ((std::vector<std::string>{"Tarvell version 1.00", "切割大檔案並以 MD5 驗證合併", "確定", "不保存任何設定"}), texts);
    PressButton(about, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }));
}

}  // namespace
