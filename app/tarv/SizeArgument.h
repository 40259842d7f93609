#pragma once
// The piece size and the count of pieces that tarv split takes.
#include <cstddef>
#include <cstdint>

// What reading a size or a count found.
enum class SizeRead {
    ok,
    notASize,  // no number with a unit tarv knows, and no medium's name
    zero,      // 0: no piece holds nothing
    tooLarge,  // beyond what 64 bits hold: refused, never wrapped
};

// A medium that a size may name: the most bytes one file of it holds.
struct MediumSize {
    const char* name;
    uint64_t bytes;
    const char* what;  // for the usage
};
extern const MediumSize kMediumSizes[];
extern const size_t kMediumSizeCount;

// Reads a piece size: decimal digits, alone (bytes) or followed by K, M or
// G, each with or without B or iB, in any case (4095M, 1GiB, 700mb, 100B),
// all binary as the window counts them (1M is 1,048,576 bytes); or the name
// of a medium of kMediumSizes, in any case. Any size from 1 byte to
// 2^64 - 1 bytes.
SizeRead ParseSizeArgument(const char* text, uint64_t* size);

// Reads a count: decimal digits alone, 1 or more, within 64 bits.
SizeRead ParseCountArgument(const char* text, uint64_t* count);
