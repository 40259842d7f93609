#pragma once
// Sets how many lanes the jobs of a test use on fixed disks, for the
// scope: 1 makes every job one stream, more make pieces go side by side
// whatever the machine's processors.
#include <vector>

#include "engine/LaneCount.h"

class LaneLimit {
public:
    explicit LaneLimit(int lanes) { SetLaneLimit(lanes); }
    ~LaneLimit() { SetLaneLimit(0); }
    LaneLimit(const LaneLimit&) = delete;
    LaneLimit& operator=(const LaneLimit&) = delete;
};

// The progress positions of a job with lanes: never back (two reports of
// more bytes may fall on one position), each within the bar, the last one
// the bar's end.
inline bool MovesForwardToTheEnd(const std::vector<int>& positions, int range)
{
    for (size_t i = 1; i < positions.size(); ++i)
        if (positions[i] < positions[i - 1])
            return false;
    return positions.empty() ? range == 0 : positions.back() == range && positions.front() >= 0;
}
