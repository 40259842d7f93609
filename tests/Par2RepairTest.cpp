// The repair of a set in place: files lost, damaged or renamed made whole,
// the damaged ones kept aside; and with too little recovery, a damaged
// recovery slice or a proof that fails, every file left as it was.
#include "recovery/Par2Repair.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/Par2SmallSet.h"
#include "tests/TestFiles.h"

namespace {

std::map<std::string, std::vector<unsigned char>> Contents(const TempDir& dir)
{
    std::map<std::string, std::vector<unsigned char>> contents;
    for (const std::string& name : ListDirectory(dir.Path()))
        contents[name] = ReadFileBytes(dir / name);
    return contents;
}

std::vector<unsigned char> FileOf(const SmallSet& small, size_t file)
{
    std::vector<unsigned char> bytes;
    size_t first = 0;
    for (size_t f = 0; f < file; ++f)
        first += small.set.files[f].slices.size();
    for (size_t s = 0; s < small.set.files[file].slices.size(); ++s)
        bytes.insert(bytes.end(), small.inputs[first + s].begin(), small.inputs[first + s].end());
    bytes.resize(static_cast<size_t>(small.set.files[file].length));
    return bytes;
}

class CRefusingProof : public IRebuiltFileProof {
public:
    bool Prove(size_t, const std::string&, std::string* why) override
    {
        *why = "refused";
        return false;
    }
};

TEST(Par2RepairTest, RebuildsLostAndDamagedFilesKeepingTheDamageAside)
{
    TempDir dir;
    SmallSet small(dir, 1024, {3000, 4096, 2500}, {0, 1, 2, 3});
    small.Damage(4);  // p.1's second slice
    std::vector<unsigned char> damaged = ReadFileBytes(dir / "p.1");
    _wremove(Wide(dir / "p.2").c_str());
    WriteFileBytes(dir / "p.1.damaged", {1, 2, 3});  // taken: the next name is used
    Par2SetCheck check = CheckPar2Set(small.set, dir.Path(), 2);
    EXPECT_EQ((std::vector<uint32_t>{4, 7, 8, 9}), check.missing);
    ASSERT_TRUE(check.repairable);
    Par2RepairResult result = RepairPar2Set(check, nullptr);
    ASSERT_EQ(Par2RepairOutcome::repaired, result.outcome) << result.error;
    EXPECT_EQ((std::vector<size_t>{1, 2}), result.rebuilt);
    EXPECT_EQ(std::vector<std::string>{dir / "p.1.damaged-2"}, result.keptAside);
    for (size_t f = 0; f < 3; ++f)
        EXPECT_TRUE(ReadFileBytes(small.paths[f]) == FileOf(small, f)) << f;
    EXPECT_TRUE(ReadFileBytes(dir / "p.1.damaged-2") == damaged);
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3}), ReadFileBytes(dir / "p.1.damaged"));
    EXPECT_FALSE(FileExists(dir / "p.1.tarv-part"));
    EXPECT_EQ(Par2RepairOutcome::whole, RepairPar2Set(CheckPar2Set(small.set, dir.Path(), 1), nullptr).outcome);
}

TEST(Par2RepairTest, NamesBackAFileFoundUnderAnotherName)
{
    TempDir dir;
    SmallSet small(dir, 512, {2000, 1800}, {});
    ASSERT_EQ(0, _wrename(Wide(dir / "p.0").c_str(), Wide(dir / "moved").c_str()));
    Par2SetCheck check = CheckPar2Set(small.set, dir.Path(), 1);
    EXPECT_TRUE(check.missing.empty());
    EXPECT_EQ(dir / "moved", check.readFrom[0]);
    Par2RepairResult result = RepairPar2Set(check, nullptr);
    ASSERT_EQ(Par2RepairOutcome::repaired, result.outcome) << result.error;
    EXPECT_EQ(std::vector<size_t>{0}, result.renamedBack);
    EXPECT_TRUE(ReadFileBytes(dir / "p.0") == FileOf(small, 0));
    EXPECT_FALSE(FileExists(dir / "moved"));
}

// Whatever stops the repair leaves every file as it was, and no marked one.
TEST(Par2RepairTest, ChangesNothingWhenItCannotProveTheRepair)
{
    const struct {
        const char* what;
        std::vector<uint32_t> damaged;
        bool damageRecovery;
        bool refuse;
        Par2RepairOutcome outcome;
    } cases[] = {
        {"more damage than recovery", {0, 2, 5}, false, false, Par2RepairOutcome::notEnough},
        {"a damaged recovery slice", {0, 5}, true, false, Par2RepairOutcome::failed},
        {"a proof that fails", {0, 5}, false, true, Par2RepairOutcome::failed},
    };
    for (const auto& c : cases) {
        TempDir dir;
        SmallSet small(dir, 1024, {3000, 4096}, {0, 1});
        for (uint32_t index : c.damaged)
            small.Damage(index);
        if (c.damageRecovery) {
            std::vector<unsigned char> volume = ReadFileBytes(dir / "rec.bin");
            volume[7 + 100] ^= 1;
            WriteFileBytes(dir / "rec.bin", volume);
        }
        auto before = Contents(dir);
        Par2SetCheck check = CheckPar2Set(small.set, dir.Path(), 2);
        CRefusingProof refusing;
        Par2RepairResult result = RepairPar2Set(check, c.refuse ? &refusing : nullptr);
        EXPECT_EQ(c.outcome, result.outcome) << c.what << ": " << result.error;
        EXPECT_TRUE(before == Contents(dir)) << c.what;
        EXPECT_TRUE(result.rebuilt.empty()) << c.what;
    }
}

}  // namespace
