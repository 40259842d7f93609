#pragma once
// Whether the files a recovery job makes can have their names. Each is
// written under its marked name first (MarkedPathOf) and renamed when
// whole, so both names must be what a file system takes (kMaxNameUnits
// UTF-16 units) and both paths what the system takes (kMaxPathUnits):
// a job asks this before it writes anything, not when a create fails
// half-way through its files. Any thread.
#include <string>
#include <vector>

// What to say of `path` when it cannot be made: that path, and why (an
// English line); empty when it can.
std::string UnmakeablePathRefusal(const std::string& path);
// The same of the first of `paths` that cannot be made, itself or under
// its marked name; empty when every one can.
std::string UnmakeableFileRefusal(const std::vector<std::string>& paths);
