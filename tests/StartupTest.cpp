// Start-up's decisions: the descriptor argument, the relaunch command line,
// the temporary directory test and the drive test.
#include <gtest/gtest.h>

#include <windows.h>

#include <direct.h>
#include <objbase.h>

#include <string>
#include <thread>

#include "app/Startup.h"
#include "framework/Path.h"
#include "framework/MessageBox.h"
#include "framework/WinApp.h"
#include "framework/Wnd.h"
#include "tests/TestFiles.h"

namespace {

struct SkipCase {
    const char* commandLine;
    const char* argumentText;
};

TEST(AfxSkipProgramName, LeavesTheArgumentTextUnchanged)
{
    const SkipCase cases[] = {
        {"Tarvell.exe", ""},
        {"Tarvell.exe   ", ""},
        {"Tarvell.exe a.tarv.ini", "a.tarv.ini"},
        {"Tarvell.exe \t \"a b.tarv.ini\"  ", "\"a b.tarv.ini\"  "},
        {"\"C:\\Program Files\\Tarvell.exe\" x", "x"},
        {"\"C:\\Program Files\\Tarvell.exe\"x", "x"},
        {"\"C:\\unclosed quote", ""},
        {"", ""},
    };
    for (const SkipCase& c : cases)
        EXPECT_STREQ(c.argumentText, AfxSkipProgramName(c.commandLine)) << c.commandLine;
}

TEST(CWinApp, TakesItsNamesFromTheRunningProgram)
{
    CWinApp app;
    EXPECT_EQ(&app, AfxGetApp());
    app.InitFromProcess(GetModuleHandleA(nullptr), SW_SHOW);
    EXPECT_STREQ("tarvell_tests", app.m_pszExeName);
    EXPECT_STREQ("tarvell_tests", app.m_pszAppName);
    EXPECT_STREQ("tarvell_tests", AfxGetAppName());
    std::string dir = app.m_pszProgramDir, path = app.m_pszModulePath;
    EXPECT_EQ(dir + "tarvell_tests.exe", path);
    EXPECT_EQ("\\tests\\", dir.substr(dir.size() - 7));
    EXPECT_STREQ(AfxSkipProgramName(GetCommandLineA()), app.m_lpCmdLine);

    // Its main window owns message boxes when no dialog has registered one.
    HWND window = CreateWindowExA(0, "STATIC", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CWnd main(window);
    EXPECT_EQ(nullptr, AfxGetMainWnd());
    app.m_pMainWnd = &main;
    EXPECT_EQ(window, AfxGetMainWnd());
    app.m_pMainWnd = nullptr;
    main.m_hWnd = nullptr;
    DestroyWindow(window);
}

TEST(CWinApp, WithoutAnApplicationObjectTheNamesComeFromTheModule)
{
    EXPECT_EQ(nullptr, AfxGetApp());
    EXPECT_STREQ("tarvell_tests", AfxGetAppName());
}

// The COM apartment of the calling thread: "STA" (the process's main one
// or another), "MTA", "none", or the error's number.
std::string Apartment()
{
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    HRESULT hr = CoGetApartmentType(&type, &qualifier);
    if (hr == CO_E_NOTINITIALIZED)
        return "none";
    if (FAILED(hr))
        return std::to_string(hr);
    if (type == APTTYPE_STA || type == APTTYPE_MAINSTA)
        return "STA";
    return type == APTTYPE_MTA ? "MTA" : "type " + std::to_string(type);
}

// An application that only looks at its thread's apartment as it starts.
class ApartmentProbe : public CWinApp {
public:
    BOOL InitInstance() override
    {
        m_strApartment = Apartment();
        return FALSE;
    }
    std::string m_strApartment;
};

// The user-interface thread is the one that runs the application; the
// shell's folder chooser needs it in a single-threaded apartment. One that
// is in an apartment already stays in it, and its own initialisation is
// left to it.
TEST(AfxWinMain, RunsTheApplicationInASingleThreadedApartment)
{
    const struct {
        const char* what;
        bool initialised;  // by the caller, before
        DWORD before;      // how
        const char* during;
        const char* after;  // after AfxWinMain, before the caller's own uninitialisation
    } cases[] = {
        {"a thread without COM", false, 0, "STA", "none"},
        {"a single-threaded apartment", true, COINIT_APARTMENTTHREADED, "STA", "STA"},
        {"the multi-threaded apartment", true, COINIT_MULTITHREADED, "MTA", "MTA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ApartmentProbe app;
        std::string after, afterOwn;
        std::thread ui([&] {
            if (c.initialised)
                CoInitializeEx(nullptr, c.before);
            AfxWinMain(GetModuleHandleA(nullptr), SW_SHOW);
            after = Apartment();
            if (c.initialised)
                CoUninitialize();
            afterOwn = Apartment();
        });
        ui.join();
        EXPECT_EQ(c.during, app.m_strApartment);
        EXPECT_EQ(c.after, after);
        // Each initialisation was undone once, and only once.
        EXPECT_EQ("none", afterOwn);
    }
}

struct ArgumentCase {
    std::string text;
    DescriptorArgument kind;
    std::string path;
};

TEST(TakeDescriptorArgument, TakesOnePairOfQuotesOffAndRefusesWhatDoesNotFit)
{
    // As long as any path Windows holds, counted in UTF-16 units.
    const std::string longest(kMaxPathUnits, 'x');
    const ArgumentCase cases[] = {
        {"", DescriptorArgument::None, ""},
        {"x", DescriptorArgument::None, ""},
        {"\"\"", DescriptorArgument::None, ""},
        {"\"x\"", DescriptorArgument::None, ""},
        {"\"\"   ", DescriptorArgument::None, ""},
        {"ab", DescriptorArgument::Path, "ab"},
        {"A:\\movie.avi.tarv.ini", DescriptorArgument::Path, "A:\\movie.avi.tarv.ini"},
        {"\"C:\\my files\\m.tarv.ini\"", DescriptorArgument::Path, "C:\\my files\\m.tarv.ini"},
        {"\"C:\\my files\\m.tarv.ini\"  \t", DescriptorArgument::Path, "C:\\my files\\m.tarv.ini"},
        // Unquoted text keeps its blanks, as it always did.
        {"C:\\my files\\m.tarv.ini  ", DescriptorArgument::Path, "C:\\my files\\m.tarv.ini  "},
        // Anything but one pair around the whole text stays as it stands.
        {"\"C:\\unclosed", DescriptorArgument::Path, "\"C:\\unclosed"},
        {"\"a\" b", DescriptorArgument::Path, "\"a\" b"},
        {"a\"b\"", DescriptorArgument::Path, "a\"b\""},
        // "功" ends in the byte of a backslash in code page 950.
        {"\"C:\\功\\m.tarv.ini\"", DescriptorArgument::Path, "C:\\功\\m.tarv.ini"},
        {"\"C:\\café\\😀.tarv.ini\"", DescriptorArgument::Path, "C:\\café\\😀.tarv.ini"},
        // One character, however many bytes, is none.
        {"é", DescriptorArgument::None, ""},
        {"😀", DescriptorArgument::Path, "😀"},  // two UTF-16 units
        {longest, DescriptorArgument::Path, longest},
        {"\"" + longest + "\"", DescriptorArgument::Path, longest},
        {longest + "x", DescriptorArgument::TooLong, ""},
        {"\"" + longest + "x\"", DescriptorArgument::TooLong, ""},
        {std::string(40000, 'y'), DescriptorArgument::TooLong, ""},
        // Past the classic 259 characters, a path as any other.
        {std::string(5000, 'y'), DescriptorArgument::Path, std::string(5000, 'y')},
        {std::string(kMaxPathUnits - 1, 'x') + "😀", DescriptorArgument::TooLong, ""},
    };
    for (const ArgumentCase& c : cases) {
        std::string path = "stale";
        EXPECT_EQ(c.kind, TakeDescriptorArgument(c.text.c_str(), &path)) << c.text;
        EXPECT_EQ(c.path, path) << c.text;
    }
}

TEST(JoinCurrentDirectory, AddsASeparatorOnlyWhereTheDirectoryHasNone)
{
    const struct {
        const char* cwd;
        const char* joined;
    } cases[] = {
        {"A:\\", "A:\\m.tarv.ini"},
        {"A:\\data", "A:\\data\\m.tarv.ini"},
        {"\\\\server\\share", "\\\\server\\share\\m.tarv.ini"},
        // The trail byte of "功" is no separator.
        {"A:\\功", "A:\\功\\m.tarv.ini"},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(JoinCurrentDirectory(&out, c.cwd, "m.tarv.ini"));
        EXPECT_EQ(c.joined, out);
    }
    std::string out;
    // Past the classic 259 characters, a path as any other; past the
    // longest path Windows holds, none.
    std::string deep = "C:\\" + std::string(250, 'd');
    EXPECT_TRUE(JoinCurrentDirectory(&out, deep, "m.tarv.ini"));
    EXPECT_EQ(deep + "\\m.tarv.ini", out);
    std::string deepest = "C:\\" + std::string(kMaxPathUnits - 3 - 11, 'd');
    EXPECT_TRUE(JoinCurrentDirectory(&out, deepest, "m.tarv.ini"));
    EXPECT_EQ(kMaxPathUnits, out.size());
    EXPECT_FALSE(JoinCurrentDirectory(&out, deepest + "d", "m.tarv.ini"));
    EXPECT_EQ("", out);
}

TEST(FormRelaunchCommand, QuotesTheProgramAndTheArgument)
{
    std::string out;
    ASSERT_TRUE(FormRelaunchCommand(&out, 600, "C:\\My Temp\\Tarvell.EXE", ""));
    EXPECT_EQ("\"C:\\My Temp\\Tarvell.EXE\"", out);
    ASSERT_TRUE(FormRelaunchCommand(&out, 600, "C:\\My Temp\\Tarvell.EXE", "A:\\my set\\m.tarv.ini"));
    EXPECT_EQ("\"C:\\My Temp\\Tarvell.EXE\" \"A:\\my set\\m.tarv.ini\"", out);

    // Exactly full, then one unit short; "é" is one unit of two bytes.
    std::string fits = "\"C:\\T.EXE\" \"é\"";
    ASSERT_TRUE(FormRelaunchCommand(&out, fits.size(), "C:\\T.EXE", "é"));
    EXPECT_EQ(fits, out);
    EXPECT_FALSE(FormRelaunchCommand(&out, fits.size() - 1, "C:\\T.EXE", "é"));
    EXPECT_EQ("", out);
}

TEST(SameDirectory, IgnoresLetterCaseTheTrailingSeparatorAndShortNames)
{
    TempDir dir;
    std::string inner = dir / "A Long Directory Name";
    ASSERT_TRUE(CreateDirectoryW(Wide(inner).c_str(), nullptr));
    std::string upper = inner;
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    char shortForm[MAX_PATH] = "";
    GetShortPathNameA(inner.c_str(), shortForm, MAX_PATH);

    EXPECT_TRUE(SameDirectory(inner.c_str(), (inner + "\\").c_str()));
    EXPECT_TRUE(SameDirectory(upper.c_str(), (inner + "\\").c_str()));
    EXPECT_TRUE(SameDirectory(shortForm, inner.c_str())) << shortForm;
    EXPECT_FALSE(SameDirectory(inner.c_str(), dir.Path().c_str()));
    EXPECT_FALSE(SameDirectory((inner + "x").c_str(), inner.c_str()));
}

TEST(CurrentDriveIsFixed, LooksAtTheCurrentDirectorysDrive)
{
    char saved[MAX_PATH];
    ASSERT_NE(nullptr, _getcwd(saved, MAX_PATH));
    const struct {
        const char* dir;
        bool fixed;
    } cases[] = {{"C:\\", true}, {"S:\\", true}, {"A:\\", false}, {"E:\\", false}, {"N:\\", false}};
    for (const auto& c : cases) {
        ASSERT_EQ(0, _chdir(c.dir)) << c.dir;
        EXPECT_EQ(c.fixed, CurrentDriveIsFixed()) << c.dir;
    }
    ASSERT_EQ(0, _chdir(saved));
}

}  // namespace
