#include "pieces/Descriptor.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <share.h>
#include <new>
#include <string>
#include <vector>
#include <windows.h>

#include "framework/File.h"
#include "framework/Path.h"
#include "framework/SystemPath.h"
#include "framework/Utf8.h"
#include "pieces/DigestKind.h"
#include "pieces/PieceNames.h"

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

// A piece size: decimal digits alone, 1 or more, within 64 bits, as a
// split of any 64-bit size writes it.
bool ParsePieceSize(const std::string& token, uint64_t* value)
{
    uint64_t n = 0;
    for (char c : token) {
        unsigned digit = static_cast<unsigned>(c - '0');
        if (c < '0' || c > '9' || n > (UINT64_MAX - digit) / 10)
            return false;
        n = n * 10 + digit;
    }
    *value = n;
    return !token.empty() && n >= 1;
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
    int64_t sourceLength = -1, remainder = 0;
    uint64_t pieceSize = 0;
    if (words.size() > 4)
        return DescriptorDamage::badNumbers;
    if (words.size() >= 2 && (!ParseNumber(words[1], &sourceLength) || sourceLength < INT32_MIN))
        return DescriptorDamage::badNumbers;
    if (words.size() >= 3 && !ParsePieceSize(words[2], &pieceSize))
        return DescriptorDamage::badNumbers;
    if (words.size() >= 4 && (!ParseNumber(words[3], &remainder) || remainder < 0))
        return DescriptorDamage::badNumbers;
    if (sourceLength >= 0) {
        *length = sourceLength;
        if (words.size() >= 3) {
            // An empty source is split into one empty piece.
            uint64_t length = static_cast<uint64_t>(sourceLength);
            uint64_t pieces = length / pieceSize + (length % pieceSize != 0 ? 1 : 0);
            if (pieces == 0)
                pieces = 1;
            if (pieces != static_cast<uint64_t>(n))
                return DescriptorDamage::countDisagrees;
            if (words.size() >= 4 && static_cast<uint64_t>(remainder) != length % pieceSize)
                return DescriptorDamage::badNumbers;
        }
    }
    *count = static_cast<int>(n);
    return DescriptorDamage::none;
}

// Takes a byte-order mark off the front of line 1; true when there was one.
// Read as part of the line, so that a file that cannot seek (a pipe, a
// device) loses nothing.
bool TakeByteOrderMark(std::string& line)
{
    if (line.compare(0, 3, "\xEF\xBB\xBF") != 0)
        return false;
    line.erase(0, 3);
    return true;
}

// The encoding of a file without a mark, from the header lines' bytes: the
// only text of the file that is read (the digest lines are hex and a name
// that is never used), and a bounded one, so that a device given as
// descriptor is never read to its end.
DescriptorEncoding EncodingOf(const std::string lines[3])
{
    std::string all = lines[0] + lines[1] + lines[2];
    bool above127 = false;
    for (char c : all)
        above127 = above127 || static_cast<unsigned char>(c) > 127;
    return above127 && IsValidUtf8(all.data(), all.size()) ? DescriptorEncoding::utf8
                                                            : DescriptorEncoding::codePage950;
}

// A header line's text in UTF-8; false when its bytes are no text in the
// encoding (or hold a NUL, which no name or number does).
bool DecodeLine(const std::string& bytes, DescriptorEncoding encoding, std::string* text)
{
    text->clear();
    if (bytes.find('\0') != std::string::npos)
        return false;
    if (encoding == DescriptorEncoding::codePage950)
        return DecodeCodePage(950, bytes, text);
    // What the program itself writes may carry a lone surrogate of a
    // Windows name in its three-byte form; anything else must be UTF-8.
    if (Utf8(Wide(bytes)) != bytes)
        return false;
    *text = bytes;
    return true;
}

// The three header lines as their bytes; false when one goes on beyond the
// line limit (each is read whole, so that the rest of a long one is never
// taken for the line after it).
bool ReadHeaderBytes(FILE* stream, std::string lines[3])
{
    bool whole = true;
    for (int i = 0; i < 3; ++i)
        whole = ReadDescriptorLine(stream, &lines[i]) != LineRead::tooLong && whole;
    return whole;
}

void ClearHeader(DescriptorHeader* header)
{
    header->firstPiece.clear();
    header->sourceDir.clear();
    header->pieceCount = 0;
    header->sourceLength = -1;
    header->damage = DescriptorDamage::none;
    header->encoding = DescriptorEncoding::codePage950;
}

DescriptorStatus CheckHeader(const std::string lines[3], bool whole, DescriptorEncoding encoding,
                             DescriptorHeader* header)
{
    ClearHeader(header);
    header->encoding = encoding;
    std::string count;
    bool fits = whole && DecodeLine(lines[0], encoding, &header->firstPiece) &&
                DecodeLine(lines[1], encoding, &count) &&
                DecodeLine(lines[2], encoding, &header->sourceDir) && PathFits(header->firstPiece) &&
                PathFits(count) && PathFits(header->sourceDir);
    if (!fits) {
        header->firstPiece.clear();
        header->sourceDir.clear();
        header->damage = DescriptorDamage::lineTooLong;
    } else if (header->firstPiece.empty()) {
        header->damage = DescriptorDamage::noFirstPiece;
    } else {
        header->damage = ReadCountLine(count, &header->pieceCount, &header->sourceLength);
    }
    if (header->damage != DescriptorDamage::none) {
        header->pieceCount = 0;
        return DescriptorStatus::damaged;
    }
    return DescriptorStatus::ok;
}

// Where a merge looks for the first piece that line 1 names: as it stands
// when it has a drive, else in the descriptor's directory.
bool FirstPieceExists(const std::string& descriptorPath, const std::string& firstPiece)
{
    std::string path = DividePath(firstPiece).drive.empty() ? DirectoryPart(descriptorPath) + firstPiece
                                                            : firstPiece;
    return PathExists(path);
}

bool DirectoryExists(const std::string& path)
{
    DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A header that reads as text both as UTF-8 and as code page 950, and
// differently: common for Chinese names, since every character of code page
// 950 with a lead byte C2 to DF and a trail byte A1 to BF is also a
// character of UTF-8. Every Tarvell writes code page 950 without a mark, so
// that is the reading unless the disk says otherwise: UTF-8's first piece
// is there and code page 950's is not, or, when line 1 reads the same both
// ways, UTF-8's source directory is there and code page 950's is not.
bool Utf8IsMeant(const std::string& path, const DescriptorHeader& utf8, const DescriptorHeader& cp950)
{
    if (utf8.firstPiece != cp950.firstPiece)
        return FirstPieceExists(path, utf8.firstPiece) && !FirstPieceExists(path, cp950.firstPiece);
    return DirectoryExists(utf8.sourceDir) && !DirectoryExists(cp950.sourceDir);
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

DescriptorStatus ReadDescriptorHeader(const std::string& path, DescriptorHeader* header)
{
    ClearHeader(header);
    FILE* stream = _wfopen(SystemPath(path).c_str(), L"rb");
    if (stream == nullptr)
        return DescriptorStatus::notOpened;
    std::string lines[3];
    bool whole = ReadHeaderBytes(stream, lines);
    std::fclose(stream);
    bool marked = TakeByteOrderMark(lines[0]);
    DescriptorEncoding encoding = marked ? DescriptorEncoding::utf8WithMark : EncodingOf(lines);
    DescriptorStatus status = CheckHeader(lines, whole, encoding, header);
    if (encoding == DescriptorEncoding::utf8) {
        DescriptorHeader cp950;
        if (CheckHeader(lines, whole, DescriptorEncoding::codePage950, &cp950) == DescriptorStatus::ok &&
            (status != DescriptorStatus::ok || !Utf8IsMeant(path, *header, cp950))) {
            *header = cp950;
            return DescriptorStatus::ok;
        }
    }
    return status;
}

const char kDamagedDigest[33] = "--------------------------------";

DescriptorStatus LoadDigestTable(const std::string& path, int* count, char** digests)
{
    *count = 0;
    *digests = nullptr;
    DescriptorHeader header;
    DescriptorStatus status = ReadDescriptorHeader(path, &header);
    if (status != DescriptorStatus::ok)
        return status;
    FILE* stream = _wfopen(SystemPath(path).c_str(), L"rb");
    if (stream == nullptr)
        return DescriptorStatus::notOpened;
    // The digest lines are ASCII in every encoding; a mark goes with line 1.
    std::string skipped[3];
    ReadHeaderBytes(stream, skipped);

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

bool FindDescriptor(std::string* name)
{
    name->clear();
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(SystemPath("*tarv.ini").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    *name = Utf8(found.cFileName);
    FindClose(search);
    return true;
}

// The OS error behind the last failure of a C runtime stream.
bool CDescriptorWriter::Create(const std::string& path)
{
    Close();
    // Others may read it while the split runs; no second writer may open it.
    m_hFile = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE) {
        m_osError = static_cast<long>(GetLastError());
        return false;
    }
    m_nWhole = 0;
    return true;
}

std::string CDescriptorWriter::Encoded(const std::string& text) const
{
    std::string bytes;
    if (m_bUtf8 || !EncodeCodePage(950, text, &bytes))
        return text;
    return bytes;
}

// Lines go to the file in one call each, straight to the system: a line
// that does not fit whole (a full disk) is cut away again, so that the
// file only ever holds whole lines, and the error is the system's own.
bool CDescriptorWriter::Put(const std::string& bytes)
{
    if (m_hFile == INVALID_HANDLE_VALUE) {
        m_osError = ERROR_INVALID_HANDLE;
        return false;
    }
    DWORD written = 0;
    BOOL ok = WriteFile(m_hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    if (ok && written == bytes.size()) {
        m_nWhole += written;
        return true;
    }
    // A write that stops short without an error is a full disk.
    m_osError = ok ? ERROR_DISK_FULL : static_cast<long>(GetLastError());
    LARGE_INTEGER whole;
    whole.QuadPart = static_cast<LONGLONG>(m_nWhole);
    if (SetFilePointerEx(m_hFile, whole, nullptr, FILE_BEGIN))
        SetEndOfFile(m_hFile);
    return false;
}

bool CDescriptorWriter::WriteHeader(const std::string& baseName, uint64_t pieceCount,
                                    uint64_t sourceLength, uint64_t pieceSize,
                                    const std::string& sourceDir)
{
    // Code page 950 keeps the file as every reader of the format knows it;
    // a name without a form there is kept whole in UTF-8 instead.
    std::string unused;
    m_bUtf8 = !EncodeCodePage(950, baseName, &unused) || !EncodeCodePage(950, sourceDir, &unused);
    uint64_t remainder = pieceSize != 0 ? sourceLength % pieceSize : 0;
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64, pieceCount,
                  sourceLength, pieceSize, remainder);
    // The header is written whole or not at all.
    std::string header = m_bUtf8 ? "\xEF\xBB\xBF" : "";
    header += Encoded(baseName + ".001") + "\r\n" + numbers + "\r\n" + Encoded(sourceDir) + "\r\n";
    return Put(header);
}

bool CDescriptorWriter::AppendDigestLine(const char* hex, const std::string& baseName, uint32_t number)
{
    return Put(std::string(hex) + " *" + Encoded(PiecePathOf(baseName, number)) + "\r\n");
}

bool CDescriptorWriter::Close()
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return true;
    HANDLE file = m_hFile;
    m_hFile = INVALID_HANDLE_VALUE;
    if (CloseHandle(file))
        return true;
    m_osError = static_cast<long>(GetLastError());
    return false;
}
