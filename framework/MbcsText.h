#pragma once
// Scans of 8-bit texts in the ANSI code page that never stop inside a
// double-byte character: in code page 950 the second byte of a character
// such as "功" (0xA5 0x5C) is the code of '\\'.
#include <cstddef>

// The last character of `text` that is one of the single-byte characters in
// `set`, or null when there is none.
const char* MbcsFindLastOf(const char* text, const char* set);

// The number of bytes of `text` that fit in `maxBytes` without cutting a
// double-byte character in two.
size_t MbcsFitLength(const char* text, size_t maxBytes);

// Copies `src` into `dst` of `dstSize` bytes (terminator included), cut at a
// character boundary when it is too long. Returns false when it was cut.
bool MbcsCopy(char* dst, size_t dstSize, const char* src);
