#include "pieces/PieceNames.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>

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

std::string PieceSuffix(uint32_t number, int width)
{
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%0*" PRIu32, width, number);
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

bool IsSuffixOfWidth(const std::string& ext, int width)
{
    int number = 0, digits = 0;
    return ParsePieceSuffix(ext, &number, &digits) && ext == PieceSuffix(static_cast<uint32_t>(number), width);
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

bool FormatPiecePath(std::string* out, const std::string& dir, const std::string& base, uint32_t number)
{
    return Fits(out, dir + "\\" + base + PieceSuffix(number));
}

bool FormatDescriptorPath(std::string* out, const std::string& dir, const std::string& base)
{
    return Fits(out, dir + "\\" + base + ".tarv.ini");
}

bool FormPieceName(std::string* name, const std::string& prefix, int number, int width)
{
    return Fits(name, prefix + PieceSuffix(static_cast<uint32_t>(number), width));
}

std::string PiecePrefixFor(const PathParts& firstPiece, const std::string& descriptorDir)
{
    std::string prefix = firstPiece.drive.empty() ? descriptorDir : firstPiece.drive;
    return prefix + firstPiece.dir + firstPiece.fname;
}

int StartNumberFor(const PathParts& firstPiece)
{
    return firstPiece.ext.empty() ? 0 : std::atoi(firstPiece.ext.c_str() + 1);
}

bool IsPiecePath(const std::string& path)
{
    PathParts parts = DividePath(path);
    return parts.ext.size() >= 2 && parts.ext.find_first_not_of("0123456789", 1) == std::string::npos;
}
