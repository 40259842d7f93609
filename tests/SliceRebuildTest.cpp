// The rebuild of missing slices from the present ones and recovery slices
// computed here from their definition (the sum of c_k^e times each input
// slice), in one pass or in column chunks, and its check of each rebuilt
// slice against the slice checksums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <map>

#include "recovery/DamageScan.h"
#include "recovery/SliceRebuild.h"
#include "framework/FileException.h"
#include "tests/AddressSpaceHog.h"
#include "tests/Par2SmallSet.h"
#include "tests/TestFiles.h"

namespace {

// Collects what the rebuild gives, checking that each slice's columns come
// in order and meet.
class CCollected : public IRebuiltSlices {
public:
    void Take(size_t j, uint64_t offset, const uint8_t* data, size_t length) override
    {
        std::vector<unsigned char>& slice = slices[j];
        EXPECT_EQ(slice.size(), offset);
        slice.insert(slice.end(), data, data + length);
    }
    std::map<size_t, std::vector<unsigned char>> slices;
};

struct RebuildCase {
    const char* what;
    uint64_t sliceSize;
    std::vector<size_t> lengths;
    std::vector<uint32_t> exponents;
    std::vector<uint32_t> damaged;
    size_t memoryBound;
    std::vector<uint32_t> chosen;  // the exponents the solver takes
    unsigned passes;
};

TEST(SliceRebuildTest, RebuildsTheMissingSlices)
{
    const size_t big = 256u << 20;
    const RebuildCase cases[] = {
        {"one slice, one recovery slice", 1024, {3000, 2048}, {0}, {2}, big, {0}, 1},
        {"a short last slice", 1024, {3000, 2048}, {0, 1}, {2, 0}, big, {0, 1}, 1},
        {"every slice of a file", 512, {1024, 1536, 700}, {5, 6, 7, 8}, {2, 3, 4}, big, {5, 6, 7}, 1},
        {"in column chunks", 4096, {10000, 9000}, {0, 1, 2}, {0, 3, 4}, 3 * 1024, {0, 1, 2}, 8},
        // Exponents 0 and 257 give rows that are multiples of each other
        // for slices 0 and 128: the solver passes over 257.
        {"the singular pair", 4, {2000}, {0, 257, 300}, {0, 128}, big, {0, 300}, 1},
        {"a tile's width and more", 40000, {100000}, {1, 2}, {1}, big, {1}, 1},
        {"many tiles, many sources", 100000, {250000, 180000, 300000}, {0, 1, 2, 3}, {0, 4, 7}, big, {0, 1, 2}, 1},
    };
    for (const RebuildCase& c : cases) {
        TempDir dir;
        SmallSet small(dir, c.sliceSize, c.lengths, c.exponents);
        for (uint32_t index : c.damaged)
            small.Damage(index);
        Par2Damage damage = ScanPar2Damage(small.set, small.paths, 2);
        std::vector<uint32_t> missing = c.damaged;
        std::sort(missing.begin(), missing.end());
        ASSERT_EQ(missing, damage.MissingSlices()) << c.what;
        RepairPlan plan;
        ASSERT_TRUE(SolveRepair(missing, small.Exponents(), plan)) << c.what;
        EXPECT_EQ(c.chosen, plan.exponents) << c.what;
        for (unsigned threads : {1u, 3u}) {
            CCollected collected;
            SliceRebuildLimits limits;
            limits.memoryBound = c.memoryBound;
            limits.batch = 2;
            limits.threads = threads;
            SliceRebuildResult result = RebuildSlices(small.set, small.paths, plan, collected, limits);
            EXPECT_TRUE(result.AllProved()) << c.what << ": " << result.error;
            EXPECT_EQ(c.passes, result.passes) << c.what;
            for (size_t j = 0; j < missing.size(); ++j)
                EXPECT_TRUE(collected.slices[j] == small.inputs[missing[j]])
                    << c.what << ", " << threads << " threads: slice " << missing[j];
        }
    }
}

// A recovery slice that is not what its exponent says rebuilds bytes that
// the slice checksums refuse.
TEST(SliceRebuildTest, RefusesWhatADamagedRecoverySliceGives)
{
    TempDir dir;
    SmallSet small(dir, 1024, {4096}, {0, 1});
    small.Damage(1);
    small.Damage(2);
    std::vector<unsigned char> volume = ReadFileBytes(dir / "rec.bin");
    volume[7 + 1024 + 10] ^= 1;  // exponent 1's eleventh byte
    WriteFileBytes(dir / "rec.bin", volume);
    RepairPlan plan;
    ASSERT_TRUE(SolveRepair({1, 2}, small.Exponents(), plan));
    CCollected collected;
    SliceRebuildResult result = RebuildSlices(small.set, small.paths, plan, collected);
    EXPECT_TRUE(result.done);
    EXPECT_EQ((std::vector<bool>{false, false}), result.proved);
    EXPECT_FALSE(result.AllProved());
}

// A recovery file that has gone since the scan is a failure, not a rebuild.
TEST(SliceRebuildTest, ReportsASourceThatCannotBeRead)
{
    TempDir dir;
    SmallSet small(dir, 1024, {4096}, {0});
    small.Damage(0);
    RepairPlan plan;
    ASSERT_TRUE(SolveRepair({0}, small.Exponents(), plan));
    _wremove(Wide(dir / "rec.bin").c_str());
    CCollected collected;
    SliceRebuildResult result = RebuildSlices(small.set, small.paths, plan, collected);
    EXPECT_FALSE(result.done);
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(collected.slices.empty());
}

// Takes the rebuilt bytes into room made beforehand: nothing it does
// allocates.
class CPresized : public IRebuiltSlices {
public:
    CPresized(size_t count, size_t size) : slices(count, std::vector<unsigned char>(size)), ends(count, 0) {}
    void Take(size_t j, uint64_t offset, const uint8_t* data, size_t length) override
    {
        if (offset != ends[j] || length > slices[j].size() - ends[j]) {
            inOrder = false;
            return;
        }
        std::memcpy(slices[j].data() + offset, data, length);
        ends[j] += length;
    }
    void Clear()
    {
        std::fill(ends.begin(), ends.end(), 0);
        inOrder = true;
    }
    std::vector<std::vector<unsigned char>> slices;
    std::vector<size_t> ends;
    bool inOrder = true;
};

// With the address space taken, the rebuild on 16 threads is run again and
// again as it is given back a block at a time: each time it ends with the
// system's out-of-memory text, or rebuilds the right slices with the
// helpers that started; never does a thread that did not start, or one
// short of memory, end the process.
TEST(SliceRebuildTest, EndsWithItsErrorOrRebuildsWhenTheAddressSpaceRunsOut)
{
    const uint64_t sliceSize = 256 << 10;  // 16 tiles a column: one for each thread
    TempDir dir;
    SmallSet small(dir, sliceSize, {600000, 400000}, {0, 1});
    small.Damage(1);
    small.Damage(3);
    RepairPlan plan;
    ASSERT_TRUE(SolveRepair({1, 3}, small.Exponents(), plan));
    const std::string outOfMemory = CFileException(CFileException::generic, ERROR_NOT_ENOUGH_MEMORY).ReportText();
    SliceRebuildLimits limits;
    limits.threads = 16;
    CPresized collected(2, static_cast<size_t>(sliceSize));
    enum Outcome { rebuilt, wrong, outOfMemoryText, otherError, thrown };
    bool threadAtFirst = true;
    const std::vector<Outcome> outcomes = AttemptsAsRoomComesBack<Outcome>(
        [&] {
            collected.Clear();
            Outcome outcome = thrown;
            try {
                SliceRebuildResult result = RebuildSlices(small.set, small.paths, plan, collected, limits);
                if (result.done)
                    outcome = result.AllProved() && collected.inOrder && collected.slices[0] == small.inputs[1] &&
                                      collected.slices[1] == small.inputs[3]
                                  ? rebuilt
                                  : wrong;
                else
                    outcome = result.error == outOfMemory ? outOfMemoryText : otherError;
            } catch (const std::bad_alloc&) {
            }
            return outcome;
        },
        [](Outcome outcome) { return outcome == rebuilt; }, &threadAtFirst);
    ASSERT_FALSE(outcomes.empty());
    for (size_t i = 0; i < outcomes.size(); ++i) {
        EXPECT_NE(wrong, outcomes[i]) << "attempt " << i;
        EXPECT_NE(otherError, outcomes[i]) << "attempt " << i;
    }
    EXPECT_FALSE(threadAtFirst) << "the first rebuild had room for its threads";
    EXPECT_EQ(rebuilt, outcomes.back());
}

}  // namespace
