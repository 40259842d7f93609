#include "pieces/PieceNames.h"

#include <cstdio>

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
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%03u", number);
    return Fits(out, dir + "\\" + base + suffix);
}

bool FormatDescriptorPath(std::string* out, const std::string& dir, const std::string& base)
{
    return Fits(out, dir + "\\" + base + ".tarv.ini");
}
