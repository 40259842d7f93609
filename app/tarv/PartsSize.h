#pragma once
// The piece size that cuts a source into a given number of pieces.
#include <cstdint>

enum class PartsFit {
    ok,
    moreThanBytes,  // more pieces than the source has bytes (an empty source has room for none)
    noSizeGivesIt,  // every size gives another count: 10 bytes make 5 or 4 pieces, never 6
};

// The size of `parts` pieces of `length` bytes, none empty and all but the
// last of one size: ceil(length / parts), the smallest size that gives
// `parts` pieces; when it gives another count, every size does. With
// noSizeGivesIt, `*size` is that size still and `*made` the count it makes.
// `parts` is 1 or more.
PartsFit PieceSizeForParts(uint64_t length, uint64_t parts, uint64_t* size, uint64_t* made);
