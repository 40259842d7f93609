#pragma once
// Names of a piece set: the pieces "<base>.001", "<base>.002", ... and the
// descriptor "<base>.tarv.ini", side by side in one directory.
#include <cstddef>
#include <cstdint>

enum { kPathSize = 260 };  // at most 259 characters and a terminator

// Divides a source path at its last '\\', '/' or ':' (never inside a double-byte
// character). The base name is what follows; the directory what precedes,
// empty when there is no separator or it is the first character. Both
// buffers hold kPathSize bytes; the source path is at most 259 characters.
void SplitSourcePath(const char* sourcePath, char* baseName, char* sourceDir);

// "<dir>\\<base>.<nnn>" with the number written as "%03d". Returns false,
// leaving `out` empty, when the path would exceed 259 characters.
bool FormatPiecePath(char* out, const char* dir, const char* base, uint32_t number);

// "<dir>\\<base>.tarv.ini", with the same limit.
bool FormatDescriptorPath(char* out, const char* dir, const char* base);
