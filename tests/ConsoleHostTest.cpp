// The console's hosts: which report goes to standard output and which to
// standard error, how each prompt is answered without asking, and the lines
// of a real split and merge as the console shows them.
#include "app/tarv/ConsoleHost.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pieces/PieceSet.h"
#include "tests/CapturedOutput.h"
#include "tests/ScriptedSplitHost.h"
#include "tests/TestFiles.h"

namespace {

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(WithNewlines(text));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

using FileExistsAnswer = IMergeHost::FileExistsAnswer;
using MessageKind = IJobHost::MessageKind;

// One call on a merge's console host: what it answers, and what it writes
// to standard output and to standard error.
struct MergeCallCase {
    const char* what;
    FileExistsAnswer given;  // the command line's answer to an output that holds data
    std::function<std::string(CConsoleMergeHost&)> call;
    std::string answer;
    std::string out, err;
};

TEST(ConsoleHost, AMergeLogsOnStandardOutputAndAnswersEveryPromptWithoutAsking)
{
    const std::string exists = "檔案 \n\"D:\\out\\m.bin\" \n已存在 \n大小為 5 位元組";
    const MergeCallCase cases[] = {
        {"a log line", FileExistsAnswer::cancel,
         [](CConsoleMergeHost& h) { h.AddLogLine("MD5 OK : D:\\p\\m.bin.001 , 5 bytes"); return std::string(); },
         "", "MD5 OK : D:\\p\\m.bin.001 , 5 bytes\n", ""},
        {"the saved line keeps its own line end", FileExistsAnswer::cancel,
         [](CConsoleMergeHost& h) { h.AddLogLine("File \"D:\\out\\m.bin\" Saved.\n"); return std::string(); },
         "", "File \"D:\\out\\m.bin\" Saved.\n\n", ""},
        {"a status line is not shown", FileExistsAnswer::cancel,
         [](CConsoleMergeHost& h) { h.SetStatusText("合併完成"); return std::string(); }, "", "", ""},
        {"a report", FileExistsAnswer::cancel,
         [](CConsoleMergeHost& h) { h.ShowMessageBox("沒有找到 D:\\p\\m.bin.002 .", MessageKind::report);
             return std::string(); },
         "", "", "沒有找到 D:\\p\\m.bin.002 .\n"},
        {"the news that it is done", FileExistsAnswer::cancel,
         [](CConsoleMergeHost& h) { h.ShowMessageBox("done", MessageKind::done); return std::string(); }, "",
         "done\n", ""},
        {"a missing piece ends the merge", FileExistsAnswer::cancel,
         [](CConsoleMergeHost& h) {
             std::string path = "D:\\p\\m.bin.002";
             return std::string(h.AskNextPiece(path) ? "asked again" : "given up");
         },
         "given up", "", "tarv: missing piece: D:\\p\\m.bin.002\n"},
        {"a full disk aborts", FileExistsAnswer::cancel,
         [](CConsoleMergeHost& h) {
             return std::string(h.AskDiskFull("磁碟已滿") == IMergeHost::DiskFullAnswer::abort ? "abort" : "other");
         },
         "abort", "", "磁碟已滿\n"},
        {"an output that holds data, without an answer", FileExistsAnswer::cancel,
         [&exists](CConsoleMergeHost& h) {
             return std::string(h.AskFileExists(exists.c_str()) == FileExistsAnswer::cancel ? "cancel" : "other");
         },
         "cancel", "", exists + "\ntarv: the output already holds data; give --overwrite, --append or --resume\n"},
        {"--overwrite", FileExistsAnswer::overwrite,
         [&exists](CConsoleMergeHost& h) {
             return std::string(h.AskFileExists(exists.c_str()) == FileExistsAnswer::overwrite ? "overwrite"
                                                                                                  : "other");
         },
         "overwrite", "", ""},
        {"--append", FileExistsAnswer::append,
         [&exists](CConsoleMergeHost& h) {
             return std::string(h.AskFileExists(exists.c_str()) == FileExistsAnswer::append ? "append" : "other");
         },
         "append", "", ""},
    };
    PieceSet set;
    for (const MergeCallCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        CapturedOutput captured(dir);
        ASSERT_TRUE(captured.Ok());
        std::string answer;
        {
            CConsoleMergeHost host("D:\\p\\m.bin.001", 2, "D:\\out", set, c.given);
            EXPECT_EQ("D:\\p\\m.bin.001", host.GetFirstPiecePath());
            EXPECT_EQ(2, host.GetPieceCount());
            EXPECT_EQ("D:\\out", host.GetDestDir());
            EXPECT_EQ("", host.GetDescriptorDir());
            EXPECT_EQ(&set, &host.GetPieceSet());
            answer = c.call(host);
        }
        std::string out, err;
        captured.End(&out, &err);
        EXPECT_EQ(c.answer, answer);
        EXPECT_EQ(c.out, WithNewlines(out));
        EXPECT_EQ(c.err, WithNewlines(err));
    }
}

// A split's status lines are its output; its closing box, which says what
// the last status said, is not printed twice; its reports go to standard
// error. A check's log is its output and its status is not.
TEST(ConsoleHost, SplitAndCheckLinesGoWhereTheyBelong)
{
    TempDir dir;
    CapturedOutput captured(dir);
    ASSERT_TRUE(captured.Ok());
    {
        CConsoleSplitHost split("D:\\a.bin", "D:\\out", 2000);
        EXPECT_EQ("D:\\a.bin", split.GetSourcePath());
        EXPECT_EQ("D:\\out", split.GetDestDir());
        EXPECT_EQ(2000u, split.GetPieceSize());
        split.SetStatusText("分割檔案 1");
        split.SetStatusText("分割完成");
        split.ShowMessageBox("分割完成", MessageKind::done);
        split.ShowMessageBox("另一個消息", MessageKind::done);
        split.ShowMessageBox("分割完成", MessageKind::report);
        split.OnJobEnded();

        CConsoleVerifyHost check;
        check.SetStatusText("檢查完成");
        check.AddLogLine("Success. All Checked OK.");
        check.OnJobEnded();
    }
    std::string out, err;
    captured.End(&out, &err);
    EXPECT_EQ("分割檔案 1\r\n分割完成\r\n另一個消息\r\nSuccess. All Checked OK.\r\n", out);
    EXPECT_EQ("分割完成\r\n", err);
}

// A real split of a file and the merge of its pieces, through the console's
// hosts: the split's statuses as a window host would see them, the merge's
// log line by line, nothing on standard error.
TEST(ConsoleHost, ARealSplitAndMergeShowTheirLines)
{
    TempDir dir;
    const std::vector<unsigned char> source = PatternBytes(5000, 41);
    WriteFileBytes(dir / "a.bin", source);
    CreateDirectoryW(Wide(dir / "seen").c_str(), nullptr);
    CreateDirectoryW(Wide(dir / "set").c_str(), nullptr);
    CreateDirectoryW(Wide(dir / "out").c_str(), nullptr);

    // What the job reports, as a window's host records it.
    ScriptedSplitHost seen(dir / "a.bin", dir / "seen", 2000);
    ASSERT_EQ(SplitOutcome::completed, RunSplit(seen).outcome);
    std::string expectedOut;
    for (const std::string& status : seen.statuses)
        expectedOut += status + "\n";
    for (const RecordedBox& box : seen.boxes)
        if (box.text != seen.statuses.back())
            expectedOut += box.text + "\n";

    TempDir capture;
    std::string out, err;
    {
        CapturedOutput captured(capture);
        ASSERT_TRUE(captured.Ok());
        CConsoleSplitHost split(dir / "a.bin", dir / "set", 2000);
        ASSERT_EQ(SplitOutcome::completed, RunSplit(split).outcome);
        captured.End(&out, &err);
    }
    EXPECT_EQ(expectedOut, WithNewlines(out));
    EXPECT_EQ("", err);

    PieceSet set;
    std::string problem;
    ASSERT_EQ(SetStatus::ok, FindPieceSet(dir / "set\\a.bin.tarv.ini", &set, &problem)) << problem;
    {
        CapturedOutput captured(capture);
        ASSERT_TRUE(captured.Ok());
        CConsoleMergeHost merge(set.PiecePath(set.first), set.count, dir / "out", set, FileExistsAnswer::cancel);
        EXPECT_EQ(MergeOutcome::completed, RunMerge(merge).outcome);
        captured.End(&out, &err);
    }
    std::vector<std::string> expected;
    const char* sizes[] = {"2000", "2000", "1000"};
    // Each piece's line, and an empty one after it.
    for (unsigned n = 1; n <= 3; ++n) {
        expected.push_back("MD5 OK : " + dir / ("set\\" + PieceName("a.bin", n)) + " , " + sizes[n - 1] +
                           " bytes [timing]");
        expected.push_back("");
    }
    expected.push_back("Success. All Checked OK.");
    expected.push_back("File \"" + dir / "out\\a.bin" + "\" Saved.");
    expected.push_back("");
    EXPECT_EQ(expected, MaskTimings(LinesOf(out), "[timing]"));
    EXPECT_EQ("", err);
    EXPECT_EQ(source, ReadFileBytes(dir / "out\\a.bin"));
}

}  // namespace
