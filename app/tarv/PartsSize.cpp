#include "app/tarv/PartsSize.h"

PartsFit PieceSizeForParts(uint64_t length, uint64_t parts, uint64_t* size, uint64_t* made)
{
    *size = 0;
    *made = 0;
    if (parts > length)
        return PartsFit::moreThanBytes;
    // A smaller size leaves bytes for one more piece; a larger one gives
    // this count or fewer.
    uint64_t each = length / parts + (length % parts != 0 ? 1 : 0);
    uint64_t count = length / each + (length % each != 0 ? 1 : 0);
    *size = each;
    *made = count;
    return count == parts ? PartsFit::ok : PartsFit::noSizeGivesIt;
}
