#pragma once
// Starting the program and following it to the dialog that the user sees:
// its own, or that of the copy it started from the temporary directory.
#include <string>

#include "tests/e2e/AppDriver.h"

struct Launch {
    AppProcess first;
    AppProcess copy;          // valid when the first instance started a copy
    DWORD firstExitCode = 0;  // when it ended
    bool firstEnded = false;
    AppWindow dialog;         // the main dialog of whichever shows one

    // What was up when no main dialog came.
    std::string Describe() const
    {
        return "first: " + (firstEnded ? "ended with " + std::to_string(firstExitCode) : DescribeWindows(first.Id())) + (copy.Valid() ? "; copy: " + DescribeWindows(copy.Id()) : "");
    }
    bool Relaunched() const { return copy.Valid(); }
    DWORD DialogProcess() const { return copy.Valid() ? copy.Id() : first.Id(); }
};

// Starts `program` and waits until a main dialog is up. When the program
// starts a copy, follows the copy and waits for the first one to end.
void StartTarvell(Launch& launch, const std::string& program, const std::string& arguments,
                  const std::string& cwd, const std::string& tempDir);

// Closes the main dialog and waits for its process to end; its exit code.
DWORD CloseTarvell(Launch& launch);
