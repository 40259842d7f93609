#include "pieces/PieceNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "framework/Utf8.h"

// "功" is A5 5C in code page 950, whose second byte is the code of '\\': the
// names that broke byte scans of old keep their place among the cases.

namespace {

struct SplitCase {
    const char* source;
    const char* base;
    const char* dir;
};

TEST(PieceNames, SplitSourcePathAtLastSeparator)
{
    const SplitCase cases[] = {
        {"C:\\data\\movie.avi", "movie.avi", "C:\\data"},
        {"C:\\movie.avi", "movie.avi", "C:"},
        // The drive's colon stays: "C" alone would name a relative directory.
        {"C:movie.avi", "movie.avi", "C:"},
        {"D:\\café\\Привет.bin", "Привет.bin", "D:\\café"},
        {"D:\\😀\\かな.bin", "かな.bin", "D:\\😀"},
        {"movie.avi", "movie.avi", ""},
        {"\\movie.avi", "movie.avi", ""},
        {"\\\\server\\share\\movie.avi", "movie.avi", "\\\\server\\share"},
        {"D:\\成功.avi", "成功.avi", "D:"},
        {"成功.avi", "成功.avi", ""},
        {"D:\\功\\a.avi", "a.avi", "D:\\功"},
        {"D:\\pieces\\功", "功", "D:\\pieces"},
        // Windows takes '/' for a separator.
        {"src/data.bin", "data.bin", "src"},
        {"C:/data/movie.avi", "movie.avi", "C:/data"},
        {"C:\\data/sub\\movie.avi", "movie.avi", "C:\\data/sub"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.source);
        // Leftovers of an earlier use, which must not survive.
        std::string base = "stale base";
        std::string dir = "stale dir";
        SplitSourcePath(c.source, &base, &dir);
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(dir, c.dir);
    }
}

struct PiecePathCase {
    const char* dir;
    const char* base;
    uint32_t number;
    const char* expected;
};

TEST(PieceNames, FormatPiecePath)
{
    const PiecePathCase cases[] = {
        {"D:\\pieces", "movie.avi", 1, "D:\\pieces\\movie.avi.001"},
        {"D:\\pieces", "movie.avi", 42, "D:\\pieces\\movie.avi.042"},
        {"D:\\pieces", "movie.avi", 999, "D:\\pieces\\movie.avi.999"},
        {"D:\\pieces", "movie.avi", 1000, "D:\\pieces\\movie.avi.1000"},
        {"D:\\pieces", "movie.avi", 65535, "D:\\pieces\\movie.avi.65535"},
        // A drive root keeps its own separator: the doubled one is expected.
        {"A:\\", "movie.avi", 1, "A:\\\\movie.avi.001"},
        {"D:\\成功", "成功.avi", 7, "D:\\成功\\成功.avi.007"},
    };
    for (const PiecePathCase& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string out;
        ASSERT_TRUE(FormatPiecePath(&out, c.dir, c.base, c.number));
        EXPECT_EQ(out, c.expected);
    }
}

struct DescriptorPathCase {
    const char* dir;
    const char* base;
    const char* expected;
};

TEST(PieceNames, FormatDescriptorPath)
{
    const DescriptorPathCase cases[] = {
        {"D:\\pieces", "movie.avi", "D:\\pieces\\movie.avi.tarv.ini"},
        {"A:\\", "movie.avi", "A:\\\\movie.avi.tarv.ini"},
        {"D:\\成功", "成功.avi", "D:\\成功\\成功.avi.tarv.ini"},
    };
    for (const DescriptorPathCase& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string out;
        ASSERT_TRUE(FormatDescriptorPath(&out, c.dir, c.base));
        EXPECT_EQ(out, c.expected);
    }
}

struct PrefixCase {
    const char* firstPiece;
    const char* descriptorDir;
    const char* expected;
};

TEST(PieceNames, PrefixTakesTheDriveOrElseTheDescriptorDirectory)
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

TEST(PieceNames, StartNumberIsTheExtensionsDigits)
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

TEST(PieceNames, PieceNamesHaveThreeDigitsAndAtMostTheLongestPath)
{
    std::string name;
    ASSERT_TRUE(FormPieceName(&name, "D:\\p\\movie.avi", 7));
    EXPECT_EQ("D:\\p\\movie.avi.007", name);
    ASSERT_TRUE(FormPieceName(&name, "D:\\p\\movie.avi", 1000));
    EXPECT_EQ("D:\\p\\movie.avi.1000", name);
    ASSERT_TRUE(FormPieceName(&name, "", 0));
    EXPECT_EQ(".000", name);

    // ".001" adds 4 characters: a prefix of 32,763 makes 32,767, of 32,764
    // makes 32,768, counted in UTF-16 units ("功" one, three bytes).
    std::string longestPrefix = "D:\\";
    for (int i = 0; i < 32760; ++i)
        longestPrefix += "功";
    ASSERT_TRUE(FormPieceName(&name, longestPrefix, 1));
    EXPECT_EQ(longestPrefix + ".001", name);
    EXPECT_EQ(32767u, Utf16Length(name));

    name = "stale";
    EXPECT_FALSE(FormPieceName(&name, longestPrefix + "p", 1));
    EXPECT_EQ("", name);

    // Four digits need one character more.
    name = "stale";
    EXPECT_FALSE(FormPieceName(&name, longestPrefix, 1000));
    EXPECT_EQ("", name);

    name = "stale";
    EXPECT_FALSE(FormPieceName(&name, std::string(40000, 'p'), 1));
    EXPECT_EQ("", name);
}

// One function forms every piece name: in any width, in GNU split's
// widening names, and beside a destination as the job typed it.
TEST(PieceNames, PiecePathOfAnyWidth)
{
    const struct {
        const char* prefix;
        uint32_t number;
        int width;
        const char* expected;
    } cases[] = {
        {"D:\\p\\movie.avi", 7, kOwnPieceWidth, "D:\\p\\movie.avi.007"},
        {"D:\\p\\movie.avi", 1000, kOwnPieceWidth, "D:\\p\\movie.avi.1000"},
        {"x", 0, 2, "x.00"},
        {"x", 123, 2, "x.123"},
        {"x", 5, 1, "x.5"},
        {"x", 5, 6, "x.000005"},
        {"x", 89, kGnuWideningNames, "x.89"},
        {"x", 90, kGnuWideningNames, "x.9000"},
        {"成功", 1, kOwnPieceWidth, "成功.001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.expected, PiecePathOf(c.prefix, c.number, c.width));
        std::string limited;
        ASSERT_TRUE(FormPieceName(&limited, c.prefix, static_cast<int>(c.number), c.width));
        EXPECT_EQ(c.expected, limited);
    }
    // A split's set: the destination and the base joined by one '\\' more,
    // even after a drive's root.
    EXPECT_EQ("A:\\\\movie.avi", PrefixIn("A:\\", "movie.avi"));
    EXPECT_EQ("D:\\out\\movie.avi", PrefixIn("D:\\out", "movie.avi"));
    std::string piece, descriptor;
    ASSERT_TRUE(FormatPiecePath(&piece, "D:\\out", "movie.avi", 12));
    EXPECT_EQ(PiecePathOf(PrefixIn("D:\\out", "movie.avi"), 12), piece);
    ASSERT_TRUE(FormatDescriptorPath(&descriptor, "D:\\out", "movie.avi"));
    EXPECT_EQ(DescriptorPathOf(PrefixIn("D:\\out", "movie.avi")), descriptor);
}

// Both formatters against the limit of 32,767 characters, counted in UTF-16
// units as Windows counts them: the directory is padded with characters of
// one unit and three bytes, and with one of two units and four bytes, so
// that the joined path has exactly `length` units.
struct LimitCase {
    size_t length;
    bool accepted;
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.length << (c.accepted ? " accepted" : " refused");
}

class PathLimit : public ::testing::TestWithParam<LimitCase> {};

std::string DirFor(size_t length, size_t suffixLength)
{
    std::string dir = "D:\\😀";
    for (size_t units = 5; units < length - suffixLength; ++units)
        dir += "功";
    return dir;
}

TEST_P(PathLimit, PiecePath)
{
    const LimitCase c = GetParam();
    const std::string base = "movie.avi";
    // "\\movie.avi.1000"
    const std::string dir = DirFor(c.length, 1 + base.size() + 5);
    std::string out = "stale";
    EXPECT_EQ(FormatPiecePath(&out, dir, base, 1000), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(Utf16Length(out), c.length);
        EXPECT_EQ(out, dir + "\\movie.avi.1000");
    } else {
        EXPECT_EQ(out, "");
    }
}

TEST_P(PathLimit, DescriptorPath)
{
    const LimitCase c = GetParam();
    const std::string base = "movie.avi";
    // "\\movie.avi.tarv.ini"
    const std::string dir = DirFor(c.length, 1 + base.size() + 9);
    std::string out = "stale";
    EXPECT_EQ(FormatDescriptorPath(&out, dir, base), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(Utf16Length(out), c.length);
        EXPECT_EQ(out, dir + "\\movie.avi.tarv.ini");
    } else {
        EXPECT_EQ(out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(PieceNames, PathLimit,
                         ::testing::Values(LimitCase{260, true}, LimitCase{32766, true},
                                           LimitCase{32767, true}, LimitCase{32768, false},
                                           LimitCase{32769, false}, LimitCase{40000, false}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                             return "Length" + std::to_string(info.param.length);
                         });

}  // namespace
