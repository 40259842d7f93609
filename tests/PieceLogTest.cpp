// The lines that the merge and the check log.
#include "engine/PieceLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LogCase {
    const char* what;
    std::string prefix;
    uint64_t size;
    uint32_t ms;
    std::string expected;
};

TEST(PieceLog, PieceLogLine)
{
    const char* name = "D:\\p\\movie.avi.001";
    const LogCase cases[] = {
        {"one MiB a second", "", 1048576, 1000,
         "D:\\p\\movie.avi.001 , 1048576 bytes [1.0 sec] 1024.0 (k/sec)"},
        {"with the check prefix", "MD5 OK : ", 1048576, 1500,
         "MD5 OK : D:\\p\\movie.avi.001 , 1048576 bytes [1.5 sec] 682.7 (k/sec)"},
        // No measurable time counts as 1 ms for the rate.
        {"no time", "", 2048, 0, "D:\\p\\movie.avi.001 , 2048 bytes [0.0 sec] 2000.0 (k/sec)"},
        {"no time, odd size", "", 1000, 0, "D:\\p\\movie.avi.001 , 1000 bytes [0.0 sec] 976.6 (k/sec)"},
        {"empty piece", "", 0, 0, "D:\\p\\movie.avi.001 , 0 bytes [0.0 sec] 0.0 (k/sec)"},
        {"above 4 GiB", "", 5368709123ull, 2000,
         "D:\\p\\movie.avi.001 , 5368709123 bytes [2.0 sec] 2621440.0 (k/sec)"},
        {"4 GiB + 1 in no time", "", 4294967297ull, 0,
         "D:\\p\\movie.avi.001 , 4294967297 bytes [0.0 sec] 4194304000.0 (k/sec)"},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, PieceLogLine(c.prefix, name, c.size, c.ms));
    }
}

TEST(PieceLog, CheckPrefix)
{
    const char hex[] = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ("", CheckPrefix(false, false, hex));
    EXPECT_EQ("", CheckPrefix(false, true, hex));
    EXPECT_EQ("MD5 OK : ", CheckPrefix(true, true, hex));
    EXPECT_EQ("MD5 FAILED : 0123456789abcdef0123456789abcdef *", CheckPrefix(true, false, hex));
}

TEST(PieceLog, SummaryLine)
{
    EXPECT_EQ("Success. All Checked OK.", SummaryLine(0, 3));
    EXPECT_EQ("Success. All Checked OK.", SummaryLine(0, 0));
    EXPECT_EQ("1 of 3 file(s) MD5 Check failed.", SummaryLine(1, 3));
    EXPECT_EQ("3 of 3 file(s) MD5 Check failed.", SummaryLine(3, 3));
    EXPECT_EQ("12 of 1000 file(s) MD5 Check failed.", SummaryLine(12, 1000));
    // A length that is not the source's is no digest that failed.
    EXPECT_EQ("3 file(s) MD5 OK, but the length check failed.", SummaryLine(0, 3, true));
    EXPECT_EQ("3 of 3 file(s) MD5 Check failed, and the length check.", SummaryLine(3, 3, true));
}

// The counts take one and many as tarv verify says them; sizes above 4 GiB
// are whole.
TEST(PieceLog, RebuildLines)
{
    const std::string name = "D:\\p\\movie.avi.003";
    const struct {
        std::string line, expected;
    } cases[] = {
        {MissingToRebuildLine(name, 5368709123ull),
         "MISSING : D:\\p\\movie.avi.003 , 5368709123 bytes, to be rebuilt from the recovery files"},
        {LengthToRebuildLine(name, 100000, 262144),
         "LENGTH FAILED : D:\\p\\movie.avi.003 , 100000 bytes where the recovery files give 262144, to be rebuilt "
         "from them"},
        {RebuildingLine(1), "Rebuilding 1 piece from the recovery files."},
        {RebuildingLine(3), "Rebuilding 3 pieces from the recovery files."},
        {RebuiltLine(name), "REBUILT : D:\\p\\movie.avi.003 from the recovery files"},
        {NotRebuiltLine("movie.avi.003"), "NOT REBUILT : movie.avi.003"},
        {TooLittleRecoveryLine(1, 0),
         "1 slice is missing, 0 recovery slices are there: the recovery files cannot rebuild them"},
        {TooLittleRecoveryLine(40000, 1),
         "40000 slices are missing, 1 recovery slice is there: the recovery files cannot rebuild them"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.line);
}

}  // namespace
