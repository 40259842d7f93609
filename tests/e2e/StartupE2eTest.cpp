// Tarvell.exe started as a process, as a user starts it: from a fixed disk
// or a removable medium, with or without a descriptor on its command line.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>

#include "res/resource.h"
#include "tests/TestFiles.h"
#include "tests/e2e/Launch.h"
#include "tests/e2e/PieceSet.h"

namespace {

const char kMergeCaption[] = "Tarvell 合併檔案";

// What the main dialog shows of its mode and of the descriptor it opened.
struct Shown {
    bool merge;
    std::string caption, source, pieces, dest;
};

Shown WhatTheDialogShows(const AppWindow& dialog)
{
    return {dialog.Checked(IDC_MODE_MERGE), dialog.Caption(), dialog.Text(IDC_SOURCE),
            dialog.Text(IDC_PIECES), dialog.Text(IDC_DEST)};
}

void ExpectSplitMode(const AppWindow& dialog)
{
    Shown shown = WhatTheDialogShows(dialog);
    EXPECT_FALSE(shown.merge);
    EXPECT_TRUE(dialog.Checked(IDC_MODE_SPLIT));
    EXPECT_EQ("Tarvell", shown.caption);
    EXPECT_EQ("", shown.source);
}

void ExpectMergeMode(const AppWindow& dialog, const std::string& pieces, const std::string& dest)
{
    Shown shown = WhatTheDialogShows(dialog);
    EXPECT_TRUE(shown.merge);
    EXPECT_EQ(kMergeCaption, shown.caption);
    EXPECT_EQ("movie.avi.001", shown.source);
    EXPECT_EQ(pieces, shown.pieces);
    EXPECT_EQ(dest, shown.dest);
}

bool SameBytes(const std::string& a, const std::string& b)
{
    return FileExists(a) && FileExists(b) && ReadFileBytes(a) == ReadFileBytes(b);
}

// The copy of the program that a relaunch leaves in `tempDir`.
std::string CopyIn(const std::string& tempDir) { return tempDir + "\\Tarvell.EXE"; }

// ---------------------------------------------------------------------------
// The drive of the current directory decides: a fixed disk runs the program
// where it is, anything else makes it copy itself to the temporary directory
// and start the copy, which finds the medium's descriptor.

struct DriveCase {
    const char* name;
    const char* root;
    bool relaunches;
};

void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }

class CurrentDrive : public ::testing::TestWithParam<DriveCase> {};

TEST_P(CurrentDrive, DecidesWhetherTheProgramRunsFromACopy)
{
    const DriveCase& c = GetParam();
    TempDir temp;
    std::string root = c.root[0] != '\0' ? c.root : temp.Path() + "\\";
    ScratchDir medium(root, TestDirName("drive"));
    ASSERT_TRUE(medium.Ok()) << root;
    MakePieceSet(medium.Path(), "movie.avi", 5000, 2000, "C:\\from-medium\\");

    Launch launch;
    StartTarvell(launch, TarvellExePath(), "", medium.Path(), temp.Path());
    ASSERT_TRUE(launch.dialog.Exists()) << launch.Describe();
    ASSERT_EQ(c.relaunches, launch.Relaunched());
    if (c.relaunches) {
        EXPECT_TRUE(launch.firstEnded) << "the first instance is still running";
        EXPECT_EQ(0u, launch.firstExitCode);
        EXPECT_TRUE(VisibleDialogs(launch.first.Id()).empty());
        EXPECT_TRUE(SamePath(CopyIn(temp.Path()), launch.copy.Image())) << launch.copy.Image();
        EXPECT_TRUE(SameBytes(TarvellExePath(), CopyIn(temp.Path())));
    } else {
        EXPECT_FALSE(launch.first.Ended(0));
        EXPECT_FALSE(FileExists(CopyIn(temp.Path())));
    }
    ExpectMergeMode(launch.dialog, "3", "C:\\from-medium\\");
    EXPECT_EQ(0u, CloseTarvell(launch));
}

INSTANTIATE_TEST_SUITE_P(E2e, CurrentDrive,
                         ::testing::Values(DriveCase{"FixedDiskC", "", false},
                                           DriveCase{"FixedDiskS", "S:\\", false},
                                           DriveCase{"Floppy", "A:\\", true},
                                           DriveCase{"CdRom", "E:\\", true},
                                           DriveCase{"NetworkDrive", "N:\\", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The command line's argument, on a fixed disk. The current directory holds
// a descriptor of two pieces from C:\from-cwd\; the argument's descriptors
// have three pieces from C:\from-argument\, so the dialog tells which one
// it opened.

struct ArgumentCase {
    const char* name;
    const char* arguments;  // {plain} and {blanks}: a descriptor's path
    bool cwdHasDescriptor;
    const char* opened;     // "cwd", "argument" or "" for split mode
};

void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class Argument : public ::testing::TestWithParam<ArgumentCase> {};

std::string Expand(std::string text, const std::string& plain, const std::string& blanks, const std::string& deep)
{
    for (auto [key, value] : {std::pair<std::string, std::string>{"{plain}", plain}, {"{blanks}", blanks},
                              {"{deep}", deep}}) {
        size_t at;
        while ((at = text.find(key)) != std::string::npos)
            text.replace(at, key.size(), value);
    }
    return text;
}

TEST_P(Argument, ChoosesTheDescriptor)
{
    const ArgumentCase& c = GetParam();
    ScratchDir work("S:\\", TestDirName("arg"));
    ASSERT_TRUE(work.Ok());
    std::string cwd = work.Path() + "\\cwd", plain = work.Path() + "\\plain",
                blanks = work.Path() + "\\with  blanks", deepParent = work.Path() + "\\" + std::string(150, 'x'),
                deep = deepParent + "\\" + std::string(150, 'y');
    for (const std::string& dir : {cwd, plain, blanks, deepParent, deep})
        ASSERT_TRUE(CreateDirectoryW(Wide(dir).c_str(), nullptr)) << dir;
    if (c.cwdHasDescriptor)
        MakePieceSet(cwd, "movie.avi", 4000, 2000, "C:\\from-cwd\\");
    MakePieceSet(plain, "movie.avi", 5000, 2000, "C:\\from-argument\\");
    MakePieceSet(blanks, "movie.avi", 5000, 2000, "C:\\from-argument\\");
    MakePieceSet(deep, "movie.avi", 5000, 2000, "C:\\from-argument\\");
    TempDir temp;

    std::string arguments = Expand(c.arguments, plain + "\\movie.avi.tarv.ini",
                                   blanks + "\\movie.avi.tarv.ini", deep + "\\movie.avi.tarv.ini");
    Launch launch;
    StartTarvell(launch, TarvellExePath(), arguments, cwd, temp.Path());
    ASSERT_TRUE(launch.dialog.Exists()) << launch.Describe();
    EXPECT_FALSE(launch.Relaunched());
    if (std::string(c.opened) == "cwd")
        ExpectMergeMode(launch.dialog, "2", "C:\\from-cwd\\");
    else if (std::string(c.opened) == "argument")
        ExpectMergeMode(launch.dialog, "3", "C:\\from-argument\\");
    else
        ExpectSplitMode(launch.dialog);
    EXPECT_EQ(0u, CloseTarvell(launch));
}

INSTANTIATE_TEST_SUITE_P(
    E2e, Argument,
    ::testing::Values(
        ArgumentCase{"NoneFindsTheCurrentDirectorysDescriptor", "", true, "cwd"},
        ArgumentCase{"NoneAndNoDescriptor", "", false, ""},
        ArgumentCase{"OneCharacterCountsAsNone", "x", true, "cwd"},
        ArgumentCase{"OneCharacterAndNoDescriptor", "x", false, ""},
        ArgumentCase{"EmptyQuotesCountAsNone", "\"\"", true, "cwd"},
        ArgumentCase{"APath", "{plain}", true, "argument"},
        ArgumentCase{"AQuotedPath", "\"{plain}\"", false, "argument"},
        ArgumentCase{"AQuotedPathWithBlanks", "\"{blanks}\"", false, "argument"},
        ArgumentCase{"BlanksAfterTheClosingQuote", "\"{blanks}\"   ", false, "argument"},
        ArgumentCase{"APathWithBlanksUnquoted", "{blanks}", false, "argument"},
        ArgumentCase{"AnUnclosedQuote", "\"{plain}", true, ""},
        ArgumentCase{"APathThatDoesNotExist", "S:\\nowhere\\movie.avi.tarv.ini", true, ""},
        ArgumentCase{"APathPastTheClassicLimit", "\"{deep}\"", true, "argument"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The relaunch itself.

class Relaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        medium = std::make_unique<ScratchDir>("A:\\", TestDirName("floppy"));
        ASSERT_TRUE(medium->Ok());
    }
    std::unique_ptr<ScratchDir> medium;
    TempDir temp;
};

TEST_F(Relaunch, PassesAQuotedArgumentThroughATemporaryDirectoryWithBlanks)
{
    ScratchDir other("S:\\", TestDirName("other"));
    std::string blanks = other.Path() + "\\with blanks";
    ASSERT_TRUE(CreateDirectoryW(Wide(blanks).c_str(), nullptr));
    MakePieceSet(blanks, "movie.avi", 5000, 2000, "C:\\from-argument\\");
    MakePieceSet(medium->Path(), "movie.avi", 4000, 2000, "C:\\from-medium\\");
    std::string tempWithBlanks = temp / "temp with blanks";
    ASSERT_TRUE(CreateDirectoryW(Wide(tempWithBlanks).c_str(), nullptr));

    Launch launch;
    StartTarvell(launch, TarvellExePath(), "\"" + blanks + "\\movie.avi.tarv.ini\"", medium->Path(),
                 tempWithBlanks);
    ASSERT_TRUE(launch.dialog.Exists()) << launch.Describe();
    ASSERT_TRUE(launch.Relaunched());
    EXPECT_TRUE(SamePath(CopyIn(tempWithBlanks), launch.copy.Image())) << launch.copy.Image();
    ExpectMergeMode(launch.dialog, "3", "C:\\from-argument\\");
    EXPECT_EQ(0u, CloseTarvell(launch));
}

TEST_F(Relaunch, WithoutDescriptorOpensTheCopyInSplitMode)
{
    Launch launch;
    StartTarvell(launch, TarvellExePath(), "", medium->Path(), temp.Path());
    ASSERT_TRUE(launch.dialog.Exists()) << launch.Describe();
    ASSERT_TRUE(launch.Relaunched());
    ExpectSplitMode(launch.dialog);
    EXPECT_EQ(0u, CloseTarvell(launch));
}

TEST_F(Relaunch, FromADriveRootFindsTheDescriptorThere)
{
    // B: is a floppy that only this test uses, so its root is free.
    for (const std::string& name : ListDirectory("B:\\"))
        RemoveTree("B:\\" + name);
    MakePieceSet("B:", "movie.avi", 5000, 2000, "C:\\from-root\\");

    Launch launch;
    StartTarvell(launch, TarvellExePath(), "", "B:\\", temp.Path());
    ASSERT_TRUE(launch.dialog.Exists()) << launch.Describe();
    EXPECT_TRUE(launch.Relaunched());
    ExpectMergeMode(launch.dialog, "3", "C:\\from-root\\");
    EXPECT_EQ(0u, CloseTarvell(launch));
    for (const std::string& name : ListDirectory("B:\\"))
        RemoveTree("B:\\" + name);
}

TEST_F(Relaunch, ReplacesAnEarlierCopyLeftReadOnly)
{
    WriteFileText(CopyIn(temp.Path()), "an old copy");
    ASSERT_TRUE(SetFileAttributesW(Wide(CopyIn(temp.Path())).c_str(), FILE_ATTRIBUTE_READONLY));
    Launch launch;
    StartTarvell(launch, TarvellExePath(), "", medium->Path(), temp.Path());
    ASSERT_TRUE(launch.dialog.Exists()) << launch.Describe();
    EXPECT_TRUE(launch.Relaunched());
    EXPECT_TRUE(SameBytes(TarvellExePath(), CopyIn(temp.Path())));
    EXPECT_EQ(0u, CloseTarvell(launch));
    SetFileAttributesW(Wide(CopyIn(temp.Path())).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Cases where the program runs where it was started, and the dialog comes
// up in that process.
struct StayCase {
    const char* name;
    enum { FromTempItself, FromTempUnderAnotherName, FromCdOnFixedDisk, TempTooLong, TempMissing, ArgumentTooLong } kind;
};

void PrintTo(const StayCase& c, std::ostream* os) { *os << c.name; }

class RelaunchSkipped : public Relaunch, public ::testing::WithParamInterface<StayCase> {};

TEST_P(RelaunchSkipped, RunsWhereItWasStarted)
{
    const StayCase& c = GetParam();
    std::string program = TarvellExePath(), tempDir = temp.Path(), cwd = medium->Path(), arguments;
    ScratchDir cd("E:\\", TestDirName("cd"));
    ScratchDir fixed("S:\\", TestDirName("fixed"));
    switch (c.kind) {
    case StayCase::FromTempItself:
    case StayCase::FromTempUnderAnotherName: {
        // Started from the temporary directory, named there in other letter
        // case. Under another file name the copy onto the program's usual
        // name would succeed, so only the directory test stops a relaunch.
        program = c.kind == StayCase::FromTempItself ? CopyIn(temp.Path()) : temp / "Tarvell.run";
        ASSERT_TRUE(CopyFileW(Wide(TarvellExePath()).c_str(), Wide(program).c_str(), FALSE));
        std::string upper = temp.Path();
        for (char& ch : upper)
            ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        tempDir = upper + "\\";
        break;
    }
    case StayCase::FromCdOnFixedDisk:
        program = cd.Path() + "\\Tarvell.exe";
        ASSERT_TRUE(CopyFileW(Wide(TarvellExePath()).c_str(), Wide(program).c_str(), FALSE));
        cwd = fixed.Path();
        break;
    case StayCase::TempTooLong: {
        // The copy's path would pass 259 characters.
        tempDir = temp.Path();
        while (tempDir.size() < 250) {
            tempDir += "\\" + std::string(std::min<size_t>(100, 250 - tempDir.size()), 't');
            ASSERT_TRUE(CreateDirectoryW(Wide(tempDir).c_str(), nullptr)) << tempDir;
        }
        break;
    }
    case StayCase::TempMissing:
        tempDir = temp / "gone";
        break;
    case StayCase::ArgumentTooLong: {
        // A path that fills the command line this instance was started
        // with (32,766 units and its end) cannot be passed on after the
        // copy's longer path.
        tempDir = temp.Path() + "\\" + std::string(180, 't');
        ASSERT_TRUE(CreateDirectoryW(Wide(tempDir).c_str(), nullptr)) << tempDir;
        size_t first = Utf16Length("\"" + program + "\" ");
        ASSERT_GT(tempDir.size() + 12, first);
        arguments = "S:\\" + std::string(32766 - first - 3 - 9, 'x') + ".tarv.ini";
        break;
    }
    }
    MakePieceSet(cwd, "movie.avi", 5000, 2000, "C:\\from-cwd\\");

    Launch launch;
    StartTarvell(launch, program, arguments, cwd, tempDir);
    ASSERT_TRUE(launch.dialog.Exists()) << launch.Describe();
    EXPECT_FALSE(launch.Relaunched());
    Sleep(500);
    EXPECT_TRUE(ChildProcesses(launch.first.Id()).empty());
    if (c.kind == StayCase::ArgumentTooLong) {
        ExpectSplitMode(launch.dialog);
    } else {
        ExpectMergeMode(launch.dialog, "3", "C:\\from-cwd\\");
    }
    if (c.kind == StayCase::FromCdOnFixedDisk) {
        EXPECT_FALSE(FileExists(CopyIn(temp.Path())));
    }
    EXPECT_EQ(0u, CloseTarvell(launch));
}

INSTANTIATE_TEST_SUITE_P(E2e, RelaunchSkipped,
                         ::testing::Values(StayCase{"AlreadyRunningFromTheTemporaryDirectory", StayCase::FromTempItself},
                                           StayCase{"RunningFromTheTemporaryDirectoryUnderAnotherName",
                                                    StayCase::FromTempUnderAnotherName},
                                           StayCase{"ProgramOnACdCurrentDirectoryOnAFixedDisk",
                                                    StayCase::FromCdOnFixedDisk},
                                           StayCase{"CopysPathWouldBeTooLong", StayCase::TempTooLong},
                                           StayCase{"TemporaryDirectoryMissing", StayCase::TempMissing},
                                           StayCase{"ArgumentTooLongToPassOn", StayCase::ArgumentTooLong}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
