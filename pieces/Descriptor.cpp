#include "pieces/Descriptor.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <io.h>
#include <share.h>
#include <new>
#include <string>
#include <vector>
#include <windows.h>

#include "framework/MbcsText.h"

LineRead ReadDescriptorLine(FILE* stream, std::string* line)
{
    line->clear();
    // Byte by byte, so that NUL bytes count like any other (a device or a
    // binary file given as descriptor never hangs the reader).
    int c = EOF;
    size_t read = 0;
    while (read < kDescriptorLineLimit && (c = std::getc(stream)) != EOF) {
        ++read;
        if (c == '\n')
            break;
        line->push_back(static_cast<char>(c));
    }
    if (read == 0)
        return LineRead::end;
    if (c != '\n' && read == kDescriptorLineLimit) {
        // Unless the file ends right here, the line goes on.
        int next = std::getc(stream);
        if (next != EOF) {
            std::ungetc(next, stream);
            if (next != '\n')
                return LineRead::tooLong;
            std::getc(stream);
        }
    }
    size_t end = line->size();
    auto isTrailing = [](char t) { return t == '\t' || t == '\r' || t == ' '; };
    while (end > 0 && isTrailing((*line)[end - 1]))
        --end;
    line->resize(end);
    return LineRead::line;
}

const char* DescribeDamage(DescriptorDamage damage)
{
    switch (damage) {
    case DescriptorDamage::none:
        return "sound";
    case DescriptorDamage::noFirstPiece:
        return "line 1 names no first piece";
    case DescriptorDamage::noCount:
        return "line 2 gives no piece count of at least 1";
    case DescriptorDamage::countOutOfRange:
        return "its piece count is above 2147483647";
    case DescriptorDamage::countDisagrees:
        return "its piece count does not agree with the length and piece size on line 2";
    case DescriptorDamage::badNumbers:
        return "line 2 holds a length, piece size or remainder that no split writes";
    case DescriptorDamage::lineTooLong:
        return "a line of its header is longer than 259 characters, or no text";
    }
    return "damaged";
}

namespace {

// A decimal number of up to 18 digits with an optional '-': false for
// anything else, so that no value ever wraps.
bool ParseNumber(const std::string& token, int64_t* value)
{
    size_t i = token.size() > 1 && token[0] == '-' ? 1 : 0;
    if (i == token.size() || token.size() - i > 18)
        return false;
    int64_t n = 0;
    for (size_t k = i; k < token.size(); ++k) {
        if (token[k] < '0' || token[k] > '9')
            return false;
        n = n * 10 + (token[k] - '0');
    }
    *value = i == 1 ? -n : n;
    return true;
}

// The blank-separated words of a line.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// The count, length and piece size of line 2.
DescriptorDamage ReadCountLine(const std::string& line, int* count, int64_t* length)
{
    *count = 0;
    *length = -1;
    std::vector<std::string> words = Words(line);
    int64_t n = 0;
    if (words.empty() || words[0][0] == '-' || !ParseNumber(words[0], &n)) {
        // Digits beyond what 63 bits hold are still a count, out of range.
        bool digits = !words.empty() &&
                      words[0].find_first_not_of("0123456789") == std::string::npos;
        return digits ? DescriptorDamage::countOutOfRange : DescriptorDamage::noCount;
    }
    if (n < 1)
        return DescriptorDamage::noCount;
    if (n > INT_MAX)
        return DescriptorDamage::countOutOfRange;

    // The other numbers are those a split writes, or the negative length a
    // 32-bit writer printed for a source of 2 to 4 GiB (-2^31 to -1); anything
    // else is damage.
    int64_t sourceLength = -1, pieceSize = 0, remainder = 0;
    if (words.size() > 4)
        return DescriptorDamage::badNumbers;
    if (words.size() >= 2 && (!ParseNumber(words[1], &sourceLength) || sourceLength < INT32_MIN))
        return DescriptorDamage::badNumbers;
    if (words.size() >= 3 && (!ParseNumber(words[2], &pieceSize) || pieceSize < 1 || pieceSize > INT_MAX))
        return DescriptorDamage::badNumbers;
    if (words.size() >= 4 && (!ParseNumber(words[3], &remainder) || remainder < 0))
        return DescriptorDamage::badNumbers;
    if (sourceLength >= 0) {
        *length = sourceLength;
        if (words.size() >= 3) {
            // An empty source is split into one empty piece.
            int64_t pieces = sourceLength / pieceSize + (sourceLength % pieceSize != 0 ? 1 : 0);
            if (pieces == 0)
                pieces = 1;
            if (pieces != n)
                return DescriptorDamage::countDisagrees;
            if (words.size() >= 4 && remainder != sourceLength % pieceSize)
                return DescriptorDamage::badNumbers;
        }
    }
    *count = static_cast<int>(n);
    return DescriptorDamage::none;
}

// Reads a header line into a path buffer; false when it does not fit.
bool ReadHeaderLine(FILE* stream, char* buffer)
{
    std::string line;
    // A NUL byte is no text: the line cannot be a name or a number.
    if (ReadDescriptorLine(stream, &line) == LineRead::tooLong || line.size() >= kPathSize ||
        line.find('\0') != std::string::npos) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    return true;
}

DescriptorStatus ReadHeaderFrom(FILE* stream, DescriptorHeader* header)
{
    char count[kPathSize];
    header->firstPiece[0] = '\0';
    header->sourceDir[0] = '\0';
    header->pieceCount = 0;
    header->sourceLength = -1;
    header->damage = DescriptorDamage::none;
    // Each line is read whole, so that the rest of a long one is never
    // taken for the line after it.
    bool fits = ReadHeaderLine(stream, header->firstPiece);
    fits = ReadHeaderLine(stream, count) && fits;
    fits = ReadHeaderLine(stream, header->sourceDir) && fits;
    if (!fits)
        header->damage = DescriptorDamage::lineTooLong;
    else if (header->firstPiece[0] == '\0')
        header->damage = DescriptorDamage::noFirstPiece;
    else
        header->damage = ReadCountLine(count, &header->pieceCount, &header->sourceLength);
    if (header->damage != DescriptorDamage::none) {
        header->pieceCount = 0;
        return DescriptorStatus::damaged;
    }
    return DescriptorStatus::ok;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A digest line holds 32 hex digits, then nothing or a blank (before the
// piece's name).
bool IsSoundDigestLine(const std::string& line)
{
    if (line.size() < 32 || (line.size() > 32 && line[32] != ' '))
        return false;
    for (size_t i = 0; i < 32; ++i)
        if (!IsHexDigit(line[i]))
            return false;
    return true;
}

}  // namespace

DescriptorStatus ReadDescriptorHeader(const char* path, DescriptorHeader* header)
{
    FILE* stream = std::fopen(path, "rt");
    if (stream == nullptr) {
        header->firstPiece[0] = '\0';
        header->sourceDir[0] = '\0';
        header->pieceCount = 0;
        header->sourceLength = -1;
        header->damage = DescriptorDamage::none;
        return DescriptorStatus::notOpened;
    }
    DescriptorStatus status = ReadHeaderFrom(stream, header);
    std::fclose(stream);
    return status;
}

const char kDamagedDigest[33] = "--------------------------------";

DescriptorStatus LoadDigestTable(const char* path, int* count, char** digests)
{
    *count = 0;
    *digests = nullptr;
    FILE* stream = std::fopen(path, "rt");
    if (stream == nullptr)
        return DescriptorStatus::notOpened;
    DescriptorHeader header;
    DescriptorStatus status = ReadHeaderFrom(stream, &header);
    if (status != DescriptorStatus::ok) {
        std::fclose(stream);
        return status;
    }

    // The table grows with the lines the file has, never with the count
    // alone: a count far beyond the lines costs nothing.
    std::string table;
    size_t kept = 0;  // entries up to the last line that is not empty
    char* block = nullptr;
    try {
        std::string line;
        for (int i = 0; i < header.pieceCount; ++i) {
            LineRead read = ReadDescriptorLine(stream, &line);
            if (read == LineRead::end)
                break;
            bool sound = read == LineRead::line && IsSoundDigestLine(line);
            table.append(sound ? line.c_str() : kDamagedDigest, 32);
            if (!line.empty())
                kept = table.size() / 32;
            // The rest of an endless line is not read: the table ends here,
            // and the pieces after it have nothing to be checked with.
            if (read == LineRead::tooLong)
                break;
        }
        // Empty lines at the very end are no digest lines.
        table.resize(kept * 32);
        if (kept != 0)
            block = new char[table.size()];
    } catch (const std::bad_alloc&) {
        // A table that cannot be held is no reason to join unchecked.
        std::fclose(stream);
        return DescriptorStatus::damaged;
    }
    std::fclose(stream);
    if (kept == 0)
        return DescriptorStatus::ok;
    std::memcpy(block, table.data(), table.size());
    *count = static_cast<int>(kept);
    *digests = block;
    return DescriptorStatus::ok;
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
    m_file = _fsopen(path, "wt", _SH_DENYWR);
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
