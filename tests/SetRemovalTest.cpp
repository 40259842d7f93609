// The removal of a set's files after a merge: only the files the set
// reader named as the set's own, only after a merge that proved the set
// joined whole, never the joined file under any name, and a removal that
// fails stops there, saying what went before it. Real sets written by the
// split, real merges, real files.
#include "engine/SetRemoval.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/SplitWorker.h"
#include "pieces/Sha256Digest.h"
#include "tests/ScriptedMergeHost.h"
#include "tests/ScriptedSplitHost.h"
#include "tests/TestFiles.h"

namespace {

std::string Sha256Hex(const std::vector<unsigned char>& bytes)
{
    CSha256Digest digest;
    digest.Init();
    digest.Update(bytes.data(), bytes.size());
    char hex[CSha256Digest::kHexSize];
    digest.FinalHex(hex);
    return hex;
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// "set\\a.bin.001" to ".003", the descriptor and a.bin.sha256 as the split
// writes them, beside a piece past the set, a file of the user's and a
// SHA256SUMS that lists a piece and that file: none of those three is the
// set's own.
class WrittenSet {
public:
    WrittenSet() : source(PatternBytes(2500, 9))
    {
        WriteFileBytes(dir / "a.bin", source);
        CreateDirectoryW(Wide(dir / "set").c_str(), nullptr);
        CreateDirectoryW(Wide(dir / "out").c_str(), nullptr);
        ScriptedSplitHost split(dir / "a.bin", dir / "set", 1000);
        split.sourceDigest = true;
        EXPECT_EQ(SplitOutcome::completed, RunSplit(split).outcome);
        WriteFileText(dir / "set\\a.bin.004", "not of the set");
        WriteFileText(dir / "set\\notes.txt", "the user's");
        std::vector<unsigned char> first(source.begin(), source.begin() + 1000);
        WriteFileText(dir / "set\\SHA256SUMS", Sha256Hex(first) + "  a.bin.001\n" +
                                                   Sha256Hex(ReadFileBytes(dir / "set\\notes.txt")) + "  notes.txt\n");
    }

    std::string Set(const std::string& name) const { return dir / ("set\\" + name); }

    PieceSet Find(const std::string& given) const
    {
        PieceSet set;
        std::string problem;
        EXPECT_EQ(SetStatus::ok, FindPieceSet(given, &set, &problem)) << problem;
        return set;
    }

    // A merge of the set from `first` into "out", as the console runs one.
    MergeResult Merge(const PieceSet& set, int first, int count,
                      std::function<void(ScriptedMergeHost&)> prepare = nullptr) const
    {
        ScriptedMergeHost host(set.PiecePath(first), std::to_string(count), dir / "out");
        host.set = set;
        host.useSet = true;
        if (prepare)
            prepare(host);
        return RunMerge(host);
    }

    TempDir dir;
    std::vector<unsigned char> source;
};

class SetRemovalTest : public ::testing::Test, public WrittenSet {};

TEST_F(SetRemovalTest, AfterAProvedJoinTheSetsOwnFilesGoAndNothingElse)
{
    PieceSet set = Find(Set("a.bin.tarv.ini"));
    SetFiles files = FilesOfSet(set);
    EXPECT_EQ((std::vector<std::string>{Set("a.bin.001"), Set("a.bin.002"), Set("a.bin.003"), Set("a.bin.sha256"),
                                        Set("a.bin.tarv.ini")}),
              files.InRemovalOrder());
    EXPECT_EQ("3 piece(s), 1 check file(s) and the descriptor", files.Describe(5));
    EXPECT_EQ("3 piece(s) and 1 check file(s)", files.Describe(4));
    EXPECT_EQ("2 piece(s)", files.Describe(2));
    EXPECT_EQ("no file", files.Describe(0));

    MergeResult result = Merge(set, 1, 3);
    ASSERT_EQ(MergeOutcome::completed, result.outcome);
    EXPECT_TRUE(result.checks.wholeChecked);
    EXPECT_EQ("", WhyPiecesStay(result, set, dir / "out\\a.bin"));
    SetRemoval removal = RemoveSetFiles(files.InRemovalOrder(), dir / "out\\a.bin");
    EXPECT_EQ("", removal.refusal);
    EXPECT_EQ("", removal.failedFile);
    EXPECT_EQ(5u, removal.removed);
    EXPECT_EQ(Sorted({"SHA256SUMS", "a.bin.004", "notes.txt"}), Sorted(ListDirectory(dir / "set")));
    EXPECT_EQ(source, ReadFileBytes(dir / "out\\a.bin"));
}

// Each way a merge leaves something unproved keeps every file, and says why.
TEST(SetRemoval, AnythingUncheckedOrFailedKeepsThePieces)
{
    const struct {
        const char* what;
        std::function<void(WrittenSet&)> change;  // to the set's files before it is read
        std::string given;             // what the set is read from
        int first, count;
        std::function<void(ScriptedMergeHost&)> prepare;
        std::function<void(PieceSet&)> afterReading;
        std::string why;
    } cases[] = {
        {"a damaged piece", [](WrittenSet& w) {
             std::vector<unsigned char> changed = ReadFileBytes(w.Set("a.bin.002"));
             changed[7] ^= 1;
             WriteFileBytes(w.Set("a.bin.002"), changed);
         }, "a.bin.tarv.ini", 1, 3, nullptr,
         nullptr, "1 piece(s) failed their check"},
        {"a wrong digest of the joined file",
         [](WrittenSet& w) { WriteFileText(w.Set("a.bin.sha256"), Sha256Hex({1}) + " *a.bin\n"); }, "a.bin.tarv.ini", 1, 3, nullptr,
         nullptr, "the joined file's digest failed"},
        {"appended to a file that held data", [](WrittenSet& w) { WriteFileText(w.dir / "out\\a.bin", "old"); }, "a.bin.tarv.ini", 1, 3,
         [](ScriptedMergeHost& host) { host.fileExistsAnswers.push_back(IMergeHost::FileExistsAnswer::append); },
         nullptr, "the joined file's digest was not checked"},
        {"appended, without a digest of the joined file",
         [](WrittenSet& w) {
             WriteFileText(w.dir / "out\\a.bin", "old");
             DeleteFileW(Wide(w.Set("a.bin.sha256")).c_str());
         },
         "a.bin.tarv.ini", 1, 3,
         [](ScriptedMergeHost& host) { host.fileExistsAnswers.push_back(IMergeHost::FileExistsAnswer::append); },
         nullptr, "<output> has 2503 bytes, the set 2500"},
        {"part of the set", nullptr, "a.bin.tarv.ini", 2, 2, nullptr, nullptr, "only part of the set was joined"},
        {"nothing checked, as --no-check asks", nullptr, "a.bin.tarv.ini", 1, 3, nullptr,
         [](PieceSet& set) { set.digests = CSetDigests(); }, "nothing was checked"},
        {"a stop", nullptr, "a.bin.tarv.ini", 1, 3, [](ScriptedMergeHost& host) { host.stopAtLogLines = 1; },
         nullptr, "the merge did not end whole"},
        // Without the descriptor, the check files alone name the pieces:
        // one that neither names is proved only by the joined file's digest.
        {"a piece with no digest of its own",
         [](WrittenSet& w) {
             DeleteFileW(Wide(w.Set("a.bin.tarv.ini")).c_str());
             DeleteFileW(Wide(w.Set("a.bin.004")).c_str());
             WriteFileText(w.Set("a.bin.md5"), Md5Hex(w.source.data(), 1000) + " *a.bin.001\n" +
                                                   Md5Hex(w.source.data() + 2000, 500) + " *a.bin.003\n");
         },
         "a.bin.001", 1, 3, nullptr, nullptr, "1 piece(s) have no digest of their own"},
        {"a line that gives no digest",
         [](WrittenSet& w) { WriteFileText(w.Set("a.bin.sha1"), "notadigest01  a.bin.002\n"); }, "a.bin.tarv.ini", 1,
         3, nullptr, nullptr, "<set>\\a.bin.sha1 line 1 names the set but gives no digest that can be checked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WrittenSet written;
        if (c.change)
            c.change(written);
        std::vector<std::string> files = Sorted(ListDirectory(written.dir / "set"));
        PieceSet set = written.Find(written.Set(c.given));
        if (c.afterReading)
            c.afterReading(set);
        MergeResult result = written.Merge(set, c.first, c.count, c.prepare);
        std::string why = c.why;
        for (const auto& key : {std::make_pair(std::string("<output>"), written.dir / "out\\a.bin"),
                                std::make_pair(std::string("<set>"), written.dir / "set")})
            if (why.find(key.first) != std::string::npos)
                why.replace(why.find(key.first), key.first.size(), key.second);
        EXPECT_EQ(why, WhyPiecesStay(result, set, written.dir / "out\\a.bin"));
        EXPECT_EQ(files, Sorted(ListDirectory(written.dir / "set")));
    }
}

// The joined file is never removed as one of the set's: not when it took a
// check file's place, not under another name.
TEST_F(SetRemovalTest, NothingGoesWhenAFileOfTheSetIsTheJoinedFile)
{
    PieceSet set = Find(Set("a.bin.tarv.ini"));
    ASSERT_EQ(MergeOutcome::completed, Merge(set, 1, 3).outcome);
    const std::string output = dir / "out\\a.bin";
    ASSERT_TRUE(CreateHardLinkW(Wide(Set("a.bin.sha1")).c_str(), Wide(output).c_str(), nullptr));
    std::vector<std::string> upper = FilesOfSet(set).InRemovalOrder();
    upper.insert(upper.begin() + 1, dir / "OUT\\A.BIN");
    std::vector<std::string> linked = FilesOfSet(set).InRemovalOrder();
    linked.insert(linked.begin() + 1, Set("a.bin.sha1"));
    const struct {
        const char* what;
        std::vector<std::string> files;
        std::string why;
    } cases[] = {
        {"its own path, in other letters", upper, dir / "OUT\\A.BIN" + " is the joined file itself"},
        {"a hard link of it", linked, Set("a.bin.sha1") + " is the joined file " + output + " under another name"},
    };
    const std::vector<std::string> there = Sorted(ListDirectory(dir / "set"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetRemoval removal = RemoveSetFiles(c.files, output);
        EXPECT_EQ(c.why, removal.refusal);
        EXPECT_EQ(0u, removal.removed);
        EXPECT_EQ(there, Sorted(ListDirectory(dir / "set")));
        EXPECT_EQ(source, ReadFileBytes(output));
    }
}

// A source named as a check file is: its joined file, merged beside the
// pieces, takes the place of the check file that named them, which the
// set reader had read as the set's own.
TEST_F(SetRemovalTest, AJoinedFileInTheCheckFilesPlaceStays)
{
    WriteFileBytes(dir / "SHA256SUMS", source);
    ScriptedSplitHost split(dir / "SHA256SUMS", dir / "out", 1000);
    ASSERT_EQ(SplitOutcome::completed, RunSplit(split).outcome);
    std::string sums;
    for (int n = 1; n <= 3; ++n)
        sums += Sha256Hex(ReadFileBytes(dir / ("out\\" + PieceName("SHA256SUMS", n)))) + "  " +
                PieceName("SHA256SUMS", n) + "\n";
    WriteFileText(dir / "out\\SHA256SUMS", sums);
    PieceSet set = Find(dir / "out\\SHA256SUMS.tarv.ini");
    ASSERT_EQ(std::vector<std::string>{dir / "out\\SHA256SUMS"}, set.ownDigestFiles);

    ScriptedMergeHost host(set.PiecePath(1), "3", dir / "out");
    host.set = set;
    host.useSet = true;
    host.fileExistsAnswers.push_back(IMergeHost::FileExistsAnswer::overwrite);
    MergeResult result = RunMerge(host);
    ASSERT_EQ(MergeOutcome::completed, result.outcome);
    const std::string output = dir / "out\\SHA256SUMS";
    EXPECT_EQ("", WhyPiecesStay(result, set, output));
    SetRemoval removal = RemoveSetFiles(FilesOfSet(set).InRemovalOrder(), output);
    EXPECT_EQ(output + " is the joined file itself", removal.refusal);
    EXPECT_EQ(0u, removal.removed);
    EXPECT_EQ(source, ReadFileBytes(output));
    EXPECT_EQ(5u, ListDirectory(dir / "out").size());
}

// A file that cannot be removed ends the removal: those before it are
// gone, it and those after it stay. One that is gone already counts as
// removed.
TEST_F(SetRemovalTest, ARemovalThatFailsStopsThere)
{
    PieceSet set = Find(Set("a.bin.tarv.ini"));
    ASSERT_EQ(MergeOutcome::completed, Merge(set, 1, 3).outcome);
    DeleteFileW(Wide(Set("a.bin.001")).c_str());
    HANDLE held = CreateFileW(Wide(Set("a.bin.003")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    SetRemoval removal = RemoveSetFiles(FilesOfSet(set).InRemovalOrder(), dir / "out\\a.bin");
    CloseHandle(held);
    EXPECT_EQ("", removal.refusal);
    EXPECT_EQ(2u, removal.removed);
    EXPECT_EQ(Set("a.bin.003"), removal.failedFile);
    EXPECT_EQ(ERROR_SHARING_VIOLATION, removal.osError);
    EXPECT_EQ(Sorted({"SHA256SUMS", "a.bin.003", "a.bin.004", "a.bin.sha256", "a.bin.tarv.ini", "notes.txt"}),
              Sorted(ListDirectory(dir / "set")));
}

}  // namespace
