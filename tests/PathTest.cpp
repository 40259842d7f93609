// The one path module: separators '\\', '/' and ':', and the limit of
// 32,767 UTF-16 units. Names of any script pass through unchanged. In code page
// 950 "成" is A6 A8 (its second byte is itself a lead byte) and "功" is
// A5 5C (its second byte is the code of '\\'): the names that broke byte
// scans of old stay among the cases.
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

// Each rule against the directories on which the rules differ.
TEST(Path, JoinRulesDifferOnlyAtTheDirectorysEnd)
{
    const struct {
        const char* dir;
        const char* whereNone;
        const char* always;
        const char* unlessBackslashOrColon;
    } cases[] = {
        {"D:\\x", "D:\\x\\a", "D:\\x\\a", "D:\\x\\a"},
        {"A:\\", "A:\\a", "A:\\\\a", "A:\\a"},
        {"D:\\x/", "D:\\x/a", "D:\\x/\\a", "D:\\x/\\a"},
        {"C:", "C:a", "C:\\a", "C:a"},
        {"", "a", "\\a", "\\a"},
        {"\\\\srv\\share", "\\\\srv\\share\\a", "\\\\srv\\share\\a", "\\\\srv\\share\\a"},
        // The trail byte of "功" is no separator in UTF-8.
        {"D:\\成功", "D:\\成功\\a", "D:\\成功\\a", "D:\\成功\\a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        EXPECT_EQ(c.whereNone, JoinPath(c.dir, "a", JoinRule::kWhereNone));
        EXPECT_EQ(c.always, JoinPath(c.dir, "a", JoinRule::kAlways));
        EXPECT_EQ(c.unlessBackslashOrColon, JoinPath(c.dir, "a", JoinRule::kUnlessBackslashOrColon));
    }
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
    for (int i = 0; i < 32767; ++i)
        bmp += "功";  // one unit, three bytes
    for (int i = 0; i < 16383; ++i)
        pairs += "😀";  // two units, four bytes
    EXPECT_TRUE(PathFits(bmp));
    EXPECT_FALSE(PathFits(bmp + "x"));
    EXPECT_TRUE(PathFits(pairs + "x"));   // 32,767 units
    EXPECT_FALSE(PathFits(pairs + "xy"));
    EXPECT_TRUE(PathFits(std::string(32767, 'a')));
    EXPECT_FALSE(PathFits(std::string(32768, 'a')));
    // What Windows took before it held long paths is far within.
    EXPECT_TRUE(PathFits(std::string(260, 'a')));
    EXPECT_GE(static_cast<size_t>(kPathBytes), bmp.size() + 1);
}

TEST(Path, DirectoriesAlongNeverNameAShareOrAVerbatimRoot)
{
    using Dirs = std::vector<std::string>;
    EXPECT_EQ((Dirs{"\\\\srv\\share\\a", "\\\\srv\\share\\a\\b"}), DirectoriesAlong("\\\\srv\\share\\a\\b"));
    EXPECT_EQ((Dirs{"\\\\?\\C:\\a", "\\\\?\\C:\\a\\b"}), DirectoriesAlong("\\\\?\\C:\\a\\b"));
    EXPECT_EQ((Dirs{"\\\\?\\UNC\\srv\\share\\a"}), DirectoriesAlong("\\\\?\\UNC\\srv\\share\\a"));
}

TEST(Path, RootsAndVerbatimForms)
{
    const struct {
        std::string path;
        size_t root;
        bool verbatim;
        std::string plain;
    } cases[] = {
        {"C:\\a", 3, false, "C:\\a"},
        {"C:a", 2, false, "C:a"},
        {"C:/a", 3, false, "C:/a"},
        {"\\a", 1, false, "\\a"},
        {"a\\b", 0, false, "a\\b"},
        {"", 0, false, ""},
        {"\\\\srv\\share\\a", 12, false, "\\\\srv\\share\\a"},
        {"\\\\?\\C:\\a", 7, true, "C:\\a"},
        {"\\\\?\\UNC\\srv\\share\\a", 18, true, "\\\\srv\\share\\a"},
        {"\\\\?\\unc\\srv\\s", 13, true, "\\\\srv\\s"},
        // Not verbatim: Windows knows the form with backslashes only.
        {"//?/C:/a", 7, false, "//?/C:/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.root, RootLength(c.path));
        EXPECT_EQ(c.verbatim, IsVerbatimPath(c.path));
        EXPECT_EQ(c.plain, WithoutVerbatimPrefix(c.path));
    }
}

// Names as Windows reads them without "\\?\": devices, whatever follows
// them, and names whose trailing dots and blanks it drops.
TEST(Path, NameFaultsAreFoundInAnyNameOfThePath)
{
    const struct {
        std::string path;
        NameFault fault;
        std::string name;
    } cases[] = {
        {"nul.bin", NameFault::deviceName, "nul.bin"},
        {"NUL", NameFault::deviceName, "NUL"},
        {"D:\\x\\Con", NameFault::deviceName, "Con"},
        {"aux.tar.gz", NameFault::deviceName, "aux.tar.gz"},
        {"D:\\prn .txt", NameFault::deviceName, "prn .txt"},
        {"D:\\com1", NameFault::deviceName, "com1"},
        {"D:\\COM9.log", NameFault::deviceName, "COM9.log"},
        {"D:\\lpt5..txt", NameFault::deviceName, "lpt5..txt"},
        {"D:\\com\xC2\xB9", NameFault::deviceName, "com\xC2\xB9"},
        {"D:\\conout$", NameFault::deviceName, "conout$"},
        {"nul:", NameFault::deviceName, "nul:"},
        {"C:nul", NameFault::deviceName, "nul"},
        {"D:\\nul\\a.bin", NameFault::deviceName, "nul"},  // no folder of that name can be made
        {"\\\\srv\\share\\lpt1", NameFault::deviceName, "lpt1"},
        {"D:\\a.", NameFault::trailingDotOrSpace, "a."},
        {"D:\\spc \\s.bin", NameFault::trailingDotOrSpace, "spc "},
        {"spc ", NameFault::trailingDotOrSpace, "spc "},
        {"D:\\a\\...\\b", NameFault::trailingDotOrSpace, "..."},
        {"D:\\a\\ ", NameFault::trailingDotOrSpace, " "},
        // Names that only look like them.
        {"D:\\com10", NameFault::none, ""},
        {"D:\\com0", NameFault::none, ""},
        {"D:\\lpt", NameFault::none, ""},
        {"D:\\nulls.bin", NameFault::none, ""},
        {"D:\\a nul.bin", NameFault::none, ""},
        {"D:\\.hidden", NameFault::none, ""},
        {"D:\\a\\..\\b\\.\\c", NameFault::none, ""},
        {"D:\\x\\", NameFault::none, ""},
        {"D:\\ a", NameFault::none, ""},
        {"D:\\成功.avi", NameFault::none, ""},
        {"", NameFault::none, ""},
        // The verbatim form names what it says, but a device as its root.
        {"\\\\?\\D:\\x\\nul.bin", NameFault::none, ""},
        {"\\\\?\\D:\\x\\spc \\a.", NameFault::none, ""},
        {"\\\\?\\UNC\\srv\\share\\con", NameFault::none, ""},
        {"\\\\?\\nul", NameFault::deviceName, "nul"},
        // The device namespace names the device it means.
        {"\\\\.\\pipe\\x", NameFault::none, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string name = "unchanged";
        EXPECT_EQ(c.fault, FindNameFault(c.path, &name));
        EXPECT_EQ(c.name, name);
    }
}

struct DirPartCase {
    std::string src;
    std::string expected;
};

TEST(Path, DirectoryPartKeepsEverythingUpToTheLastSeparator)
{
    const std::string longName = std::string(100, 'd') + "\\" + std::string(158, 'f');  // 259 bytes
    const DirPartCase cases[] = {
        {"D:\\pieces\\a.tarv.ini", "D:\\pieces\\"},
        {"C:a.ini", "C:"},
        {"a.ini", ""},
        {"", ""},
        {"D:\\x\\", "D:\\x\\"},
        {"D:", "D:"},
        {"\\a.ini", "\\"},
        {"D:\\成功", "D:\\"},              // not cut after the 5C of "功"
        {"成功", ""},
        {"D:\\成功\\a.ini", "D:\\成功\\"},
        // Windows takes '/' for a separator.
        {"Z:/sets/a.tarv.ini", "Z:/sets/"},
        {"sets/a.tarv.ini", "sets/"},
        {"D:\\x/y\\a.ini", "D:\\x/y\\"},
        {"成功:a.ini", "成功:"},
        {longName, longName.substr(0, 101)},
    };
    for (const DirPartCase& c : cases) {
        SCOPED_TRACE(c.src);
        EXPECT_EQ(c.expected, DirectoryPart(c.src));
    }
}

struct DivideCase {
    const char* path;
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
};

TEST(Path, DividePathAsTheRuntimeDoesButByCharacter)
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

}  // namespace
