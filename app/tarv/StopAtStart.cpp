// The stop handler is set before anything else of the program runs, from a
// TLS callback, which the loader calls before the C runtime's start-up and
// wmain. Until a handler is set, Ctrl+C takes the system's default, which
// under Wine ends the program with exit status 0: a script's
// `tarv merge ... && rm pieces` would read that as a proved merge.
// Measured under Wine 8: with no handler a Ctrl+C at any moment, from the
// process's first instant on, ends it with 0; set in wmain, a Ctrl+C 15 to
// 50 ms after the start still did in about half of the runs; set here, no
// run of some two hundred, at 0 ms to 300 ms, ended with 0. Wine loses
// about one SIGINT in ten outright, at any moment: the program then runs
// on as though none had come, and ends as its job does.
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
