#include "pieces/Descriptor.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <io.h>
#include <new>
#include <windows.h>

#include "framework/MbcsText.h"

int ReadTrimmedLine(char* buffer, int size, FILE* stream)
{
    // At the end of the file fgets leaves the buffer as it was.
    (void)std::fgets(buffer, size, stream);
    int i = static_cast<int>(std::strlen(buffer)) - 1;
    while (i > 0 && (buffer[i] == '\t' || buffer[i] == '\n' || buffer[i] == ' ')) {
        buffer[i] = '\0';
        --i;
    }
    return i;
}

bool ReadDescriptorHeader(const char* path, DescriptorHeader* header)
{
    FILE* stream = std::fopen(path, "rt");
    if (stream == nullptr)
        return false;
    // Empty buffers, so that lines the file lacks read as empty texts.
    char count[kPathSize] = "";
    header->firstPiece[0] = '\0';
    header->sourceDir[0] = '\0';
    ReadTrimmedLine(header->firstPiece, kPathSize, stream);
    ReadTrimmedLine(count, kPathSize, stream);
    ReadTrimmedLine(header->sourceDir, kPathSize, stream);
    std::fclose(stream);
    header->pieceCount = std::atoi(count);
    return true;
}

void LoadDigestTable(const char* path, int* count, char** digests)
{
    *count = 0;
    *digests = nullptr;
    FILE* stream = std::fopen(path, "rt");
    if (stream == nullptr)
        return;

    char line[kPathSize] = "";
    ReadTrimmedLine(line, kPathSize, stream);
    line[0] = '\0';
    ReadTrimmedLine(line, kPathSize, stream);
    int wanted = std::atoi(line);
    line[0] = '\0';
    ReadTrimmedLine(line, kPathSize, stream);

    // A digest line holds 32 digits, " *" and a piece's file name of up to
    // 259 characters: longer than a path, so it gets a buffer of its own
    // (read in parts, a long name's rest would pass for a short line and
    // throw the whole table away).
    char digestLine[32 + 2 + kPathSize + 8];
    char* table = nullptr;
    if (wanted > 0 && static_cast<uint64_t>(wanted) * 32 <= SIZE_MAX)
        table = new (std::nothrow) char[static_cast<size_t>(wanted) * 32];
    int loaded = 0;
    if (table != nullptr) {
        while (loaded < wanted) {
            // A cleared buffer tells the end of the file (-1) from an
            // empty line (0), so that a missing line is never taken for
            // a copy of the line before it.
            digestLine[0] = '\0';
            int last = ReadTrimmedLine(digestLine, sizeof digestLine, stream);
            if (last < 0)
                break;
            if (last < 32) {
                delete[] table;
                table = nullptr;
                loaded = 0;
                break;
            }
            std::memcpy(table + static_cast<size_t>(loaded) * 32, digestLine, 32);
            ++loaded;
        }
    }
    std::fclose(stream);
    if (loaded == 0) {
        delete[] table;
        table = nullptr;
    }
    *count = loaded;
    *digests = table;
}

void FreeDigestTable(char* digests)
{
    delete[] digests;
}

bool FindDescriptor(char* name)
{
    name[0] = '\0';
    _finddata_t found;
    intptr_t search = _findfirst("*tarv.ini", &found);
    if (search == -1)
        return false;
    MbcsCopy(name, kPathSize, found.name);
    _findclose(search);
    return true;
}

// The OS error behind the last failure of a C runtime stream.
static long StreamOsError()
{
    if (_doserrno != 0)
        return static_cast<long>(_doserrno);
    return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
}

bool CDescriptorWriter::Check(bool ok)
{
    if (ok && m_file != nullptr && std::fflush(m_file) == 0 && !std::ferror(m_file))
        return true;
    m_osError = StreamOsError();
    return false;
}

bool CDescriptorWriter::Create(const char* path)
{
    Close();
    _doserrno = 0;
    errno = 0;
    m_file = std::fopen(path, "wt");
    if (m_file == nullptr) {
        m_osError = _doserrno != 0 ? static_cast<long>(_doserrno) : ERROR_ACCESS_DENIED;
        return false;
    }
    return true;
}

bool CDescriptorWriter::WriteHeader(const char* baseName, uint64_t pieceCount,
                                    uint64_t sourceLength, uint64_t pieceSize,
                                    const char* sourceDir)
{
    _doserrno = 0;
    errno = 0;
    uint64_t remainder = pieceSize != 0 ? sourceLength % pieceSize : 0;
    bool ok = std::fprintf(m_file, "%s.001\n", baseName) >= 0 &&
              std::fprintf(m_file, "%" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 "\n",
                           pieceCount, sourceLength, pieceSize, remainder) >= 0 &&
              std::fprintf(m_file, "%s\n", sourceDir) >= 0;
    return Check(ok);
}

bool CDescriptorWriter::AppendDigestLine(const char* hex, const char* baseName, uint32_t number)
{
    _doserrno = 0;
    errno = 0;
    bool ok = std::fprintf(m_file, "%s *%s.%03" PRIu32 "\n", hex, baseName, number) >= 0;
    return Check(ok);
}

bool CDescriptorWriter::Close()
{
    if (m_file == nullptr)
        return true;
    _doserrno = 0;
    errno = 0;
    bool ok = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!ok)
        m_osError = StreamOsError();
    return ok;
}
