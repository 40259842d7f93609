// The set reader: a set found from its descriptor, any of its pieces or a
// check file beside it, in any naming, with what its digests name, what
// is missing, what is extra and what contradicts.
#include "pieces/PieceSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recovery/Par2FileHasher.h"
#include "recovery/Par2Writer.h"
#include "tests/TestFiles.h"

namespace {

const std::string kHex1 = "0123456789abcdef0123456789abcdef";
const std::string kHex2 = "fedcba9876543210fedcba9876543210";
const std::string kHex3 = "00112233445566778899aabbccddeeff";
const std::string kSha = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

TEST(PieceSet, APiecePathEndsInANumber)
{
    const struct {
        const char* path;
        bool piece;
    } cases[] = {
        {"D:\\p\\movie.avi.001", true}, {"movie.avi.1000", true}, {"D:\\p\\成功.avi.7", true},
        {"D:\\p\\movie.avi.tarv.ini", false}, {"D:\\p\\movie.avi", false}, {"D:\\p\\movie.avi.", false},
        {"D:\\p.001\\movie", false}, {"movie.avi.00a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.piece, IsPiecePath(c.path)) << c.path;
}

TEST(PieceSet, TheDescriptorBesideAPiece)
{
    TempDir dir;
    WriteFileText(dir / "かな.bin.002", "x");
    std::string descriptor = "stale";
    EXPECT_FALSE(DescriptorBeside(dir / "かな.bin.002", &descriptor));
    EXPECT_EQ("", descriptor);
    WriteFileText(dir / "かな.bin.tarv.ini", "かな.bin.001\r\n3\r\n\r\n");
    ASSERT_TRUE(DescriptorBeside(dir / "かな.bin.002", &descriptor));
    EXPECT_EQ(dir / "かな.bin.tarv.ini", descriptor);
}

TEST(PieceSet, SuffixesOfAWidth)
{
    EXPECT_EQ(".001", PieceSuffix(1));
    EXPECT_EQ(".1000", PieceSuffix(1000));
    EXPECT_EQ(".00", PieceSuffix(0, 2));
    EXPECT_EQ(".000042", PieceSuffix(42, 6));
    const struct {
        const char* ext;
        int width;
        bool of;
    } cases[] = {
        {".001", 3, true}, {".1000", 3, true}, {".1000", 4, true}, {".01", 3, false},
        {".0001", 3, false}, {".0001", 4, true}, {".5", 1, true}, {".5", 2, false}, {".", 1, false},
        {".12345678901", 3, false},  // beyond what a number of the program holds
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.of, IsSuffixOfWidth(c.ext, c.width)) << c.ext << " " << c.width;
}

// A directory of pieces (one byte each) and check files, by name.
struct Layout {
    std::vector<std::string> pieces;
    std::vector<std::pair<std::string, std::string>> files;  // name, text
};

void Make(const TempDir& dir, const Layout& layout)
{
    for (const std::string& piece : layout.pieces)
        WriteFileText(dir / piece, "x");
    for (const auto& file : layout.files)
        WriteFileText(dir / file.first, file.second);
}

std::string Named(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

TEST(PieceSet, SetsWithoutADescriptor)
{
    const std::string md5_5 = kHex1 + "  big.bin.001\n" + kHex1 + "  big.bin.002\n" + kHex1 + "  big.bin.003\n" +
                              kHex1 + "  big.bin.004\n" + kHex1 + "  big.bin.005\n";
    std::string md5_1000, gnuNames;
    for (uint32_t n = 1; n <= 1000; ++n)
        md5_1000 += kHex1 + "  big.bin" + PieceSuffix(n) + "\n";
    // GNU split without -a: .00 to .89, then .9000 on.
    for (uint32_t n = 0; n < 95; ++n)
        gnuNames += kHex1 + "  big.bin" + PieceSuffix(n, kGnuWideningNames) + "\n";
    const struct {
        const char* what;
        Layout layout;
        const char* given;
        int width, first, count;
        bool countKnown;
        int missing;
        std::string extra;  // names, each followed by a blank
    } cases[] = {
        {"all five named, given the second",
         {{"big.bin.001", "big.bin.002", "big.bin.003", "big.bin.004", "big.bin.005"}, {{"big.bin.md5", md5_5}}},
         "big.bin.002", 3, 1, 5, true, 0, ""},
        {"the middle piece gone",
         {{"big.bin.001", "big.bin.002", "big.bin.004", "big.bin.005"}, {{"big.bin.md5", md5_5}}},
         "big.bin.001", 3, 1, 5, true, 1, ""},
        {"the last piece gone: the digests still name it",
         {{"big.bin.001", "big.bin.002", "big.bin.003", "big.bin.004"}, {{"big.bin.md5", md5_5}}},
         "big.bin.004", 3, 1, 5, true, 1, ""},
        {"a piece after the named ones",
         {{"big.bin.001", "big.bin.002", "big.bin.003", "big.bin.004", "big.bin.005", "big.bin.006"},
          {{"big.bin.md5", md5_5}}},
         "big.bin.001", 3, 1, 5, true, 0, "big.bin.006 "},
        {"GNU split's numbering from 0, no digests",
         {{"big.bin.000", "big.bin.001", "big.bin.002"}, {}}, "big.bin.001", 3, 0, 3, false, 0, ""},
        {"no digests: a hole in the middle is missing, the end is what is on the disk",
         {{"big.bin.001", "big.bin.003"}, {}}, "big.bin.003", 3, 1, 3, false, 1, ""},
        {"two digits, from 0",
         {{"big.bin.00", "big.bin.01", "big.bin.02"}, {}}, "big.bin.00", 2, 0, 3, false, 0, ""},
        {"four digits, from 0",
         {{"big.bin.0000", "big.bin.0001", "big.bin.0003"}, {}}, "big.bin.0003", 4, 0, 4, false, 1, ""},
        {"Tarvell's numbers past 999 keep width 3",
         {{"big.bin.001", "big.bin.999", "big.bin.1000"}, {{"big.bin.md5", md5_1000}}}, "big.bin.1000", 3, 1, 1000,
         true, 997, ""},
        {"GNU split's names past .89",
         {{"big.bin.00", "big.bin.89", "big.bin.9000", "big.bin.9004"}, {{"big.bin.md5", gnuNames}}},
         "big.bin.9000", kGnuWideningNames, 0, 95, true, 91, ""},
        {"a line cut short still names its piece: the set reaches that far",
         {{"big.bin.001", "big.bin.002"},
          {{"SHA256SUMS", kSha + "  big.bin.001\n" + kSha + "  big.bin.002\n" + kSha.substr(1) + "  big.bin.003\n"}}},
         "big.bin.001", 3, 1, 3, true, 1, ""},
        {"lines of another folder are not of the set",
         {{"big.bin.001", "big.bin.002"},
          {{"big.bin.md5", kHex1 + "  big.bin.001\n" + kHex1 + "  ./big.bin.002\n" + kHex1 + "  old/big.bin.003\n"}}},
         "big.bin.001", 3, 1, 2, true, 0, ""},
        {"other namings of the same name are not of the set",
         {{"big.bin.001", "big.bin.002", "big.bin.01", "big.bin.0003"}, {}}, "big.bin.001", 3, 1, 2, false, 0,
         ""},
        {"a check file without a line for the first piece",
         {{"big.bin.001", "big.bin.002", "big.bin.003"},
          {{"sums.md5", kHex1 + " *big.bin.002\n" + kHex1 + " *big.bin.003\n"}}},
         "big.bin.003", 3, 1, 3, true, 0, ""},
        {"given the check file",
         {{"big.bin.000", "big.bin.001"},
          {{"SHA256SUMS", kSha + "  big.bin.000\n" + kSha + "  big.bin.001\n" + kSha + "  other.iso\n"}}},
         "SHA256SUMS", 3, 0, 2, true, 0, ""},
        {"given a check file of the whole file, pieces beside it",
         {{"big.bin.001", "big.bin.002"}, {{"big.bin.sha256", kSha + "  big.bin\n"}}}, "big.bin.sha256", 3, 1, 2,
         false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Make(dir, c.layout);
        PieceSet set;
        std::string problem;
        ASSERT_EQ(SetStatus::ok, FindPieceSet(dir / c.given, &set, &problem)) << problem;
        EXPECT_EQ("", set.descriptor);
        EXPECT_EQ(dir / "big.bin", set.prefix);
        EXPECT_EQ("big.bin", set.baseName);
        EXPECT_EQ(c.width, set.width);
        EXPECT_EQ(c.first, set.first);
        EXPECT_EQ(c.count, set.count);
        EXPECT_EQ(c.countKnown, set.countKnown);
        EXPECT_EQ(c.missing, set.MissingCount());
        std::vector<std::string> extra;
        for (const std::string& path : set.extra)
            extra.push_back(NamePart(path));
        EXPECT_EQ(c.extra, Named(extra));
        EXPECT_TRUE(set.digests.Contradictions().empty());
    }
}

TEST(PieceSet, DigestsByPieceNumberFromEveryCheckFile)
{
    TempDir dir;
    Make(dir, {{"big.bin.001", "big.bin.002", "big.bin.003"},
               {
                   // Out of order, in binary mode and as --tag writes it.
                   {"big.bin.md5", kHex2 + " *big.bin.002\n" + kHex1 + " *big.bin.001\nMD5 (big.bin.003) = " + kHex3 +
                                       "\n"},
                   // The same digest again is no contradiction.
                   {"MD5SUMS", "\xEF\xBB\xBF" + kHex2 + "  big.bin.002\r\n"},
                   {"SHA256SUMS", kSha + "  big.bin.003\n" + kSha + "  big.bin\n"},
                   {"unrelated.md5", kHex3 + "  other.bin.001\n"},
               }});
    PieceSet set;
    std::string problem;
    ASSERT_EQ(SetStatus::ok, FindPieceSet(dir / "big.bin.001", &set, &problem)) << problem;
    EXPECT_EQ(3, set.count);
    EXPECT_TRUE(set.digests.Contradictions().empty());
    EXPECT_EQ((std::vector<std::string>{dir / "MD5SUMS", dir / "SHA256SUMS", dir / "big.bin.md5"}), set.digestFiles);
    const struct {
        int number;
        std::vector<std::string> hexes;
    } expected[] = {{1, {kHex1}}, {2, {kHex2}}, {3, {kSha, kHex3}}};
    for (const auto& e : expected) {
        const std::vector<ExpectedDigest>* digests = set.digests.ForPiece(e.number);
        ASSERT_NE(nullptr, digests) << e.number;
        std::vector<std::string> hexes;
        for (const ExpectedDigest& digest : *digests)
            hexes.push_back(digest.hex);
        EXPECT_EQ(e.hexes, hexes) << e.number;
    }
    ASSERT_EQ(1u, set.digests.ForWholeFile().size());
    EXPECT_EQ(DigestKind::sha256, set.digests.ForWholeFile()[0].kind);
    EXPECT_EQ(dir / "SHA256SUMS" + " line 2", set.digests.ForWholeFile()[0].origin);
}

// A check file is the set's own when every digest line in it names one of
// the set's pieces or its joined file; one that also lists another file,
// or a file of another folder, serves the set but is not its alone.
TEST(PieceSet, TheSetsOwnCheckFilesNameNothingElse)
{
    const struct {
        const char* name;
        std::string text;
        bool own;
    } files[] = {
        {"big.bin.md5", kHex1 + " *big.bin.001\n# made by hand\n\nMD5 (big.bin.002) = " + kHex2 + "\n", true},
        {"big.bin.sha256", kSha + " *big.bin\n", true},
        {"big.bin.sha1", "notadigest01  big.bin.003\n", true},  // names a piece, with no digest
        {"MD5SUMS", kHex1 + "  ./big.bin.001\n" + kHex3 + "  other.bin\n", false},
        {"SHA256SUMS", kSha + "  ./big.bin\n" + kSha + "  old/big.bin\n", false},
        {"SHA512SUMS", "", false},  // names nothing: not even a check file of the set
    };
    TempDir dir;
    Layout layout = {{"big.bin.001", "big.bin.002", "big.bin.003"}, {}};
    for (const auto& file : files)
        layout.files.push_back({file.name, file.text});
    Make(dir, layout);
    std::vector<std::string> own;
    for (const auto& file : files)
        if (file.own)
            own.push_back(dir / file.name);
    std::sort(own.begin(), own.end());
    for (const char* given : {"big.bin.002", "big.bin.sha256"}) {
        PieceSet set;
        std::string problem;
        ASSERT_EQ(SetStatus::ok, FindPieceSet(dir / given, &set, &problem)) << problem;
        EXPECT_EQ(own, set.ownDigestFiles) << given;
        EXPECT_EQ(5u, set.digestFiles.size()) << given;
        EXPECT_TRUE(set.recoveryFiles.empty());
    }
}

TEST(PieceSet, TwoDigestsForOnePieceAreAContradictionNamingBothLines)
{
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string first, second;  // the lines named
    } cases[] = {
        {"within one file", {{"big.bin.md5", kHex1 + "  big.bin.001\n" + kHex2 + "  big.bin.001\n"}},
         "big.bin.md5 line 1", "big.bin.md5 line 2"},
        {"in two files", {{"MD5SUMS", kHex1 + "  big.bin.001\n"}, {"big.bin.md5", "\n" + kHex2 + "  big.bin.001\n"}},
         "MD5SUMS line 1", "big.bin.md5 line 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Make(dir, {{"big.bin.001"}, c.files});
        PieceSet set;
        std::string problem;
        ASSERT_EQ(SetStatus::ok, FindPieceSet(dir / "big.bin.001", &set, &problem)) << problem;
        ASSERT_EQ(1u, set.digests.Contradictions().size());
        const std::string& line = set.digests.Contradictions()[0];
        EXPECT_NE(std::string::npos, line.find(dir / c.first)) << line;
        EXPECT_NE(std::string::npos, line.find(dir / c.second)) << line;
        EXPECT_NE(std::string::npos, line.find(kHex1)) << line;
        EXPECT_NE(std::string::npos, line.find(kHex2)) << line;
    }
}

TEST(PieceSet, ADescriptorsSet)
{
    const struct {
        const char* what;
        std::string text;
        bool unfinished;
        int listed;
    } cases[] = {
        {"whole", "big.bin.001\r\n3 2500 1000 500\r\n\r\n" + kHex1 + " *big.bin.001\r\n" + kHex2 +
                      " *big.bin.002\r\n" + kHex3 + " *big.bin.003\r\n",
         false, 3},
        {"stopped after a piece", "big.bin.001\r\n3 2500 1000 500\r\n\r\n" + kHex1 + " *big.bin.001\r\n", true, 1},
        {"killed before its first piece was whole", "big.bin.001\r\n3 2500 1000 500\r\n\r\n", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Make(dir, {{"big.bin.001", "big.bin.002", "big.bin.003", "big.bin.004"},
                   {{"big.bin.tarv.ini", c.text}, {"big.bin.sha256", kSha + " *big.bin\n"}}});
        for (const char* given : {"big.bin.tarv.ini", "big.bin.002", "big.bin.sha256"}) {
            PieceSet set;
            std::string problem;
            ASSERT_EQ(SetStatus::ok, FindPieceSet(dir / given, &set, &problem)) << given << ": " << problem;
            EXPECT_EQ(dir / "big.bin.tarv.ini", set.descriptor) << given;
            EXPECT_EQ(1, set.first);
            EXPECT_EQ(3, set.count);
            EXPECT_TRUE(set.countKnown);
            EXPECT_EQ(2500, set.sourceLength);
            EXPECT_EQ(c.unfinished, set.unfinished);
            EXPECT_EQ(c.listed, set.listed);
            EXPECT_EQ((std::vector<std::string>{dir / "big.bin.004"}), set.extra);
            EXPECT_EQ(c.listed != 0, set.digests.ForPiece(1) != nullptr);
            EXPECT_EQ(nullptr, set.digests.ForPiece(c.listed + 1));
            if (c.listed > 0) {
                EXPECT_EQ(kHex1, (*set.digests.ForPiece(1))[0].hex);
                EXPECT_EQ(dir / "big.bin.tarv.ini" + " line 4", (*set.digests.ForPiece(1))[0].origin);
            }
            EXPECT_EQ(1u, set.digests.ForWholeFile().size());
        }
    }
}

TEST(PieceSet, WhatIsNoSet)
{
    TempDir dir;
    Make(dir, {{"a.bin.001", "b.bin.001", "log.20240115", "x.1234567890"},
               {{"two.md5", kHex1 + "  a.bin.001\n" + kHex2 + "  b.bin.001\n"},
                {"none.sha1", "0123456789012345678901234567890123456789  nothing.bin\n"},
                {"broken.tarv.ini", "\r\n3\r\n"}}});
    const struct {
        const char* given;
        SetStatus status;
        const char* named;  // in the problem's text
    } cases[] = {
        {"two.md5", SetStatus::notASet, "more than one file"},
        {"none.sha1", SetStatus::notASet, "names no piece"},
        {"missing.bin.001", SetStatus::notOpened, "missing.bin.001"},
        {"broken.tarv.ini", SetStatus::descriptorDamaged, "line 1 names no first piece"},
        {"gone.tarv.ini", SetStatus::notOpened, "gone.tarv.ini"},
        {"log.20240115", SetStatus::notASet, "leave 20240114 of 20240115 missing"},
        {"x.1234567890", SetStatus::notASet, "beyond what a piece set's pieces have"},
    };
    for (const auto& c : cases) {
        PieceSet set;
        std::string problem;
        EXPECT_EQ(c.status, FindPieceSet(dir / c.given, &set, &problem)) << c.given;
        EXPECT_NE(std::string::npos, problem.find(c.named)) << c.given << ": " << problem;
    }
}

}  // namespace

namespace {

// A GNU split set of three pieces with only par2's index beside it, and
// PAR2 files of another set in the same folder.
struct Par2BesideSet {
    TempDir dir;
    std::vector<std::vector<unsigned char>> pieces;

    Par2BesideSet()
    {
        std::vector<Par2FileEntry> entries;
        for (int n = 1; n <= 3; ++n) {
            std::string name = "p.00" + std::to_string(n);
            pieces.push_back(PseudoRandomBytes(static_cast<uint32_t>(n), n == 3 ? 700 : 2048));
            WriteFileBytes(dir / name, pieces.back());
            Par2FileEntry entry;
            EXPECT_TRUE(HashPar2File(dir / name, name, 512, &entry));
            entries.push_back(entry);
        }
        Write(entries, "p.par2");
        WriteFileBytes(dir / "other.001", PseudoRandomBytes(9, 100));
        Par2FileEntry other;
        EXPECT_TRUE(HashPar2File(dir / "other.001", "other.001", 512, &other));
        Write({other}, "p.vol0+1.par2");  // of the set's name, but of another set
    }

    void Write(const std::vector<Par2FileEntry>& entries, const std::string& name)
    {
        Par2Set set;
        std::string error;
        ASSERT_TRUE(MakePar2Set(512, entries, &set, &error)) << error;
        CPar2Writer(set).WriteIndex(dir / name);
    }
};

}  // namespace

TEST(PieceSet, APar2IndexBesideAGnuSetMakesItChecked)
{
    Par2BesideSet beside;
    for (const char* given : {"p.002", "p.par2"}) {
        SCOPED_TRACE(given);
        PieceSet set;
        std::string problem;
        ASSERT_EQ(SetStatus::ok, FindPieceSet(beside.dir / given, &set, &problem)) << problem;
        EXPECT_TRUE(set.countKnown);
        EXPECT_EQ(1, set.first);
        EXPECT_EQ(3, set.count);
        EXPECT_TRUE(set.Checkable());
        EXPECT_EQ(std::vector<std::string>{beside.dir / "p.par2"}, set.recoveryFiles);
        for (int n = 1; n <= 3; ++n) {
            const std::vector<ExpectedDigest>* digests = set.digests.ForPiece(n);
            ASSERT_NE(nullptr, digests);
            ASSERT_EQ(1u, digests->size());
            EXPECT_EQ(DigestKind::md5, (*digests)[0].kind);
            EXPECT_EQ(Md5Hex(beside.pieces[static_cast<size_t>(n - 1)]), (*digests)[0].hex);
            EXPECT_NE(std::string::npos, (*digests)[0].origin.find(beside.dir / "p.par2"));
        }
        EXPECT_TRUE(set.digests.Contradictions().empty());
    }
}

TEST(PieceSet, APar2DigestAgainstACheckFilesIsAContradiction)
{
    Par2BesideSet beside;
    WriteFileText(beside.dir / "p.md5", Md5Hex(beside.pieces[0]) + "  p.001\n" + kHex1 + "  p.002\n");
    PieceSet set;
    std::string problem;
    ASSERT_EQ(SetStatus::ok, FindPieceSet(beside.dir / "p.001", &set, &problem)) << problem;
    ASSERT_EQ(1u, set.digests.Contradictions().size());
    const std::string& line = set.digests.Contradictions()[0];
    EXPECT_NE(std::string::npos, line.find(beside.dir / "p.par2")) << line;
    EXPECT_NE(std::string::npos, line.find(beside.dir / "p.md5 line 2")) << line;
    EXPECT_NE(std::string::npos, line.find(Md5Hex(beside.pieces[1]))) << line;
}
