#pragma once
// The one reader of piece sets, for the window and the console alike.
// Given a descriptor, any piece of a set, or a check file beside one, it
// finds the set: how its pieces are named (the prefix, the width of the
// numbers, the first number), which of them lie on the disk, the digests
// that the descriptor and every check file beside it give each piece and
// the joined file, and what is missing, extra or contradictory.
//
// The set is what its digests name: a descriptor gives the count; check
// files without a descriptor give the pieces they name, from the first
// number of the naming (0 when a piece 0 is there or named, else 1) to the
// highest one named. Without any digests of pieces the set runs from the
// first number to the highest piece on the disk, and its end cannot be
// known.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "pieces/Descriptor.h"
#include "pieces/PieceNames.h"
#include "pieces/SetDigests.h"

struct PieceSet {
    std::string descriptor;   // its path, or empty for a set without one
    DescriptorHeader header;  // of the descriptor, when there is one
    std::string prefix;       // what a piece's suffix completes to its path
    std::string baseName;     // the joined file's name
    int width = kOwnPieceWidth;  // digits of a piece number, at least
    int first = 1;            // the number of the set's first piece
    int count = 0;            // pieces in the set
    // The count is the set's own (a descriptor's, or what its digests
    // name), not only what lies on the disk.
    bool countKnown = false;
    // A descriptor that lists fewer pieces than its count: the split that
    // wrote it was stopped or killed. `listed` is how many it lists.
    bool unfinished = false;
    int listed = 0;
    int64_t sourceLength = -1;  // the descriptor's, or -1
    CSetDigests digests;
    std::vector<std::string> digestFiles;  // the check files that name the set
    // Of those, the ones whose every digest line names the set's pieces or
    // its joined file: the set's own, which go with its pieces. A
    // SHA256SUMS that also lists other files is not.
    std::vector<std::string> ownDigestFiles;
    // The set's recovery files, to go with its pieces likewise; none are
    // read yet.
    std::vector<std::string> recoveryFiles;
    // Lines that name the set but give no digest that can be checked
    // ("<file> line <n>"), and check files of the set's name that cannot
    // be read ("<file>: <why>"), for the warnings.
    std::vector<std::string> unusable;
    std::vector<std::string> unreadable;
    std::set<int> present;                 // numbers of the set's pieces on the disk
    bool folderListed = false;             // the pieces' folder could be listed: `present` is all there is
    std::vector<std::string> extra;        // pieces on the disk, named as the set's, outside it

    // The reader keeps every number of a set within 32 bits.
    int Last() const { return static_cast<int>(static_cast<int64_t>(first) + count - 1); }
    bool Contains(int number) const { return count > 0 && number >= first && number <= Last(); }
    // The last piece a merge may take: the last that the descriptor lists
    // when its split did not finish, else the set's last.
    int LastJoinable() const
    {
        return unfinished ? static_cast<int>(static_cast<int64_t>(first) + listed - 1) : Last();
    }
    // Pieces `start` to `start + pieces - 1` are the whole set, so that its
    // length and the joined file's digests apply to them.
    bool IsWhole(int start, int pieces) const
    {
        return count > 0 && start == first && pieces == count && !unfinished;
    }
    // The path of piece `number`, or empty when it would be too long.
    std::string PiecePath(int number) const;
    // How many of the set's pieces are not on the disk, and the first
    // `limit` of their numbers.
    int MissingCount() const;
    std::vector<int> FirstMissing(int limit) const;
    // Some digest names the set: a merge of it checks something.
    bool Checkable() const { return !digests.Empty(); }
};

enum class SetStatus {
    ok,
    notOpened,         // the given file does not open: `problem` says why
    descriptorDamaged, // the descriptor (given, or beside the piece) is damaged
    notASet,           // no piece of a set is named by or lies beside what was given
};

// Finds the set of `given` (a descriptor, a piece, or a check file).
// `problem` receives an English sentence for anything but ok.
SetStatus FindPieceSet(const std::string& given, PieceSet* set, std::string* problem);

// The descriptor of the set that `piece` ("<dir>\\movie.avi.001") belongs to
// when it lies beside it ("<dir>\\movie.avi.tarv.ini"); false without one,
// and for a path whose last extension is not a piece number.
bool DescriptorBeside(const std::string& piece, std::string* descriptor);

// Whether two pieces' paths are of the same set: the same path before the
// number, without regard to letter case.
bool SameSet(const std::string& pieceA, const std::string& pieceB);
