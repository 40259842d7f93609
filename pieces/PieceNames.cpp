#include "pieces/PieceNames.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "framework/Utf8.h"

void SplitSourcePath(const std::string& sourcePath, std::string* baseName, std::string* sourceDir)
{
    size_t sep = LastSeparator(sourcePath);
    if (sep == std::string::npos) {
        *baseName = sourcePath;
        sourceDir->clear();
        return;
    }
    *baseName = sourcePath.substr(sep + 1);
    *sourceDir = sourcePath.substr(0, sourcePath[sep] == ':' ? sep + 1 : sep);
}

namespace {

// Stage k of GNU split's widening names: k nines, then k + 2 digits of
// which the first is not a 9, 9 * 10^(k + 1) names in all.
uint64_t StageSize(int k)
{
    uint64_t size = 9;
    for (int i = 0; i <= k; ++i)
        size *= 10;
    return size;
}

}  // namespace

std::string PieceSuffix(uint32_t number, int width)
{
    char suffix[48];
    if (width != kGnuWideningNames) {
        std::snprintf(suffix, sizeof suffix, ".%0*" PRIu32, width, number);
        return suffix;
    }
    uint64_t rest = number;
    int k = 0;
    while (rest >= StageSize(k)) {
        rest -= StageSize(k);
        ++k;
    }
    std::snprintf(suffix, sizeof suffix, ".%s%0*" PRIu64, std::string(static_cast<size_t>(k), '9').c_str(), k + 2,
                  rest);
    return suffix;
}

bool ParsePieceSuffix(const std::string& ext, int* number, int* digits)
{
    if (ext.size() < 2 || ext.size() > 10 || ext[0] != '.' ||
        ext.find_first_not_of("0123456789", 1) != std::string::npos)
        return false;
    int64_t value = std::strtoll(ext.c_str() + 1, nullptr, 10);
    if (value > INT_MAX)
        return false;
    *number = static_cast<int>(value);
    *digits = static_cast<int>(ext.size() - 1);
    return true;
}

bool PieceNumberIn(const std::string& ext, int width, int* number)
{
    int value = 0, digits = 0;
    if (!ParsePieceSuffix(ext, &value, &digits))
        return false;
    if (width != kGnuWideningNames) {
        *number = value;
        return ext == PieceSuffix(static_cast<uint32_t>(value), width);
    }
    if (digits % 2 != 0)
        return false;
    int k = digits / 2 - 1;
    uint64_t before = 0;
    for (int i = 0; i < k; ++i) {
        if (ext[1 + static_cast<size_t>(i)] != '9')
            return false;
        before += StageSize(i);
    }
    if (ext[1 + static_cast<size_t>(k)] == '9')
        return false;
    uint64_t total = before + std::strtoull(ext.c_str() + 1 + k, nullptr, 10);
    if (total > INT_MAX)
        return false;
    *number = static_cast<int>(total);
    return true;
}

bool IsSuffixOfWidth(const std::string& ext, int width)
{
    int number = 0;
    return PieceNumberIn(ext, width, &number);
}

static bool Fits(std::string* out, const std::string& path)
{
    if (!PathFits(path)) {
        out->clear();
        return false;
    }
    *out = path;
    return true;
}

std::string PrefixIn(const std::string& dir, const std::string& base)
{
    return JoinPath(dir, base, JoinRule::kAlways);
}

std::string PiecePathOf(const std::string& prefix, uint32_t number, int width)
{
    return prefix + PieceSuffix(number, width);
}

bool FormPieceName(std::string* name, const std::string& prefix, int number, int width)
{
    return Fits(name, PiecePathOf(prefix, static_cast<uint32_t>(number), width));
}

bool FormatPiecePath(std::string* out, const std::string& dir, const std::string& base, uint32_t number)
{
    return Fits(out, PiecePathOf(PrefixIn(dir, base), number));
}

const char kMarkedSuffix[] = ".tarv-part";

std::string MarkedPathOf(const std::string& path)
{
    return path + kMarkedSuffix;
}

bool MarkFits(const std::string& path)
{
    return Utf16Length(NamePart(MarkedPathOf(path))) <= kMaxNameUnits;
}

std::string DescriptorPathOf(const std::string& prefix)
{
    return prefix + ".tarv.ini";
}

bool FormatDescriptorPath(std::string* out, const std::string& dir, const std::string& base)
{
    return Fits(out, DescriptorPathOf(PrefixIn(dir, base)));
}

std::string PiecePrefixFor(const PathParts& firstPiece, const std::string& descriptorDir)
{
    if (!firstPiece.drive.empty())
        return firstPiece.drive + firstPiece.dir + firstPiece.fname;
    // A piece's directory that begins with a separator is still taken as
    // lying in the descriptor's: the two texts are simply joined.
    return JoinPath(descriptorDir, firstPiece.dir + firstPiece.fname);
}

int StartNumberFor(const PathParts& firstPiece)
{
    // The digits that open the extension, as atoi reads them, but never
    // more than a piece number has, so that no number wraps.
    const std::string& ext = firstPiece.ext;
    size_t end = ext.empty() ? 0 : ext.find_first_not_of("0123456789", 1);
    size_t digits = ext.empty() ? 0 : (end == std::string::npos ? ext.size() : end) - 1;
    if (digits == 0 || digits > 9)
        return 0;
    return std::atoi(ext.c_str() + 1);
}

int StartNumberIn(const PathParts& firstPiece, int width)
{
    int number = 0;
    return PieceNumberIn(firstPiece.ext, width, &number) ? number : StartNumberFor(firstPiece);
}

bool IsPiecePath(const std::string& path)
{
    PathParts parts = DividePath(path);
    return parts.ext.size() >= 2 && parts.ext.find_first_not_of("0123456789", 1) == std::string::npos;
}
