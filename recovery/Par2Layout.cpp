#include "recovery/Par2Layout.h"

uint32_t Par2CriticalCopies(uint32_t recoveryCount)
{
    uint32_t copies = 1;
    for (uint32_t n = recoveryCount; n > 1; n >>= 1)
        ++copies;
    return copies;
}

std::vector<Par2LayoutItem> Par2FileLayout(size_t criticalCount, uint32_t recoveryCount)
{
    std::vector<Par2LayoutItem> items;
    if (recoveryCount == 0) {
        for (size_t j = 0; j < criticalCount; ++j)
            items.push_back({Par2LayoutItem::kCritical, j});
    } else {
        const uint64_t total = static_cast<uint64_t>(criticalCount) * Par2CriticalCopies(recoveryCount);
        for (uint32_t i = 0; i < recoveryCount; ++i) {
            items.push_back({Par2LayoutItem::kRecovery, i});
            for (uint64_t j = i * total / recoveryCount; j < (i + 1) * total / recoveryCount; ++j)
                items.push_back({Par2LayoutItem::kCritical, static_cast<size_t>(j % criticalCount)});
        }
    }
    items.push_back({Par2LayoutItem::kCreator, 0});
    return items;
}
