#pragma once
// How many lanes a job uses: as many as the machine has processors, at most
// kMaxLanes, where every file of the job lies on a fixed disk; one on the
// media the program is made for (discs, removable and network drives).
//
// Measured on 15 processors, 2 GiB in pieces of 100 MiB: a split took 3.9 s
// in one lane, 2.7 s in 2, 1.25 s in 4, 0.71 s in 8 and 0.66 s in 12; a
// check 3.7, 2.0, 0.94, 0.66 and 0.48 s; a merge, whose lanes take turns at
// the one output, 4.0, 2.9, 1.2, 0.94 and 0.79 s. 15 and 16 lanes gained
// nothing more.
#include <cstdint>

enum : int { kMaxLanes = 12 };

// The lanes for a job on fixed disks, unless a test set a limit.
int LanesForFixedDisks();
// The lanes for a job of `pieces` pieces: LanesForFixedDisks when `fixed`
// and there is more than one piece, else one.
int LanesFor(bool fixed, uint64_t pieces);
// Sets the number LanesForFixedDisks gives (0: as many as the processors).
void SetLaneLimit(int lanes);

// True when a job of `pieces` pieces on fixed disks reads ahead: one piece,
// and a second processor for the lane to use.
bool ReadsAhead(uint64_t pieces);
