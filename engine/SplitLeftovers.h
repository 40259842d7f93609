#pragma once
// What earlier splits left beside the set that a split is about to write:
// the pieces that a split ended by force was still writing under their
// marked names, and whole pieces numbered past the new set's last.
#include <cstdint>
#include <string>

struct SplitLeftovers {
    int partsRemoved = 0;      // marked pieces removed
    uint32_t beyondLast = 0;   // pieces numbered past the set's last, left as they are
    uint32_t firstBeyond = 0;  // the lowest number of those (0: none)
};

// Looks once at `dest` for the files named as pieces of the set of `base`
// in the program's own numbering (".001", ".1000"; never ".01" or ".0001"),
// letter case aside as the system takes names. Each of them followed by
// kMarkedSuffix (pieces/PieceNames.h) is removed, whatever piece size wrote it: a split writes
// no other file of that name, and one that runs holds its set's descriptor,
// so that no second split of the set gets this far. Those numbered past
// `pieceCount` are only counted: nothing says they came from this program.
// Directories are left alone, and so is a file that cannot be removed (the
// piece of that name then fails as it is written, naming it).
SplitLeftovers ClearLeftovers(const std::string& dest, const std::string& base, uint64_t pieceCount);
