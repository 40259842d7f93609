// The check files of md5sum, sha1sum, sha256sum and sha512sum. Unless a case
// says otherwise, each fixture is byte for byte what GNU coreutils 9.1 (or
// OpenSSL 3.0, where named) wrote for real files of these names.
#include "pieces/DigestFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/TestFiles.h"

namespace {

// The digests of "abc".
const std::string kMd5Abc = "900150983cd24fb0d6963f7d28e17f72";
// Lengths matter here as much as values: lines without a tag are told apart by their 32, 40, 64 or
// 128 hex digits.
const std::string kSha1Abc = "a9993e364706816aba3e25717850c26c9cd0d89d";
const std::string kSha256Abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string kSha512Abc =
    "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
    "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";

// Changes only the bytes a to z, whatever the locale, which is enough for hex digits. The reader
// is expected to give them back in lower case.
std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// A line as the expectations give it, so that a failure shows all of it.
std::string Show(DigestKind kind, const std::string& hex, const std::string& name, int lineNumber)
{
    return "line " + std::to_string(lineNumber) + ": " + (hex.empty() ? "no digest" : NameOf(kind) + (" " + hex)) +
           " [" + name + "]";
}

// Turns the lines into strings, so that one comparison covers number, order and content, and a
// failure prints both lists in full.
std::vector<std::string> Shown(const std::vector<DigestLine>& lines)
{
    std::vector<std::string> shown;
    for (const DigestLine& line : lines)
        shown.push_back(Show(line.kind, line.hex, line.name, line.lineNumber));
    return shown;
}

// What one line of the file must give. An empty hex stands for a line kept for its name alone.
struct Expected {
    DigestKind kind;
    std::string hex;
    std::string name;
    // Counted from 1 over all lines of the file, including those that give no result.
    int lineNumber;
};

// Each case is written to disk, read back and compared line by line. Two rules run through the
// table. Without a tag, a blank and one mode character are taken off before the name, so a third
// blank belongs to the name, as in " lead.txt". With a tag, the last ") = " ends the name, so
// "SHA256 (a) = b.txt) = ..." names "a) = b.txt".
TEST(DigestFile, ReadsTheLinesTheToolsWrite)
{
    // A leading backslash says that the name is escaped, and the escapes must be undone on the
    // bytes before they are decoded. In the code page 950 case the name's bytes end in A5 5C 5C
    // before ".bin"; undoing the escape leaves A5 5C, which is 功. Decoding first would take A5 5C
    // as 功 and leave a stray backslash behind it.
    const struct {
        const char* what;
        // The file's bytes as they lie on disk. A doubled backslash in the literal is one in the
        // file, so "cr\\rname" holds a backslash and an r, which come back as a carriage return
        // when the line starts with a backslash.
        std::string text;
        std::vector<Expected> expected;
    } cases[] = {
        {"md5sum, text mode: blanks, a trailing blank, a leading blank and '*' are the name's",
         "900150983cd24fb0d6963f7d28e17f72  plain.bin\n"
         "9dd4e461268c8034f5c8564e155c67a6  a b  c.txt\n"
         "f1290186a5d0b1ceab27f4e77c0c5d68  trail \n"
         "7694f4a66316e53c8cdd9d9954bd611d   lead.txt\n"
         "7694f4a66316e53c8cdd9d9954bd611d  *star.txt\n"
         "7b774effe4a349c6dd82ad4f4f21d34c  成功.bin\n",
         {{DigestKind::md5, kMd5Abc, "plain.bin", 1},
          {DigestKind::md5, "9dd4e461268c8034f5c8564e155c67a6", "a b  c.txt", 2},
          {DigestKind::md5, "f1290186a5d0b1ceab27f4e77c0c5d68", "trail ", 3},
          {DigestKind::md5, "7694f4a66316e53c8cdd9d9954bd611d", " lead.txt", 4},
          {DigestKind::md5, "7694f4a66316e53c8cdd9d9954bd611d", "*star.txt", 5},
          {DigestKind::md5, "7b774effe4a349c6dd82ad4f4f21d34c", "成功.bin", 6}}},
        {"sha1sum -b, names with a directory",
         "a9993e364706816aba3e25717850c26c9cd0d89d *plain.bin\n"
         "516b9783fca517eecbd1d064da2d165310b19759 *pieces/big.bin.001\n"
         "a9993e364706816aba3e25717850c26c9cd0d89d *./plain.bin\n",
         {{DigestKind::sha1, kSha1Abc, "plain.bin", 1},
          {DigestKind::sha1, "516b9783fca517eecbd1d064da2d165310b19759", "pieces/big.bin.001", 2},
          {DigestKind::sha1, kSha1Abc, "./plain.bin", 3}}},
        {"sha256sum --tag: a name holding \") = \", blanks at either end",
         "SHA256 (plain.bin) = ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"
         "SHA256 (a) = b.txt) = 8e35c2cd3bf6641bdb0e2050b76932cbb2e6034a0ddacc1d9bea82a6ba57f7cf\n"
         "SHA256 ( lead.txt) = 8e35c2cd3bf6641bdb0e2050b76932cbb2e6034a0ddacc1d9bea82a6ba57f7cf\n"
         "SHA256 (trail ) = 50e721e49c013f00c62cf59f2163542a9d8df02464efeb615d31051b0fddc326\n",
         {{DigestKind::sha256, kSha256Abc, "plain.bin", 1},
          {DigestKind::sha256, "8e35c2cd3bf6641bdb0e2050b76932cbb2e6034a0ddacc1d9bea82a6ba57f7cf", "a) = b.txt", 2},
          {DigestKind::sha256, "8e35c2cd3bf6641bdb0e2050b76932cbb2e6034a0ddacc1d9bea82a6ba57f7cf", " lead.txt", 3},
          {DigestKind::sha256, "50e721e49c013f00c62cf59f2163542a9d8df02464efeb615d31051b0fddc326", "trail ", 4}}},
        {"sha512sum and sha512sum --tag",
         kSha512Abc + "  plain.bin\n"
                      "SHA512 (pieces/big.bin.001) = "
                      "929872838cb9cfe6578e11f0a323438aee5ae7f61d41412d62db72b25dac5201"
                      "9de2d6a355eb2d033336fb70e73f0ec0afeca3ef36dd8a90d83f998fee23b78d\n",
         {{DigestKind::sha512, kSha512Abc, "plain.bin", 1},
          {DigestKind::sha512,
           "929872838cb9cfe6578e11f0a323438aee5ae7f61d41412d62db72b25dac5201"
           "9de2d6a355eb2d033336fb70e73f0ec0afeca3ef36dd8a90d83f998fee23b78d",
           "pieces/big.bin.001", 2}}},
        {"escaped names: md5sum, sha1sum -b, sha256sum --tag",
         "\\415290769594460e2e485922904f345d  back\\\\slash.txt\n"
         "\\fbade9e36a3f36d3d676c1b808451dd7  new\\nline.txt\n"
         "\\9e3669d19b675bd57058fd4664205d2a  cr\\rname\n"
         "\\95cb0bfd2977c761298d9624e4b4d4c72a39974a *back\\\\slash.txt\n"
         "\\SHA256 (back\\\\slash.txt) = a1fce4363854ff888cff4b8e7875d600c2682390412a8cf79b37d0b11148b0fa\n"
         "\\SHA256 (new\\nline.txt) = 594e519ae499312b29433b7dd8a97ff068defcba9755b6d5d00e84c524d67b06\n"
         "\\SHA256 (cr\\rname) = 4c94485e0c21ae6c41ce1dfe7b6bfaceea5ab68e40a2476f50208e526f506080\n",
         {{DigestKind::md5, "415290769594460e2e485922904f345d", "back\\slash.txt", 1},
          {DigestKind::md5, "fbade9e36a3f36d3d676c1b808451dd7", "new\nline.txt", 2},
          {DigestKind::md5, "9e3669d19b675bd57058fd4664205d2a", "cr\rname", 3},
          {DigestKind::sha1, "95cb0bfd2977c761298d9624e4b4d4c72a39974a", "back\\slash.txt", 4},
          {DigestKind::sha256, "a1fce4363854ff888cff4b8e7875d600c2682390412a8cf79b37d0b11148b0fa", "back\\slash.txt", 5},
          {DigestKind::sha256, "594e519ae499312b29433b7dd8a97ff068defcba9755b6d5d00e84c524d67b06", "new\nline.txt", 6},
          {DigestKind::sha256, "4c94485e0c21ae6c41ce1dfe7b6bfaceea5ab68e40a2476f50208e526f506080", "cr\rname", 7}}},
        {"code page 950 names: md5sum and sha1sum --tag under LC_ALL=C escape the A5 5C of 功, "
         "openssl dgst -r does not; a line without a leading backslash keeps its backslashes",
         "\\7b774effe4a349c6dd82ad4f4f21d34c  \xa6\xa8\xa5\\\\.bin\n"
         "\\SHA1 (\xa6\xa8\xa5\\\\.bin) = 51e69892ab49df85c6230ccc57f8e1d1606caccc\n"
         "7b774effe4a349c6dd82ad4f4f21d34c *\xa6\xa8\xa5\\.bin\n"
         "a1fce4363854ff888cff4b8e7875d600c2682390412a8cf79b37d0b11148b0fa *back\\slash.txt\n",
         {{DigestKind::md5, "7b774effe4a349c6dd82ad4f4f21d34c", "成功.bin", 1},
          {DigestKind::sha1, "51e69892ab49df85c6230ccc57f8e1d1606caccc", "成功.bin", 2},
          {DigestKind::md5, "7b774effe4a349c6dd82ad4f4f21d34c", "成功.bin", 3},
          {DigestKind::sha256, "a1fce4363854ff888cff4b8e7875d600c2682390412a8cf79b37d0b11148b0fa", "back\\slash.txt", 4}}},
        {"OpenSSL's \"MD5(name)= hex\"; its SHA2-256 tag is none of ours",
         "MD5(plain.bin)= 900150983cd24fb0d6963f7d28e17f72\n"
         "SHA1(plain.bin)= a9993e364706816aba3e25717850c26c9cd0d89d\n"
         "SHA2-256(plain.bin)= ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"
         + kSha512Abc + " *plain.bin\n",
         {{DigestKind::md5, kMd5Abc, "plain.bin", 1},
          {DigestKind::sha1, kSha1Abc, "plain.bin", 2},
          {DigestKind::md5, "", "plain.bin", 3},
          {DigestKind::sha512, kSha512Abc, "plain.bin", 4}}},
        // Made from the tools' output as Notepad saves it.
        {"a byte-order mark and CR LF line ends; the last line without a line end",
         "\xEF\xBB\xBF" "900150983cd24fb0d6963f7d28e17f72  plain.bin\r\n"
         "f1290186a5d0b1ceab27f4e77c0c5d68  trail \r\n"
         "SHA1 (plain.bin) = a9993e364706816aba3e25717850c26c9cd0d89d\r\n"
         "\\9e3669d19b675bd57058fd4664205d2a  cr\\rname\r\n"
         "7b774effe4a349c6dd82ad4f4f21d34c  成功.bin",
         {{DigestKind::md5, kMd5Abc, "plain.bin", 1},
          {DigestKind::md5, "f1290186a5d0b1ceab27f4e77c0c5d68", "trail ", 2},
          {DigestKind::sha1, kSha1Abc, "plain.bin", 3},
          {DigestKind::md5, "9e3669d19b675bd57058fd4664205d2a", "cr\rname", 4},
          {DigestKind::md5, "7b774effe4a349c6dd82ad4f4f21d34c", "成功.bin", 5}}},
        // Made by hand: forms that md5sum -c also reads.
        {"uppercase hex, leading blanks, one blank or a tab before the name, blanks after a tag's hex",
         Upper(kSha256Abc) + "  plain.bin\n"
         "SHA1 (plain.bin) = " + Upper(kSha1Abc) + "\n"
         "  \t" + kMd5Abc + "  plain.bin\n"
         "  \\" + kMd5Abc + "  back\\\\slash.txt\n"
         + kMd5Abc + " plain.bin\n"
         + kMd5Abc + "\tplain.bin\n"
         "MD5 (plain.bin) = " + kMd5Abc + " \t\n",
         {{DigestKind::sha256, kSha256Abc, "plain.bin", 1},
          {DigestKind::sha1, kSha1Abc, "plain.bin", 2},
          {DigestKind::md5, kMd5Abc, "plain.bin", 3},
          {DigestKind::md5, kMd5Abc, "back\\slash.txt", 4},
          {DigestKind::md5, kMd5Abc, "plain.bin", 5},
          {DigestKind::md5, kMd5Abc, "plain.bin", 6},
          {DigestKind::md5, kMd5Abc, "plain.bin", 7}}},
        // The sha384sum, sha224sum --tag, b2sum --tag and sha384sum --tag
        // lines are the tools' output; the rest is made by hand. A line in
        // a digest line's shape that names a file is kept without a digest
        // when the digest is of another kind or damaged: the file it names
        // is not to be taken for one that the check file leaves out.
        {"lines that are no digest line are passed over; lines without a usable digest keep their name",
         "# SHA256 checksums\n"
         "\n"
         "   \n"
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7  plain.bin\n"
         "SHA224 (plain.bin) = 23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7\n"
         "BLAKE2b (plain.bin) = ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
         "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923\n"
         "SHA384 (plain.bin) = cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7\n"
         "MD5 (plain.bin) = " + kSha1Abc + "\n"          // line 8: tag and length disagree
         "SHA256 (plain.bin) = " + kSha512Abc + "\n"     // line 9
         "md5 (plain.bin) = " + kMd5Abc + "\n"           // line 10: no tool's tag
         "MD5 () = " + kMd5Abc + "\n"                    // line 11: no name
         "MD5 (plain.bin) " + kMd5Abc + "\n"             // line 12: no '='
         "MD5 plain.bin = " + kMd5Abc + "\n"             // line 13: no '('
         + kMd5Abc.substr(1) + "  plain.bin\n"           // line 14: 31 digits
         + kMd5Abc + "0  plain.bin\n"                    // line 15: 33 digits
         + kMd5Abc + "x plain.bin\n"                     // line 16: no blank after the hex
         + kMd5Abc + "  \n"                              // line 17: no name
         + kMd5Abc + "\n"                                // line 18
         "\\" + kMd5Abc + "  a\\tb\n"                    // line 19: an escape the tools never write
         "\\" + kMd5Abc + "  plain.bin\\\n"              // line 20: a backslash at the end
         + kMd5Abc + "  \xff\xfe.bin\n"                  // line 21: neither UTF-8 nor code page 950
         + kMd5Abc + "  plain.bin\n",                    // line 22
         {{DigestKind::md5, "", "plain.bin", 4},  {DigestKind::md5, "", "plain.bin", 5},
          {DigestKind::md5, "", "plain.bin", 6},  {DigestKind::md5, "", "plain.bin", 7},
          {DigestKind::md5, "", "plain.bin", 8},  {DigestKind::md5, "", "plain.bin", 9},
          {DigestKind::md5, "", "plain.bin", 10}, {DigestKind::md5, "", "plain.bin", 14},
          {DigestKind::md5, "", "plain.bin", 15}, {DigestKind::md5, "", "plain.bin", 16},
          {DigestKind::md5, kMd5Abc, "plain.bin", 22}}},
        {"an empty file", "", {}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file keeps the name SHA256SUMS in each case, though the cases also hold MD5, SHA-1
        // and SHA-512 lines: the kind has to come from the lines, not from the name of the file.
        WriteFileText(dir / "SHA256SUMS", c.text);
        // Starts with a leftover line and an error of 99, so a reader that appends to the list, or
        // leaves the error untouched on success, fails. The empty file shows this most plainly, as
        // it must give an empty list.
        std::vector<DigestLine> lines(1, DigestLine{DigestKind::sha1, "stale", "stale", 9});
        unsigned long osError = 99;
        ASSERT_EQ(DigestFileStatus::ok, ReadDigestFile(dir / "SHA256SUMS", &lines, &osError));
        EXPECT_EQ(0u, osError);
        std::vector<std::string> expected;
        // The expected lines go through the same Show as the real ones, so both sides have one
        // form.
        for (const Expected& e : c.expected)
            expected.push_back(Show(e.kind, e.hex, e.name, e.lineNumber));
        EXPECT_EQ(expected, Shown(lines));
    }
}

// Tells a missing file from a missing folder by the system's own error code, and expects the
// caller's old lines to be cleared although nothing was read.
TEST(DigestFile, AFileThatDoesNotOpenGivesTheOsError)
{
    TempDir dir;
    const struct {
        const char* what;
        std::string path;
        unsigned long error;
    } cases[] = {
        {"no such file", dir / "none.md5", ERROR_FILE_NOT_FOUND},
        {"no such directory", dir / "none\\x.md5", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DigestLine> lines(1, DigestLine{DigestKind::md5, kMd5Abc, "stale", 1});
        // Starts at 0, which is no error, so the code compared below must have been written by the
        // call.
        unsigned long osError = 0;
        EXPECT_EQ(DigestFileStatus::notOpened, ReadDigestFile(c.path, &lines, &osError));
        EXPECT_EQ(c.error, osError);
        EXPECT_TRUE(lines.empty());
    }
}

// One bad spot refuses the whole file: each case begins with a good line or holds one after the
// bad part, and still no line may come back. A caller thus never works with half a list.
TEST(DigestFile, AFileThatIsNoTextGivesNothing)
{
    const std::string good = kMd5Abc + "  plain.bin\n";
    // Large enough to put the NUL byte far from the start, behind 50000 other bytes and a good
    // line.
    std::vector<unsigned char> binary = PatternBytes(100000, 7);
    binary[50000] = 0;  // whatever the pattern, a NUL byte
    const struct {
        const char* what;
        // A std::string because some cases hold NUL bytes, at which a char pointer would end. They
        // are added as std::string(1, '\0') for the same reason: a literal "\0" would add nothing.
        std::string text;
    } cases[] = {
        // What md5sum -z writes: NUL ends every line.
        {"md5sum -z", "900150983cd24fb0d6963f7d28e17f72  plain.bin" + std::string(1, '\0') +
                          "9dd4e461268c8034f5c8564e155c67a6  a b  c.txt" + std::string(1, '\0')},
        {"a NUL byte after good lines", good + good + "x" + std::string(1, '\0') + "\n" + good},
        {"binary bytes", good + std::string(binary.begin(), binary.end())},
        {"a line beyond the limit",
         good + kMd5Abc + "  " + std::string(kDigestLineLimit - 33, 'n') + "\n" + good},
        {"a line beyond the limit without a line end", good + std::string(kDigestLineLimit + 1, 'n')},
        {"more lines than the limit", std::string(kDigestFileLineLimit, '\n') + good},
    };
    TempDir dir;
    // The limits are passed by exactly one. The long line has 32 digits, 2 separators and
    // kDigestLineLimit - 33 letters, which makes kDigestLineLimit + 1. In the last case
    // kDigestFileLineLimit empty lines come first, so the good line is number kDigestFileLineLimit
    // + 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileText(dir / "x.md5", c.text);
        std::vector<DigestLine> lines(1, DigestLine{DigestKind::md5, kMd5Abc, "stale", 1});
        // Must become 0: the file did open, so the refusal is about its content and there is no
        // system error to report.
        unsigned long osError = 99;
        EXPECT_EQ(DigestFileStatus::notText, ReadDigestFile(dir / "x.md5", &lines, &osError));
        EXPECT_TRUE(lines.empty());
        EXPECT_EQ(0u, osError);
    }
}

// The counterpart of the cases that are one beyond the limits: the same two limits, met exactly,
// must still be read.
TEST(DigestFile, LinesUpToTheLimitsAreRead)
{
    // A name that makes the line exactly the limit, with a CR LF after it
    // (the line end does not count), on the last line the limit allows.
    std::string longName(kDigestLineLimit - 34, 'n');
    // The long line has 32 + 2 + (kDigestLineLimit - 34) bytes, exactly the limit, and the CR LF
    // must not push it over. After kDigestFileLineLimit - 2 empty lines it is number
    // kDigestFileLineLimit - 1, and the SHA-1 line, which has no line end, is number
    // kDigestFileLineLimit.
    std::string text = std::string(kDigestFileLineLimit - 2, '\n') + kMd5Abc + "  " + longName + "\r\n" +
                       kSha1Abc + " *plain.bin";
    TempDir dir;
    WriteFileText(dir / "x.md5", text);
    std::vector<DigestLine> lines;
    unsigned long osError = 99;
    ASSERT_EQ(DigestFileStatus::ok, ReadDigestFile(dir / "x.md5", &lines, &osError));
    // The empty lines count towards the limit and the numbering but give no entry. An assertion,
    // because the lines below index both entries.
    ASSERT_EQ(2u, lines.size());
    // Compared in full, so a name cut at some smaller buffer size would show.
    EXPECT_EQ(longName, lines[0].name);
    EXPECT_EQ(static_cast<int>(kDigestFileLineLimit) - 1, lines[0].lineNumber);
    EXPECT_EQ(Show(DigestKind::sha1, kSha1Abc, "plain.bin", static_cast<int>(kDigestFileLineLimit)),
              Shown(lines)[1]);
}

// A name counts by a known extension with something before it, or by being exactly one of the SUMS
// names; case does not matter. So ".md5" and "md5" fail, as do "xMD5SUMS" and "MD5SUMS.txt", and
// the SHA-384 forms are not among the known kinds.
TEST(DigestFile, CheckFilesByName)
{
    const struct {
        const char* name;
        bool digestFile;
    } cases[] = {
        {"big.bin.md5", true}, {"big.bin.SHA1", true}, {"成功.Sha256", true}, {"x.sha512", true},
        {"MD5SUMS", true},     {"sha1sums", true},     {"Sha256Sums", true},  {"SHA512SUMS", true},
        {".md5", false},       {"big.md5.txt", false}, {"big.sha384", false}, {"SHA384SUMS", false},
        {"MD5SUMS.txt", false}, {"xMD5SUMS", false},   {"big.bin.001", false}, {"md5", false},
        {"", false},
    };
    // The brackets in the message make the empty name visible when it fails.
    for (const auto& c : cases)
        EXPECT_EQ(c.digestFile, IsDigestFileName(c.name)) << "[" << c.name << "]";
}

// A line names a file of the check file's own folder only as md5sum -c in
// that folder would read it.
TEST(DigestFile, TheNameOfALineInTheCheckFilesFolder)
{
    // Leading "./" and ".\" are taken off as often as they occur, so "././x" gives "x". A
    // separator left after that means another folder, or a folder itself as in "dir/", and blanks
    // in front of a name are kept.
    const struct {
        const char* name;
        // Empty when the line names nothing in the check file's own folder.
        const char* here;
    } cases[] = {
        {"big.bin.001", "big.bin.001"}, {"./x", "x"}, {".\\x", "x"}, {"././x", "x"},
        {" lead.txt", " lead.txt"},     {"pieces/big.bin.001", ""}, {"old\\big.bin.001", ""},
        {"D:\\p\\成功.bin", ""},        {"/tmp/x", ""},   {"../x", ""}, {"dir/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.here, NameInCheckFileFolder(c.name)) << c.name;
}

}  // namespace
