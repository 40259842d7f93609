#pragma once
// Where par2 puts each packet of a file. The critical packets (the main
// packet, the file descriptions and the slice checksums, in the order of the
// main packet) appear once in the index; a volume of K recovery slices holds
// them as many times as K has binary digits (K = 1: once, 4 to 7: three
// times), spread evenly behind its recovery slices: behind slice i come the
// critical packets numbered i*T/K to (i+1)*T/K - 1 of the T in all, rounded
// down. The creator packet ends every file.
#include <cstddef>
#include <cstdint>
#include <vector>

struct Par2LayoutItem {
    enum Kind { kCritical, kRecovery, kCreator } kind;
    // Which critical packet (of one copy), or which of the file's recovery
    // slices (0 for its first exponent).
    size_t index;
};

// How many times a file of `recoveryCount` slices repeats the critical packets.
uint32_t Par2CriticalCopies(uint32_t recoveryCount);
std::vector<Par2LayoutItem> Par2FileLayout(size_t criticalCount, uint32_t recoveryCount);
