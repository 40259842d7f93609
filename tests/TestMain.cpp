// The entry of the test programs. GoogleTest watches every thread that
// reports a result with a thread of its own, which waits for that thread to
// end; a watcher of the main thread would still be waiting when the process
// ends, and Wine now and then crashes a process that ends while another of
// its threads waits (a segmentation fault after every test has passed). So
// the tests run on a thread of their own, and the process ends only once
// the threads that this program started have ended: that thread, then its
// watcher. Threads that the system's libraries keep for themselves (the
// file chooser's) are theirs to end.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>
#include <winternl.h>

#include <cstdint>
#include <cstdio>
#include <thread>

namespace {

// True when the thread began in this program's own code (not in a library
// of the system).
bool StartedHere(HANDLE thread)
{
    using QueryThread = NTSTATUS(NTAPI*)(HANDLE, THREADINFOCLASS, PVOID, ULONG, PULONG);
    static const QueryThread query = reinterpret_cast<QueryThread>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
    void* start = nullptr;
    if (query == nullptr || query(thread, ThreadQuerySetWin32StartAddress, &start, sizeof start, nullptr) != 0)
        return false;
    auto* image = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    auto at = reinterpret_cast<uintptr_t>(start), base = reinterpret_cast<uintptr_t>(image);
    return at >= base && at < base + nt->OptionalHeader.SizeOfImage;
}

// Waits for every other thread that this program started to end; false,
// after naming it, when one has not ended within `waitMs`.
bool WaitForOwnThreads(DWORD waitMs)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return true;
    bool allEnded = true;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId())
            continue;
        HANDLE thread = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        if (thread == nullptr)
            continue;  // ended meanwhile
        if (StartedHere(thread) && WaitForSingleObject(thread, waitMs) != WAIT_OBJECT_0) {
            std::fprintf(stderr, "thread %lu still runs after the tests\n",
                         static_cast<unsigned long>(entry.th32ThreadID));
            allEnded = false;
        }
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return allEnded;
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    int result = 1;
    std::thread tests([&result] { result = RUN_ALL_TESTS(); });
    tests.join();
    if (!WaitForOwnThreads(20000) && result == 0)
        result = 1;
    return result;
}
