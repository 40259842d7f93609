#include "recovery/SetProtection.h"

#include "recovery/Par2Reader.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Files on the disk protected, their PAR2 files read back.

namespace {

struct Source {
    std::string name;
    size_t length;
};

std::vector<ProtectedFile> WriteSources(const TempDir& dir, const std::vector<Source>& sources)
{
    std::vector<ProtectedFile> files;
    uint32_t seed = 1;
    for (const Source& source : sources) {
        WriteFileBytes(dir / source.name, PseudoRandomBytes(seed++, source.length));
        files.push_back({dir / source.name, source.name});
    }
    return files;
}

const std::function<bool()> kNeverStop = [] { return false; };

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(SetProtectionTest, WritesAnIndexAndVolumesThatReadBackAsTheSet)
{
    TempDir dir;
    std::vector<Source> sources = {{"a.bin.001", 30000}, {"a.bin.002", 30000}, {"a.bin.003", 1234}, {"a.bin.004", 0}};
    std::vector<ProtectedFile> files = WriteSources(dir, sources);
    ProtectionResult result =
        ProtectFiles(files, dir.Path(), "a.bin", {RecoveryRequest::Kind::percent, 10}, 512u << 20, kNeverStop);
    ASSERT_EQ(ProtectionResult::Outcome::written, result.outcome) << result.refusal;
    EXPECT_EQ(dir / "a.bin.par2", result.written[0]);

    // Nothing but the sources and what it says it wrote.
    std::vector<std::string> expected = {"a.bin.001", "a.bin.002", "a.bin.003", "a.bin.004"};
    for (const std::string& path : result.written)
        expected.push_back(path.substr(dir.Path().size() + 1));
    EXPECT_EQ(Sorted(expected), Sorted(ListDirectory(dir.Path())));

    CPar2Packets packets;
    for (const std::string& path : result.written)
        ASSERT_TRUE(packets.AddFile(path));
    std::vector<Par2ReadSet> sets = packets.Sets();
    ASSERT_EQ(1u, sets.size());
    const Par2Set& set = sets[0].set;
    EXPECT_TRUE(sets[0].Complete());
    EXPECT_EQ(result.plan.sliceSize, set.sliceSize);
    ASSERT_EQ(3u, set.files.size());  // the empty file left out
    for (const Par2FileEntry& file : set.files) {
        std::vector<unsigned char> bytes = ReadFileBytes(dir / file.name);
        EXPECT_EQ(bytes.size(), file.length);
        char hex[33];
        for (int i = 0; i < 16; ++i)
            snprintf(hex + 2 * i, 3, "%02x", file.md5.bytes[i]);
        EXPECT_EQ(Md5Hex(bytes), std::string(hex)) << file.name;
    }
    ASSERT_EQ(result.plan.recoverySlices, set.recovery.size());
    EXPECT_GE(result.plan.recoverySlices, 1u);

    // Exponent 0 multiplies every input slice by 1: the XOR of them all.
    std::vector<unsigned char> xorOfAll(static_cast<size_t>(set.sliceSize), 0);
    for (const Par2FileEntry& file : set.files) {
        std::vector<unsigned char> bytes = ReadFileBytes(dir / file.name);
        for (size_t i = 0; i < bytes.size(); ++i)
            xorOfAll[i % xorOfAll.size()] ^= bytes[i];
    }
    const Par2RecoverySlice& first = set.recovery[0];
    EXPECT_EQ(0u, first.exponent);
    std::vector<unsigned char> held = ReadFileBytes(first.path);
    ASSERT_GE(held.size(), first.dataOffset + set.sliceSize);
    EXPECT_TRUE(std::equal(xorOfAll.begin(), xorOfAll.end(), held.begin() + first.dataOffset));
}

TEST(SetProtectionTest, PassesWithinASmallBoundWriteTheSameFiles)
{
    TempDir one, many;
    std::vector<Source> sources = {{"b.001", 20000}, {"b.002", 20000}, {"b.003", 7777}};
    const RecoveryRequest request = {RecoveryRequest::Kind::files, 1};
    ProtectionResult whole =
        ProtectFiles(WriteSources(one, sources), one.Path(), "b", request, 512u << 20, kNeverStop);
    ASSERT_EQ(ProtectionResult::Outcome::written, whole.outcome) << whole.refusal;
    ASSERT_EQ(1u, whole.plan.passes);
    ProtectionResult parted = ProtectFiles(WriteSources(many, sources), many.Path(), "b", request,
                                           whole.plan.sliceSize * 3, kNeverStop);
    ASSERT_EQ(ProtectionResult::Outcome::written, parted.outcome) << parted.refusal;
    EXPECT_GT(parted.plan.passes, 2u);
    ASSERT_EQ(whole.written.size(), parted.written.size());
    for (size_t i = 0; i < whole.written.size(); ++i) {
        SCOPED_TRACE(whole.written[i]);
        EXPECT_EQ(whole.written[i].substr(one.Path().size()), parted.written[i].substr(many.Path().size()));
        EXPECT_TRUE(ReadFileBytes(whole.written[i]) == ReadFileBytes(parted.written[i]));
    }
}

TEST(SetProtectionTest, AStopOrARefusalLeavesNoPar2File)
{
    // Stopped at the first block, within the first pass, and in a later
    // pass (a bound of one slice: a pass per recovery slice).
    const int stopsAfter[] = {0, 1, 4, 9};
    for (int after : stopsAfter) {
        SCOPED_TRACE(after);
        TempDir dir;
        std::vector<ProtectedFile> files = WriteSources(dir, {{"c.001", 9u << 20}, {"c.002", 100}});
        int asked = 0;
        ProtectionResult result = ProtectFiles(files, dir.Path(), "c", {RecoveryRequest::Kind::percent, 5},
                                               40u << 10, [&] { return asked++ >= after; });
        EXPECT_EQ(ProtectionResult::Outcome::stopped, result.outcome);
        EXPECT_EQ(Sorted({"c.001", "c.002"}), Sorted(ListDirectory(dir.Path())));
    }
    TempDir dir;
    ProtectionResult refused = ProtectFiles(WriteSources(dir, {{"d.001", 0}}), dir.Path(), "d",
                                            {RecoveryRequest::Kind::percent, 10}, 512u << 20, kNeverStop);
    EXPECT_EQ(ProtectionResult::Outcome::refused, refused.outcome);
    EXPECT_FALSE(refused.refusal.empty());
    EXPECT_EQ(std::vector<std::string>{"d.001"}, ListDirectory(dir.Path()));
}
