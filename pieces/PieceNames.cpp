#include "pieces/PieceNames.h"

#include <cstdio>
#include <cstring>

#include "framework/MbcsText.h"

void SplitSourcePath(const char* sourcePath, char* baseName, char* sourceDir)
{
    const char* sep = MbcsFindLastOf(sourcePath, "\\/:");
    if (sep == nullptr) {
        MbcsCopy(baseName, kPathSize, sourcePath);
        sourceDir[0] = '\0';
        return;
    }
    MbcsCopy(baseName, kPathSize, sep + 1);
    size_t dirLength = static_cast<size_t>(sep - sourcePath);
    if (dirLength >= kPathSize)
        dirLength = MbcsFitLength(sourcePath, kPathSize - 1);
    std::memcpy(sourceDir, sourcePath, dirLength);
    sourceDir[dirLength] = '\0';
}

static bool Fits(char* out, int written)
{
    if (written < 0 || written >= kPathSize) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool FormatPiecePath(char* out, const char* dir, const char* base, uint32_t number)
{
    char buffer[3 * kPathSize];
    int n = std::snprintf(buffer, sizeof buffer, "%s\\%s.%03u", dir, base, number);
    if (!Fits(out, n))
        return false;
    std::memcpy(out, buffer, n + 1);
    return true;
}

bool FormatDescriptorPath(char* out, const char* dir, const char* base)
{
    char buffer[3 * kPathSize];
    int n = std::snprintf(buffer, sizeof buffer, "%s\\%s.tarv.ini", dir, base);
    if (!Fits(out, n))
        return false;
    std::memcpy(out, buffer, n + 1);
    return true;
}
