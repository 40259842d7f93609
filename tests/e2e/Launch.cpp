#include "tests/e2e/Launch.h"

void StartTarvell(Launch& launch, const std::string& program, const std::string& arguments,
                  const std::string& cwd, const std::string& tempDir)
{
    if (!launch.first.Start(program, arguments, cwd, tempDir))
        return;
    DWORD pid = launch.first.Id();
    for (int i = 0; i < 1000; ++i) {
        launch.dialog = WaitForMainDialog(pid, 0);
        if (launch.dialog.Exists())
            return;
        // Asked before the children are looked for: a first instance that
        // has ended has started its copy, if at all, before that.
        bool ended = launch.first.Ended(20, &launch.firstExitCode);
        std::vector<DWORD> children = ChildProcesses(pid);
        if (!children.empty()) {
            launch.copy = AppProcess(children.front());
            launch.dialog = WaitForMainDialog(launch.copy.Id());
            launch.firstEnded = ended || launch.first.Ended(20000, &launch.firstExitCode);
            return;
        }
        if (ended) {
            launch.firstEnded = true;
            return;
        }
    }
}

DWORD CloseTarvell(Launch& launch)
{
    AppProcess& process = launch.copy.Valid() ? launch.copy : launch.first;
    launch.dialog.Close();
    DWORD code = 0xDEAD;
    if (!process.Ended(20000, &code))
        return 0xDEAD;
    return code;
}
