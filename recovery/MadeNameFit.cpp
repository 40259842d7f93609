#include "recovery/MadeNameFit.h"

#include "framework/Path.h"
#include "framework/Utf8.h"
#include "pieces/PieceNames.h"

std::string UnmakeablePathRefusal(const std::string& path)
{
    const size_t nameUnits = Utf16Length(NamePart(path));
    if (nameUnits > kMaxNameUnits)
        return path + " cannot be made: its name has " + std::to_string(nameUnits) +
               " characters, more than a file system takes (" + std::to_string(kMaxNameUnits) + ")";
    if (!PathFits(path))
        return path + " cannot be made: the path is longer than the system takes (" +
               std::to_string(kMaxPathUnits) + " characters)";
    return std::string();
}

std::string UnmakeableFileRefusal(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        std::string refusal = UnmakeablePathRefusal(path);
        if (refusal.empty())
            refusal = UnmakeablePathRefusal(MarkedPathOf(path));
        if (!refusal.empty())
            return refusal;
    }
    return std::string();
}
