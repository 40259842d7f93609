// Path and disk helpers on real files, directories and drives: the test
// drives A: (floppy), E: (CD-ROM), N: (network) and V: (a 1 MiB disk) come
// from scripts/make-prefix.sh; Q: is no drive at all.
//
// "功" is A5 5C in code page 950, whose second byte is the code of '\\': the
// names that broke byte scans of old stay among the cases.
#include "engine/PathHelpers.h"
#include "framework/File.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <direct.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "framework/FileException.h"
#include "framework/MessageBox.h"
#include "framework/Utf8.h"
#include "tests/OwnWindows.h"
#include "tests/TestFiles.h"
#include "tests/WindowText.h"
#include "ui/SplitterDlg.h"

namespace {

const std::string kNotADirectory = " 不是一個有效目錄";

bool IsDirectory(const std::string& path)
{
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsPlainFile(const std::string& path)
{
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}


// Makes `dir` the current directory until the end of the scope.
class CurrentDir {
public:
    explicit CurrentDir(const std::string& dir)
    {
        EXPECT_NE(nullptr, _getcwd(m_saved, sizeof m_saved));
        EXPECT_EQ(0, _chdir(dir.c_str()));
    }
    ~CurrentDir() { _chdir(m_saved); }

private:
    char m_saved[MAX_PATH];
};

class OwnHandle {
public:
    explicit OwnHandle(HANDLE handle) : m_handle(handle) {}
    ~OwnHandle()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Writes `size` bytes at most in blocks of `block`; gives how many were written.
uint64_t WriteUpTo(HANDLE file, uint64_t size, DWORD block)
{
    std::vector<unsigned char> bytes = PatternBytes(block, 5);
    uint64_t written = 0;
    while (written < size) {
        DWORD count = static_cast<DWORD>(std::min<uint64_t>(block, size - written));
        DWORD done = 0;
        if (!WriteFile(file, bytes.data(), count, &done, nullptr) || done == 0)
            break;
        written += done;
    }
    return written;
}

// ---------------------------------------------------------------------------

TEST(PathHelpers, TestDrivesHaveTheirTypes)
{
    // The destination tests below prove nothing unless Wine reports these.
    const struct {
        const char* root;
        UINT type;
    } cases[] = {
        {"A:\\", DRIVE_REMOVABLE}, {"E:\\", DRIVE_CDROM}, {"N:\\", DRIVE_REMOTE},
        {"C:\\", DRIVE_FIXED},     {"Q:\\", DRIVE_NO_ROOT_DIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        EXPECT_EQ(c.type, GetDriveTypeW(Wide(c.root).c_str()));
    }
}

struct PathKindCase {
    const char* what;
    std::string typed;
    int kind;
    std::string left;  // the text after the call
};

TEST(PathHelpers, GetPathKindStripsTrailingBackslashesAndLooksTheNameUp)
{
    TempDir dir;
    ASSERT_TRUE(CreateDirectoryW(Wide(dir / "sub").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(Wide(dir / "成功").c_str(), nullptr));
    WriteFileText(dir / "a.bin", "abc");
    WriteFileText(dir / "功", "abc");

    const PathKindCase cases[] = {
        {"a directory with two trailing backslashes", dir.Path() + "\\\\", kPathDirectory, dir.Path()},
        {"a directory", dir / "sub", kPathDirectory, dir / "sub"},
        {"a directory and one backslash", dir / "sub\\", kPathDirectory, dir / "sub"},
        {"a file", dir / "a.bin", kPathFile, dir / "a.bin"},
        {"a missing name", dir / "missing", kPathMissing, dir / "missing"},
        {"a missing name under a file", dir / "a.bin\\x\\", kPathMissing, dir / "a.bin\\x"},
        {"only backslashes", "\\\\\\", kPathMissing, ""},
        {"one backslash", "\\", kPathMissing, ""},
        {"the empty text", "", kPathMissing, ""},
        {"a directory whose last byte is 5C", dir / "成功", kPathDirectory, dir / "成功"},
        {"the same with backslashes", dir / "成功\\\\", kPathDirectory, dir / "成功"},
        {"a file whose last byte is 5C", dir / "功", kPathFile, dir / "功"},
        // A pattern names nothing, though it matches "sub": a destination
        // typed as "su*" would otherwise be taken for a directory.
        {"a pattern", dir / "su*", kPathMissing, dir / "su*"},
        {"a pattern of one character", dir / "su?", kPathMissing, dir / "su?"},
    };
    for (const PathKindCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.typed;
        EXPECT_EQ(c.kind, GetPathKind(text));
        EXPECT_EQ(c.left, text);
    }
}

enum class Form { absolute, relative, rooted };

struct DirTreeCase {
    const char* what;
    Form form;
    std::string existing;               // a directory made first, or ""
    std::string typed;                  // under the test's directory
    std::vector<std::string> made;      // directories there after the call
    std::vector<std::string> listing;   // what the test's directory then holds
};

TEST(PathHelpers, MakeDirTreeMakesEveryMissingLevel)
{
    const DirTreeCase cases[] = {
        {"three missing levels", Form::absolute, "", "a\\b\\c", {"a", "a\\b", "a\\b\\c"}, {"a"}},
        {"a trailing backslash", Form::absolute, "", "a\\b\\", {"a", "a\\b"}, {"a"}},
        {"an existing level", Form::absolute, "old", "old\\new", {"old", "old\\new"}, {"old"}},
        {"a relative path", Form::relative, "", "r1\\r2", {"r1", "r1\\r2"}, {"r1"}},
        {"a path from the root of the current disk", Form::rooted, "", "l1\\l2", {"l1", "l1\\l2"}, {"l1"}},
        // a byte-wise scan would also make "成" plus a lone lead byte
        {"double-byte names", Form::absolute, "", "成功\\功\\片", {"成功", "成功\\功", "成功\\功\\片"}, {"成功"}},
    };
    for (const DirTreeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (!c.existing.empty()) {
            ASSERT_TRUE(CreateDirectoryW(Wide(dir / c.existing).c_str(), nullptr));
        }
        {
            CurrentDir inside(dir.Path());
            switch (c.form) {
            case Form::absolute:
                MakeDirTree((dir / c.typed).c_str());
                break;
            case Form::relative:
                MakeDirTree(c.typed.c_str());
                break;
            case Form::rooted:
                ASSERT_EQ(':', dir.Path()[1]);
                MakeDirTree((dir.Path().substr(2) + "\\" + c.typed).c_str());
                break;
            }
        }
        for (const std::string& made : c.made)
            EXPECT_TRUE(IsDirectory(dir / made)) << made;
        EXPECT_EQ(c.listing, ListDirectory(dir.Path()));
    }
}

TEST(PathHelpers, MakeDirTreeThroughAFileFailsSilently)
{
    TempDir dir;
    WriteFileText(dir / "f", "keep");
    MakeDirTree((dir / "f\\a\\b").c_str());
    EXPECT_TRUE(IsPlainFile(dir / "f"));
    EXPECT_EQ("keep", ReadFileText(dir / "f"));
    EXPECT_FALSE(FileExists(dir / "f\\a"));
    EXPECT_EQ(std::vector<std::string>{"f"}, ListDirectory(dir.Path()));
}

// What a refused job made for its files goes again, innermost first, as
// long as it is empty; what was there before, and a folder that got a file,
// stay.
TEST(PathHelpers, TheDirectoriesMadeForAJobGoWhileTheyAreEmpty)
{
    TempDir dir;
    const std::string target = dir / "a\\b\\c";
    MakeDirTree((dir / "a").c_str());
    const std::vector<std::string> made = MissingDirectoriesAlong(target);
    EXPECT_EQ((std::vector<std::string>{dir / "a\\b", target}), made);
    MakeDirTree(target.c_str());
    RemoveEmptyDirectories(made);
    EXPECT_FALSE(PathExists(dir / "a\\b"));
    EXPECT_TRUE(PathExists(dir / "a"));

    MakeDirTree(target.c_str());
    WriteFileText(dir / "a\\b\\kept.txt", "x");
    RemoveEmptyDirectories(made);
    EXPECT_FALSE(PathExists(target));
    EXPECT_EQ("x", ReadFileText(dir / "a\\b\\kept.txt"));
}

TEST(PathHelpers, HasFreeSpaceTakesWhatFitsExactlyOnADiskThatFillsUp)
{
    ULARGE_INTEGER available, total;
    if (!GetDiskFreeSpaceExW(Wide("V:\\").c_str(), &available, &total, nullptr) || total.QuadPart > (2u << 20))
        GTEST_SKIP() << "drive V: is not the 1 MiB test disk";
    ScratchDir scratch("V:\\", "free-space");
    if (!scratch.Ok())
        GTEST_SKIP() << "nothing can be made on drive V:";
    const std::string path = scratch.Path() + "\\fill.bin";
    OwnHandle file(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, file.Get());

    // Nearly full: a few pages left.
    uint64_t start = FreeBytes("V:\\");
    ASSERT_GT(start, 64u * 1024);
    ASSERT_EQ(start - 16384, WriteUpTo(file.Get(), start - 16384, 65536));
    uint64_t free = FreeBytes("V:\\");
    ASSERT_GT(free, 1u);
    ASSERT_LT(free, 64u * 1024);
    // A block that fits exactly is taken.
    EXPECT_TRUE(HasFreeSpace("V:", free));
    EXPECT_TRUE(HasFreeSpace("V:", free - 1));
    EXPECT_FALSE(HasFreeSpace("V:", free + 1));
    EXPECT_TRUE(HasFreeSpace("V:\\", free));
    EXPECT_FALSE(HasFreeSpace("V:\\", free + 1));
    EXPECT_TRUE(HasFreeSpace(scratch.Path().c_str(), free));  // any directory of the disk

    // Full: nothing but nothing fits.
    WriteUpTo(file.Get(), 4u << 20, 4096);
    WriteUpTo(file.Get(), 4u << 20, 1);
    ASSERT_EQ(0u, FreeBytes("V:\\"));
    EXPECT_FALSE(HasFreeSpace("V:", 1));
    EXPECT_FALSE(HasFreeSpace("V:\\", 1));
    EXPECT_TRUE(HasFreeSpace("V:", 0));
}

struct FreeSpaceCase {
    const char* root;
    uint64_t bytes;
    bool expected;
};

TEST(PathHelpers, HasFreeSpaceOfMissingAndCurrentDisks)
{
    const FreeSpaceCase cases[] = {
        {"Q:", 0, false},                       // no such drive
        {"Q:\\", 0, false},
        {"", 0, true},                          // the current disk
        {"C:", 0, true},
        {"C:", UINT64_MAX, false},
    };
    for (const FreeSpaceCase& c : cases) {
        SCOPED_TRACE(c.root);
        EXPECT_EQ(c.expected, HasFreeSpace(c.root, c.bytes));
    }
}

struct DestinationCase {
    const char* what;
    std::string typed;
    bool accepted;
    std::string left;     // the text after the test
    std::string refusal;  // "" when accepted
};

void CheckDestinationCases(const std::vector<DestinationCase>& cases)
{
    for (const DestinationCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.typed;
        std::string refusal = "stale";
        EXPECT_EQ(c.accepted, TestDestination(text, &refusal));
        EXPECT_EQ(c.left, text);
        EXPECT_EQ(c.refusal, refusal);
    }
}

TEST(PathHelpers, TestDestinationTakesDriveRootsByTheirType)
{
    CheckDestinationCases({
        // A floppy is taken as it is: its root is not looked up (which
        // would find nothing).
        {"a floppy", "A:", true, "A:", ""},
        {"a floppy with a backslash", "A:\\", true, "A:\\", ""},
        {"a floppy in lower case", "a:", true, "a:", ""},
        {"a CD-ROM", "E:\\", false, "E:\\", "E:\\" + kNotADirectory},
        {"a CD-ROM without backslash", "E:", false, "E:", "E:" + kNotADirectory},
        {"a network drive", "N:", true, "N:", ""},
        {"a network drive with a backslash", "N:\\", true, "N:\\", ""},
        {"a fixed disk", "C:", true, "C:", ""},
        {"a fixed disk with a backslash", "C:\\", true, "C:\\", ""},
        {"no such drive", "Q:", false, "Q:", "Q:" + kNotADirectory},
        {"no such drive with a backslash", "Q:\\", false, "Q:\\", "Q:\\" + kNotADirectory},
        // Windows takes a slash for a backslash.
        {"a slash after the colon", "A:/", true, "A:/", ""},
        {"a fixed disk and a slash", "C:/", true, "C:/", ""},
        {"a CD-ROM and a slash", "E:/", false, "E:/", "E:/" + kNotADirectory},
        // Not drive roots: ordinary paths, and a root is never found as a
        // directory nor made.
        {"two backslashes after the colon", "C:\\\\", false, "C:", "C:" + kNotADirectory},
    });
}

TEST(PathHelpers, TestDestinationMakesMissingDirectories)
{
    TempDir dir;
    WriteFileText(dir / "f.bin", "keep");
    ASSERT_TRUE(CreateDirectoryW(Wide(dir / "old").c_str(), nullptr));
    std::string slashed = dir.Path();
    for (char& c : slashed)
        if (c == '\\')
            c = '/';

    CheckDestinationCases({
        {"an existing directory", dir / "old", true, dir / "old", ""},
        {"three missing levels", dir / "a\\b\\c", true, dir / "a\\b\\c", ""},
        {"missing levels and backslashes", dir / "d\\e\\\\", true, dir / "d\\e", ""},
        {"double-byte names", dir / "成功\\功", true, dir / "成功\\功", ""},
        {"names of any script", dir / "café\\Привет\\😀", true, dir / "café\\Привет\\😀", ""},
        {"an existing file", dir / "f.bin", false, dir / "f.bin", (dir / "f.bin") + kNotADirectory},
        {"a path under a file", dir / "f.bin\\x\\y\\\\", false, dir / "f.bin\\x\\y",
         (dir / "f.bin\\x\\y") + kNotADirectory},
        {"an existing directory with slashes", slashed, true, slashed, ""},
        {"a new directory after a slash", dir.Path() + "/s", true, dir.Path() + "/s", ""},
        {"missing levels with slashes", dir.Path() + "/t/u/", true, dir.Path() + "/t/u", ""},
    });
    EXPECT_TRUE(IsDirectory(dir / "a\\b\\c"));
    EXPECT_TRUE(IsDirectory(dir / "d\\e"));
    EXPECT_TRUE(IsDirectory(dir / "成功\\功"));
    EXPECT_TRUE(IsDirectory(dir / "café\\Привет\\😀"));
    EXPECT_TRUE(IsDirectory(dir / "s"));
    EXPECT_TRUE(IsDirectory(dir / "t\\u"));
    EXPECT_TRUE(IsPlainFile(dir / "f.bin"));
}

// What would name a device or a trimmed name is refused before anything is
// made, naming the path and the name; nothing is read or written.
TEST(PathHelpers, TestDestinationRefusesDevicesAndTrimmedNamesBeforeMakingAnything)
{
    TempDir dir;
    const std::string device = " 是裝置的名稱, 不是檔案的; 同名的檔案要寫成 \\\\?\\ 加完整路徑.";
    const std::string trimmed = " 以句點或空格結尾, Windows 會把它去掉; 請改名.";
    const struct {
        std::string typed;
        std::string name;  // the name the refusal points at
        const std::string& reason;
    } cases[] = {
        {"NUL", "", device},
        {"nul.bin", "", device},
        {dir / "Con", "Con", device},
        {dir / "new\\aux.txt", "aux.txt", device},
        {dir / "new\\PRN\\x", "PRN", device},
        {dir / "com1 .d", "com1 .d", device},
        {dir / "LPT9", "LPT9", device},
        {dir / "spc ", "spc ", trimmed},
        {dir / "spc \\s", "spc ", trimmed},
        {dir / "dot.", "dot.", trimmed},
        {dir / "new\\dots..\\x\\", "dots..", trimmed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string text = c.typed;
        std::string refusal;
        EXPECT_FALSE(TestDestination(text, &refusal));
        std::string named = c.name.empty() ? c.typed : c.typed + " 中的 \"" + c.name + "\"";
        EXPECT_EQ(named + c.reason, refusal);
        EXPECT_EQ(refusal, NameFaultRefusal(c.typed));
    }
    EXPECT_TRUE(ListDirectory(dir.Path()).empty());
}

// The verbatim form names what it says: folders named as devices or with a
// trailing dot, and the drive roots it names.
TEST(PathHelpers, TestDestinationTakesTheVerbatimFormAsItStands)
{
    TempDir dir;
    const std::string verbatim = "\\\\?\\" + dir.Path();
    CheckDestinationCases({
        {"a missing folder", verbatim + "\\new\\deeper", true, verbatim + "\\new\\deeper", ""},
        {"an existing folder", verbatim, true, verbatim, ""},
        {"a device's name", verbatim + "\\nul", true, verbatim + "\\nul", ""},
        {"a trailing dot", verbatim + "\\dot.", true, verbatim + "\\dot.", ""},
        {"a fixed disk", "\\\\?\\C:\\", true, "\\\\?\\C:\\", ""},
        {"a CD-ROM", "\\\\?\\E:\\", false, "\\\\?\\E:\\", "\\\\?\\E:\\" + kNotADirectory},
        {"the device itself", "\\\\?\\NUL", false, "\\\\?\\NUL",
         "\\\\?\\NUL 中的 \"NUL\" 是裝置的名稱, 不是檔案的; 同名的檔案要寫成 \\\\?\\ 加完整路徑."},
    });
    EXPECT_TRUE(IsDirectory(verbatim + "\\new\\deeper"));
    EXPECT_TRUE(IsDirectory(verbatim + "\\nul"));
    EXPECT_TRUE(IsDirectory(verbatim + "\\dot."));
    EXPECT_EQ((std::vector<std::string>{"dot.", "new", "nul"}), [&] {
        std::vector<std::string> names = ListDirectory(dir.Path());
        std::sort(names.begin(), names.end());
        return names;
    }());
    for (const char* name : {"\\dot.", "\\nul", "\\new\\deeper", "\\new"})
        EXPECT_TRUE(RemoveDirectoryW(Wide(verbatim + name).c_str())) << name;
}

// Deep folders past 259 characters are made; a name no folder may have is
// refused before any folder along it is made.
TEST(PathHelpers, TestDestinationMakesLongPathsAndRefusesForbiddenNamesFirst)
{
    TempDir dir;
    std::string deep = dir.Path();
    for (int level = 0; level < 4; ++level)
        deep += "\\" + std::string(120, static_cast<char>('a' + level));
    const std::string forbidden = dir / "new\\more\\a<b";
    CheckDestinationCases({
        {"five hundred characters", deep, true, deep, ""},
        {"a forbidden character", forbidden, false, forbidden, forbidden + kNotADirectory},
    });
    EXPECT_TRUE(IsDirectory(deep));
    EXPECT_FALSE(FileExists(dir / "new"));
}

// What a job would make, asked before its destination is: the paths whose
// length decides, and the first of them that no file may have.
TEST(PathHelpers, MadePathsAreJudgedBeforeTheDestinationIsMade)
{
    EXPECT_EQ((std::vector<std::string>{"D:\\out\\a.bin.tarv.ini", "D:\\out\\a.bin.1000"}),
              SplitMadePaths("D:\\out", "a.bin", 1000));
    EXPECT_EQ((std::vector<std::string>{"D:\\out\\a.bin", "E:\\set\\a.bin"}),
              MergeMadePaths("D:\\out", "a.bin.001", "E:\\set\\"));
    const std::string longest = "D:\\" + std::string(32764, 'p');
    const std::string over = longest + "x";
    const struct {
        std::vector<std::string> paths;
        std::string refusal;
    } cases[] = {
        {{"D:\\out\\a.bin", "E:\\set\\a.bin"}, ""},
        {{longest}, ""},
        {{"D:\\ok", over}, CFileException(CFileException::badPath, ERROR_FILENAME_EXCED_RANGE, over.c_str()).ReportText()},
        {{"D:\\out\\nul.bin", over}, NameFaultRefusal("D:\\out\\nul.bin")},
        {{"D:\\out\\a.", "D:\\x"}, NameFaultRefusal("D:\\out\\a.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paths.back());
        EXPECT_EQ(c.refusal, MadePathsRefusal(c.paths));
    }
    EXPECT_NE(std::string::npos, MadePathsRefusal({over}).find(" 包含非合法路徑."));
}

// A destination of `length` UTF-16 units under a file, so that it cannot be
// made; its name is `fill` repeated (cut at the end when `fill` takes two
// units and would go beyond).
std::string Unmakeable(const TempDir& dir, size_t length, const std::string& fill)
{
    std::string text = dir / "f.bin\\";
    while (Utf16Length(text) + Utf16Length(fill) <= length)
        text += fill;
    while (Utf16Length(text) < length)
        text += "x";
    return text;
}

// The first `units` UTF-16 units of `text`.
std::string FirstUnits(const std::string& text, size_t units)
{
    return text.substr(0, Utf8FitLength(text, units));
}

TEST(PathHelpers, TestDestinationShortensALongTextToFitItsMessage)
{
    // The longest text shown whole: the message then fills 255 characters
    // (UTF-16 units, as the box counts them).
    const size_t room = 255 - Utf16Length(kNotADirectory);
    ASSERT_EQ(246u, room);
    TempDir dir;
    WriteFileText(dir / "f.bin", "keep");
    const std::string whole = Unmakeable(dir, room, "x");
    const std::string over = Unmakeable(dir, room + 1, "x");
    const std::string t250 = Unmakeable(dir, 250, "x");
    const std::string d250 = Unmakeable(dir, 250, "功");
    // A pair of units that room - 3 would cut in two.
    std::string e250 = Unmakeable(dir, room - 4, "x") + "😀😀😀😀";
    ASSERT_EQ(room + 4, Utf16Length(e250));

    CheckDestinationCases({
        {"a text that just fits", whole, false, whole, whole + kNotADirectory},
        {"one character more", over, false, over, FirstUnits(over, room - 3) + "..." + kNotADirectory},
        {"250 characters", t250, false, t250, FirstUnits(t250, room - 3) + "..." + kNotADirectory},
        {"250 characters of three bytes", d250, false, d250,
         FirstUnits(d250, room - 3) + "..." + kNotADirectory},
        {"a surrogate pair at the cut", e250, false, e250,
         FirstUnits(e250, room - 4) + "..." + kNotADirectory},
    });
    for (const std::string& typed : {whole, over, t250, d250, e250}) {
        std::string text = typed;
        std::string message;
        TestDestination(text, &message);
        EXPECT_LE(Utf16Length(message), 255u);
        ASSERT_GE(message.size(), kNotADirectory.size());
        EXPECT_EQ(kNotADirectory, message.substr(message.size() - kNotADirectory.size()));
        EXPECT_EQ(message, Utf8(Wide(message)));  // whole characters
    }
    EXPECT_EQ(std::vector<std::string>{"f.bin"}, ListDirectory(dir.Path()));
}

struct SeenBox {
    std::string text;
    bool found = false;
    std::atomic<bool> stop{false};
};

// Waits for this process's box, notes its message and presses OK; gives up
// when told to stop.
DWORD WINAPI AnswerBox(LPVOID param)
{
    SeenBox* seen = static_cast<SeenBox*>(param);
    for (int i = 0; i < 500 && !seen->found && !seen->stop; ++i) {
        HWND box = FindOwnWindow("#32770", AfxGetAppName());
        if (box == nullptr) {
            Sleep(10);
            continue;
        }
        seen->text = ItemText(box, 0xFFFF);
        seen->found = true;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    return 0;
}

// The main dialog's check of a destination: the refusal in a box.
TEST(PathHelpers, CheckDestinationShowsTheRefusalInAMessageBox)
{
    TempDir dir;
    WriteFileText(dir / "f.bin", "keep");
    const struct {
        const char* what;
        std::string typed;
        bool accepted;
        std::string box;  // "" for none
    } cases[] = {
        {"no such drive", "Q:", false, "Q:" + kNotADirectory},
        {"a file", dir / "f.bin\\", false, (dir / "f.bin") + kNotADirectory},
        {"a directory to make", dir / "new", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.typed;
        SeenBox seen;
        HANDLE thread = CreateThread(nullptr, 0, AnswerBox, &seen, 0, nullptr);
        ASSERT_NE(nullptr, thread);
        CSplitterDlg dialog;
        bool accepted = dialog.CheckDestination(text);
        seen.stop = true;
        WaitForSingleObject(thread, 10000);
        CloseHandle(thread);
        EXPECT_EQ(c.accepted, accepted);
        EXPECT_EQ(!c.box.empty(), seen.found);
        EXPECT_EQ(c.box, seen.text);
    }
    EXPECT_TRUE(IsDirectory(dir / "new"));
}

}  // namespace
