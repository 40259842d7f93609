#include "engine/LaneCount.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> g_laneLimit{0};

}  // namespace

int LanesForFixedDisks()
{
    int limit = g_laneLimit.load();
    if (limit > 0)
        return std::min(limit, static_cast<int>(kMaxLanes));
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    int processors = static_cast<int>(info.dwNumberOfProcessors);
    return std::max(1, std::min(processors, static_cast<int>(kMaxLanes)));
}

int LanesFor(bool fixed, int64_t pieces)
{
    if (!fixed || pieces <= 1)
        return 1;
    return static_cast<int>(std::min<int64_t>(LanesForFixedDisks(), pieces));
}

void SetLaneLimit(int lanes)
{
    g_laneLimit = lanes;
}

bool ReadsAhead(uint64_t pieces)
{
    return pieces == 1 && LanesForFixedDisks() > 1;
}
