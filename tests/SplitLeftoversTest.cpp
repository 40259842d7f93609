// What a split clears before it writes, on real files: every marked piece of
// its set in the program's numbering, and nothing else.
#include "engine/SplitLeftovers.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/TestFiles.h"

namespace {

struct Name {
    const char* name;
    bool removed;
};

TEST(SplitLeftovers, RemovesOnlyTheMarkedPiecesOfTheSet)
{
    const Name names[] = {
        {"a.bin.001.tarv-part", true},
        {"a.bin.004.tarv-part", true},    // numbered past the set: from a split with smaller pieces
        {"a.bin.1000.tarv-part", true},
        {"A.BIN.002.TARV-PART", true},    // the same name to the system
        {"a.bin.01.tarv-part", false},    // numbered as no split of the program numbers
        {"a.bin.0001.tarv-part", false},
        {"a.bin.000.tarv-part", false},
        {"a.bin.001.tarv-part.bak", false},
        {"a.bin.tarv-part", false},
        {"a.bin.x01.tarv-part", false},
        {"b.bin.001.tarv-part", false},   // another set's
        {"xa.bin.001.tarv-part", false},
        {"a.bin.001", false},             // whole pieces are never removed
        {"a.bin.tarv.ini", false},
    };
    TempDir dir;
    for (const Name& n : names)
        WriteFileText(dir / n.name, "part");
    // A directory of the pattern is not a file a split wrote.
    ASSERT_TRUE(CreateDirectoryW(Wide(dir / "a.bin.003.tarv-part").c_str(), nullptr));

    SplitLeftovers leftovers = ClearLeftovers(dir.Path(), "a.bin", 3);

    std::vector<std::string> expected = {"a.bin.003.tarv-part"};
    int removed = 0;
    for (const Name& n : names) {
        if (n.removed)
            ++removed;
        else
            expected.push_back(n.name);
    }
    std::vector<std::string> left = ListDirectory(dir.Path());
    std::sort(expected.begin(), expected.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(expected, left);
    EXPECT_EQ(removed, leftovers.partsRemoved);
    EXPECT_EQ(0u, leftovers.beyondLast);
    EXPECT_EQ(0u, leftovers.firstBeyond);
}

struct BeyondCase {
    const char* what;
    std::vector<std::string> files;
    uint64_t pieceCount;
    uint32_t beyond;
    uint32_t first;
};

TEST(SplitLeftovers, CountsThePiecesPastTheLastAndLeavesThem)
{
    const BeyondCase cases[] = {
        {"none past the last", {"a.bin.001", "a.bin.002", "a.bin.003"}, 3, 0, 0},
        {"two past the last, the lowest named", {"a.bin.001", "a.bin.005", "a.bin.004"}, 3, 2, 4},
        {"four digits", {"a.bin.999", "a.bin.1000"}, 999, 1, 1000},
        {"only the set's own names", {"a.bin.07", "b.bin.009", "a.bin.009.md5", "a.bin.004.tarv-part"}, 3, 0, 0},
    };
    for (const BeyondCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const std::string& file : c.files)
            WriteFileText(dir / file, "piece");
        SplitLeftovers leftovers = ClearLeftovers(dir.Path(), "a.bin", c.pieceCount);
        EXPECT_EQ(c.beyond, leftovers.beyondLast);
        EXPECT_EQ(c.first, leftovers.firstBeyond);
        for (const std::string& file : c.files)
            EXPECT_EQ(file.find(".tarv-part") == std::string::npos, FileExists(dir / file)) << file;
    }
}

}  // namespace
