// How a merge reads a first piece's path: its parts, the output's path, the
// prefix the piece numbers follow, the answer to a missing-piece prompt, the
// disk it watches, and the lines it logs.
#include "engine/PieceSetPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/Utf8.h"

// In code page 950 "成" is A6 A8 (its second byte is itself a lead byte) and
// "功" is A5 5C (its second byte is the code of '\\'): the names that broke
// byte scans of old stay among the cases, beside names of any script.

namespace {

struct DivideCase {
    const char* path;
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
};

TEST(PieceSetPaths, DividePathAsTheRuntimeDoesButByCharacter)
{
    const DivideCase cases[] = {
        {"D:\\pieces\\movie.avi.001", "D:", "\\pieces\\", "movie.avi", ".001"},
        {"D:\\pieces\\成功.avi.001", "D:", "\\pieces\\", "成功.avi", ".001"},
        {"D:\\功\\a.avi.001", "D:", "\\功\\", "a.avi", ".001"},
        {"D:\\pieces\\功", "D:", "\\pieces\\", "功", ""},
        {"D:\\pieces\\功.003", "D:", "\\pieces\\", "功", ".003"},
        {"D:\\café\\Привет.bin.001", "D:", "\\café\\", "Привет.bin", ".001"},
        {"😀\\かな.bin.002", "", "😀\\", "かな.bin", ".002"},
        {"movie", "", "", "movie", ""},
        {".001", "", "", "", ".001"},
        {"a/b.c", "", "a/", "b", ".c"},
        {"a.b/c\\d.e.f", "", "a.b/c\\", "d.e", ".f"},
        {"C:movie.avi.003", "C:", "", "movie.avi", ".003"},
        {"\\\\srv\\share\\x.001", "", "\\\\srv\\share\\", "x", ".001"},
        // A point in a directory's name is no extension.
        {"D:\\dir.v2\\movie", "D:", "\\dir.v2\\", "movie", ""},
        {"D:\\pieces\\", "D:", "\\pieces\\", "", ""},
        {"movie.", "", "", "movie", "."},
        {"", "", "", "", ""},
    };
    for (const DivideCase& c : cases) {
        SCOPED_TRACE(c.path);
        PathParts parts = DividePath(c.path);
        EXPECT_EQ(c.drive, parts.drive);
        EXPECT_EQ(c.dir, parts.dir);
        EXPECT_EQ(c.fname, parts.fname);
        EXPECT_EQ(c.ext, parts.ext);
    }
}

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

struct PrefixCase {
    const char* firstPiece;
    const char* descriptorDir;
    const char* expected;
};

TEST(PieceSetPaths, PrefixTakesTheDriveOrElseTheDescriptorDirectory)
{
    const PrefixCase cases[] = {
        {"D:\\pieces\\movie.avi.001", "C:\\desc\\", "D:\\pieces\\movie.avi"},
        {"D:movie.avi.001", "C:\\desc\\", "D:movie.avi"},
        {"movie.avi.001", "C:\\desc\\", "C:\\desc\\movie.avi"},
        {"sub\\movie.avi.001", "C:\\desc\\", "C:\\desc\\sub\\movie.avi"},
        {"movie.avi.001", "", "movie.avi"},
        {"成功.avi.003", "C:\\功\\", "C:\\功\\成功.avi"},
        {"D:\\pieces\\movie", "C:\\desc\\", "D:\\pieces\\movie"},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.firstPiece);
        EXPECT_EQ(c.expected, PiecePrefixFor(DividePath(c.firstPiece), c.descriptorDir));
    }
}

struct StartCase {
    const char* firstPiece;
    int expected;
};

TEST(PieceSetPaths, StartNumberIsTheExtensionsDigits)
{
    const StartCase cases[] = {
        {"D:\\p\\movie.avi.001", 1},
        {"D:\\p\\movie.avi.003", 3},
        {"D:\\p\\movie.avi.1000", 1000},
        {"D:\\p\\movie.avi.12x", 12},
        {"D:\\p\\movie.avi.abc", 0},
        {"D:\\p\\movie.avi.999999999", 999999999},
        {"D:\\p\\movie.avi.4294967297", 0},  // more digits than a piece number has: no wrap
        {"D:\\p\\movie.", 0},
        {"D:\\p\\movie", 0},
        {"D:\\p.005\\movie", 0},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.firstPiece);
        EXPECT_EQ(c.expected, StartNumberFor(DividePath(c.firstPiece)));
    }
}

TEST(PieceSetPaths, PieceNamesHaveThreeDigitsAndAtMost259Characters)
{
    std::string name;
    ASSERT_TRUE(FormPieceName(&name, "D:\\p\\movie.avi", 7));
    EXPECT_EQ("D:\\p\\movie.avi.007", name);
    ASSERT_TRUE(FormPieceName(&name, "D:\\p\\movie.avi", 1000));
    EXPECT_EQ("D:\\p\\movie.avi.1000", name);
    ASSERT_TRUE(FormPieceName(&name, "", 0));
    EXPECT_EQ(".000", name);

    // ".001" adds 4 characters: a prefix of 255 makes 259, of 256 makes 260,
    // counted in UTF-16 units ("功" one, three bytes).
    std::string prefix255 = "D:\\";
    for (int i = 0; i < 252; ++i)
        prefix255 += "功";
    ASSERT_TRUE(FormPieceName(&name, prefix255, 1));
    EXPECT_EQ(prefix255 + ".001", name);
    EXPECT_EQ(259u, Utf16Length(name));

    name = "stale";
    EXPECT_FALSE(FormPieceName(&name, prefix255 + "p", 1));
    EXPECT_EQ("", name);

    // Four digits need one character more.
    name = "stale";
    EXPECT_FALSE(FormPieceName(&name, prefix255, 1000));
    EXPECT_EQ("", name);

    name = "stale";
    EXPECT_FALSE(FormPieceName(&name, std::string(400, 'p'), 1));
    EXPECT_EQ("", name);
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

struct LogCase {
    const char* what;
    std::string prefix;
    uint64_t size;
    uint32_t ms;
    std::string expected;
};

TEST(PieceSetPaths, PieceLogLine)
{
    const char* name = "D:\\p\\movie.avi.001";
    const LogCase cases[] = {
        {"one MiB a second", "", 1048576, 1000,
         "D:\\p\\movie.avi.001 , 1048576 bytes [1.0 sec] 1024.0 (k/sec)"},
        {"with the check prefix", "MD5 OK : ", 1048576, 1500,
         "MD5 OK : D:\\p\\movie.avi.001 , 1048576 bytes [1.5 sec] 682.7 (k/sec)"},
        // No measurable time counts as 1 ms for the rate.
        {"no time", "", 2048, 0, "D:\\p\\movie.avi.001 , 2048 bytes [0.0 sec] 2000.0 (k/sec)"},
        {"no time, odd size", "", 1000, 0, "D:\\p\\movie.avi.001 , 1000 bytes [0.0 sec] 976.6 (k/sec)"},
        {"empty piece", "", 0, 0, "D:\\p\\movie.avi.001 , 0 bytes [0.0 sec] 0.0 (k/sec)"},
        {"above 4 GiB", "", 5368709123ull, 2000,
         "D:\\p\\movie.avi.001 , 5368709123 bytes [2.0 sec] 2621440.0 (k/sec)"},
        {"4 GiB + 1 in no time", "", 4294967297ull, 0,
         "D:\\p\\movie.avi.001 , 4294967297 bytes [0.0 sec] 4194304000.0 (k/sec)"},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, PieceLogLine(c.prefix, name, c.size, c.ms));
    }
}

TEST(PieceSetPaths, CheckPrefix)
{
    const char hex[] = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ("", CheckPrefix(false, false, hex));
    EXPECT_EQ("", CheckPrefix(false, true, hex));
    EXPECT_EQ("MD5 OK : ", CheckPrefix(true, true, hex));
    EXPECT_EQ("MD5 FAILED : 0123456789abcdef0123456789abcdef *", CheckPrefix(true, false, hex));
}

TEST(PieceSetPaths, SummaryLine)
{
    EXPECT_EQ("Success. All Checked OK.", SummaryLine(0, 3));
    EXPECT_EQ("Success. All Checked OK.", SummaryLine(0, 0));
    EXPECT_EQ("1 of 3 file(s) MD5 Check failed.", SummaryLine(1, 3));
    EXPECT_EQ("3 of 3 file(s) MD5 Check failed.", SummaryLine(3, 3));
    EXPECT_EQ("12 of 1000 file(s) MD5 Check failed.", SummaryLine(12, 1000));
    // A length that is not the source's is no digest that failed.
    EXPECT_EQ("3 file(s) MD5 OK, but the length check failed.", SummaryLine(0, 3, true));
    EXPECT_EQ("3 of 3 file(s) MD5 Check failed, and the length check.", SummaryLine(3, 3, true));
}

}  // namespace
