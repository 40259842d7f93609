#pragma once
// The piece size that the main dialog's size field and unit give.

// The unit of the size field.
enum class SizeUnit { none, bytes, kilobytes, megabytes };  // none: before initialisation

// The piece size in bytes that `text` gives in `unit`, or 0 when it gives
// none: no digits, a value below 1, or a true value above the largest piece
// (2,147,483,647 bytes). The text is read as atoi reads it (blanks, a sign,
// the digits up to the first other character), but in 64 bits and without
// wrapping, so that a size too large is refused instead of becoming a small
// one.
int PieceSizeOf(const char* text, SizeUnit unit);
