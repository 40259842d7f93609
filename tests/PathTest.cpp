// The one path module: separators '\\', '/' and ':', and the limit of 259
// UTF-16 units. Names of any script pass through unchanged.
#include "framework/Path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Path, PartsAroundTheLastSeparator)
{
    const struct {
        std::string path, directory, name;
    } cases[] = {
        {"D:\\pieces\\a.tarv.ini", "D:\\pieces\\", "a.tarv.ini"},
        {"C:a.ini", "C:", "a.ini"},
        {"a.ini", "", "a.ini"},
        {"Z:/sets/a.tarv.ini", "Z:/sets/", "a.tarv.ini"},
        {"D:\\功\\成功.avi", "D:\\功\\", "成功.avi"},
        {"D:\\Папка😀\\データ.bin", "D:\\Папка😀\\", "データ.bin"},
        {"\\\\server\\share\\x", "\\\\server\\share\\", "x"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.directory, DirectoryPart(c.path));
        EXPECT_EQ(c.name, NamePart(c.path));
        EXPECT_EQ(c.path, DirectoryPart(c.path) + NamePart(c.path));
    }
}

TEST(Path, JoinAddsOneSeparatorWhereNoneIs)
{
    EXPECT_EQ("D:\\x\\a", JoinPath("D:\\x", "a"));
    EXPECT_EQ("D:\\x\\a", JoinPath("D:\\x\\", "a"));
    EXPECT_EQ("D:/x/a", JoinPath("D:/x/", "a"));
    EXPECT_EQ("C:a", JoinPath("C:", "a"));  // the current directory of C:
    EXPECT_EQ("a", JoinPath("", "a"));
    EXPECT_EQ("D:\\😀\\é", JoinPath("D:\\😀", "é"));
}

TEST(Path, ExtensionsAndTrailingSlashes)
{
    EXPECT_EQ("Tarvell", WithoutExtension("Tarvell.exe"));
    EXPECT_EQ("movie.avi", WithoutExtension("movie.avi.001"));
    EXPECT_EQ(".profile", WithoutExtension(".profile"));
    EXPECT_EQ("noext", WithoutExtension("noext"));
    EXPECT_EQ("D:\\x", WithoutTrailingSlashes("D:\\x\\/\\"));
    EXPECT_EQ("", WithoutTrailingSlashes("\\\\"));
    EXPECT_EQ("D:\\成功", WithoutTrailingSlashes("D:\\成功\\"));
}

TEST(Path, DirectoriesAlongLeaveOutDrivesAndTheLeadingRoot)
{
    using Dirs = std::vector<std::string>;
    EXPECT_EQ((Dirs{"C:\\a", "C:\\a\\b", "C:\\a\\b\\c"}), DirectoriesAlong("C:\\a\\b\\c"));
    EXPECT_EQ((Dirs{"\\a", "\\a\\b"}), DirectoriesAlong("\\a\\b"));
    EXPECT_EQ((Dirs{"a", "a/b"}), DirectoriesAlong("a/b"));
    EXPECT_EQ((Dirs{"C:"}), DirectoriesAlong("C:"));
    EXPECT_EQ((Dirs{"D:\\café", "D:\\café\\😀"}), DirectoriesAlong("D:\\café\\😀"));
}

TEST(Path, TheLimitCountsUtf16Units)
{
    std::string bmp, pairs;
    for (int i = 0; i < 259; ++i)
        bmp += "功";  // one unit, three bytes
    for (int i = 0; i < 129; ++i)
        pairs += "😀";  // two units, four bytes
    EXPECT_TRUE(PathFits(bmp));
    EXPECT_FALSE(PathFits(bmp + "x"));
    EXPECT_TRUE(PathFits(pairs + "x"));   // 259 units
    EXPECT_FALSE(PathFits(pairs + "xy"));
    EXPECT_TRUE(PathFits(std::string(259, 'a')));
    EXPECT_FALSE(PathFits(std::string(260, 'a')));
    EXPECT_GE(static_cast<size_t>(kPathBytes), bmp.size() + 1);
}

}  // namespace
