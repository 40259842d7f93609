#pragma once
// tarv merge --delete-pieces: after a merge that proved the set joined
// whole, the set's own files are removed, and the console says what went;
// after any other merge nothing is, and standard error says why.
#include <string>

#include "engine/MergeWorker.h"
#include "pieces/PieceSet.h"

// False when a removal failed (named on standard error with its cause,
// after what was removed before it).
bool DeleteProvedSet(const MergeResult& result, const PieceSet& set, const std::string& output);
