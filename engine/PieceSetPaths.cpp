#include "engine/PieceSetPaths.h"

std::string OutputPathFor(const std::string& dest, const PathParts& firstPiece)
{
    return JoinPath(dest, firstPiece.fname, JoinRule::kUnlessBackslashOrColon);
}

std::string PrefixOfAnswer(const std::string& answer)
{
    if (answer.empty())
        return std::string();
    // The first character is never taken for the point before a number.
    size_t dot = answer.rfind('.');
    return dot != std::string::npos && dot > 0 ? answer.substr(0, dot) : std::string();
}

std::string DiskToWatch(const std::string& outputPath, const std::string& dest)
{
    std::string drive = DividePath(outputPath).drive;
    if (!drive.empty())
        return drive;
    std::string dir = dest;
    if (!EndsWith(dest, '\\'))
        dir += '\\';
    return dir;
}
