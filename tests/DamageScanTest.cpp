// The damage finder: which slices of each file are good, with files cut
// short, grown, altered in a slice, the last slice short, or missing.
#include <gtest/gtest.h>

#include <new>

#include "recovery/DamageScan.h"
#include "recovery/Par2FileHasher.h"
#include "tests/AddressSpaceHog.h"
#include "tests/TestFiles.h"

namespace {

const uint64_t kSlice = 1000;

struct DamageCase {
    const char* what;
    size_t length;                // of the file when hashed
    long flipAt;                  // a byte altered there, or -1
    long newLength;               // the file cut or grown to this, or -1
    bool removed;
    std::vector<bool> good;       // expected
    bool whole;
};

TEST(DamageScanTest, FindsTheGoodSlicesOfEachFile)
{
    const DamageCase cases[] = {
        {"untouched", 3500, -1, -1, false, {true, true, true, true}, true},
        {"a byte of slice 1", 3500, 1999, -1, false, {true, false, true, true}, false},
        {"a byte of the short last slice", 3500, 3499, -1, false, {true, true, true, false}, false},
        {"cut inside slice 2", 3500, -1, 2500, false, {true, true, false, false}, false},
        {"cut at a slice's end", 3500, -1, 2000, false, {true, true, false, false}, false},
        {"grown by a byte", 3500, -1, 3501, false, {true, true, true, true}, false},
        {"missing", 3500, -1, -1, true, {false, false, false, false}, false},
        {"one slice exactly", 1000, 0, -1, false, {false}, false},
    };
    for (const DamageCase& c : cases) {
        TempDir dir;
        std::vector<unsigned char> bytes = PseudoRandomBytes(7, c.length);
        WriteFileBytes(dir / "f.001", bytes);
        Par2FileEntry entry;
        ASSERT_TRUE(HashPar2File(dir / "f.001", "f.001", kSlice, &entry));
        if (c.flipAt >= 0)
            bytes[static_cast<size_t>(c.flipAt)] ^= 0x40;
        if (c.newLength >= 0)
            bytes.resize(static_cast<size_t>(c.newLength), 0);
        WriteFileBytes(dir / "f.001", bytes);
        if (c.removed) {
            ASSERT_EQ(0, _wremove(Wide(dir / "f.001").c_str()));
        }
        Par2FileDamage damage = ScanPar2File(entry, kSlice, dir / "f.001");
        EXPECT_EQ(c.good, damage.good) << c.what;
        EXPECT_EQ(!c.removed, damage.found) << c.what;
        EXPECT_EQ(c.whole, damage.Whole(entry.length)) << c.what;
    }
}

// Several files on several threads: each file's slices in the set-wide
// numbering, whatever thread read it.
TEST(DamageScanTest, NumbersMissingSlicesAcrossFiles)
{
    TempDir dir;
    Par2Set set;
    set.sliceSize = kSlice;
    std::vector<std::string> paths;
    const size_t lengths[] = {2000, 1500, 3000, 999, 4000};
    for (size_t i = 0; i < 5; ++i) {
        std::string name = "f.00" + std::to_string(i + 1);
        std::vector<unsigned char> bytes = PseudoRandomBytes(static_cast<uint32_t>(i + 1), lengths[i]);
        WriteFileBytes(dir / name, bytes);
        Par2FileEntry entry;
        ASSERT_TRUE(HashPar2File(dir / name, name, kSlice, &entry));
        set.files.push_back(entry);
        paths.push_back(dir / name);
        if (i == 1 || i == 3) {
            bytes[lengths[i] - 1] ^= 1;  // the last slice of f.002 (index 3), the one of f.004 (index 7)
            WriteFileBytes(dir / name, bytes);
        }
    }
    _wremove(Wide(dir / "f.005").c_str());  // indexes 8 to 11
    for (unsigned threads : {1u, 3u, 8u}) {
        Par2Damage damage = ScanPar2Damage(set, paths, threads);
        EXPECT_EQ((std::vector<uint32_t>{3, 7, 8, 9, 10, 11}), damage.MissingSlices()) << threads;
        EXPECT_EQ(7u, damage.FirstSliceOf(3));
        EXPECT_FALSE(damage.Whole(set));
        EXPECT_FALSE(damage.files[4].found);
        EXPECT_TRUE(damage.files[2].Whole(set.files[2].length));
    }
}

// With the address space taken, the scan on 8 threads is run again and
// again as it is given back a block at a time: each time it throws
// std::bad_alloc or finds what a scan with room finds, on the threads that
// started; never does a thread that did not start, or one short of memory,
// end the process.
TEST(DamageScanTest, ThrowsOrFindsTheDamageWhenTheAddressSpaceRunsOut)
{
    const uint64_t slice = 256 << 10;  // each thread's read buffer
    TempDir dir;
    Par2Set set;
    set.sliceSize = slice;
    std::vector<std::string> paths;
    for (size_t i = 0; i < 8; ++i) {
        std::string name = "f.00" + std::to_string(i + 1);
        std::vector<unsigned char> bytes = PseudoRandomBytes(static_cast<uint32_t>(i + 1), 600000);
        WriteFileBytes(dir / name, bytes);
        Par2FileEntry entry;
        ASSERT_TRUE(HashPar2File(dir / name, name, slice, &entry));
        set.files.push_back(entry);
        paths.push_back(dir / name);
        if (i == 5) {
            bytes[300000] ^= 1;  // slice 1 of f.006, index 16
            WriteFileBytes(dir / name, bytes);
        }
    }
    const std::vector<uint32_t> expected = {16};
    ASSERT_EQ(expected, ScanPar2Damage(set, paths, 8).MissingSlices());
    enum Outcome { found, wrong, thrown };
    bool threadAtFirst = true;
    const std::vector<Outcome> outcomes = AttemptsAsRoomComesBack<Outcome>(
        [&] {
            Outcome outcome = thrown;
            try {
                outcome = ScanPar2Damage(set, paths, 8).MissingSlices() == expected ? found : wrong;
            } catch (const std::bad_alloc&) {
            }
            return outcome;
        },
        [](Outcome outcome) { return outcome == found; }, &threadAtFirst);
    ASSERT_FALSE(outcomes.empty());
    for (size_t i = 0; i < outcomes.size(); ++i)
        EXPECT_NE(wrong, outcomes[i]) << "attempt " << i;
    EXPECT_FALSE(threadAtFirst) << "the first scan had room for its threads";
    EXPECT_EQ(found, outcomes.back());
}

}  // namespace
