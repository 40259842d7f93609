#include "pieces/Md5Digest.h"

#include <gtest/gtest.h>

#include "tests/TestFiles.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Expected digests are those of RFC 1321's test suite or were computed with
// GNU md5sum on the same bytes.

namespace {

std::string DigestOf(const void* data, size_t length)
{
    CMd5Digest md5;
    md5.Init();
    md5.Update(data, static_cast<uint32_t>(length));
    char text[CMd5Digest::kHexSize];
    md5.FinalHex(text);
    return text;
}

std::string DigestOf(const std::string& message)
{
    return DigestOf(message.data(), message.size());
}

// Feeds `data` in pieces whose lengths cycle through `pieceLengths`.
std::string DigestInPieces(const std::vector<unsigned char>& data,
                           const std::vector<size_t>& pieceLengths)
{
    CMd5Digest md5;
    md5.Init();
    size_t at = 0;
    for (size_t i = 0; at < data.size(); ++i) {
        size_t length = pieceLengths[i % pieceLengths.size()];
        if (length > data.size() - at)
            length = data.size() - at;
        md5.Update(data.data() + at, static_cast<uint32_t>(length));
        at += length;
    }
    char text[CMd5Digest::kHexSize];
    md5.FinalHex(text);
    return text;
}

// PseudoRandomBytes (tests/TestFiles.h); the reference digests below were
// made by piping the same stream into md5sum.
// Two full 10 MiB blocks and a shorter third, not a multiple of 64 bytes.
const size_t kRandomLength = 2 * 10485760 + 123457;
const uint32_t kRandomSeed = 0x5eed;
const char kRandomDigest[] = "001189a56645a4863cb9035dac8d29ae";

const std::vector<unsigned char>& RandomData()
{
    static const std::vector<unsigned char> data =
        PseudoRandomBytes(kRandomSeed, kRandomLength);
    return data;
}

struct KnownDigest {
    std::string message;
    const char* digest;
};

}  // namespace

TEST(Md5DigestTest, Rfc1321TestSuite)
{
    const KnownDigest cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890"
         "1234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const KnownDigest& c : cases)
        EXPECT_EQ(c.digest, DigestOf(c.message)) << "message \"" << c.message << "\"";
}

// Lengths around the padding edges: 55 still fits the length in its block,
// 56 to 63 need a second block, 64 is an exact block.
TEST(Md5DigestTest, LengthsAroundBlockAndPaddingEdges)
{
    const struct {
        size_t length;
        const char* digest;
    } cases[] = {
        {55, "04364420e25c512fd958a70738aa8f72"},
        {56, "668a72d5ba17f08e62dabcafad6db14b"},
        {57, "693037871c4a9d3d8685018905cb530a"},
        {63, "7dc2ca208106a2f703567bdff99d8981"},
        {64, "c1bb4f81d892b2d57947682aeb252456"},
        {65, "1bc932052302d074bdec39795fe00cf6"},
        {119, "ab347a5f68c8a443cfcddc633f12c24f"},
        {120, "fb98667f98096de92620b64f46e1c5b5"},
        {127, "a0b28c1da68705c2ff883fe279b72753"},
        {128, "d69cb61a6ee87200676eb0d4b90edbcb"},
        {129, "3926841d393c00c3f36260e5ace10dc1"},
    };
    for (const auto& c : cases) {
        const std::string message(c.length, 'x');
        EXPECT_EQ(c.digest, DigestOf(message)) << c.length << " bytes of 'x', whole";
        // The same message in two pieces split just before the padding edge.
        CMd5Digest md5;
        md5.Init();
        md5.Update(message.data(), static_cast<uint32_t>(c.length / 2));
        md5.Update(message.data() + c.length / 2,
                   static_cast<uint32_t>(c.length - c.length / 2));
        char text[CMd5Digest::kHexSize];
        md5.FinalHex(text);
        EXPECT_STREQ(c.digest, text) << c.length << " bytes of 'x', in two pieces";
    }
}

TEST(Md5DigestTest, OneMillionAsWholeAndInPieces)
{
    const char* const expected = "7707d6ae4e027c70eea2a935c2296f21";
    const std::vector<unsigned char> data(1000000, 'a');
    EXPECT_EQ(expected, DigestInPieces(data, {data.size()}));
    EXPECT_EQ(expected, DigestInPieces(data, {1000}));
    EXPECT_EQ(expected, DigestInPieces(data, {1}));
}

TEST(Md5DigestTest, PseudoRandomDataGivesOneDigestHoweverItIsFed)
{
    const std::vector<unsigned char>& data = RandomData();
    const struct {
        const char* name;
        std::vector<size_t> pieces;
    } feeds[] = {
        {"whole", {data.size()}},
        {"single bytes", {1}},
        {"63-byte pieces", {63}},
        {"64-byte pieces", {64}},
        {"65-byte pieces", {65}},
        {"4097-byte pieces", {4097}},
        {"mixed pieces with empty ones", {0, 1, 7, 56, 0, 63, 64, 65, 127, 200, 3, 1000}},
        {"a tail, then whole blocks", {5, 64 * 1000}},
        {"10 MiB blocks and a shorter last one", {10485760}},
    };
    for (const auto& feed : feeds)
        EXPECT_EQ(kRandomDigest, DigestInPieces(data, feed.pieces)) << feed.name;
}

// Past 512 MiB the bit count no longer fits its low word.
TEST(Md5DigestTest, MessageLongerThan512MiBCountsItsLengthInBothWords)
{
    const std::vector<unsigned char>& data = RandomData();
    const int repeats = 26;  // 548,469,402 bytes
    CMd5Digest md5;
    md5.Init();
    for (int i = 0; i < repeats; ++i)
        md5.Update(data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_EQ(1u, md5.m_context.count[1]);
    char text[CMd5Digest::kHexSize];
    md5.FinalHex(text);
    EXPECT_STREQ("e4b0aa98a4a813a621bd921af6e9874c", text);
}

TEST(Md5DigestTest, EmptyMessageAndEmptyUpdates)
{
    CMd5Digest md5;
    md5.Init();
    char text[CMd5Digest::kHexSize];
    md5.FinalHex(text);
    EXPECT_STREQ("d41d8cd98f00b204e9800998ecf8427e", text);

    md5.Init();
    md5.Update("", 0);
    md5.Update(nullptr, 0);
    md5.FinalHex(text);
    EXPECT_STREQ("d41d8cd98f00b204e9800998ecf8427e", text);

    md5.Init();
    md5.Update("a", 1);
    md5.Update("", 0);
    md5.Update("bc", 2);
    md5.Update("", 0);
    md5.FinalHex(text);
    EXPECT_STREQ("900150983cd24fb0d6963f7d28e17f72", text);
}

TEST(Md5DigestTest, TextIsLowercaseTerminatedAndAgreesWithDigestBytes)
{
    const KnownDigest cases[] = {
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    };
    for (const KnownDigest& c : cases) {
        CMd5Digest md5;
        md5.Init();
        md5.Update(c.message.data(), static_cast<uint32_t>(c.message.size()));
        char text[40];
        std::memset(text, '#', sizeof text);
        md5.FinalHex(text);

        EXPECT_EQ(0, std::memcmp(c.digest, text, 32)) << c.message;
        EXPECT_EQ('\0', text[32]);
        EXPECT_EQ('#', text[33]) << "wrote past the terminator";
        for (int i = 0; i < 16; ++i) {
            const unsigned expected = std::stoul(std::string(c.digest + 2 * i, 2), nullptr, 16);
            EXPECT_EQ(expected, md5.m_digest[i]) << c.message << ", byte " << i;
        }
    }
}

TEST(Md5DigestTest, InitStartsAFreshMessage)
{
    CMd5Digest md5;
    // Whatever the object held before, Init alone must make it ready.
    std::memset(&md5.m_context, 0xa5, sizeof md5.m_context);
    md5.Init();
    char text[CMd5Digest::kHexSize];
    md5.Update("abc", 3);
    md5.FinalHex(text);
    EXPECT_STREQ("900150983cd24fb0d6963f7d28e17f72", text);

    // After a completed message.
    md5.Init();
    md5.Update("message digest", 14);
    md5.FinalHex(text);
    md5.Init();
    md5.Update("abc", 3);
    md5.FinalHex(text);
    EXPECT_STREQ("900150983cd24fb0d6963f7d28e17f72", text);

    // After one left unfinished with a partial block buffered.
    const std::string unfinished(100, 'z');
    md5.Init();
    md5.Update(unfinished.data(), 100);
    md5.Init();
    md5.Update("abc", 3);
    md5.FinalHex(text);
    EXPECT_STREQ("900150983cd24fb0d6963f7d28e17f72", text);
}

TEST(Md5DigestTest, DigestsMatchIgnoresCaseOverExactly32Characters)
{
    const char computed[] = "c3fcd3d76192e4007dfb496cca67e13b";
    // Stored digests come packed with no terminator: the bytes after the 32
    // belong to whatever follows.
    const char* const matching[] = {
        "c3fcd3d76192e4007dfb496cca67e13b",
        "C3FCD3D76192E4007DFB496CCA67E13B",
        "c3FcD3d76192E4007dFB496CcA67e13B",
        "c3fcd3d76192e4007dfb496cca67e13bXYZ *piece.001",
        "C3FCD3D76192E4007DFB496CCA67E13B0123456789abcdef0123456789abcdef",
    };
    for (const char* stored : matching)
        EXPECT_TRUE(DigestsMatch(computed, stored)) << stored;

    char packed[64];
    std::memcpy(packed, "C3FCD3D76192E4007DFB496CCA67E13B", 32);
    std::memcpy(packed + 32, "0cc175b9c0f1b6a831c399e269772661", 32);
    EXPECT_TRUE(DigestsMatch(computed, packed));

    for (int i = 0; i < 32; ++i) {
        for (bool upper : {false, true}) {
            std::string stored = computed;
            if (upper)
                for (char& ch : stored)
                    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            stored[i] = stored[i] == '0' ? '1' : '0';
            EXPECT_FALSE(DigestsMatch(computed, stored.c_str()))
                << "differs at character " << i << ": " << stored;
        }
    }
    EXPECT_FALSE(DigestsMatch(computed, "c3fcd3d76192e4007dfb496cca67e13"))
        << "a stored digest one character short";
}
