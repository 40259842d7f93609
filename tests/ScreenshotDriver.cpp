// Puts the merge window and the next-piece prompt on the screen for
// scripts/screenshot.sh: each time the picture is ready it makes the file
// <sync>\ready-N and waits for <sync>\taken-N before it goes on.
//   tarvell_shots.exe SYNC_DIR
#include <windows.h>

#include <functional>
#include <string>

#include "engine/SplitWorker.h"
#include "res/resource.h"
#include "tests/MainDialogRunner.h"
#include "tests/ScriptedSplitHost.h"
#include "tests/TestFiles.h"

namespace {

HWND Dialog(const char* caption)
{
    HWND wnd = nullptr;
    WaitUntil([&] { return (wnd = FindOwnWindow("#32770", caption)) != nullptr && IsWindowVisible(wnd); }, 60000);
    return wnd;
}

bool Shoot(const std::string& sync, int n)
{
    Sleep(1500);  // the windows have drawn themselves
    WriteFileText(sync + "\\ready-" + std::to_string(n), "");
    return WaitUntil([&] { return FileExists(sync + "\\taken-" + std::to_string(n)); }, 60000);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::string sync = argv[1];
    // A short path of its own, so that the pictures show nothing of the
    // machine they were taken on.
    ScratchDir scratch("C:\\", "pieces");
    if (!scratch.Ok())
        return 1;
    auto dir = [&](const std::string& name) { return scratch.Path() + "\\" + name; };
    CreateDirectoryW(Wide(dir("D")).c_str(), nullptr);
    WriteFileBytes(dir("movie.avi"), PatternBytes(5 << 20, 1));
    ScriptedSplitHost split(dir("movie.avi"), dir("D"), 1 << 20);
    if (RunSplit(split).outcome != SplitOutcome::completed)
        return 1;

    {
        MainDialog main(dir("D\\movie.avi.tarv.ini"), dir("D\\"));
        main.Driver().Type(IDC_DEST, dir("out"));
        main.Driver().Click(IDC_START);
        HWND merge = Dialog("MergeProcDlg");
        if (merge == nullptr || !WaitUntil([&] { return IsWindowEnabled(GetDlgItem(merge, IDOK)) != 0; }, 60000))
            return 1;
        if (!Shoot(sync, 1))
            return 1;
        PostMessageA(GetDlgItem(merge, IDOK), BM_CLICK, 0, 0);
    }
    DeleteFileW(Wide(dir("out\\movie.avi")).c_str());
    MoveFileW(Wide(dir("D\\movie.avi.003")).c_str(), Wide(dir("movie.avi.003")).c_str());
    {
        MainDialog main(dir("D\\movie.avi.tarv.ini"), dir("D\\"));
        main.Driver().Type(IDC_DEST, dir("out"));
        main.Driver().Click(IDC_START);
        HWND prompt = Dialog("Change disc or input the correct path");
        if (prompt == nullptr || !Shoot(sync, 2))
            return 1;
        PostMessageA(GetDlgItem(prompt, IDCANCEL), BM_CLICK, 0, 0);
        HWND merge = Dialog("MergeProcDlg");
        WaitUntil([&] { return merge == nullptr || IsWindowEnabled(GetDlgItem(merge, IDOK)) != 0; }, 60000);
        if (merge != nullptr)
            PostMessageA(GetDlgItem(merge, IDOK), BM_CLICK, 0, 0);
    }
    return 0;
}
