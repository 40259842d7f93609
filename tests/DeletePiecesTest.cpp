// What tarv merge --delete-pieces says after a merge, on real sets: what
// went, why nothing went, and the file whose removal failed with the
// system's cause and what went before it.
#include "app/tarv/DeletePieces.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/SplitWorker.h"
#include "tests/CapturedOutput.h"
#include "tests/ScriptedMergeHost.h"
#include "tests/ScriptedSplitHost.h"
#include "tests/TestFiles.h"

namespace {

TEST(DeletePieces, SaysWhatWentWhatStayedAndWhatFailed)
{
    const struct {
        const char* what;
        bool damaged;       // piece 2 changed before the merge
        const char* held;   // a file held open against its removal, or null
        bool result;
        std::string out, err;
        std::vector<std::string> left;
    } cases[] = {
        {"a proved join", false, nullptr, true, "Removed the set's 3 piece(s) and the descriptor.\n", "", {}},
        {"a damaged piece", true, nullptr, true, "",
         "tarv: --delete-pieces: nothing was removed: 1 piece(s) failed their check\n",
         {"a.bin.001", "a.bin.002", "a.bin.003", "a.bin.tarv.ini"}},
        {"the second piece held open", false, "a.bin.002", false, "",
         "tarv: --delete-pieces: 當存取 <set>\\a.bin.002 時發生分享違反(Sharing Violation). (error 32)\n"
         "tarv: removed before it: 1 piece(s)\n",
         {"a.bin.002", "a.bin.003", "a.bin.tarv.ini"}},
        {"the first piece held open", false, "a.bin.001", false, "",
         "tarv: --delete-pieces: 當存取 <set>\\a.bin.001 時發生分享違反(Sharing Violation). (error 32)\n"
         "tarv: nothing was removed before it\n",
         {"a.bin.001", "a.bin.002", "a.bin.003", "a.bin.tarv.ini"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<unsigned char> source = PatternBytes(2500, 3);
        WriteFileBytes(dir / "a.bin", source);
        CreateDirectoryW(Wide(dir / "set").c_str(), nullptr);
        ScriptedSplitHost split(dir / "a.bin", dir / "set", 1000);
        ASSERT_EQ(SplitOutcome::completed, RunSplit(split).outcome);
        if (c.damaged)
            WriteFileText(dir / "set\\a.bin.002", std::string(1000, 'x'));
        PieceSet set;
        std::string problem;
        ASSERT_EQ(SetStatus::ok, FindPieceSet(dir / "set\\a.bin.tarv.ini", &set, &problem)) << problem;
        ScriptedMergeHost host(set.PiecePath(1), "3", dir / "set");
        host.set = set;
        host.useSet = true;
        MergeResult merged = RunMerge(host);
        ASSERT_EQ(MergeOutcome::completed, merged.outcome);

        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.held != nullptr)
            held = CreateFileW(Wide(dir / ("set\\" + std::string(c.held))).c_str(), GENERIC_READ, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        std::string out, err;
        bool result;
        {
            CapturedOutput captured(dir);
            ASSERT_TRUE(captured.Ok());
            result = DeleteProvedSet(merged, set, dir / "set\\a.bin");
            captured.End(&out, &err);
        }
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        std::string expectedErr = c.err;
        for (size_t at = expectedErr.find("<set>"); at != std::string::npos; at = expectedErr.find("<set>"))
            expectedErr.replace(at, 5, dir / "set");
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.out, WithNewlines(out));
        EXPECT_EQ(expectedErr, WithNewlines(err));
        std::vector<std::string> left = c.left;
        left.push_back("a.bin");  // the joined file, beside the pieces
        std::sort(left.begin(), left.end());
        std::vector<std::string> there = ListDirectory(dir / "set");
        std::sort(there.begin(), there.end());
        EXPECT_EQ(left, there);
    }
}

}  // namespace
