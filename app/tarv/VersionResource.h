#pragma once
// The program's own version resource, read from its image with kernel32's
// resource calls (version.dll would be one more library to load at start).
#include <windows.h>

#include <cstddef>
#include <string>

struct VersionFacts {
    std::string fileVersion;  // "1.0.0.0", from the fixed part
    std::string productName;  // from the first string table, in UTF-8
};

// Reads a VS_VERSIONINFO block of `size` bytes: its fixed part's file
// version and the ProductName of its first string table. False when the
// block is no version resource or lacks either.
bool ParseVersionBlock(const void* block, size_t size, VersionFacts* facts);

// The version resource of `module` (null: the program's own).
bool ReadVersionResource(HMODULE module, VersionFacts* facts);
