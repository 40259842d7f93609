#include "recovery/Gf16Region.h"

#include "cpu/CpuFeatures.h"
#include "recovery/Gf16RegionPaths.h"

#include <cstring>

namespace gf16 {

namespace {

struct PathEntry {
    RegionPath path;
    bool (*offered)(const CpuFeatures& cpu);
};

// Slowest first.
const PathEntry kPaths[] = {
    {{"portable", region::ScatterPortable, region::GatherPortable}, [](const CpuFeatures&) { return true; }},
    {{"ssse3", region::ScatterSsse3, region::GatherSsse3}, [](const CpuFeatures& cpu) { return cpu.ssse3; }},
    {{"avx2", region::ScatterAvx2, region::GatherAvx2}, [](const CpuFeatures& cpu) { return cpu.avx2; }},
    {{"gfni", region::ScatterGfni, region::GatherGfni},
     [](const CpuFeatures& cpu) { return cpu.avx2 && cpu.gfni; }},
    {{"gfni512", region::ScatterGfni512, region::GatherGfni512},
     [](const CpuFeatures& cpu) { return cpu.avx512bw && cpu.gfni; }},
};

const RegionPath& Fastest()
{
    const CpuFeatures& cpu = ThisCpu();
    const RegionPath* fastest = &kPaths[0].path;
    for (const PathEntry& entry : kPaths) {
        if (entry.offered(cpu))
            fastest = &entry.path;
    }
    return *fastest;
}

}  // namespace

std::vector<const RegionPath*> OfferedPaths()
{
    std::vector<const RegionPath*> paths;
    for (const PathEntry& entry : kPaths) {
        if (entry.offered(ThisCpu()))
            paths.push_back(&entry.path);
    }
    return paths;
}

const RegionPath* FindPath(const char* name)
{
    for (const PathEntry& entry : kPaths) {
        if (std::strcmp(entry.path.name, name) == 0)
            return entry.offered(ThisCpu()) ? &entry.path : nullptr;
    }
    return nullptr;
}

const RegionPath& FastestPath()
{
    static const RegionPath& fastest = Fastest();
    return fastest;
}

void MultiplyAdd(uint8_t* dst, const uint8_t* src, size_t bytes, uint16_t factor)
{
    FastestPath().scatter(&dst, &factor, 1, src, bytes);
}

}  // namespace gf16
