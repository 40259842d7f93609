#pragma once
// Takes the free address space of the test's own 32-bit process, so that
// what runs after it meets what a process short of memory meets: heap
// blocks and threads' stacks refused by the system itself. Blocks of
// 1 MiB are taken, then the holes between them down to 64 KiB (the
// system's granularity); they are given back smallest first, one at a
// time, so that a test steps through growing room, half a thread's stack
// (2 MiB) at a time at most, whatever the layout of the address space;
// all are given back at the end.
// Nothing in between may allocate what the test needs to report: a test
// keeps its findings in room made beforehand and checks them afterwards.
#include <windows.h>

#include <cstddef>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

class CAddressSpaceHog {
public:
    CAddressSpaceHog()
    {
        m_blocks.reserve(kMostBlocks);
        for (SIZE_T size = kLargest; size >= kSmallest; size /= 2) {
            while (m_blocks.size() < kMostBlocks) {
                void* at = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
                if (at == nullptr)
                    break;
                m_blocks.push_back({at, size});
            }
        }
    }
    ~CAddressSpaceHog()
    {
        while (GiveBackOne()) {
        }
    }
    CAddressSpaceHog(const CAddressSpaceHog&) = delete;
    CAddressSpaceHog& operator=(const CAddressSpaceHog&) = delete;

    // The bytes still taken.
    size_t Taken() const
    {
        size_t bytes = 0;
        for (const auto& block : m_blocks)
            bytes += block.second;
        return bytes;
    }
    // Gives back the smallest block still taken; false when none is left.
    bool GiveBackOne()
    {
        if (m_blocks.empty())
            return false;
        VirtualFree(m_blocks.back().first, 0, MEM_RELEASE);
        m_blocks.pop_back();
        return true;
    }

    // Whether a thread can start now: false while everything is taken.
    static bool ThreadStarts()
    {
        try {
            std::thread thread([] {});
            thread.join();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

private:
    enum : SIZE_T { kLargest = 1u << 20, kSmallest = 64u << 10, kMostBlocks = 65536 };
    std::vector<std::pair<void*, SIZE_T>> m_blocks;
};

// Runs `attempt` with the address space taken, then again after each block
// given back, until `enough` holds for an attempt's outcome: the outcomes
// in order, kept in room made before anything was taken. `threadAtFirst`
// receives whether a thread could start while everything was taken, and
// `taken` (when given) how much was.
template <class Outcome, class Attempt, class Enough>
std::vector<Outcome> AttemptsAsRoomComesBack(Attempt attempt, Enough enough, bool* threadAtFirst,
                                             size_t* taken = nullptr)
{
    std::vector<Outcome> outcomes;
    outcomes.reserve(70000);
    CAddressSpaceHog hog;
    if (taken != nullptr)
        *taken = hog.Taken();
    *threadAtFirst = CAddressSpaceHog::ThreadStarts();
    do {
        outcomes.push_back(attempt());
        if (enough(outcomes.back()))
            break;
    } while (hog.GiveBackOne());
    return outcomes;
}
