#pragma once
// How many lanes a job uses: as many as the machine has processors, at most
// kMaxLanes, where every file of the job lies on a fixed disk; one on the
// media the program is made for (discs, removable and network drives).
// Past 12 lanes the jobs gained nothing more on a machine of 15 processors.
#include <cstdint>

enum : int { kMaxLanes = 12 };

// The lanes for a job on fixed disks, unless a test set a limit.
int LanesForFixedDisks();
// The lanes for a job of `pieces` pieces: LanesForFixedDisks when `fixed`
// and there is more than one piece, else one.
int LanesFor(bool fixed, int64_t pieces);
// Sets the number LanesForFixedDisks gives (0: as many as the processors).
void SetLaneLimit(int lanes);

// True when a job of `pieces` pieces on fixed disks reads ahead: one piece,
// and a second processor for the lane to use.
bool ReadsAhead(uint64_t pieces);
