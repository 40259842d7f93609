#include "tests/TestFiles.h"

#include <windows.h>

#include <atomic>
#include <regex>
#include <cstdio>
#include <stdexcept>

#include "framework/Utf8.h"
#include "pieces/Md5Digest.h"

std::string TempDir::operator/(const std::string& name) const
{
    return m_path + "\\" + name;
}

TempDir::TempDir()
{
    static std::atomic<unsigned> serial{0};
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    char name[64];
    std::snprintf(name, sizeof name, "tarvell-test-%lu-%u",
                  static_cast<unsigned long>(GetCurrentProcessId()), serial++);
    m_path = Utf8(temp) + name;
    RemoveTree(m_path);
    if (!CreateDirectoryW(Wide(m_path).c_str(), nullptr))
        throw std::runtime_error("cannot make " + m_path);
}

TempDir::~TempDir()
{
    RemoveTree(m_path);
}

ScratchDir::ScratchDir(const std::string& parent, const std::string& name)
{
    std::string path = parent + name;
    RemoveTree(path);
    if (CreateDirectoryW(Wide(path).c_str(), nullptr))
        m_path = path;
}

ScratchDir::~ScratchDir()
{
    if (!m_path.empty())
        RemoveTree(m_path);
}

std::string PieceName(const std::string& base, unsigned number, int digits)
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%0*u", digits, number);
    return base + suffix;
}

std::vector<unsigned char> PatternBytes(size_t size, uint32_t seed)
{
    std::vector<unsigned char> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<unsigned char>(x >> 24);
    }
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = _wfopen(Wide(path).c_str(), L"wb");
    if (f == nullptr)
        throw std::runtime_error("cannot write " + path);
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void WriteFileText(const std::string& path, const std::string& text)
{
    WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<unsigned char> ReadFileBytes(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* f = _wfopen(Wide(path).c_str(), L"rb");
    if (f == nullptr)
        return bytes;
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

std::string ReadFileText(const std::string& path)
{
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

uint64_t FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void RemoveTree(const std::string& path)
{
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(Wide(path).c_str());
        return;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = Utf8(found.cFileName);
            if (name != "." && name != "..")
                RemoveTree(path + "\\" + name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(Wide(path).c_str());
}

uint64_t FreeBytes(const std::string& path)
{
    ULARGE_INTEGER free;
    if (!GetDiskFreeSpaceExW(Wide(path).c_str(), &free, nullptr, nullptr))
        return 0;
    return free.QuadPart;
}

std::vector<std::string> ListDirectory(const std::string& dir)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(dir + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = Utf8(found.cFileName);
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::string Md5Hex(const unsigned char* data, size_t size)
{
    CMd5Digest digest;
    digest.Init();
    digest.Update(data, static_cast<uint32_t>(size));
    char hex[CMd5Digest::kHexSize];
    digest.FinalHex(hex);
    return hex;
}

std::string Md5Hex(const std::vector<unsigned char>& bytes)
{
    return Md5Hex(bytes.data(), bytes.size());
}

std::vector<std::string> MaskTimings(const std::vector<std::string>& log, const char* mask)
{
    // At the line's end, or before what a resume adds to a kept piece's line.
    static const std::regex timing(R"(\[[0-9]+\.[0-9] sec\] [0-9]+\.[0-9] \(k/sec\)(?=$|, kept as the output held it$))");
    std::vector<std::string> masked;
    for (const std::string& line : log)
        masked.push_back(std::regex_replace(line, timing, mask));
    return masked;
}

std::vector<unsigned char> PseudoRandomBytes(uint32_t seed, size_t length)
{
    std::vector<unsigned char> bytes(length);
    uint32_t x = seed;
    for (size_t i = 0; i < length; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = static_cast<unsigned char>(x >> 24);
    }
    return bytes;
}
