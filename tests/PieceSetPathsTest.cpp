// The paths a job derives: the merged file's, the prefix that an answer to
// a missing-piece prompt stands for, and the disk it watches.
#include "engine/PieceSetPaths.h"

#include <gtest/gtest.h>

#include <string>

// In code page 950 "成" is A6 A8 (its second byte is itself a lead byte) and
// "功" is A5 5C (its second byte is the code of '\\'): the names that broke
// byte scans of old stay among the cases, beside names of any script.

namespace {

struct OutputCase {
    const char* dest;
    const char* expected;
};

TEST(PieceSetPaths, OutputPathAddsABackslashOnlyWhenNeeded)
{
    PathParts parts = DividePath("C:\\pieces\\movie.avi.001");
    const OutputCase cases[] = {
        {"D:\\out", "D:\\out\\movie.avi"},
        {"D:", "D:movie.avi"},
        {"D:\\", "D:\\movie.avi"},
        {"D:\\\\", "D:\\\\movie.avi"},
        // The trail byte of "功" is no backslash: one is still needed.
        {"D:\\成功", "D:\\成功\\movie.avi"},
        {"D:\\out/", "D:\\out/\\movie.avi"},
        {"\\\\srv\\share", "\\\\srv\\share\\movie.avi"},
        {"", "\\movie.avi"},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.dest);
        EXPECT_EQ(c.expected, OutputPathFor(c.dest, parts));
    }
}

struct AnswerCase {
    const char* answer;
    const char* expected;
};

TEST(PieceSetPaths, PrefixOfAnswerCutsBeforeTheLastPoint)
{
    const AnswerCase cases[] = {
        {"D:\\x\\movie.avi.002", "D:\\x\\movie.avi"},
        {"D:\\x\\movie.avi", "D:\\x\\movie"},
        {"abc", ""},
        {"a", ""},
        {"", ""},
        // The first character never counts as the point.
        {".001", ""},
        {"..001", "."},
        // The last point wins, also in a directory's name.
        {"D:\\dir.v2\\movie", "D:\\dir"},
        // A double-byte first character: the scan starts after both bytes
        // (the second byte of "成" would otherwise swallow the point).
        {"成.001", "成"},
        {"成功.avi.002", "成功.avi"},
        {"功.avi.002", "功.avi"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(c.expected, PrefixOfAnswer(c.answer));
    }
}

struct DiskCase {
    const char* output;
    const char* dest;
    const char* expected;
};

TEST(PieceSetPaths, DiskToWatchIsTheDriveOrTheDestination)
{
    const DiskCase cases[] = {
        {"D:\\out\\x", "D:\\out", "D:"},
        {"D:x", "D:", "D:"},
        {"\\\\srv\\share\\d\\x", "\\\\srv\\share\\d", "\\\\srv\\share\\d\\"},
        {"\\\\srv\\share\\d\\x", "\\\\srv\\share\\d\\", "\\\\srv\\share\\d\\"},
        {"\\\\srv\\成功\\x", "\\\\srv\\成功", "\\\\srv\\成功\\"},
        {"\\x", "", "\\"},
    };
    for (const DiskCase& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(c.expected, DiskToWatch(c.output, c.dest));
    }
}

}  // namespace
