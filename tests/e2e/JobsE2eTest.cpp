// Whole jobs done through Tarvell.exe's windows, from outside the process:
// a split, a merge started from the descriptor on the command line, and a
// merge that asks for a disc change.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "res/resource.h"
#include "tests/TestFiles.h"
#include "tests/e2e/Launch.h"
#include "tests/e2e/PieceSet.h"

namespace {

const char kMergeWindowCaption[] = "MergeProcDlg";
const char kNextPieceCaption[] = "Change disc or input the correct path";

// Waits for the merge window, then for its merge to end (OK enabled), and
// gives the log with the timings masked.
std::vector<std::string> MergeLogWhenDone(DWORD pid, AppWindow* window)
{
    *window = WaitForDialog(pid, kMergeWindowCaption, IDC_LOG);
    if (!window->Exists() || !window->WaitEnabled(IDOK, 60000))
        return {"the merge window did not come or did not finish"};
    return MaskTimings(window->ListLines(IDC_LOG), "[T]");
}

// The merge log of the 2,500,000-byte set in 1 MiB pieces in `pieceDir`.
std::vector<std::string> ExpectedLog(const std::string& pieceDir, const std::string& output)
{
    std::vector<std::string> log;
    const char* sizes[] = {"1048576", "1048576", "402848"};
    for (int n = 1; n <= 3; ++n) {
        log.push_back("MD5 OK : " + pieceDir + "\\movie.avi.00" + std::to_string(n) + " , " + sizes[n - 1] +
                      " bytes [T]");
        log.push_back("");
    }
    log.push_back("Success. All Checked OK.");
    log.push_back("File \"" + output + "\" Saved.\n");
    return log;
}

// Copies what a job made to a directory that a check outside Wine reads
// (TARVELL_E2E_KEEP), so that GNU md5sum and cmp can look at it.
void Keep(const std::string& dir, const std::string& as)
{
    const char* keep = std::getenv("TARVELL_E2E_KEEP");
    if (keep == nullptr || *keep == '\0')
        return;
    std::string target = std::string(keep) + "\\" + as;
    CreateDirectoryW(Wide(target).c_str(), nullptr);
    for (const std::string& name : ListDirectory(dir))
        CopyFileW(Wide(dir + "\\" + name).c_str(), Wide(target + "\\" + name).c_str(), FALSE);
}

TEST(Jobs, ASplitThenAMergeFromTheDescriptorOnTheCommandLine)
{
    ScratchDir work("S:\\", TestDirName("job"));
    ASSERT_TRUE(work.Ok());
    TempDir temp;
    const std::string source = work.Path() + "\\movie.avi", pieces = work.Path() + "\\pieces",
                      merged = work.Path() + "\\merged";
    const std::vector<unsigned char> bytes = PatternBytes(2500000, 11);
    WriteFileBytes(source, bytes);

    {
        SCOPED_TRACE("split");
        Launch launch;
        StartTarvell(launch, TarvellExePath(), "", work.Path(), temp.Path());
        ASSERT_TRUE(launch.dialog.Exists()) << launch.Describe();
        ASSERT_FALSE(launch.Relaunched());
        const AppWindow& d = launch.dialog;
        d.Type(IDC_SOURCE, source);
        d.Type(IDC_DEST, pieces);
        d.Click(IDC_UNIT_MB);
        d.Type(IDC_PIECE_SIZE, "1");
        ASSERT_TRUE(d.WaitText(IDC_COUNT, "3 個")) << d.Text(IDC_COUNT);
        d.Click(IDC_START);
        EXPECT_EQ("分割完成", AnswerBox(launch.DialogProcess(), 60000));
        ASSERT_TRUE(d.WaitEnabled(IDC_START));
        EXPECT_EQ(0u, CloseTarvell(launch));
    }
    ASSERT_EQ((std::vector<std::string>{"movie.avi.001", "movie.avi.002", "movie.avi.003", "movie.avi.tarv.ini"}),
              ListDirectory(pieces));
    std::vector<unsigned char> joined;
    std::string digests;
    for (int n = 1; n <= 3; ++n) {
        std::vector<unsigned char> piece = ReadFileBytes(pieces + "\\movie.avi.00" + std::to_string(n));
        joined.insert(joined.end(), piece.begin(), piece.end());
        digests += Md5Hex(piece) + " *movie.avi.00" + std::to_string(n) + "\r\n";
    }
    EXPECT_TRUE(joined == bytes);
    EXPECT_EQ("movie.avi.001\r\n3 2500000 1048576 402848\r\n" + work.Path() + "\r\n" + digests,
              ReadFileText(pieces + "\\movie.avi.tarv.ini"));

    {
        SCOPED_TRACE("merge");
        Launch launch;
        StartTarvell(launch, TarvellExePath(), "\"" + pieces + "\\movie.avi.tarv.ini\"", work.Path(),
                     temp.Path());
        ASSERT_TRUE(launch.dialog.Exists()) << launch.Describe();
        const AppWindow& d = launch.dialog;
        EXPECT_TRUE(d.Checked(IDC_MODE_MERGE));
        EXPECT_EQ("movie.avi.001", d.Text(IDC_SOURCE));
        EXPECT_EQ("3", d.Text(IDC_PIECES));
        EXPECT_EQ(work.Path(), d.Text(IDC_DEST));
        d.Type(IDC_DEST, merged);
        d.Click(IDC_START);
        AppWindow window;
        EXPECT_EQ(ExpectedLog(pieces, merged + "\\movie.avi"), MergeLogWhenDone(launch.DialogProcess(), &window));
        EXPECT_EQ("合併完成", d.Text(IDC_STATUS));
        window.Click(IDOK);
        ASSERT_TRUE(d.WaitEnabled(IDC_START));
        EXPECT_EQ(0u, CloseTarvell(launch));
    }
    EXPECT_TRUE(ReadFileBytes(merged + "\\movie.avi") == bytes);
    ASSERT_TRUE(MoveFileW(Wide(source).c_str(), Wide(temp / "movie.avi").c_str()));
    Keep(temp.Path(), "source");
    Keep(pieces, "pieces");
    Keep(merged, "merged");
}

TEST(Jobs, AMergeFromAFloppyAsksForTheNextDisc)
{
    // The first disc holds the program, the descriptor and the first piece;
    // the second disc the other two.
    ScratchDir disc("A:\\", TestDirName("disc"));
    ASSERT_TRUE(disc.Ok());
    TempDir temp;
    const std::string secondDisc = temp / "second-disc", merged = temp / "merged",
                      programTemp = temp / "temp";
    for (const std::string& dir : {secondDisc, programTemp})
        ASSERT_TRUE(CreateDirectoryW(Wide(dir).c_str(), nullptr));
    PieceSet set = MakePieceSet(disc.Path(), "movie.avi", 2500000, 1048576, "C:\\from-disc\\", 5);
    for (int n = 2; n <= 3; ++n) {
        std::string name = "\\movie.avi.00" + std::to_string(n);
        ASSERT_TRUE(MoveFileW(Wide(disc.Path() + name).c_str(), Wide(secondDisc + name).c_str()));
    }
    ASSERT_TRUE(CopyFileW(Wide(TarvellExePath()).c_str(), Wide(disc.Path() + "\\Tarvell.exe").c_str(), FALSE));

    Launch launch;
    StartTarvell(launch, disc.Path() + "\\Tarvell.exe", "", disc.Path(), programTemp);
    ASSERT_TRUE(launch.dialog.Exists()) << launch.Describe();
    ASSERT_TRUE(launch.Relaunched());
    const AppWindow& d = launch.dialog;
    EXPECT_TRUE(d.Checked(IDC_MODE_MERGE));
    d.Type(IDC_DEST, merged);
    d.Click(IDC_START);

    // The copy was given the descriptor's full path, so it looks for the
    // missing piece on the disc, not beside its own temporary directory.
    AppWindow prompt = WaitForDialog(launch.DialogProcess(), kNextPieceCaption, IDC_NEXT_PATH);
    ASSERT_TRUE(prompt.Exists());
    EXPECT_EQ(disc.Path() + "\\movie.avi.002", prompt.Text(IDC_NEXT_PATH));

    // The disc change: the first disc out, the second one in.
    for (const std::string& name : ListDirectory(disc.Path()))
        ASSERT_TRUE(DeleteFileW(Wide(disc.Path() + "\\" + name).c_str())) << name;
    for (const std::string& name : ListDirectory(secondDisc))
        ASSERT_TRUE(MoveFileW(Wide(secondDisc + "\\" + name).c_str(), Wide(disc.Path() + "\\" + name).c_str()));
    prompt.Click(IDOK);

    AppWindow window;
    EXPECT_EQ(ExpectedLog(disc.Path(), merged + "\\movie.avi"), MergeLogWhenDone(launch.DialogProcess(), &window));
    EXPECT_EQ("合併完成", d.Text(IDC_STATUS));
    window.Click(IDOK);
    ASSERT_TRUE(d.WaitEnabled(IDC_START));
    EXPECT_EQ(0u, CloseTarvell(launch));
    EXPECT_TRUE(ReadFileBytes(merged + "\\movie.avi") == set.source);
}

}  // namespace

namespace {

// A set that GNU split cut, with md5sum's output beside it and no
// descriptor, opened by starting the program with its first piece (as
// opening the piece with Tarvell in Explorer, or dropping it on the program,
// does): merged and checked.
TEST(Jobs, APieceOnTheCommandLineWithoutDescriptorIsMergedAndChecked)
{
    ScratchDir work("S:\\", TestDirName("loose"));
    ASSERT_TRUE(work.Ok());
    TempDir temp;
    const std::string pieces = work.Path() + "\\pieces", merged = work.Path() + "\\merged";
    const std::vector<unsigned char> bytes = PatternBytes(2500000, 12);
    ASSERT_TRUE(CreateDirectoryW(Wide(pieces).c_str(), nullptr));
    std::string sums;
    const size_t sizes[] = {1048576, 1048576, 402848};
    for (int n = 1; n <= 3; ++n) {
        std::vector<unsigned char> piece(bytes.begin() + (n - 1) * 1048576,
                                         bytes.begin() + (n - 1) * 1048576 + sizes[n - 1]);
        WriteFileBytes(pieces + "\\movie.avi.00" + std::to_string(n), piece);
        sums += Md5Hex(piece) + "  movie.avi.00" + std::to_string(n) + "\n";
    }
    WriteFileText(pieces + "\\movie.avi.md5", sums);

    Launch launch;
    StartTarvell(launch, TarvellExePath(), "\"" + pieces + "\\movie.avi.001\"", work.Path(), temp.Path());
    ASSERT_TRUE(launch.dialog.Exists()) << launch.Describe();
    const AppWindow& d = launch.dialog;
    EXPECT_TRUE(d.Checked(IDC_MODE_MERGE));
    EXPECT_EQ(pieces + "\\movie.avi.001", d.Text(IDC_SOURCE));
    EXPECT_EQ("3", d.Text(IDC_PIECES));
    EXPECT_EQ(pieces, d.Text(IDC_DEST));
    EXPECT_TRUE(d.Checked(IDC_MD5_CHECK));
    d.Type(IDC_DEST, merged);
    d.Click(IDC_START);
    AppWindow window;
    std::vector<std::string> log = MergeLogWhenDone(launch.DialogProcess(), &window);
    std::vector<std::string> expected = ExpectedLog(pieces, merged + "\\movie.avi");
    // GNU split's pieces have no length to compare with: the digests decide.
    EXPECT_EQ(expected, log);
    window.Click(IDOK);
    ASSERT_TRUE(d.WaitEnabled(IDC_START));
    EXPECT_EQ(0u, CloseTarvell(launch));
    EXPECT_TRUE(ReadFileBytes(merged + "\\movie.avi") == bytes);
}

}  // namespace
