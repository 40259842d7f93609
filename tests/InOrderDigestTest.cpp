// The digest of a joined file read back behind the lanes, on real files:
// ranges of one open file and whole files named by path give the digest of
// their bytes in the order added, and a range that cannot be read is an
// error that names its file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/InOrderDigest.h"
#include "framework/File.h"
#include "pieces/Sha256Digest.h"
#include "tests/TestFiles.h"

namespace {

std::string Sha256Hex(const std::vector<unsigned char>& bytes)
{
    CSha256Digest digest;
    digest.Init();
    digest.Update(bytes.data(), bytes.size());
    char hex[65];
    digest.FinalHex(hex);
    return hex;
}

TEST(InOrderDigest, RangesOfAnOpenFileGiveTheDigestOfTheirBytesInOrder)
{
    TempDir dir;
    // More than the digest's own 4 MiB blocks, so that ranges cross them.
    std::vector<unsigned char> bytes = PseudoRandomBytes(7, 9 * 1024 * 1024 + 17);
    WriteFileBytes(dir / "joined", bytes);
    const struct {
        const char* name;
        std::vector<uint64_t> cuts;  // the ranges' ends
    } cases[] = {
        {"one range", {bytes.size()}},
        {"pieces of odd sizes", {1, 1000, 4 * 1024 * 1024 + 5, 8 * 1024 * 1024, bytes.size()}},
        {"empty ranges between them", {0, 100, 100, bytes.size(), bytes.size()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFile file;
        file.OpenOrThrow((dir / "joined").c_str(), CFile::modeRead);
        CInOrderDigest digest(KindBit(DigestKind::md5) | KindBit(DigestKind::sha256));
        uint64_t at = 0;
        for (uint64_t end : c.cuts) {
            digest.Add(&file, at, end - at);
            at = end;
        }
        std::unique_ptr<CFileException> error;
        ASSERT_TRUE(digest.Finish(&error));
        EXPECT_EQ(Md5Hex(bytes), digest.Result().Hex(DigestKind::md5));
        EXPECT_EQ(Sha256Hex(bytes), digest.Result().Hex(DigestKind::sha256));
    }
}

TEST(InOrderDigest, WholeFilesByPathFollowOneAnother)
{
    TempDir dir;
    std::vector<unsigned char> first = PseudoRandomBytes(8, 300000), second = PseudoRandomBytes(9, 5);
    WriteFileBytes(dir / "a.001", first);
    WriteFileBytes(dir / "a.002", second);
    CInOrderDigest digest(KindBit(DigestKind::md5));
    digest.Add(dir / "a.001", first.size());
    digest.Add(dir / "a.002", second.size());
    std::unique_ptr<CFileException> error;
    ASSERT_TRUE(digest.Finish(&error));
    std::vector<unsigned char> joined = first;
    joined.insert(joined.end(), second.begin(), second.end());
    EXPECT_EQ(Md5Hex(joined), digest.Result().Hex(DigestKind::md5));
}

TEST(InOrderDigest, AFileThatCannotBeReadIsAnErrorNamingIt)
{
    TempDir dir;
    WriteFileBytes(dir / "a.001", PseudoRandomBytes(10, 1000));
    const struct {
        const char* name;
        std::string path;
        uint64_t length;
    } cases[] = {
        {"missing", dir / "a.002", 10},
        {"shorter than said", dir / "a.001", 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInOrderDigest digest(KindBit(DigestKind::md5));
        digest.Add(c.path, c.length);
        std::unique_ptr<CFileException> error;
        EXPECT_FALSE(digest.Finish(&error));
        ASSERT_TRUE(error);
        EXPECT_NE(std::string::npos, error->ReportText().find(c.path.substr(c.path.rfind('\\') + 1))) << error->ReportText();
    }
}

}  // namespace
