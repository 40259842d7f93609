// The descriptor's text on disk: code page 950 byte for byte whenever the
// names have a form there, UTF-8 behind a byte-order mark otherwise, and on
// reading every form a user's editor may leave.
#include "pieces/Descriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Utf8.h"
#include "tests/TestFiles.h"

namespace {

const char kHex1[] = "0123456789abcdef0123456789abcdef";
const char kHex2[] = "fedcba9876543210fedcba9876543210";
const char kMark[] = "\xEF\xBB\xBF";

struct WrittenCase {
    const char* what;
    std::string base, sourceDir;
    std::string bytes;  // the whole file
};

TEST(DescriptorEncoding, TheWriterKeepsCodePage950WhereItCanAndUtf8WithAMarkElsewhere)
{
    const WrittenCase cases[] = {
        {"ASCII names", "movie.avi", "C:\\data",
         "movie.avi.001\r\n2 1500 1000 500\r\nC:\\data\r\n" + std::string(kHex1) +
             " *movie.avi.001\r\n" + kHex2 + " *movie.avi.002\r\n"},
        // "成功" is A6 A8 A5 5C: its last byte is the code of '\\'.
        {"a code page 950 name", "成功.avi", "D:\\影片",
         "\xA6\xA8\xA5\x5C.avi.001\r\n2 1500 1000 500\r\nD:\\\xBC\x76\xA4\xF9\r\n" +
             std::string(kHex1) + " *\xA6\xA8\xA5\x5C.avi.001\r\n" + kHex2 + " *\xA6\xA8\xA5\x5C.avi.002\r\n"},
        {"a name outside code page 950", "café.bin", "C:\\data",
         kMark + std::string("café.bin.001\r\n2 1500 1000 500\r\nC:\\data\r\n") + kHex1 +
             " *café.bin.001\r\n" + kHex2 + " *café.bin.002\r\n"},
        // One name outside it is enough: the file has one encoding.
        {"a directory outside code page 950", "成功.avi", "C:\\Привет",
         kMark + std::string("成功.avi.001\r\n2 1500 1000 500\r\nC:\\Привет\r\n") + kHex1 +
             " *成功.avi.001\r\n" + kHex2 + " *成功.avi.002\r\n"},
        {"a surrogate pair", "😀.bin", "",
         kMark + std::string("😀.bin.001\r\n2 1500 1000 500\r\n\r\n") + kHex1 + " *😀.bin.001\r\n" +
             kHex2 + " *😀.bin.002\r\n"},
    };
    TempDir temp;
    const std::string path = temp / "d.tarv.ini";
    for (const WrittenCase& c : cases) {
        SCOPED_TRACE(c.what);
        CDescriptorWriter writer;
        ASSERT_TRUE(writer.Create(path));
        ASSERT_TRUE(writer.WriteHeader(c.base, 2, 1500, 1000, c.sourceDir));
        ASSERT_TRUE(writer.AppendDigestLine(kHex1, c.base, 1));
        ASSERT_TRUE(writer.AppendDigestLine(kHex2, c.base, 2));
        ASSERT_TRUE(writer.Close());
        EXPECT_EQ(c.bytes, ReadFileText(path));

        // And it reads back as the same names.
        DescriptorHeader header;
        ASSERT_EQ(DescriptorStatus::ok, ReadDescriptorHeader(path, &header));
        EXPECT_EQ(c.base + ".001", header.firstPiece);
        EXPECT_EQ(c.sourceDir, header.sourceDir);
    }
}

struct ReadCase {
    const char* what;
    std::string bytes;       // the descriptor's content
    std::string firstPiece;  // as the reader must give it
    std::string sourceDir;
    DescriptorEncoding encoding;
};

// The same set saved in every form: each must open the right pieces.
TEST(DescriptorEncoding, EveryFormOfTheTextOpensTheRightPieces)
{
    const std::string digests = std::string(kHex1) + " *x.001\r\n" + kHex2 + " *x.002\r\n";
    const ReadCase cases[] = {
        {"code page 950, as every Tarvell wrote it", "\xA6\xA8\xA5\x5C.avi.001\r\n2 1500 1000 500\r\n\r\n" + digests,
         "成功.avi.001", "", DescriptorEncoding::codePage950},
        {"code page 950 with LF alone", "\xA6\xA8\xA5\x5C.avi.001\n2 1500 1000 500\n\n" + digests,
         "成功.avi.001", "", DescriptorEncoding::codePage950},
        {"saved again by Notepad as UTF-8 with a mark",
         kMark + std::string("成功.avi.001\r\n2 1500 1000 500\r\n\r\n") + digests, "成功.avi.001", "",
         DescriptorEncoding::utf8WithMark},
        {"UTF-8 without a mark", "成功.avi.001\r\n2 1500 1000 500\r\n\r\n" + digests, "成功.avi.001", "",
         DescriptorEncoding::utf8},
        {"UTF-8 with LF alone", "Привет.bin.001\n2 1500 1000 500\nC:\\данные\n" + digests, "Привет.bin.001",
         "C:\\данные", DescriptorEncoding::utf8},
        {"ASCII is the same in every encoding", "movie.avi.001\r\n2 1500 1000 500\r\nC:\\data\r\n" + digests,
         "movie.avi.001", "C:\\data", DescriptorEncoding::codePage950},
        {"a mark before ASCII", kMark + std::string("movie.avi.001\r\n2 1500 1000 500\r\n\r\n") + digests,
         "movie.avi.001", "", DescriptorEncoding::utf8WithMark},
    };
    TempDir temp;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = temp / "d.tarv.ini";
        WriteFileText(path, c.bytes);
        WriteFileText(temp / c.firstPiece, "piece");
        DescriptorHeader header;
        ASSERT_EQ(DescriptorStatus::ok, ReadDescriptorHeader(path, &header));
        EXPECT_EQ(c.firstPiece, header.firstPiece);
        EXPECT_EQ(c.sourceDir, header.sourceDir);
        EXPECT_EQ(2, header.pieceCount);
        EXPECT_EQ(c.encoding, header.encoding);
        EXPECT_TRUE(FileExists(temp / header.firstPiece));
        int count = 0;
        char* table = nullptr;
        ASSERT_EQ(DescriptorStatus::ok, LoadDigestTable(path, &count, &table));
        ASSERT_EQ(2, count);
        EXPECT_EQ(std::string(kHex1) + kHex2, std::string(table, 64));
        FreeDigestTable(table);
        RemoveTree(temp / c.firstPiece);
    }
}

TEST(DescriptorEncoding, BytesThatAreNoTextInTheirEncodingAreDamage)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        // A lead byte of code page 950 at the end of the name, not UTF-8 either.
        {"a lone lead byte", "a\xA6.001\r\n1\r\n\r\n"},
        {"a mark before bytes that are no UTF-8", kMark + std::string("a\xA6\xA8.001\r\n1\r\n\r\n")},
    };
    TempDir temp;
    const std::string path = temp / "d.tarv.ini";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileText(path, c.bytes);
        DescriptorHeader header;
        EXPECT_EQ(DescriptorStatus::damaged, ReadDescriptorHeader(path, &header));
        EXPECT_EQ(DescriptorDamage::lineTooLong, header.damage);
        EXPECT_EQ("", header.firstPiece);
    }
}

// Every character of code page 950 with a lead byte C2 to DF and a trail
// byte A1 to BF is also UTF-8: "翻譯" (C2 BD C4 B6) reads as "½Ķ", and C3 A9
// is both a Chinese character and "é". Every Tarvell writes code page 950
// without a mark, so that is the reading, unless only the UTF-8 reading's
// first piece is there (Notepad's save of a Latin name); with line 1 the
// same both ways, line 3 decides by its directory in the same way.
TEST(DescriptorEncoding, TextValidBothWaysIsCodePage950UnlessTheDiskSaysOtherwise)
{
    std::string chinese;
    ASSERT_TRUE(DecodeCodePage(950, "\xC3\xA9", &chinese));
    ASSERT_NE("é", chinese);
    std::string translation;
    ASSERT_TRUE(DecodeCodePage(950, "\xC2\xBD\xC4\xB6", &translation));
    ASSERT_EQ("翻譯", translation);
    const std::string digest = std::string(kHex1) + " *x.001\r\n";
    const struct {
        const char* what;
        std::string line1, line3;              // the bytes of lines 1 and 3
        std::vector<std::string> pieces, dirs;  // present beside the descriptor
        std::string firstPiece, sourceDir;      // as read
    } cases[] = {
        {"only the UTF-8 reading's piece", "\xC3\xA9.bin.001", "", {"é.bin.001"}, {}, "é.bin.001", ""},
        {"only the code page 950 reading's piece", "\xC3\xA9.bin.001", "", {chinese + ".bin.001"}, {},
         chinese + ".bin.001", ""},
        {"both pieces", "\xC3\xA9.bin.001", "", {"é.bin.001", chinese + ".bin.001"}, {}, chinese + ".bin.001", ""},
        {"neither piece", "\xC3\xA9.bin.001", "", {}, {}, chinese + ".bin.001", ""},
        {"a Chinese name Tarvell wrote, its first piece gone", "\xC2\xBD\xC4\xB6.txt.001", "", {}, {},
         "翻譯.txt.001", ""},
        {"line 1 the same both ways, neither directory", "movie.avi.001", "\xC2\xBD\xC4\xB6", {}, {},
         "movie.avi.001", "翻譯"},
        {"line 1 the same both ways, the UTF-8 directory", "movie.avi.001", "\xC2\xBD\xC4\xB6", {},
         {"½Ķ"}, "movie.avi.001", "½Ķ"},
        {"line 1 the same both ways, both directories", "movie.avi.001", "\xC2\xBD\xC4\xB6", {},
         {"½Ķ", "翻譯"}, "movie.avi.001", "翻譯"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir temp;
        const std::string path = temp / "d.tarv.ini";
        // Line 3 names a directory beside the descriptor, as a relative path.
        SetCurrentDirectoryW(Wide(temp.Path()).c_str());
        WriteFileText(path, c.line1 + "\r\n1 5 5 0\r\n" + c.line3 + "\r\n" + digest);
        for (const std::string& name : c.pieces)
            WriteFileText(temp / name, "piece");
        for (const std::string& name : c.dirs)
            ASSERT_TRUE(CreateDirectoryW(Wide(temp / name).c_str(), nullptr));
        DescriptorHeader header;
        ASSERT_EQ(DescriptorStatus::ok, ReadDescriptorHeader(path, &header));
        EXPECT_EQ(c.firstPiece, header.firstPiece);
        EXPECT_EQ(c.sourceDir, header.sourceDir);
        SetCurrentDirectoryW(L"C:\\");
    }
}

// A descriptor read from something that cannot seek, such as a pipe: the
// mark is taken off line 1 as it is read.
TEST(DescriptorEncoding, TheMarkIsReadWithLineOne)
{
    TempDir temp;
    const std::string path = temp / "d.tarv.ini";
    WriteFileText(path, kMark + std::string("Привет.bin.001\r\n1 5 5 0\r\n\r\n") + kHex1 + " *x.001\r\n");
    DescriptorHeader header;
    ASSERT_EQ(DescriptorStatus::ok, ReadDescriptorHeader(path, &header));
    EXPECT_EQ("Привет.bin.001", header.firstPiece);
    EXPECT_EQ(DescriptorEncoding::utf8WithMark, header.encoding);
    // A mark anywhere but at the start is no mark (a character of the name;
    // "П" makes the line UTF-8 that is no code page 950).
    WriteFileText(path, std::string("a") + kMark + "П.001\r\n1 5 5 0\r\n\r\n");
    ASSERT_EQ(DescriptorStatus::ok, ReadDescriptorHeader(path, &header));
    EXPECT_EQ("a\xEF\xBB\xBFП.001", header.firstPiece);
    EXPECT_EQ(DescriptorEncoding::utf8, header.encoding);
}

}  // namespace
