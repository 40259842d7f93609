// A job's progress state: the changes come out in order, coalesced, and the
// window is told once for all the changes before it looks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/JobProgress.h"

namespace {

using Kind = CJobProgress::BarChange::Kind;
using Bar = std::vector<CJobProgress::BarChange>;

TEST(CJobProgress, BarChangesComeOutInOrderCoalesced)
{
    const struct {
        const char* what;
        std::function<void(CJobProgress&)> report;
        Bar expected;
    } cases[] = {
        {"nothing", [](CJobProgress&) {}, {}},
        {"a range and steps", [](CJobProgress& p) { p.SetRange(5); p.StepIt(); p.StepIt(); p.StepIt(); },
         {{Kind::range, 5}, {Kind::steps, 3}}},
        {"a position drops the positions and steps before it",
         [](CJobProgress& p) { p.SetPos(4); p.StepIt(); p.SetPos(9); },
         {{Kind::position, 9}}},
        {"but not the range",
         [](CJobProgress& p) { p.SetRange(100); p.SetPos(4); p.StepIt(); p.SetPos(9); p.StepIt(); },
         {{Kind::range, 100}, {Kind::position, 9}, {Kind::steps, 1}}},
        {"steps before a new range stay before it",
         [](CJobProgress& p) { p.StepIt(); p.SetRange(7); p.StepIt(); p.StepIt(); p.SetRange(8); p.SetPos(2); },
         {{Kind::steps, 1}, {Kind::range, 7}, {Kind::steps, 2}, {Kind::range, 8}, {Kind::position, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CJobProgress progress(nullptr);
        c.report(progress);
        CJobProgress::Changes changes = progress.Take();
        EXPECT_EQ(c.expected, changes.bar);
        EXPECT_TRUE(progress.Take().Empty());
    }
}

TEST(CJobProgress, TheLastStatusAndEveryLogLine)
{
    CJobProgress progress(nullptr);
    EXPECT_TRUE(progress.Take().Empty());
    progress.SetStatusText("合併檔案 1");
    progress.AddLogLine("one");
    progress.AddLogLine("");
    progress.SetStatusText("合併檔案 2");
    progress.AddLogLine("two");
    CJobProgress::Changes changes = progress.Take();
    EXPECT_TRUE(changes.statusChanged);
    EXPECT_EQ("合併檔案 2", changes.status);
    EXPECT_EQ((std::vector<std::string>{"one", "", "two"}), changes.logLines);
    // An empty status is a change too: the line is cleared.
    progress.SetStatusText("");
    changes = progress.Take();
    EXPECT_TRUE(changes.statusChanged);
    EXPECT_EQ("", changes.status);
    EXPECT_TRUE(changes.logLines.empty());
}

TEST(CJobProgress, TheWindowIsToldOnceUntilItLooks)
{
    int told = 0;
    CJobProgress progress([&] {
        ++told;
        return true;
    });
    progress.SetRange(3);
    progress.StepIt();
    progress.SetStatusText("a");
    progress.AddLogLine("b");
    EXPECT_EQ(1, told);
    progress.Take();
    EXPECT_EQ(1, told);
    progress.StepIt();
    EXPECT_EQ(2, told);
    progress.AddLogLine("c");
    EXPECT_EQ(2, told);
}

// A window that could not be told (its notice was not queued) is told with
// the next change, so that its status line and bar do not stop for good.
TEST(CJobProgress, AWindowThatCouldNotBeToldIsToldAgain)
{
    int tries = 0;
    bool queued = false;
    CJobProgress progress([&] {
        ++tries;
        return queued;
    });
    progress.SetStatusText("a");
    EXPECT_EQ(1, tries);
    queued = true;
    progress.SetPos(1);
    EXPECT_EQ(2, tries);
    progress.StepIt();
    EXPECT_EQ(2, tries);  // told now: once until the window looks
    CJobProgress::Changes changes = progress.Take();
    EXPECT_EQ("a", changes.status);
}

}  // namespace
