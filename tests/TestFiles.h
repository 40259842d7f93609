#pragma once
// Real files and directories for the tests, in a fresh directory per test
// under the system's temporary directory.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/Utf8.h"  // Wide and Utf8, for the W functions

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Path() + "\\" + name
    std::string operator/(const std::string& name) const;

private:
    std::string m_path;
};

// A directory under `parent` (e.g. "T:\\") made afresh and removed with its
// content at the end; empty Path() when it cannot be made.
class ScratchDir {
public:
    ScratchDir(const std::string& parent, const std::string& name);
    ~ScratchDir();
    const std::string& Path() const { return m_path; }
    bool Ok() const { return !m_path.empty(); }

private:
    std::string m_path;
};

// The name of piece `number` of the set named `base`, written as the tests
// expect the programs to write it: "<base>.001", and with more digits once
// the number needs them.
std::string PieceName(const std::string& base, unsigned number, int digits = 3);

std::vector<unsigned char> PatternBytes(size_t size, uint32_t seed);
// Bytes of a linear congruential generator, x = x * 1664525 + 1013904223,
// taking the top byte of each x: the stream whose digests the digest tests
// took from the GNU tools (md5sum, sha1sum, sha256sum, sha512sum).
std::vector<unsigned char> PseudoRandomBytes(uint32_t seed, size_t length);
void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
void WriteFileText(const std::string& path, const std::string& text);
std::vector<unsigned char> ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);
bool FileExists(const std::string& path);
uint64_t FileSize(const std::string& path);
void RemoveTree(const std::string& path);
// The names a directory holds, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& dir);
// The MD5 hex text of bytes in memory.
std::string Md5Hex(const unsigned char* data, size_t size);
std::string Md5Hex(const std::vector<unsigned char>& bytes);
// Log lines with the timing of each piece line ("[0.1 sec] 2000.0 (k/sec)"),
// which varies from run to run, replaced by `mask`.
std::vector<std::string> MaskTimings(const std::vector<std::string>& log, const char* mask);
// Free bytes of the disk that holds `path`.
uint64_t FreeBytes(const std::string& path);
