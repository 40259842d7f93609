// Tarvell.exe run from outside on files whose names code page 950 cannot
// hold, or holds only with a trail byte that is a backslash: the names must
// reach the program, its files and its descriptor whole, whichever way the
// program gets them (typed, dropped, on its command line, passed on to the
// copy that a removable medium makes it start).
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>  // DROPFILES

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/TestFiles.h"
#include "tests/e2e/Launch.h"
#include "tests/e2e/PieceSet.h"

namespace {

struct NameCase {
    const char* label;
    const char* name;  // of the source file
    const char* stem;  // for the directories named after it
    bool big5;         // has a form in code page 950
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

const NameCase kNames[] = {
    {"LatinWithAccent", "café.bin", "café", false},
    {"Cyrillic", "Привет.bin", "Привет", false},
    {"Kana", "かな.bin", "かな", false},
    {"OutsideTheBasicPlane", "😀.bin", "😀", false},
    // 功 is A5 5C there.
    {"TrailByteIsABackslash", "成功.avi", "成功", true},
};

// Every set here: 5000 bytes in pieces of 2000, so three pieces, the last
// one shorter.
const size_t kSourceSize = 5000, kPieceSize = 2000;
const char* const kPieceSizes[] = {"2000", "2000", "1000"};

class UnicodeNames : public ::testing::TestWithParam<NameCase> {};

// ---------------------------------------------------------------------------
// A drop from outside. WM_DROPFILES carries its handle as it is, so the
// block must live in the receiver's memory. A fixed global block's handle is
// its address, which is all that DragQueryFileW and DragFinish are given, so
// the test writes a wide DROPFILES block (names after the header, each with
// its terminator, and one more) into the receiving process and sends its
// address.

std::vector<unsigned char> DropBlock(const std::vector<std::string>& paths)
{
    std::vector<unsigned char> block(sizeof(DROPFILES));
    DROPFILES header = {};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::memcpy(block.data(), &header, sizeof header);
    for (const std::string& path : paths) {
        std::wstring wide = Wide(path);
        const auto* bytes = reinterpret_cast<const unsigned char*>(wide.c_str());
        block.insert(block.end(), bytes, bytes + (wide.size() + 1) * sizeof(wchar_t));
    }
    block.insert(block.end(), sizeof(wchar_t), 0);
    return block;
}

// Sends the drop of `paths` to `target`, a window of another process, and
// frees the block once the message has been handled; false when the block
// could not be put there.
bool DropFromOutside(HWND target, const std::vector<std::string>& paths)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(target, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
    if (process == nullptr)
        return false;
    std::vector<unsigned char> block = DropBlock(paths);
    void* remote = VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    bool written = remote != nullptr &&
                   WriteProcessMemory(process, remote, block.data(), block.size(), nullptr);
    if (written)
        SendMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0);
    if (remote != nullptr)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return written;
}

// ---------------------------------------------------------------------------
// A split through the main dialog, the source typed or dropped.

enum class SourceBy { typing, dropping };

// The descriptor a split of `c.name` from `sourceDir` (plain ASCII) into
// 2000-byte pieces writes: code page 950 when the name has a form there,
// else UTF-8 after a byte-order mark.
std::string ExpectedDescriptor(const NameCase& c, const std::string& sourceDir,
                               const std::vector<std::vector<unsigned char>>& pieces)
{
    const std::string name = c.name;
    std::string text = PieceName(name, 1) + "\r\n3 5000 2000 1000\r\n" + sourceDir + "\r\n";
    for (size_t i = 0; i < pieces.size(); ++i)
        text += Md5Hex(pieces[i]) + " *" + PieceName(name, static_cast<int>(i + 1)) + "\r\n";
    if (c.big5)
        return Cp950(text);
    return "\xEF\xBB\xBF" + text;
}

void SplitThroughTheDialog(const NameCase& c, SourceBy by)
{
    ScratchDir work("S:\\", TestDirName("uni-split"));
    ASSERT_TRUE(work.Ok());
    TempDir temp;
    const std::string source = work.Path() + "\\" + c.name,
                      pieces = work.Path() + "\\" + c.stem + " pieces";
    const std::vector<unsigned char> bytes = PatternBytes(kSourceSize, 13);
    WriteFileBytes(source, bytes);

    Launch launch;
    StartTarvell(launch, TarvellExePath(), "", work.Path(), temp.Path());
    ASSERT_TRUE(launch.dialog.Exists()) << launch.Describe();
    const AppWindow& d = launch.dialog;
    if (by == SourceBy::typing)
        d.Type(IDC_SOURCE, source);
    else
        ASSERT_TRUE(DropFromOutside(GetDlgItem(d.Handle(), IDC_SOURCE), {source}));
    ASSERT_EQ(source, d.Text(IDC_SOURCE));
    // The program opened the file by the name it was given.
    EXPECT_EQ("5000 bytes", d.Text(IDC_FILE_SIZE));
    d.Type(IDC_DEST, pieces);
    d.Press(IDC_UNIT_BYTES);
    d.Type(IDC_PIECE_SIZE, std::to_string(kPieceSize));
    ASSERT_TRUE(d.WaitText(IDC_COUNT, "3 個")) << d.Text(IDC_COUNT);
    d.Click(IDC_START);
    EXPECT_EQ("分割完成", AnswerBox(launch.DialogProcess(), 60000));
    ASSERT_TRUE(d.WaitEnabled(IDC_START));
    EXPECT_EQ(0u, CloseTarvell(launch));

    const std::string descriptorName = std::string(c.name) + ".tarv.ini";
    ASSERT_EQ((std::vector<std::string>{PieceName(c.name, 1), PieceName(c.name, 2), PieceName(c.name, 3),
                                        descriptorName}),
              ListDirectory(pieces));
    std::vector<std::vector<unsigned char>> pieceBytes;
    std::vector<unsigned char> joined;
    for (int n = 1; n <= 3; ++n) {
        pieceBytes.push_back(ReadFileBytes(pieces + "\\" + PieceName(c.name, n)));
        joined.insert(joined.end(), pieceBytes.back().begin(), pieceBytes.back().end());
    }
    EXPECT_TRUE(joined == bytes);
    EXPECT_EQ(ExpectedDescriptor(c, work.Path(), pieceBytes),
              ReadFileText(pieces + "\\" + descriptorName));
}

TEST_P(UnicodeNames, SplitWithTheSourceTyped)
{
    SplitThroughTheDialog(GetParam(), SourceBy::typing);
}

TEST_P(UnicodeNames, SplitWithTheSourceDropped)
{
    SplitThroughTheDialog(GetParam(), SourceBy::dropping);
}

// ---------------------------------------------------------------------------
// Merges of a set that the program opened from its descriptor.

// What the main dialog shows of the descriptor it opened.
void ExpectOpened(const AppWindow& d, const NameCase& c, const std::string& sourceDir)
{
    EXPECT_TRUE(d.Checked(IDC_MODE_MERGE));
    EXPECT_EQ("Tarvell 合併檔案", d.Caption());
    EXPECT_EQ(PieceName(c.name, 1), d.Text(IDC_SOURCE));
    EXPECT_EQ("3", d.Text(IDC_PIECES));
    EXPECT_EQ(sourceDir, d.Text(IDC_DEST));
}

// Starts the merge into what the destination field holds and waits for its
// end; the merge window's log, timings masked, and the main dialog ready
// again.
std::vector<std::string> MergeLog(const Launch& launch)
{
    const AppWindow& d = launch.dialog;
    d.Click(IDC_START);
    AppWindow window = WaitForDialog(launch.DialogProcess(), "MergeProcDlg", IDC_LOG);
    if (!window.Exists() || !window.WaitEnabled(IDOK, 60000))
        return {"the merge window did not come or did not finish"};
    std::vector<std::string> log = MaskTimings(window.ListLines(IDC_LOG), "[T]");
    EXPECT_EQ("合併完成", d.Text(IDC_STATUS));
    window.Click(IDOK);
    EXPECT_TRUE(d.WaitEnabled(IDC_START));
    return log;
}

std::vector<std::string> ExpectedLog(const std::string& pieceDir, const std::string& name,
                                     const std::string& output)
{
    std::vector<std::string> log;
    for (int n = 1; n <= 3; ++n) {
        log.push_back("MD5 OK : " + pieceDir + "\\" + PieceName(name, n) + " , " + kPieceSizes[n - 1] +
                      " bytes [T]");
        log.push_back("");
    }
    log.push_back("Success. All Checked OK.");
    log.push_back("File \"" + output + "\" Saved.\n");
    return log;
}

TEST_P(UnicodeNames, MergeFromTheDescriptorOnTheCommandLine)
{
    const NameCase& c = GetParam();
    ScratchDir work("S:\\", TestDirName("uni-merge"));
    ASSERT_TRUE(work.Ok());
    TempDir temp;
    // The set's own directory and the source's recorded one bear the name
    // too; the merge writes into the recorded one, as the dialog offers it.
    const std::string setDir = work.Path() + "\\" + c.stem, sourceDir = work.Path() + "\\" + c.stem + " merged";
    ASSERT_TRUE(CreateDirectoryW(Wide(setDir).c_str(), nullptr));
    PieceSet set = MakePieceSet(setDir, c.name, kSourceSize, kPieceSize, sourceDir, 17);

    Launch launch;
    StartTarvell(launch, TarvellExePath(), "\"" + set.descriptor + "\"", work.Path(), temp.Path());
    ASSERT_TRUE(launch.dialog.Exists()) << launch.Describe();
    EXPECT_FALSE(launch.Relaunched());
    ExpectOpened(launch.dialog, c, sourceDir);
    const std::string output = sourceDir + "\\" + c.name;
    EXPECT_EQ(ExpectedLog(setDir, c.name, output), MergeLog(launch));
    EXPECT_EQ(0u, CloseTarvell(launch));
    EXPECT_TRUE(FileExists(output)) << output;
    EXPECT_TRUE(ReadFileBytes(output) == set.source);
}

// The set on a floppy, in a directory named after the file, the program
// started from there with the descriptor's path: the copy that it starts
// from the temporary directory opens that descriptor and merges its set.
TEST_P(UnicodeNames, RelaunchFromAFloppyOpensTheDescriptor)
{
    const NameCase& c = GetParam();
    ScratchDir medium("A:\\", TestDirName("uni-floppy"));
    ASSERT_TRUE(medium.Ok());
    TempDir temp;
    const std::string setDir = medium.Path() + "\\" + c.stem, sourceDir = std::string("C:\\from ") + c.stem,
                      merged = temp / "merged";
    ASSERT_TRUE(CreateDirectoryW(Wide(setDir).c_str(), nullptr));
    PieceSet set = MakePieceSet(setDir, c.name, kSourceSize, kPieceSize, sourceDir, 19);

    Launch launch;
    StartTarvell(launch, TarvellExePath(), "\"" + set.descriptor + "\"", setDir, temp.Path());
    ASSERT_TRUE(launch.dialog.Exists()) << launch.Describe();
    ASSERT_TRUE(launch.Relaunched());
    EXPECT_TRUE(SamePath(temp / "Tarvell.EXE", launch.copy.Image())) << launch.copy.Image();
    ExpectOpened(launch.dialog, c, sourceDir);
    launch.dialog.Type(IDC_DEST, merged);
    EXPECT_EQ(ExpectedLog(setDir, c.name, merged + "\\" + c.name), MergeLog(launch));
    EXPECT_EQ(0u, CloseTarvell(launch));
    EXPECT_TRUE(ReadFileBytes(merged + "\\" + c.name) == set.source);
}

INSTANTIATE_TEST_SUITE_P(E2e, UnicodeNames, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
