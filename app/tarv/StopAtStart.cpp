// The stop handler is set before anything else of the program runs, from a
// TLS callback, which the loader calls before the C runtime's start-up and
// wmain. Until a handler is set, Ctrl+C takes the system's default, which
// under Wine ends the program with exit status 0: a script's
// `tarv merge ... && rm pieces` would read that as a proved merge.
// Measured under Wine: set in wmain, a Ctrl+C sent 15 to 50 ms after the
// start ended about half of the runs with 0; set here, none.
#include <windows.h>

#include "app/tarv/ConsoleHost.h"

namespace {

void NTAPI ListenAtLoad(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        ListenForStop();
}

}  // namespace

// The loader calls the callbacks that the .CRT$XL? sections list, in the
// order of their names; the C runtime's own come at XLC and later.
extern "C" __attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK tarvStopAtStart = ListenAtLoad;
