#include "pieces/Descriptor.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/TestFiles.h"

namespace {

const char kHexA[] = "0123456789abcdef0123456789abcdef";
const char kHexB[] = "d41d8cd98f00b204e9800998ecf8427e";
const char kHexC[] = "ffffffffffffffffffffffffffffffff";

// The lines of a file written in text mode, each of which must end CR LF.
std::vector<std::string> CrLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "text after the last CR LF: " << text.substr(at);
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// ---- CDescriptorWriter ----------------------------------------------------

TEST(DescriptorWriter, WritesTheHeaderAndDigestLinesByteExactly)
{
    TempDir temp;
    const std::string path = temp / "movie.avi.tarv.ini";
    CDescriptorWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str()));
    ASSERT_TRUE(writer.WriteHeader("movie.avi", 3, 2500000, 1048576, "C:\\data"));
    ASSERT_TRUE(writer.AppendDigestLine(kHexA, "movie.avi", 1));
    ASSERT_TRUE(writer.AppendDigestLine(kHexB, "movie.avi", 2));
    ASSERT_TRUE(writer.AppendDigestLine(kHexC, "movie.avi", 3));
    ASSERT_TRUE(writer.Close());

    const std::string expected = std::string("movie.avi.001\r\n"
                                             "3 2500000 1048576 402848\r\n"
                                             "C:\\data\r\n") +
                                 kHexA + " *movie.avi.001\r\n" +
                                 kHexB + " *movie.avi.002\r\n" +
                                 kHexC + " *movie.avi.003\r\n";
    ASSERT_EQ(expected.size(), 197u);
    EXPECT_EQ(ReadFileText(path), expected);
}

struct HeaderNumbers {
    uint64_t count;
    uint64_t length;
    uint64_t size;
    const char* line;
};

TEST(DescriptorWriter, PrintsSixtyFourBitNumbersExactly)
{
    const HeaderNumbers cases[] = {
        {3000000000u, 6000000000u, 2, "3000000000 6000000000 2 0"},
        {2, 5000000000u, 4294967296u, "2 5000000000 4294967296 705032704"},
        {5, 5000000000u, 1000000001u, "5 5000000000 1000000001 999999996"},
        {1, 0, 1048576, "1 0 1048576 0"},
    };
    TempDir temp;
    const std::string path = temp / "numbers.tarv.ini";
    for (const HeaderNumbers& c : cases) {
        SCOPED_TRACE(c.line);
        CDescriptorWriter writer;
        ASSERT_TRUE(writer.Create(path.c_str()));
        ASSERT_TRUE(writer.WriteHeader("numbers", c.count, c.length, c.size, "E:\\x"));
        ASSERT_TRUE(writer.Close());
        const std::vector<std::string> lines = CrLfLines(ReadFileText(path));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1], c.line);
    }
}

TEST(DescriptorWriter, AnEmptySourceDirIsAnEmptyLine)
{
    TempDir temp;
    const std::string path = temp / "a.tarv.ini";
    CDescriptorWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str()));
    ASSERT_TRUE(writer.WriteHeader("成功.avi", 1, 10, 10, ""));
    ASSERT_TRUE(writer.AppendDigestLine(kHexB, "成功.avi", 1));
    ASSERT_TRUE(writer.Close());
    // "成功" in code page 950: A6 A8 A5 5C.
    EXPECT_EQ(ReadFileText(path),
              std::string("\xA6\xA8\xA5\x5C.avi.001\r\n1 10 10 0\r\n\r\n") + kHexB + " *\xA6\xA8\xA5\x5C.avi.001\r\n");
}

TEST(DescriptorWriter, NumbersFromOneThousandHavePlainDigits)
{
    TempDir temp;
    const std::string path = temp / "big.tarv.ini";
    CDescriptorWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str()));
    ASSERT_TRUE(writer.AppendDigestLine(kHexA, "big", 999));
    ASSERT_TRUE(writer.AppendDigestLine(kHexA, "big", 1000));
    ASSERT_TRUE(writer.AppendDigestLine(kHexA, "big", 123456));
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(ReadFileText(path), std::string(kHexA) + " *big.999\r\n" + kHexA +
                                      " *big.1000\r\n" + kHexA + " *big.123456\r\n");
}

TEST(DescriptorWriter, ReplacesAnExistingFile)
{
    TempDir temp;
    const std::string path = temp / "old.tarv.ini";
    WriteFileText(path, std::string(5000, 'z'));
    CDescriptorWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str()));
    ASSERT_TRUE(writer.WriteHeader("old", 1, 7, 7, "C:"));
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(ReadFileText(path), "old.001\r\n1 7 7 0\r\nC:\r\n");
}

TEST(DescriptorWriter, EachLineIsOnDiskBeforeTheCallReturns)
{
    // A split that dies later must leave every completed piece listed.
    TempDir temp;
    const std::string path = temp / "live.tarv.ini";
    CDescriptorWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str()));
    ASSERT_TRUE(writer.WriteHeader("live", 2, 20, 10, "C:"));
    EXPECT_EQ(ReadFileText(path), "live.001\r\n2 20 10 0\r\nC:\r\n");
    ASSERT_TRUE(writer.AppendDigestLine(kHexA, "live", 1));
    EXPECT_EQ(ReadFileText(path),
              std::string("live.001\r\n2 20 10 0\r\nC:\r\n") + kHexA + " *live.001\r\n");
}

TEST(DescriptorWriter, CreateInAMissingDirectoryFails)
{
    TempDir temp;
    const std::string path = temp / "missing\\movie.avi.tarv.ini";
    CDescriptorWriter writer;
    EXPECT_FALSE(writer.Create(path.c_str()));
    EXPECT_EQ(writer.LastOsError(), static_cast<long>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(FileExists(path));
}

// ---- ReadDescriptorLine ---------------------------------------------------

struct LineCase {
    const char* name;
    std::string content;             // bytes on disk
    std::vector<std::string> lines;  // what the reads give, up to the end
};

TEST(ReadDescriptorLine, ReadsWholeLinesAndTrimsTheirEnds)
{
    const std::string digestLine = std::string(kHexA) + " *movie.avi.001";
    const LineCase cases[] = {
        {"plain line", "abc\r\n", {"abc"}},
        {"one character", "a\r\n", {"a"}},
        {"trailing blanks and tabs", "abc \t \t\r\n", {"abc"}},
        {"inner blanks stay", "a b\tc\r\n", {"a b\tc"}},
        {"a line of blanks is empty", " \r\n\t \r\n", {"", ""}},
        // An empty line 3 is what a split of a source without directory writes.
        {"an empty line reads as the empty text", "\r\nx\r\n", {"", "x"}},
        {"a lone CR is trimmed too", "abc\r\r\n", {"abc"}},
        {"LF alone ends a line", "a\nb\n", {"a", "b"}},
        {"no line end at the end of the file", "abc", {"abc"}},
        {"an empty file has no line", "", {}},
        {"blanks after a digest line's name", digestLine + "  \t \r\n", {digestLine}},
        {"259 characters", std::string(259, 'x') + "\r\nnext\r\n",
         {std::string(259, 'x'), "next"}},
        {"a line of 4096 characters", std::string(4096, 'x') + "\r\nnext\r\n",
         {std::string(4096, 'x'), "next"}},
        {"a longer line is one line", std::string(600, 'x') + "tail  \r\nnext\r\n",
         {std::string(600, 'x') + "tail", "next"}},
    };
    TempDir temp;
    const std::string path = temp / "lines.txt";
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileText(path, c.content);
        FILE* stream = std::fopen(path.c_str(), "rt");
        ASSERT_NE(stream, nullptr);
        std::vector<std::string> lines;
        std::string line = "stale";
        while (ReadDescriptorLine(stream, &line) == LineRead::line)
            lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(line, "");  // the end of the file leaves nothing of the last line
        std::fclose(stream);
    }
}

// A line without end (a binary file, a device) is not read beyond the limit.
TEST(ReadDescriptorLine, AnEndlessLineIsCutAtTheLimit)
{
    TempDir temp;
    const std::string path = temp / "endless.txt";
    WriteFileText(path, std::string(3 * kDescriptorLineLimit, 'z') + "\r\nnext\r\n");
    FILE* stream = std::fopen(path.c_str(), "rt");
    ASSERT_NE(stream, nullptr);
    std::string line;
    EXPECT_EQ(LineRead::tooLong, ReadDescriptorLine(stream, &line));
    EXPECT_EQ(std::string(kDescriptorLineLimit, 'z'), line);
    // What is left is unread: the next call goes on within the same line.
    EXPECT_EQ(LineRead::tooLong, ReadDescriptorLine(stream, &line));
    std::fclose(stream);
}

// ---- ReadDescriptorHeader -------------------------------------------------

struct HeaderCase {
    const char* name;
    std::string content;
    const char* firstPiece;
    int pieceCount;
    const char* sourceDir;
    int64_t sourceLength;
};

TEST(ReadDescriptorHeader, ReadsTheFirstThreeLines)
{
    const std::string longDir(259, 'd');
    const std::string longestDir(32767, 'd');
    const HeaderCase cases[] = {
        {"whole descriptor",
         std::string("movie.avi.001\r\n3 2500000 1048576 402848\r\nC:\\data\r\n") + kHexA +
             " *movie.avi.001\r\n",
         "movie.avi.001", 3, "C:\\data", 2500000},
        {"double-byte names and trailing blanks",
         "成功.avi.001 \t\r\n12 120 10 0  \r\nD:\\成功\t\r\n", "成功.avi.001", 12, "D:\\成功", 120},
        {"empty line 3", "a.001\r\n1 10 10 0\r\n\r\n", "a.001", 1, "", 10},
        {"no line 3", "a.001\r\n4 40 10 0\r\n", "a.001", 4, "", 40},
        {"a count alone, written by hand", "a.001\r\n7\r\nC:\\x\r\n", "a.001", 7, "C:\\x", -1},
        // What a 32-bit writer printed for a source of 2 to 4 GiB.
        {"a negative length is no length", "a.001\r\n3 -1294967296 1048576 0\r\n\r\n", "a.001", 3,
         "", -1},
        {"a length without piece size", "a.001\r\n3 30\r\n\r\n", "a.001", 3, "", 30},
        {"an empty source in one empty piece", "a.001\r\n1 0 1048576 0\r\n\r\n", "a.001", 1, "", 0},
        {"the largest count", "a.001\r\n2147483647\r\n\r\n", "a.001", 2147483647, "", -1},
        // Pieces of any 64-bit size, as the console cuts them.
        {"a piece size above 2047 MB", "a.001\r\n1 100 4294967296 100\r\n\r\n", "a.001", 1, "", 100},
        {"pieces of 4 GiB - 1", "a.001\r\n2 4831838208 4294967295 536870913\r\n\r\n", "a.001", 2, "",
         4831838208},
        {"the largest piece size", "a.001\r\n1 100 18446744073709551615 100\r\n\r\n", "a.001", 1, "", 100},
        {"a line 3 of 259 characters", "a.001\r\n1\r\n" + longDir + "\r\n", "a.001", 1,
         longDir.c_str(), -1},
        {"a line 3 of the longest path", "a.001\r\n1\r\n" + longestDir + "\r\n", "a.001", 1,
         longestDir.c_str(), -1},
    };
    TempDir temp;
    const std::string path = temp / "h.tarv.ini";
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileText(path, c.content);
        // Leftovers of an earlier use, which the missing lines must not show.
        DescriptorHeader header;
        header.firstPiece = "QQQQ";
        header.sourceDir = "QQQQ";
        header.pieceCount = 77;
        ASSERT_EQ(ReadDescriptorHeader(path.c_str(), &header), DescriptorStatus::ok);
        EXPECT_EQ(header.firstPiece, c.firstPiece);
        EXPECT_EQ(header.pieceCount, c.pieceCount);
        EXPECT_EQ(header.sourceDir, c.sourceDir);
        EXPECT_EQ(header.sourceLength, c.sourceLength);
        EXPECT_EQ(header.damage, DescriptorDamage::none);
    }
}

struct DamagedCase {
    const char* name;
    std::string content;
    DescriptorDamage damage;
};

// Texts from which nothing may be joined or checked.
const DamagedCase kDamagedDescriptors[] = {
    {"empty file", "", DescriptorDamage::noFirstPiece},
    {"only a first line", "a.001\r\n", DescriptorDamage::noCount},
    {"a count that is no number", "a.001\r\nabc\r\n\r\n", DescriptorDamage::noCount},
    {"a count of 0", "a.001\r\n0 0 10 0\r\n\r\n", DescriptorDamage::noCount},
    {"a count of -1", "a.001\r\n-1\r\n\r\n", DescriptorDamage::noCount},
    {"digits followed by letters", "a.001\r\n3abc\r\n\r\n", DescriptorDamage::noCount},
    {"a count that wraps to 3 in 32 bits", "a.001\r\n4294967299\r\n\r\n",
     DescriptorDamage::countOutOfRange},
    {"a count just above the signed range", "a.001\r\n2147483648\r\n\r\n",
     DescriptorDamage::countOutOfRange},
    {"a count of 30 digits", "a.001\r\n" + std::string(30, '9') + "\r\n\r\n",
     DescriptorDamage::countOutOfRange},
    {"a count that disagrees with the length", "a.001\r\n5 2500000 1048576 402848\r\n\r\n",
     DescriptorDamage::countDisagrees},
    {"one piece too few", "a.001\r\n2 2500000 1048576 402848\r\n\r\n",
     DescriptorDamage::countDisagrees},
    {"an empty source in two pieces", "a.001\r\n2 0 10 0\r\n\r\n", DescriptorDamage::countDisagrees},
    {"a line 1 longer than a path", std::string(32768, 'n') + ".001\r\n1\r\n\r\n",
     DescriptorDamage::lineTooLong},
    // Read in parts, its rest would pass for line 2's count.
    {"a long line 1 whose rest is a count", std::string(32767, 'n') + "3 30 10 0\r\n3 30 10 0\r\n\r\n",
     DescriptorDamage::lineTooLong},
    {"a line 3 of 32768 characters", "a.001\r\n1\r\n" + std::string(32768, 'd') + "\r\n",
     DescriptorDamage::lineTooLong},
    {"an empty line 1", "\r\n1\r\n\r\n", DescriptorDamage::noFirstPiece},
    {"a length that is no number", "a.001\r\n3 2500000x 1048576 402848\r\n\r\n",
     DescriptorDamage::badNumbers},
    {"a negative length no writer prints", "a.001\r\n3 -2147483649 1048576 0\r\n\r\n",
     DescriptorDamage::badNumbers},
    {"a length with a plus", "a.001\r\n3 +2500000 1048576 402848\r\n\r\n",
     DescriptorDamage::badNumbers},
    {"a length beyond 18 digits", "a.001\r\n3 18446744073709551617 1048576 0\r\n\r\n",
     DescriptorDamage::badNumbers},
    {"a piece size of 0", "a.001\r\n3 2500000 0 0\r\n\r\n", DescriptorDamage::badNumbers},
    {"a piece size beyond 64 bits", "a.001\r\n1 100 18446744073709551616 100\r\n\r\n",
     DescriptorDamage::badNumbers},
    {"a piece size with a sign", "a.001\r\n1 100 +4294967296 100\r\n\r\n", DescriptorDamage::badNumbers},
    {"pieces of 4 GiB - 1 in one piece too few", "a.001\r\n1 4831838208 4294967295 536870913\r\n\r\n",
     DescriptorDamage::countDisagrees},
    {"a remainder at odds with the length", "a.001\r\n3 2500000 1048576 5\r\n\r\n",
     DescriptorDamage::badNumbers},
    {"more than four numbers", "a.001\r\n3 2500000 1048576 402848 7\r\n\r\n",
     DescriptorDamage::badNumbers},
    {"a line 1 without end", std::string(3 * kDescriptorLineLimit, 'a'), DescriptorDamage::lineTooLong},
    {"NUL bytes", std::string(3 * kDescriptorLineLimit, '\0'), DescriptorDamage::lineTooLong},
    {"a NUL in line 1", std::string("a\0b.001\r\n1\r\n\r\n", 14), DescriptorDamage::lineTooLong},
    // Its bytes are no text in any encoding a descriptor has.
    {"a binary file", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01", 19),
     DescriptorDamage::lineTooLong},
};

TEST(ReadDescriptorHeader, RefusesADamagedDescriptor)
{
    TempDir temp;
    const std::string path = temp / "d.tarv.ini";
    for (const DamagedCase& c : kDamagedDescriptors) {
        SCOPED_TRACE(c.name);
        WriteFileText(path, c.content);
        DescriptorHeader header;
        EXPECT_EQ(ReadDescriptorHeader(path.c_str(), &header), DescriptorStatus::damaged);
        EXPECT_EQ(header.damage, c.damage);
        EXPECT_EQ(header.pieceCount, 0);
        // Nor does the table say anything of it.
        int count = -1;
        char* digests = nullptr;
        EXPECT_EQ(LoadDigestTable(path.c_str(), &count, &digests), DescriptorStatus::damaged);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(digests, nullptr);
    }
}

TEST(ReadDescriptorHeader, ReadsWhatTheWriterWrote)
{
    struct {
        const char* dir;
        const char* readBack;
    } cases[] = {
        {"C:\\data", "C:\\data"},
        {"", ""},  // a source without separator
    };
    TempDir temp;
    const std::string path = temp / "round.tarv.ini";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        CDescriptorWriter writer;
        ASSERT_TRUE(writer.Create(path.c_str()));
        ASSERT_TRUE(writer.WriteHeader("成功.avi", 3, 2500000, 1048576, c.dir));
        ASSERT_TRUE(writer.AppendDigestLine(kHexA, "成功.avi", 1));
        ASSERT_TRUE(writer.Close());
        DescriptorHeader header;
        ASSERT_EQ(ReadDescriptorHeader(path.c_str(), &header), DescriptorStatus::ok);
        EXPECT_EQ(header.firstPiece, "成功.avi.001");
        EXPECT_EQ(header.pieceCount, 3);
        EXPECT_EQ(header.sourceDir, c.readBack);
        EXPECT_EQ(header.sourceLength, 2500000);
    }
}

TEST(ReadDescriptorHeader, FailsWhenTheFileDoesNotOpen)
{
    TempDir temp;
    DescriptorHeader header;
    EXPECT_EQ(ReadDescriptorHeader((temp / "none.tarv.ini").c_str(), &header),
              DescriptorStatus::notOpened);
}

// ---- LoadDigestTable ------------------------------------------------------

struct TableCase {
    const char* name;
    std::string content;
    std::vector<std::string> entries;  // the table expected; empty for none
};

// A header whose line 2 gives the count alone, as a hand-written one may.
std::string Header(const std::string& count, const std::string& dir = "C:\\data")
{
    return "m.001\r\n" + count + "\r\n" + dir + "\r\n";
}

std::string Digest(const char* hex, int number)
{
    return std::string(hex) + " *" + PieceName("m", number) + "\r\n";
}

TEST(LoadDigestTable, KeepsEveryEntryInItsPlace)
{
    const char upper[] = "0123456789ABCDEF0123456789ABCDEF";
    const std::string bad = kDamagedDigest;
    const TableCase cases[] = {
        {"three pieces", Header("3") + Digest(kHexA, 1) + Digest(kHexB, 2) + Digest(kHexC, 3),
         {kHexA, kHexB, kHexC}},
        {"the writer's own line 2", "m.001\r\n3 30 10 0\r\nC:\\data\r\n" + Digest(kHexA, 1) +
                                        Digest(kHexB, 2) + Digest(kHexC, 3),
         {kHexA, kHexB, kHexC}},
        {"uppercase hex is kept as stored", Header("1") + Digest(upper, 1), {upper}},
        {"lines beyond the count are not read",
         Header("2") + Digest(kHexA, 1) + Digest(kHexB, 2) + "junk\r\n", {kHexA, kHexB}},
        {"a line of only the digits is a digest",
         Header("3") + Digest(kHexA, 1) + kHexB + "\r\n" + Digest(kHexC, 3), {kHexA, kHexB, kHexC}},
        {"digits and trailing blanks are a digest",
         Header("2") + Digest(kHexA, 1) + kHexB + "  \t \r\n", {kHexA, kHexB}},
        // A damaged line fails its own piece; the others are still checked.
        {"an empty line among the others", Header("3") + Digest(kHexA, 1) + "\r\n" + Digest(kHexB, 3),
         {kHexA, bad, kHexB}},
        {"31 digits", Header("2") + std::string(kHexA, 31) + " *m.001\r\n" + Digest(kHexB, 2),
         {bad, kHexB}},
        {"33 digits", Header("2") + kHexA + "0 *m.001\r\n" + Digest(kHexB, 2), {bad, kHexB}},
        {"not hex", Header("2") + Digest(kHexA, 1) + Digest("0123456789abcdeg0123456789abcdef", 2),
         {kHexA, bad}},
        {"no blank after the digits", Header("2") + kHexA + "*m.001\r\n" + Digest(kHexB, 2),
         {bad, kHexB}},
        {"empty lines at the end are no digest lines", Header("3") + Digest(kHexA, 1) + "\r\n\r\n",
         {kHexA}},
        {"a count far beyond the lines", Header("2147483647") + Digest(kHexA, 1), {kHexA}},
        // 134217729 * 32 is 2^32 + 32: a size that wraps would make a tiny table.
        {"count whose table size wraps", Header("134217729") + Digest(kHexA, 1) + Digest(kHexB, 2),
         {kHexA, kHexB}},
        // What a split that failed part-way leaves.
        {"fewer digest lines than the count", Header("3") + Digest(kHexA, 1), {kHexA}},
        {"two of five digest lines", Header("5") + Digest(kHexB, 1) + Digest(kHexC, 2),
         {kHexB, kHexC}},
        // Were the end of the file taken for a copy of line 3, it would pass.
        {"no digest lines after a long line 3", Header("2", std::string(40, 'd')), {}},
        {"no digest lines", Header("3"), {}},
        // Past an endless line nothing more is read.
        {"an endless digest line", Header("3") + Digest(kHexA, 1) + std::string(3 * kDescriptorLineLimit, 'f') +
                                       "\r\n" + Digest(kHexC, 3),
         {kHexA, bad}},
    };
    TempDir temp;
    const std::string path = temp / "t.tarv.ini";
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileText(path, c.content);
        // Leftovers the call must overwrite.
        char stale = 0;
        int count = -7;
        char* digests = &stale;
        ASSERT_EQ(LoadDigestTable(path.c_str(), &count, &digests), DescriptorStatus::ok);
        ASSERT_NE(digests, &stale);
        ASSERT_EQ(count, static_cast<int>(c.entries.size()));
        if (c.entries.empty()) {
            EXPECT_EQ(digests, nullptr);
            continue;
        }
        ASSERT_NE(digests, nullptr);
        for (size_t i = 0; i < c.entries.size(); ++i)
            EXPECT_EQ(std::string(digests + i * 32, 32), c.entries[i]) << "entry " << i;
        FreeDigestTable(digests);
    }
}

TEST(LoadDigestTable, NothingWhenTheFileIsMissing)
{
    TempDir temp;
    char stale = 0;
    int count = 5;
    char* digests = &stale;
    EXPECT_EQ(LoadDigestTable((temp / "none.tarv.ini").c_str(), &count, &digests),
              DescriptorStatus::notOpened);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(digests, nullptr);
}

TEST(LoadDigestTable, ReadsWhatTheWriterWrote)
{
    // Past piece 999 the names get longer; the digests stay in order.
    const uint32_t pieces = 1200;
    std::vector<std::string> hexes;
    for (uint32_t i = 1; i <= pieces; ++i) {
        char hex[33];
        std::snprintf(hex, sizeof hex, "%08x%08x%08x%08x", i, i * 7u, ~i, i * 2654435761u);
        hexes.push_back(hex);
    }
    TempDir temp;
    const std::string path = temp / "movie.avi.tarv.ini";
    CDescriptorWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str()));
    ASSERT_TRUE(writer.WriteHeader("movie.avi", pieces, pieces * 1000ull, 1000, "C:\\data"));
    for (uint32_t i = 1; i <= pieces; ++i)
        ASSERT_TRUE(writer.AppendDigestLine(hexes[i - 1].c_str(), "movie.avi", i));
    ASSERT_TRUE(writer.Close());

    int count = 0;
    char* digests = nullptr;
    LoadDigestTable(path.c_str(), &count, &digests);
    ASSERT_EQ(count, static_cast<int>(pieces));
    ASSERT_NE(digests, nullptr);
    for (uint32_t i = 0; i < pieces; ++i)
        ASSERT_EQ(std::string(digests + i * 32, 32), hexes[i]) << "entry " << i;
    FreeDigestTable(digests);
}

TEST(LoadDigestTable, DigestLinesOfLongNamesAreReadWhole)
{
    // A base name of 240 characters still makes pieces in a drive root
    // ("D:\\" + name + ".001" is 247 characters), but its digest lines are
    // 278 characters long: longer than a path.
    const std::string base(240, 'n');
    TempDir temp;
    const std::string path = temp / "long.tarv.ini";
    CDescriptorWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str()));
    ASSERT_TRUE(writer.WriteHeader(base.c_str(), 2, 2000, 1000, "D:"));
    ASSERT_TRUE(writer.AppendDigestLine("0123456789abcdef0123456789abcdef", base.c_str(), 1));
    ASSERT_TRUE(writer.AppendDigestLine("fedcba9876543210fedcba9876543210", base.c_str(), 2));
    ASSERT_TRUE(writer.Close());

    int count = 0;
    char* digests = nullptr;
    LoadDigestTable(path.c_str(), &count, &digests);
    ASSERT_EQ(2, count);
    EXPECT_EQ("0123456789abcdef0123456789abcdef", std::string(digests, 32));
    EXPECT_EQ("fedcba9876543210fedcba9876543210", std::string(digests + 32, 32));
    FreeDigestTable(digests);
}

// ---- FindDescriptor -------------------------------------------------------

// Runs each test in its own temporary directory, as FindDescriptor looks in
// the current one.
class FindDescriptorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(GetCurrentDirectoryA(sizeof m_saved, m_saved), 0u);
        ASSERT_TRUE(SetCurrentDirectoryW(Wide(m_temp.Path()).c_str()));
    }
    void TearDown() override { SetCurrentDirectoryW(Wide(m_saved).c_str()); }

    void Create(const std::string& name) { WriteFileText(m_temp / name, "x\r\n"); }

    TempDir m_temp;
    char m_saved[MAX_PATH] = "";
};

struct FindCase {
    const char* name;
    std::vector<std::string> files;
    const char* expected;  // "" for no match
};

TEST_F(FindDescriptorTest, FindsTheFirstNameEndingInTarvIni)
{
    const FindCase cases[] = {
        {"empty directory", {}, ""},
        {"near misses only",
         {"movie.avi.001", "movie.tarv.ini.txt", "tarv.ini.bak", "movie.tarv.in"}, ""},
        {"beside its pieces", {"movie.avi.001", "movie.avi.tarv.ini", "movie.avi.002"},
         "movie.avi.tarv.ini"},
        {"name merely ending in tarv.ini", {"xtarv.ini"}, "xtarv.ini"},
        {"upper case", {"MOVIE.TARV.INI"}, "MOVIE.TARV.INI"},
        {"double-byte name", {"成功.avi.tarv.ini"}, "成功.avi.tarv.ini"},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& file : c.files)
            Create(file);
        std::string name = "stale";
        EXPECT_EQ(FindDescriptor(&name), c.expected[0] != '\0');
        EXPECT_EQ(name, c.expected);
        for (const std::string& file : c.files)
            ASSERT_TRUE(DeleteFileW(Wide(m_temp / file).c_str())) << file;
    }
}

TEST_F(FindDescriptorTest, NamesOnlyTheFileNotItsDirectory)
{
    Create("a.tarv.ini");
    std::string name;
    ASSERT_TRUE(FindDescriptor(&name));
    EXPECT_EQ(name.find('\\'), std::string::npos);
    EXPECT_TRUE(FileExists(m_temp / name));
}

}  // namespace

namespace {

// Fills the disk of `dir` to its last byte with a file of its own there.
void FillDisk(const std::string& dir)
{
    HANDLE file = CreateFileW(Wide(dir + "\\filler").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    std::vector<char> block(4096, 'f');
    DWORD written = 0;
    while (WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &written, nullptr) &&
           written == block.size()) {
    }
    // What is left is less than a block: a byte at a time takes it.
    while (WriteFile(file, block.data(), 1, &written, nullptr) && written == 1) {
    }
    CloseHandle(file);
}

// A digest line that the disk cannot take whole is the disk's full error,
// as the system gives it, and the descriptor keeps only its whole lines,
// whatever byte the disk filled at.
TEST(CDescriptorWriter, AFullDiskLeavesOnlyWholeLinesAndSaysTheDiskIsFull)
{
    ScratchDir dir("X:\\", "descriptor-full");
    if (!dir.Ok() || FreeBytes("X:\\") > (2u << 20))
        GTEST_SKIP() << "drive X: is not the 1 MiB test disk";
    const std::string path = dir.Path() + "\\m.bin.tarv.ini";
    CDescriptorWriter writer;
    ASSERT_TRUE(writer.Create(path));
    ASSERT_TRUE(writer.WriteHeader("m.bin", 1000, 1000000, 1000, "C:\\in"));
    FillDisk(dir.Path());
    const std::string hex(32, 'a');
    std::string expected = ReadFileText(path);
    int written = 0;
    for (uint32_t number = 1; number <= 1000; ++number) {
        if (!writer.AppendDigestLine(hex.c_str(), "m.bin", number))
            break;
        expected += hex + " *" + PieceName("m.bin", number) + "\r\n";
        ++written;
    }
    ASSERT_LT(written, 1000) << "the disk never filled";
    EXPECT_EQ(ERROR_DISK_FULL, writer.LastOsError());
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(expected, ReadFileText(path));
}

}  // namespace
