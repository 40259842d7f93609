#pragma once
// The removal of a piece set's files once a merge has proved the set
// joined whole, so that the user does not delete them by hand, perhaps
// after a join that was not good. Only the files that the set reader named
// as the set's own go, and none of them when it is the joined file itself.
#include <windows.h>

#include <string>
#include <vector>

#include "engine/MergeWorker.h"
#include "pieces/PieceSet.h"

struct SetFiles {
    std::vector<std::string> pieces;      // the set's pieces on the disk
    std::vector<std::string> recovery;    // its recovery files
    std::vector<std::string> checkFiles;  // its own check files
    std::string descriptor;               // empty for a set without one

    // Pieces first and the descriptor last: while any piece is left, the
    // descriptor still names it as the set's.
    std::vector<std::string> InRemovalOrder() const;
    // "5 piece(s), 1 check file(s) and the descriptor": the first `count`
    // files of InRemovalOrder, by kind.
    std::string Describe(size_t count) const;
};

// The files of `set` that its reader named as its own.
SetFiles FilesOfSet(const PieceSet& set);

// Why the set's files stay after the merge of `set` into `output` that
// ended with `result`; empty when every piece's digests and every digest of
// the joined file passed, and the output has the set's length (the
// descriptor's, else that of the set's pieces together).
std::string WhyPiecesStay(const MergeResult& result, const PieceSet& set, const std::string& output);

struct SetRemoval {
    size_t removed = 0;       // files of the removal order that are gone
    std::string refusal;      // nothing was removed, because of this
    std::string failedFile;   // the file whose removal failed, ending the removal
    LONG osError = 0;         // and why
};

// Removes `files` in their order, stopping at the first that cannot be
// removed (one that is not there any more counts as removed). Nothing is
// removed when any of them is `output` under any name or path (a hard
// link, another drive letter for its folder, a short name), or when that
// cannot be told.
SetRemoval RemoveSetFiles(const std::vector<std::string>& files, const std::string& output);
