#pragma once
// The console's one progress line: how much of a job is done, how fast it
// goes and how long it has left.
#include <cstdint>
#include <string>

// " 45%  1.2 GiB of 2.7 GiB  612.0 MiB/s  0:02 left", in the binary units
// that the sizes of a split are given in (1 KiB is 1024 bytes); with no
// total, the bytes done and the speed alone; before any time has passed, no
// speed and no time left.
std::string ProgressLine(uint64_t done, uint64_t total, uint64_t elapsedMs);
