#include "pieces/DigestKind.h"
#include "pieces/Sha1Digest.h"
#include "pieces/Sha256Digest.h"
#include "pieces/Sha512Digest.h"

#include <gtest/gtest.h>

#include "tests/TestFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// Expected digests are the examples of FIPS 180-4 and NIST's example
// messages, or were computed with GNU sha1sum, sha256sum and sha512sum on
// the same bytes.
//
// SHA-256 has two ways through its blocks, the processor's SHA extensions
// and portable code; every SHA-256 case runs on both (on a processor without
// the extensions, both are the portable code, and the tests say so).

namespace {

// One way to compute a digest: the algorithm and, for SHA-256, whether the
// SHA extensions may be used.
struct Engine {
    const char* name;
    DigestKind kind;
    bool allowShaExtensions;
};

const Engine kEngines[] = {
    {"SHA-1", DigestKind::sha1, false},
    {"SHA-256", DigestKind::sha256, true},
    {"SHA-256 portable", DigestKind::sha256, false},
    {"SHA-512", DigestKind::sha512, false},
};

// Calls `action(digest)` with a new digest object of `engine`, not yet
// Init'ed. `action` is generic: it gets a CSha1Digest, a CSha256Digest or a
// CSha512Digest.
template <class Action>
void WithDigest(const Engine& engine, Action action)
{
    switch (engine.kind) {
    case DigestKind::sha1: {
        CSha1Digest digest;
        action(digest);
        return;
    }
    case DigestKind::sha256: {
        CSha256Digest digest(engine.allowShaExtensions);
        action(digest);
        return;
    }
    case DigestKind::sha512: {
        CSha512Digest digest;
        action(digest);
        return;
    }
    case DigestKind::md5:
        break;
    }
    ADD_FAILURE() << "no SHA engine for this kind";
}

// Runs `feed(digest)` between Init and FinalHex and gives the text.
template <class Feeder>
std::string DigestWith(const Engine& engine, Feeder feed)
{
    std::string result;
    WithDigest(engine, [&](auto& digest) {
        digest.Init();
        feed(digest);
        char text[std::remove_reference_t<decltype(digest)>::kHexSize];
        digest.FinalHex(text);
        result = text;
    });
    return result;
}

// The digest of `data` fed in pieces whose lengths cycle through
// `pieceLengths` (the whole at once if there are none).
std::string DigestOf(const Engine& engine, const void* data, size_t size,
                     const std::vector<size_t>& pieceLengths = {})
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    return DigestWith(engine, [&](auto& digest) {
        size_t at = 0;
        for (size_t i = 0; at < size; ++i) {
            size_t length = pieceLengths.empty() ? size : pieceLengths[i % pieceLengths.size()];
            if (length > size - at)
                length = size - at;
            digest.Update(bytes + at, length);
            at += length;
        }
    });
}

std::string DigestOfText(const Engine& engine, const std::string& message,
                         const std::vector<size_t>& pieceLengths = {})
{
    return DigestOf(engine, message.data(), message.size(), pieceLengths);
}

// PseudoRandomBytes (tests/TestFiles.h); the reference digests below were
// made by piping the same stream into the GNU tools.
// Two full 10 MiB blocks and a shorter third, not a multiple of 64 bytes.
const size_t kRandomLength = 2 * 10485760 + 123457;
const uint32_t kRandomSeed = 0x5eed;

const std::vector<unsigned char>& RandomData()
{
    static const std::vector<unsigned char> data =
        PseudoRandomBytes(kRandomSeed, kRandomLength);
    return data;
}

// A digest that some case expects of an algorithm.
struct KnownDigest {
    DigestKind kind;
    const char* digest;
};

// Runs `check` on every engine of `expected.kind`.
template <class Check>
void OnEnginesOf(const KnownDigest& expected, Check check)
{
    for (const Engine& engine : kEngines)
        if (engine.kind == expected.kind)
            check(engine, std::string(expected.digest));
}

// The empty message and "abc", which several tests below use: FIPS 180-4's
// examples.
const KnownDigest kEmptyDigests[] = {
    {DigestKind::sha1, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {DigestKind::sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {DigestKind::sha512,
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
     "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
};

const KnownDigest kAbcDigests[] = {
    {DigestKind::sha1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {DigestKind::sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {DigestKind::sha512,
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
};

const char kAbc[] = "abc";
const char k448Bits[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const char k896Bits[] =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
    "lmnopqrsmnopqrstnopqrstu";

void ReportWhichSha256Path()
{
    std::printf("[   INFO   ] SHA-256 on this processor: %s\n",
                Sha256UsesShaExtensions() ? "SHA extensions" : "portable code (no SHA extensions)");
    ::testing::Test::RecordProperty("sha256_path",
                                    Sha256UsesShaExtensions() ? "sha-extensions" : "portable");
}

}  // namespace

// "abc", the 448-bit and 896-bit messages of FIPS 180-4's examples and
// NIST's example sets, and the empty message.
TEST(ShaDigestTest, StandardExampleMessages)
{
    const struct {
        const char* message;
        KnownDigest expected;
    } cases[] = {
        {k448Bits, {DigestKind::sha1, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"}},
        {k896Bits, {DigestKind::sha1, "a49b2446a02c645bf419f995b67091253a04a259"}},
        {k448Bits,
         {DigestKind::sha256, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"}},
        {k896Bits,
         {DigestKind::sha256, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"}},
        {k448Bits,
         {DigestKind::sha512,
          "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c335"
          "96fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445"}},
        {k896Bits,
         {DigestKind::sha512,
          "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
          "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"}},
    };
    const auto check = [](const char* message, const KnownDigest& expected) {
        OnEnginesOf(expected, [&](const Engine& engine, const std::string& digest) {
            EXPECT_EQ(digest, DigestOfText(engine, message)) << engine.name << " of \"" << message << "\"";
            EXPECT_EQ(digest, DigestOfText(engine, message, {1}))
                << engine.name << " of \"" << message << "\", a byte at a time";
        });
    };
    ReportWhichSha256Path();
    for (const KnownDigest& c : kEmptyDigests)
        check("", c);
    for (const KnownDigest& c : kAbcDigests)
        check(kAbc, c);
    for (const auto& c : cases)
        check(c.message, c.expected);
}

TEST(ShaDigestTest, OneMillionAsWholeAndInPieces)
{
    const KnownDigest cases[] = {
        {DigestKind::sha1, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {DigestKind::sha256, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {DigestKind::sha512,
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
         "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    const std::vector<unsigned char> data(1000000, 'a');
    const std::vector<size_t> feeds[] = {{}, {1000}, {1}, {127, 64, 3}};
    for (const KnownDigest& c : cases) {
        OnEnginesOf(c, [&](const Engine& engine, const std::string& digest) {
            for (const std::vector<size_t>& pieces : feeds)
                EXPECT_EQ(digest, DigestOf(engine, data.data(), data.size(), pieces))
                    << engine.name << ", pieces of " << (pieces.empty() ? data.size() : pieces[0])
                    << " bytes first";
        });
    }
}

// Lengths around the padding edges, prefixes of the pseudo-random stream:
// for SHA-1 and SHA-256, 55 bytes still leave room for the 8-byte length in
// their block, 56 to 63 need a second block, 64 is an exact block; for
// SHA-512 the same at 111, 112 and 128 with a 16-byte length.
TEST(ShaDigestTest, LengthsAroundBlockAndPaddingEdges)
{
    // From GNU sha1sum, sha256sum and sha512sum on the same prefixes.
    const struct {
        size_t length;
        KnownDigest expected;
    } cases[] = {
        {55, {DigestKind::sha1, "e6d5ecd0a608fcac89466d519cfb6735d726d804"}},
        {56, {DigestKind::sha1, "a630a364bb7efc74d4b50177d0974c3429eb3a98"}},
        {63, {DigestKind::sha1, "f18014d5b4497d99cfc887f56ddcca35402a635c"}},
        {64, {DigestKind::sha1, "c69e9b633c7ab4fd807452cde8473c2f6992b176"}},
        {65, {DigestKind::sha1, "645c284268ef589e8dd50119c8b6f9e4c4d0b935"}},
        {119, {DigestKind::sha1, "13e1f768a194afb71322afda8dc58e7547e17a64"}},
        {120, {DigestKind::sha1, "d80f74e95b330f085c027ec23f72646afa4a2a0d"}},
        {128, {DigestKind::sha1, "144fd8de52ea865e8ec6bf3f0456705e804917ad"}},

        {55, {DigestKind::sha256, "89edacdf52445254eb776dc81a8da6634f19c2db65431f12eedaa6666eff99c7"}},
        {56, {DigestKind::sha256, "18329e416450f1488a9a2ba396516d873af3f658920dc0f91ac212bd6e4c0160"}},
        {63, {DigestKind::sha256, "a099cb137d7ae86e8ab6b5aba8ca9e86122846a7caf682ddb0cae614d1774473"}},
        {64, {DigestKind::sha256, "e76bf36d5cc96a005a59e9707238cd66d0cc5dc62fb7ad624b3e8b7f68544e20"}},
        {65, {DigestKind::sha256, "b771e390f349510c93974c595a22473703a24aa55f0c51c45860d8cccb10f80f"}},
        {119, {DigestKind::sha256, "4b1c2ebe4b3d5035974eb267c454af41f51ab2e12cf42dd689864e8abefd0782"}},
        {120, {DigestKind::sha256, "8b20206a4225384e34d34f405c657c2b6d6a8557ce7f478734cb0aa22f14dd00"}},
        {128, {DigestKind::sha256, "81bd8fb4b44906e39e79ba0469ee5c8f288d8c1849133fb9745115e0ec4e114c"}},

        {111,
         {DigestKind::sha512,
          "7480d934e3bbbc6667c3548079721c304b01519578ea9e49e60f8b7bc0987e25"
          "6ee21dada1dd74900a5b59636272ae297d88eb6b444342b4e73fdf6913838112"}},
        {112,
         {DigestKind::sha512,
          "092c27c1c5ffa5625ff07ecd8f4ba28aa4e0afb8283a98f8f5aaf4e9db917ab4"
          "1ce196f6a04bad37aae1e74f981b9dd4eacc74abccf79b29b856592282647498"}},
        {127,
         {DigestKind::sha512,
          "54b851cbecfbef6ab55f5b113023dc4ae215f9b8057d04e74e0581828aa2d376"
          "964efd8381d831b988cb5a29eba4fcf773b30d68f786e75200c25c3d0b8dc1d6"}},
        {128,
         {DigestKind::sha512,
          "5d057100fbd496593a5e80b1599657ae616d85639831432ca5916001f71f12ea"
          "02ef454ee5608f0aeee1f16fe1a11de9d33a1461e6141645bd1406282c422116"}},
        {129,
         {DigestKind::sha512,
          "0d847169ad06e6c40a80785c4e3b8d76dc9c55b9a1e9a52adae37126481635333"
          "eea9096b05453e5442b23ca0fa857970e8c453ced20fcc3a2e1b97be5f04049"}},
        {55,
         {DigestKind::sha512,
          "6d81ba3665d8d692cc72386604b65139f461387fadd6632f33995904eee353ba"
          "a7ce29245c82132a6ea8f0f099848f7a58d7d7046bf27a83c5c39f22ef031f8f"}},
        {64,
         {DigestKind::sha512,
          "62ca42cb35afeda2d2a30bebfa647561842699c405f7ffd7337d53409c601334"
          "2f1800aea05491b166dd81c89a950f1dbca5ece5d703c15a4d8f4f8e4401dae0"}},
    };
    const std::vector<unsigned char>& data = RandomData();
    for (const auto& c : cases) {
        OnEnginesOf(c.expected, [&](const Engine& engine, const std::string& digest) {
            EXPECT_EQ(digest, DigestOf(engine, data.data(), c.length))
                << engine.name << ", " << c.length << " bytes whole";
            // Split just before the middle, so that each edge is crossed by
            // a piece that fills the buffered block and one that starts it.
            EXPECT_EQ(digest, DigestOf(engine, data.data(), c.length, {c.length / 2}))
                << engine.name << ", " << c.length << " bytes in halves";
            EXPECT_EQ(digest, DigestOf(engine, data.data(), c.length, {1}))
                << engine.name << ", " << c.length << " bytes one at a time";
        });
    }
}

TEST(ShaDigestTest, PseudoRandomDataGivesOneDigestHoweverItIsFed)
{
    // From GNU sha1sum, sha256sum and sha512sum on the same stream.
    const KnownDigest cases[] = {
        {DigestKind::sha1, "dc0fb374742ae118d882821669a7aadfe807c685"},
        {DigestKind::sha256, "f9a752961ca436aa27ed3dd0ba1a691dbbcc93dc36f9b6b210048ff092c8c9f9"},
        {DigestKind::sha512,
         "b2fc014f7698e4c23ed9e47ddd20f610787082b1e2b533f92651ed1b14aeeaad"
         "8f3f35c6930b42b8a22e24483ca45cf98d4447deeac7a669d0e1e1806c1d79f4"},
    };
    const struct {
        const char* name;
        std::vector<size_t> pieces;
    } feeds[] = {
        {"whole", {}},
        {"single bytes", {1}},
        {"63-byte pieces", {63}},
        {"64-byte pieces", {64}},
        {"65-byte pieces", {65}},
        {"127-byte pieces", {127}},
        {"129-byte pieces", {129}},
        {"4097-byte pieces", {4097}},
        {"mixed pieces with empty ones", {0, 1, 7, 56, 0, 63, 64, 65, 111, 127, 128, 200, 3, 1000}},
        {"a tail, then whole blocks", {5, 128 * 1000}},
        {"10 MiB blocks and a shorter last one", {10485760}},
    };
    const std::vector<unsigned char>& data = RandomData();
    for (const KnownDigest& c : cases) {
        OnEnginesOf(c, [&](const Engine& engine, const std::string& digest) {
            for (const auto& feed : feeds)
                EXPECT_EQ(digest, DigestOf(engine, data.data(), data.size(), feed.pieces))
                    << engine.name << ", " << feed.name;
        });
    }
}

// Past 512 MiB the bit count no longer fits 32 bits.
TEST(ShaDigestTest, MessageLongerThan512MiBCountsItsLengthPast32Bits)
{
    // From GNU sha1sum, sha256sum and sha512sum on the stream repeated.
    const KnownDigest cases[] = {
        {DigestKind::sha1, "399c5bf8935e4ff0bfaa113441d6cfd1012dadb5"},
        {DigestKind::sha256, "0f05f28748e216b17a97d45d637ccb4d765d45b4f931afec87fb2c2da75eaf83"},
        {DigestKind::sha512,
         "194e87c616a97eb1a502ba37874f7d95cebe8a6517f7550d3f3261606e027592"
         "970ff335c3fc6633d8c9449de389387429ca1dca59b53716a6f437960261a369"},
    };
    const std::vector<unsigned char>& data = RandomData();
    const int repeats = 26;  // 548,469,402 bytes
    for (const KnownDigest& c : cases) {
        OnEnginesOf(c, [&](const Engine& engine, const std::string& digest) {
            // The stream repeated, fed a repeat at a time.
            const std::string got = DigestWith(engine, [&](auto& digest) {
                for (int i = 0; i < repeats; ++i)
                    digest.Update(data.data(), data.size());
            });
            EXPECT_EQ(digest, got) << engine.name;
        });
    }
}

TEST(ShaDigestTest, EmptyMessageAndEmptyUpdates)
{
    for (const KnownDigest& c : kEmptyDigests) {
        OnEnginesOf(c, [&](const Engine& engine, const std::string& digest) {
            EXPECT_EQ(digest, DigestWith(engine, [](auto&) {})) << engine.name << ", no Update";
            EXPECT_EQ(digest, DigestWith(engine, [](auto& d) {
                          d.Update("", 0);
                          d.Update(nullptr, 0);
                      }))
                << engine.name << ", empty Updates";
        });
    }
    for (const KnownDigest& c : kAbcDigests) {
        OnEnginesOf(c, [&](const Engine& engine, const std::string& digest) {
            EXPECT_EQ(digest, DigestWith(engine, [](auto& d) {
                          d.Update("a", 1);
                          d.Update("", 0);
                          d.Update("bc", 2);
                          d.Update(nullptr, 0);
                      }))
                << engine.name << ", \"abc\" among empty Updates";
        });
    }
}

TEST(ShaDigestTest, TextIsLowercaseHexTerminatedAndNoLonger)
{
    for (const KnownDigest& c : kAbcDigests) {
        OnEnginesOf(c, [&](const Engine& engine, const std::string& digest) {
            const size_t length = HexLengthOf(engine.kind);
            char text[160];
            std::memset(text, '#', sizeof text);
            WithDigest(engine, [&](auto& d) {
                EXPECT_EQ(length + 1, static_cast<size_t>(d.kHexSize)) << engine.name;
                d.Init();
                d.Update("abc", 3);
                d.FinalHex(text);
            });
            EXPECT_EQ(digest, std::string(text, length)) << engine.name;
            EXPECT_EQ('\0', text[length]) << engine.name;
            EXPECT_EQ('#', text[length + 1]) << engine.name << " wrote past the terminator";
            EXPECT_EQ(length, std::strspn(text, "0123456789abcdef")) << engine.name;
        });
    }
}

TEST(ShaDigestTest, InitStartsAFreshMessage)
{
    const std::vector<unsigned char>& data = RandomData();
    for (const KnownDigest& c : kAbcDigests) {
        OnEnginesOf(c, [&](const Engine& engine, const std::string& digest) {
            WithDigest(engine, [&](auto& d) {
                char text[std::remove_reference_t<decltype(d)>::kHexSize];
                // After a completed message.
                d.Init();
                d.Update(data.data(), 1000);
                d.FinalHex(text);
                d.Init();
                d.Update("abc", 3);
                d.FinalHex(text);
                EXPECT_EQ(digest, text) << engine.name << ", after a completed message";

                // After one left unfinished with a partial block buffered.
                d.Init();
                d.Update(data.data(), 100);
                d.Init();
                d.Update("abc", 3);
                d.FinalHex(text);
                EXPECT_EQ(digest, text) << engine.name << ", after an unfinished message";
            });
        });
    }
}

// The two ways through SHA-256's blocks must agree on anything, not only on
// the messages above: first the compression functions alone, from states
// that no message starts from and on blocks at odd addresses, then whole
// digests of large pseudo-random messages fed in various pieces.
TEST(ShaDigestTest, Sha256ShaExtensionsAndPortableCodeAgree)
{
    ReportWhichSha256Path();
    EXPECT_FALSE(CSha256Digest(false).UsesShaExtensions());
    EXPECT_EQ(Sha256UsesShaExtensions(), CSha256Digest().UsesShaExtensions());
    EXPECT_EQ(Sha256UsesShaExtensions(), CSha256Digest(true).UsesShaExtensions());
    if (!Sha256UsesShaExtensions())
        GTEST_SKIP() << "this processor has no SHA extensions: only the portable code runs here";

    const std::vector<unsigned char> blocks = PseudoRandomBytes(0xb10c, 64 * 64 + 64);
    uint32_t x = 0x57a7e;
    for (int trial = 0; trial < 500; ++trial) {
        uint32_t portable[8];
        for (uint32_t& word : portable) {
            x = x * 1664525u + 1013904223u;
            word = x;
        }
        uint32_t withExtensions[8];
        std::memcpy(withExtensions, portable, sizeof portable);
        const size_t count = trial % 9;
        const unsigned char* p = blocks.data() + (trial * 13) % 64;
        sha256::CompressPortable(portable, p, count);
        sha256::CompressWithShaExtensions(withExtensions, p, count);
        EXPECT_EQ(0, std::memcmp(portable, withExtensions, sizeof portable))
            << "trial " << trial << ", " << count << " blocks";
    }

    const Engine withExtensions = {"SHA-256 with SHA extensions", DigestKind::sha256, true};
    const Engine portable = {"SHA-256 portable", DigestKind::sha256, false};
    const struct {
        uint32_t seed;
        size_t length;
    } messages[] = {
        {1, 64 * 1048576 + 17},
        {0xdeadbeef, 3 * 1048576 + 63},
        {42, 1000001},
    };
    const std::vector<size_t> feeds[] = {{}, {65}, {4099}, {7, 1048576}};
    for (const auto& m : messages) {
        const std::vector<unsigned char> data = PseudoRandomBytes(m.seed, m.length);
        for (const std::vector<size_t>& pieces : feeds) {
            const std::string expected = DigestOf(portable, data.data(), data.size(), pieces);
            EXPECT_EQ(expected, DigestOf(withExtensions, data.data(), data.size(), pieces))
                << "seed " << m.seed << ", " << m.length << " bytes, "
                << (pieces.empty() ? 0 : pieces[0]) << "-byte pieces first";
        }
    }
}
