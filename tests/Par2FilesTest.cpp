// The PAR2 files beside a set: NAME.par2 and NAME.*.par2, as par2 finds
// them, and the sets among them that describe given pieces.
#include <gtest/gtest.h>

#include <algorithm>

#include "recovery/Par2FileHasher.h"
#include "recovery/Par2Files.h"
#include "recovery/Par2Writer.h"
#include "tests/TestFiles.h"

namespace {

std::vector<std::string> NamesOf(const std::vector<std::string>& paths)
{
    std::vector<std::string> names;
    for (const std::string& path : paths)
        names.push_back(path.substr(path.rfind('\\') + 1));
    return names;
}

// Writes the index and one volume of the files `names` in `dir` as NAME.
void WriteSet(const TempDir& dir, const std::string& name, const std::vector<std::string>& names)
{
    std::vector<Par2FileEntry> entries;
    for (const std::string& file : names) {
        Par2FileEntry entry;
        ASSERT_TRUE(HashPar2File(dir / file, file, 4096, &entry));
        entries.push_back(entry);
    }
    Par2Set set;
    std::string error;
    ASSERT_TRUE(MakePar2Set(4096, entries, &set, &error)) << error;
    Par2VolumeOptions options;
    options.recoveryCount = 1;
    std::vector<Par2Volume> volumes;
    ASSERT_TRUE(PlanPar2Volumes(name, options, &volumes));
    auto ones = [](uint32_t, uint64_t, unsigned char* buffer, uint32_t n) { std::fill(buffer, buffer + n, 1); };
    CPar2Writer(set).WriteAll(dir.Path(), name, volumes, ones);
}

}  // namespace

TEST(Par2Files, NameAndItsVolumes)
{
    TempDir dir;
    for (const char* name : {"a.vol1+2.par2", "a.par2", "a.vol0+1.par2", "A.VOL3+4.PAR2", "a..par2", "a.par2.bak",
                             "ab.par2", "ab.vol0+1.par2", "b.a.par2", "a.bin", "a.par", "xa.par2"})
        WriteFileText(dir / name, "x");
    ASSERT_TRUE(CreateDirectoryW(Wide(dir / "a.dir.par2").c_str(), nullptr));
    EXPECT_EQ((std::vector<std::string>{"a.par2", "A.VOL3+4.PAR2", "a..par2", "a.vol0+1.par2", "a.vol1+2.par2"}),
              NamesOf(Par2FilesNamed(dir.Path(), "a")));
    EXPECT_EQ((std::vector<std::string>{"ab.par2", "ab.vol0+1.par2"}), NamesOf(Par2FilesNamed(dir.Path(), "ab")));
    EXPECT_EQ((std::vector<std::string>{"A.VOL3+4.PAR2"}), NamesOf(Par2FilesNamed(dir.Path(), "a.VOL3+4")));
    EXPECT_TRUE(Par2FilesNamed(dir.Path(), "c").empty());
    EXPECT_TRUE(Par2FilesNamed(dir / "none", "a").empty());
}

// The sets that name a piece among their files, from PAR2 files named after
// a piece or a part of its name; a set of other files, and files under
// other names, are not taken.
TEST(Par2Files, SetsDescribingThePieces)
{
    TempDir dir;
    std::vector<std::string> pieces;
    for (int n = 1; n <= 3; ++n) {
        pieces.push_back(PieceName("movie.avi", n));
        WriteFileBytes(dir / pieces.back(), PseudoRandomBytes(n, 5000 * n));
    }
    WriteFileBytes(dir / "other.bin", PseudoRandomBytes(9, 7000));
    WriteSet(dir, "movie.avi", pieces);
    WriteSet(dir, "movie", {pieces[0]});
    WriteSet(dir, "movie.avi.002", {"other.bin"});
    WriteSet(dir, "elsewhere", pieces);

    std::vector<Par2ReadSet> sets = FindPar2SetsFor(dir.Path(), pieces);
    ASSERT_EQ(2u, sets.size());
    std::vector<std::vector<std::string>> sources;
    for (const Par2ReadSet& read : sets)
        sources.push_back(NamesOf(read.sources));
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"movie.avi.par2", "movie.avi.vol0+1.par2"},
                                                      {"movie.par2", "movie.vol0+1.par2"}}),
              sources);
    for (const Par2ReadSet& read : sets)
        EXPECT_TRUE(read.Complete());
    EXPECT_TRUE(FindPar2SetsFor(dir.Path(), {"other.bin"}).empty());
}
