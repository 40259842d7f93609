#include "engine/PieceSetPaths.h"

#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/MbcsText.h"

PathParts DividePath(const char* path)
{
    PathParts parts;
    const char* p = path;
    if (p[0] != '\0' && p[1] == ':') {
        parts.drive.assign(p, 2);
        p += 2;
    }
    const char* sep = MbcsFindLastOf(p, "\\/");
    const char* name = sep != nullptr ? sep + 1 : p;
    parts.dir.assign(p, name);
    const char* dot = MbcsFindLastOf(name, ".");
    if (dot != nullptr) {
        parts.fname.assign(name, dot);
        parts.ext = dot;
    } else {
        parts.fname = name;
    }
    return parts;
}

// The last character of `text` is `c` (and not the second byte of a
// double-byte character).
static bool EndsWithChar(const char* text, char c)
{
    size_t length = std::strlen(text);
    if (length == 0)
        return false;
    const char* last = MbcsFindLastOf(text, std::string(1, c).c_str());
    return last == text + length - 1;
}

std::string OutputPathFor(const char* dest, const PathParts& firstPiece)
{
    std::string path = dest;
    if (!EndsWithChar(dest, '\\') && !EndsWithChar(dest, ':'))
        path += '\\';
    return path + firstPiece.fname;
}

std::string PiecePrefixFor(const PathParts& firstPiece, const char* descriptorDir)
{
    std::string prefix = firstPiece.drive.empty() ? descriptorDir : firstPiece.drive;
    return prefix + firstPiece.dir + firstPiece.fname;
}

int StartNumberFor(const PathParts& firstPiece)
{
    return firstPiece.ext.empty() ? 0 : std::atoi(firstPiece.ext.c_str() + 1);
}

bool FormPieceName(char* name, const std::string& prefix, int number)
{
    char buffer[kPathSize + 32];
    if (prefix.size() >= kPathSize) {
        name[0] = '\0';
        return false;
    }
    int n = std::snprintf(buffer, sizeof buffer, "%s.%03d", prefix.c_str(), number);
    if (n < 0 || n >= kPathSize) {
        name[0] = '\0';
        return false;
    }
    std::memcpy(name, buffer, static_cast<size_t>(n) + 1);
    return true;
}

std::string PrefixOfAnswer(const std::string& answer)
{
    if (answer.empty())
        return std::string();
    // The first character is never taken for the point before a number.
    const char* text = answer.c_str();
    size_t firstWidth = IsDBCSLeadByte(static_cast<BYTE>(text[0])) && text[1] != '\0' ? 2 : 1;
    const char* dot = MbcsFindLastOf(text + firstWidth, ".");
    return dot != nullptr ? std::string(text, dot) : std::string();
}

std::string DiskToWatch(const std::string& outputPath, const char* dest)
{
    if (outputPath.size() >= 2 && outputPath[1] == ':')
        return outputPath.substr(0, 2);
    std::string dir = dest;
    if (!EndsWithChar(dest, '\\'))
        dir += '\\';
    return dir;
}

std::string PieceLogLine(const std::string& checkPrefix, const char* pieceName, uint64_t size,
                         uint32_t milliseconds)
{
    // Seconds and rate in single precision, as they have always been shown;
    // a piece that took no measurable time counts as 1 ms for its rate, so
    // that the rate is never infinite.
    float seconds = static_cast<float>(milliseconds) * 0.001f;
    uint32_t divisor = milliseconds != 0 ? milliseconds : 1;
    float rate = static_cast<float>(static_cast<double>(size) / divisor * 0.9765625);
    char line[2048];
    std::snprintf(line, sizeof line, "%s%s , %" PRIu64 " bytes [%0.1f sec] %0.1f (k/sec)",
                  checkPrefix.c_str(), pieceName, size, static_cast<double>(seconds),
                  static_cast<double>(rate));
    return line;
}

std::string CheckPrefix(bool verifying, bool matched, const char* hex)
{
    if (!verifying)
        return std::string();
    if (matched)
        return "MD5 OK : ";
    return std::string("MD5 FAILED : ") + hex + " *";
}

std::string SummaryLine(int failed, int count, bool lengthFailed)
{
    if (failed == 0 && !lengthFailed)
        return "Success. All Checked OK.";
    char line[128];
    if (failed == 0)
        std::snprintf(line, sizeof line, "%d file(s) MD5 OK, but the length check failed.", count);
    else if (lengthFailed)
        std::snprintf(line, sizeof line, "%d of %d file(s) MD5 Check failed, and the length check.",
                      failed, count);
    else
        std::snprintf(line, sizeof line, "%d of %d file(s) MD5 Check failed.", failed, count);
    return line;
}

const char kNothingCheckedLine[] = "沒有 MD5 資料: 未做任何檢查.";

std::string LengthMismatchLine(uint64_t pieces, uint64_t source)
{
    char line[160];
    std::snprintf(line, sizeof line,
                  "長度不符: 各分割檔共 %" PRIu64 " 位元組, 來源檔案應為 %" PRIu64 " 位元組.",
                  pieces, source);
    return line;
}
