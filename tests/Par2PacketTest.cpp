// The packets' bytes: header fields, the packet MD5 from the set ID to the
// body's end (vectors from GNU md5sum over the same bytes), bodies and their
// padding, and bodies read back.
#include <gtest/gtest.h>

#include <string>

#include "pieces/Md5Digest.h"
#include "recovery/Par2Packet.h"
#include "recovery/Par2Reader.h"

namespace {

Par2Id Counting()
{
    Par2Id id;
    for (int i = 0; i < 16; ++i)
        id.bytes[i] = static_cast<unsigned char>(i);
    return id;
}

uint64_t Le64(const std::vector<unsigned char>& bytes, size_t at)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | bytes[at + i];
    return v;
}

}  // namespace

TEST(Par2Packet, HeaderAndMd5OfACreatorPacket)
{
    std::vector<unsigned char> packet = Par2PacketOf(Par2Id(), Par2Type::kCreator, Par2CreatorBody("Tarvell"));
    ASSERT_EQ(72u, packet.size());
    EXPECT_EQ(std::string("PAR2\0PKT", 8), std::string(packet.begin(), packet.begin() + 8));
    EXPECT_EQ(72u, Le64(packet, 8));
    // md5sum of 16 zeros, "PAR 2.0\0Creator\0" and "Tarvell\0".
    Par2Id md5;
    std::memcpy(md5.bytes, packet.data() + 16, 16);
    EXPECT_EQ("d8e1921272a40f98e04c137b76d6c9a7", Par2IdHex(md5));
    EXPECT_EQ(std::string(16, '\0'), std::string(packet.begin() + 32, packet.begin() + 48));
    EXPECT_EQ(std::string("PAR 2.0\0Creator\0", 16), std::string(packet.begin() + 48, packet.begin() + 64));
    EXPECT_EQ(std::string("Tarvell\0", 8), std::string(packet.begin() + 64, packet.end()));
}

TEST(Par2Packet, MainPacketOfOneFile)
{
    std::vector<Par2Id> ids = {Counting()};
    std::vector<unsigned char> body = Par2MainBody(4096, ids);
    ASSERT_EQ(28u, body.size());
    EXPECT_EQ(4096u, Le64(body, 0));
    EXPECT_EQ(std::string("\1\0\0\0", 4), std::string(body.begin() + 8, body.begin() + 12));
    // The set ID is the MD5 of the body; md5sum of the body gives it.
    Par2Id setId = Md5Of(body.data(), body.size());
    EXPECT_EQ("ab737124c7145f25542b5113145376cf", Par2IdHex(setId));
    std::vector<unsigned char> packet = Par2PacketOf(setId, Par2Type::kMain, body);
    Par2Header header;
    ASSERT_TRUE(ParsePar2Header(packet.data(), &header));
    EXPECT_EQ(92u, header.length);
    EXPECT_EQ(setId, header.setId);
    EXPECT_EQ(Par2Type::kMain, Par2TypeOf(header.type));
    // md5sum of the set ID, "PAR 2.0\0Main\0\0\0\0" and the body.
    EXPECT_EQ("c850fef61deced9a7b53945d578573a3", Par2IdHex(header.md5));

    Par2MainFields fields;
    ASSERT_TRUE(ParsePar2Main(body.data(), body.size(), &fields));
    EXPECT_EQ(4096u, fields.sliceSize);
    EXPECT_EQ(ids, fields.recoveryIds);
    EXPECT_TRUE(fields.nonRecoveryIds.empty());
}

// The name takes 1 to 3 zeros up to a multiple of 4, none when it ends on one.
TEST(Par2Packet, FileDescriptionNamePadding)
{
    struct Case {
        std::string name;
        size_t bodySize;
    } cases[] = {
        {"a", 60}, {"ab", 60}, {"abc", 60}, {"abcd", 60}, {"abcde", 64}, {"a.bin", 64}, {"a.bin.00", 64},
        {"\xE3\x83\x87.bin", 64},  // three bytes of UTF-8 and four of ASCII: 7
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> body = Par2FileDescriptionBody(Counting(), Par2Id(), Counting(), 12345, c.name);
        EXPECT_EQ(c.bodySize, body.size()) << c.name;
        for (size_t i = 56 + c.name.size(); i < body.size(); ++i)
            EXPECT_EQ(0, body[i]) << c.name;
        Par2DescriptionFields fields;
        ASSERT_TRUE(ParsePar2FileDescription(body.data(), body.size(), &fields));
        EXPECT_EQ(c.name, fields.name);
        EXPECT_EQ(12345u, fields.length);
        EXPECT_EQ(Counting(), fields.fileId);
        EXPECT_EQ(Counting(), fields.md5First16k);
        EXPECT_EQ(Par2Id(), fields.md5);
    }
}

TEST(Par2Packet, SliceChecksumsInOrderMd5ThenCrc)
{
    std::vector<Par2SliceChecksum> slices(2);
    slices[0].md5 = Counting();
    slices[0].crc32 = 0xCBF43926;
    slices[1].crc32 = 0x01020304;
    std::vector<unsigned char> body = Par2SliceChecksumBody(Counting(), slices);
    ASSERT_EQ(56u, body.size());
    EXPECT_EQ(std::string("\x26\x39\xF4\xCB", 4), std::string(body.begin() + 32, body.begin() + 36));
    EXPECT_EQ(std::string("\x04\x03\x02\x01", 4), std::string(body.begin() + 52, body.end()));
    Par2Id fileId;
    std::vector<Par2SliceChecksum> back;
    ASSERT_TRUE(ParsePar2SliceChecksums(body.data(), body.size(), &fileId, &back));
    EXPECT_EQ(Counting(), fileId);
    ASSERT_EQ(2u, back.size());
    EXPECT_EQ(slices[0].md5, back[0].md5);
    EXPECT_EQ(0xCBF43926u, back[0].crc32);
    EXPECT_EQ(0x01020304u, back[1].crc32);
}

// A body whose size does not fit its fields is no packet of that kind.
TEST(Par2Packet, BodiesOfTheWrongSizeAreRefused)
{
    std::vector<unsigned char> body(200, 0);
    Par2MainFields main;
    Par2DescriptionFields description;
    Par2Id fileId;
    std::vector<Par2SliceChecksum> slices;
    EXPECT_FALSE(ParsePar2Main(body.data(), 8, &main));    // no file count
    EXPECT_FALSE(ParsePar2Main(body.data(), 20, &main));   // half an ID
    body[8] = 2;                                           // two files
    EXPECT_FALSE(ParsePar2Main(body.data(), 28, &main));   // but one ID
    EXPECT_TRUE(ParsePar2Main(body.data(), 44, &main));
    EXPECT_EQ(2u, main.recoveryIds.size());
    EXPECT_TRUE(ParsePar2Main(body.data(), 60, &main));    // and a non-recovery file
    EXPECT_EQ(1u, main.nonRecoveryIds.size());
    EXPECT_FALSE(ParsePar2FileDescription(body.data(), 52, &description));
    EXPECT_FALSE(ParsePar2SliceChecksums(body.data(), 12, &fileId, &slices));
    EXPECT_FALSE(ParsePar2SliceChecksums(body.data(), 40, &fileId, &slices));
    EXPECT_TRUE(ParsePar2SliceChecksums(body.data(), 16, &fileId, &slices));
    EXPECT_TRUE(slices.empty());
}

TEST(Par2Packet, RecoveryPrefixAndDigestMatchAWholePacket)
{
    std::vector<unsigned char> data(64), body(68, 0);
    body[0] = 0x2A;  // exponent 298
    body[1] = 0x01;
    for (size_t i = 0; i < data.size(); ++i)
        body[4 + i] = data[i] = static_cast<unsigned char>(i * 7);
    std::vector<unsigned char> whole = Par2PacketOf(Counting(), Par2Type::kRecoverySlice, body);

    CMd5Digest digest;
    BeginPar2RecoveryDigest(&digest, Counting(), 298);
    digest.Update(data.data(), static_cast<uint32_t>(data.size()));
    unsigned char prefix[kPar2RecoveryPrefixSize];
    WritePar2RecoveryPrefix(Counting(), 298, data.size(), FinalId(digest), prefix);
    EXPECT_EQ(std::vector<unsigned char>(whole.begin(), whole.begin() + kPar2RecoveryPrefixSize),
              std::vector<unsigned char>(prefix, prefix + kPar2RecoveryPrefixSize));
}
