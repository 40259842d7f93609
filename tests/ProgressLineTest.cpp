// The console's progress line, from the bytes done, the total and the time.
#include "app/tarv/ProgressLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(ProgressLine, ShowsBytesSpeedAndTimeLeft)
{
    const uint64_t KiB = 1024, MiB = KiB << 10, GiB = MiB << 10, TiB = GiB << 10;
    const struct {
        uint64_t done, total, elapsedMs;
        const char* expected;
    } cases[] = {
        // In binary units, as the sizes of a split are given.
        {0, 2 * GiB, 0, "  0%  0 B of 2.0 GiB"},
        {512 * MiB, 2 * GiB, 1000, " 25%  512.0 MiB of 2.0 GiB  512.0 MiB/s  0:03 left"},
        {2 * GiB - 1, 2 * GiB, 4000, " 99%  2.0 GiB of 2.0 GiB  512.0 MiB/s  0:01 left"},
        {2 * GiB, 2 * GiB, 4000, "100%  2.0 GiB of 2.0 GiB  512.0 MiB/s"},
        // More than 4 GiB, and more than an hour left.
        {GiB, 8 * TiB, 1000, "  0%  1.0 GiB of 8.0 TiB  1.0 GiB/s  2:16:31 left"},
        {999, 1000, 1000, " 99%  999 B of 1.0 KiB  999 B/s  0:01 left"},
        // A file that grew while it was read never shows more than its total.
        {3 * KiB, 2 * KiB, 1000, "100%  2.0 KiB of 2.0 KiB  3.0 KiB/s"},
        // No total: the bytes and the speed alone.
        {150 * MiB, 0, 2000, "150.0 MiB  75.0 MiB/s"},
        {5, 0, 0, "5 B"},
        // A number stays below 1000, so that the line keeps its width.
        {1023948, 0, 0, "999.9 KiB"},
        {1023949, 0, 0, "1.0 MiB"},
        // The largest sizes do not overflow.
        {UINT64_MAX / 2, UINT64_MAX, 1000000, " 50%  8.0 EiB of 16.0 EiB  8.2 PiB/s  16:40 left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << " of " << c.total << " in " << c.elapsedMs << " ms");
        EXPECT_EQ(c.expected, ProgressLine(c.done, c.total, c.elapsedMs));
    }
}

}  // namespace
