#pragma once
// The console's one progress line: how much of a job is done, how fast it
// goes and how long it has left.
#include <cstdint>
#include <string>

// "45%  1.2 GB of 2.7 GB  612 MB/s  0:02 left", sizes in decimal units; with
// no total, the bytes done and the speed alone; before any time has passed,
// no speed and no time left.
std::string ProgressLine(uint64_t done, uint64_t total, uint64_t elapsedMs);
