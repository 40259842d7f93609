// A split that writes recovery files in its own read of the source, driven
// through a scripted host on real files: the PAR2 files read back as the
// set of its pieces, with one lane and with several; a stop and a refusal
// leave none; earlier PAR2 files of the name go before the first piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/SplitWorker.h"
#include "recovery/Par2Reader.h"
#include "tests/LaneLimit.h"
#include "tests/ScriptedSplitHost.h"
#include "tests/TestFiles.h"

namespace {

class RecoverySplitHost : public ScriptedSplitHost {
public:
    RecoverySplitHost(const std::string& source, const std::string& dest, uint32_t size, RecoveryRequest asked)
        : ScriptedSplitHost(source, dest, size), request(asked) {}
    bool WritesRecovery(RecoveryRequest* asked) override
    {
        *asked = request;
        return true;
    }
    // Also asks to stop once every byte is read: while the last piece is
    // listed or the recovery files are written.
    bool IsStopRequested() override
    {
        bool allRead = !bytes.empty() && bytes.back().first == bytes.back().second;
        return ScriptedSplitHost::IsStopRequested() || (stopOnceRead && allRead);
    }
    RecoveryRequest request;
    bool stopOnceRead = false;
};

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

std::string Hex(const Par2Id& id)
{
    char text[33];
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02x", id.bytes[i]);
    return text;
}

}  // namespace

TEST(SplitRecoveryTest, ThePar2FilesDescribeThePiecesWithOneLaneOrMore)
{
    for (int lanes : {1, 4}) {
        SCOPED_TRACE(lanes);
        LaneLimit limit(lanes);
        TempDir dir;
        std::vector<unsigned char> bytes = PseudoRandomBytes(5, 3000000);
        WriteFileBytes(dir / "a.bin", bytes);
        ScratchDir out(dir.Path(), "\\out");
        RecoverySplitHost host(dir / "a.bin", out.Path(), 700000, {RecoveryRequest::Kind::percent, 10});
        SplitResult result = RunSplit(host);
        ASSERT_EQ(SplitOutcome::completed, result.outcome);
        ASSERT_FALSE(result.recoveryFiles.empty());
        EXPECT_EQ(out.Path() + "\\a.bin.par2", result.recoveryFiles[0]);

        std::vector<std::string> expected = {"a.bin.001", "a.bin.002", "a.bin.003", "a.bin.004", "a.bin.005",
                                             "a.bin.tarv.ini"};
        CPar2Packets packets;
        for (const std::string& path : result.recoveryFiles) {
            expected.push_back(path.substr(out.Path().size() + 1));
            ASSERT_TRUE(packets.AddFile(path));
        }
        EXPECT_EQ(Sorted(expected), Sorted(ListDirectory(out.Path())));
        std::vector<Par2ReadSet> sets = packets.Sets();
        ASSERT_EQ(1u, sets.size());
        const Par2Set& set = sets[0].set;
        EXPECT_TRUE(sets[0].Complete());
        EXPECT_EQ(result.recoveryPlan.sliceSize, set.sliceSize);
        EXPECT_EQ(result.recoveryPlan.recoverySlices, set.recovery.size());
        ASSERT_EQ(5u, set.files.size());
        std::vector<unsigned char> xorOfAll(static_cast<size_t>(set.sliceSize), 0);
        for (const Par2FileEntry& file : set.files) {
            std::vector<unsigned char> piece = ReadFileBytes(out.Path() + "\\" + file.name);
            EXPECT_EQ(piece.size(), file.length) << file.name;
            EXPECT_EQ(Md5Hex(piece), Hex(file.md5)) << file.name;
            EXPECT_EQ((piece.size() + set.sliceSize - 1) / set.sliceSize, file.slices.size());
            for (size_t i = 0; i < piece.size(); ++i)
                xorOfAll[i % xorOfAll.size()] ^= piece[i];
        }
        // Exponent 0 multiplies every input slice by 1.
        ASSERT_EQ(0u, set.recovery[0].exponent);
        std::vector<unsigned char> held = ReadFileBytes(set.recovery[0].path);
        EXPECT_TRUE(std::equal(xorOfAll.begin(), xorOfAll.end(), held.begin() + set.recovery[0].dataOffset));
    }
}

TEST(SplitRecoveryTest, AStopOrARefusalLeavesNoPar2File)
{
    TempDir dir;
    WriteFileBytes(dir / "a.bin", PseudoRandomBytes(6, 3000000));
    WriteFileBytes(dir / "empty.bin", {});
    ScratchDir out(dir.Path(), "\\out");
    // 0: once every byte is read.
    for (int stopAt : {1, 3, 0}) {
        SCOPED_TRACE(stopAt);
        RecoverySplitHost host(dir / "a.bin", out.Path(), 700000, {RecoveryRequest::Kind::files, 1});
        host.stopAtProgress = stopAt;
        host.stopOnceRead = stopAt == 0;
        SplitResult result = RunSplit(host);
        EXPECT_EQ(SplitOutcome::stopped, result.outcome);
        EXPECT_TRUE(result.recoveryFiles.empty());
        for (const std::string& name : ListDirectory(out.Path()))
            EXPECT_EQ(std::string::npos, name.find("par2")) << name;
    }
    // Nothing of an empty source to protect: refused before anything is written.
    RecoverySplitHost empty(dir / "empty.bin", out.Path(), 700000, {RecoveryRequest::Kind::percent, 10});
    EXPECT_EQ(SplitOutcome::refused, RunSplit(empty).outcome);
    ASSERT_EQ(1u, empty.boxes.size());
    for (const std::string& name : ListDirectory(out.Path()))
        EXPECT_EQ(std::string::npos, name.find("empty")) << name;
}

TEST(SplitRecoveryTest, EarlierPar2FilesOfTheNameGoBeforeTheFirstPiece)
{
    TempDir dir;
    WriteFileBytes(dir / "a.bin", PseudoRandomBytes(7, 100000));
    ScratchDir out(dir.Path(), "\\out");
    const std::vector<std::string> earlier = {"a.bin.par2", "a.bin.vol00+99.par2", "a.bin.vol7+1.par2.tarv-part",
                                              "a.bin.par2.tarv-part"};
    const std::vector<std::string> others = {"a.par2", "b.bin.par2", "a.bin.notes.txt"};
    for (const std::string& name : earlier)
        WriteFileText(out.Path() + "\\" + name, "earlier");
    for (const std::string& name : others)
        WriteFileText(out.Path() + "\\" + name, "other");
    RecoverySplitHost host(dir / "a.bin", out.Path(), 40000, {RecoveryRequest::Kind::files, 1});
    SplitResult result = RunSplit(host);
    ASSERT_EQ(SplitOutcome::completed, result.outcome);
    std::vector<std::string> expected = {"a.bin.001", "a.bin.002", "a.bin.003", "a.bin.tarv.ini"};
    expected.insert(expected.end(), others.begin(), others.end());
    for (const std::string& path : result.recoveryFiles)
        expected.push_back(path.substr(out.Path().size() + 1));
    EXPECT_EQ(Sorted(expected), Sorted(ListDirectory(out.Path())));
    EXPECT_NE("earlier", ReadFileText(out.Path() + "\\a.bin.par2"));
}
