#pragma once
#include <cstdint>

// Reads a piece size: decimal digits, optionally followed by K (KiB) or M
// (MiB), as the dialog's units shift them. False unless the size is 1 byte
// to 2,147,483,647 bytes; nothing is cut to fit.
bool ParseSizeArgument(const char* text, uint32_t* size);
