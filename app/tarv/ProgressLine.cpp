#include "app/tarv/ProgressLine.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

// One decimal in the largest binary unit that keeps the number below 1000,
// so that the line stays as wide: the units that sizes are given in.
std::string Size(uint64_t bytes)
{
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    char text[32];
    if (bytes < 1000) {
        std::snprintf(text, sizeof text, "%" PRIu64 " B", bytes);
        return text;
    }
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 999.95 && unit < 6) {
        value /= 1024.0;
        ++unit;
    }
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

std::string Duration(uint64_t seconds)
{
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%" PRIu64 ":%02u:%02u", seconds / 3600,
                      static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(seconds / 60),
                      static_cast<unsigned>(seconds % 60));
    return text;
}

}  // namespace

std::string ProgressLine(uint64_t done, uint64_t total, uint64_t elapsedMs)
{
    std::string line;
    if (total > 0) {
        uint64_t shown = done < total ? done : total;
        char percent[8];
        // In 64 bits without overflow: a total above 2^57 bytes is no file.
        std::snprintf(percent, sizeof percent, "%3u%%",
                      static_cast<unsigned>(total > UINT64_MAX / 100 ? shown / (total / 100) : shown * 100 / total));
        line = std::string(percent) + "  " + Size(shown) + " of " + Size(total);
    } else {
        line = Size(done);
    }
    if (elapsedMs == 0 || done == 0)
        return line;
    double perSecond = static_cast<double>(done) * 1000.0 / static_cast<double>(elapsedMs);
    line += "  " + Size(static_cast<uint64_t>(perSecond)) + "/s";
    if (total > done) {
        double left = static_cast<double>(total - done) / perSecond;
        // Whole seconds, rounded up: a job is never shown as done early.
        line += "  " + Duration(static_cast<uint64_t>(std::ceil(left))) + " left";
    }
    return line;
}
