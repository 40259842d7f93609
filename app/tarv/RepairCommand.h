#pragma once
// tarv repair SET: the pieces that the set's recovery files find damaged or
// missing are rebuilt in place; and what tarv verify adds about them.
#include <string>

#include "pieces/PieceSet.h"

// After a verify: which pieces the recovery files find damaged or missing,
// and whether they can rebuild them, on standard error. Nothing when the
// set has no recovery files.
void ReportRecovery(const PieceSet& set);

// The exit status of tarv repair on `given` (any file that finds a set).
int RunRepair(const std::string& given);
