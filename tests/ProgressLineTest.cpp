// The console's progress line, from the bytes done, the total and the time.
#include "app/tarv/ProgressLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(ProgressLine, ShowsBytesSpeedAndTimeLeft)
{
    const struct {
        uint64_t done, total, elapsedMs;
        const char* expected;
    } cases[] = {
        {0, 2000000000, 0, "  0%  0 B of 2.0 GB"},
        {500000000, 2000000000, 1000, " 25%  500.0 MB of 2.0 GB  500.0 MB/s  0:03 left"},
        {1999999999, 2000000000, 4000, " 99%  2.0 GB of 2.0 GB  500.0 MB/s  0:01 left"},
        {2000000000, 2000000000, 4000, "100%  2.0 GB of 2.0 GB  500.0 MB/s"},
        // More than 4 GiB, and more than an hour left.
        {1000000000, 8000000000000ULL, 1000, "  0%  1.0 GB of 8.0 TB  1.0 GB/s  2:13:19 left"},
        {999, 1000, 1000, " 99%  999 B of 1.0 kB  999 B/s  0:01 left"},
        // A file that grew while it was read never shows more than its total.
        {3000, 2000, 1000, "100%  2.0 kB of 2.0 kB  3.0 kB/s"},
        // No total: the bytes and the speed alone.
        {123456789, 0, 2000, "123.5 MB  61.7 MB/s"},
        {5, 0, 0, "5 B"},
        // The largest sizes do not overflow.
        {UINT64_MAX / 2, UINT64_MAX, 1000000, " 50%  9.2 EB of 18.4 EB  9.2 PB/s  16:40 left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << " of " << c.total << " in " << c.elapsedMs << " ms");
        EXPECT_EQ(c.expected, ProgressLine(c.done, c.total, c.elapsedMs));
    }
}

}  // namespace
