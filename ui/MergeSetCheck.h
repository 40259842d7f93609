#pragma once
// What the main dialog says of a merge before it starts, from the set that
// its first-piece field names: a refusal before anything is made (the
// destination included), a notice the user reads before the merge goes on,
// or nothing.
#include <string>

#include "pieces/PieceSet.h"

struct MergeSetVerdict {
    bool refused = false;
    std::string box;  // the text of the box to show first; empty: none
};

// A merge of `count` pieces from number `start` of `set` (a set that was
// found: FindPieceSet said ok).
MergeSetVerdict JudgeMergeOfSet(const PieceSet& set, int start, int count);

// The set a merge takes when no set is found for the first piece typed (its
// disc is not in the drive yet): the pieces named as the one typed, from its
// number, with nothing to check.
PieceSet SetOfTypedPiece(const std::string& firstPiece);
