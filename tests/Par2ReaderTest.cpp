// Reading PAR2 files that may be damaged: every whole packet of a cut-off
// or altered file is taken and nothing else, lengths that do not fit are
// refused without reading past the file, packets are grouped by set, and a
// main packet's order of files is the order taken.
#include <gtest/gtest.h>

#include <algorithm>

#include "recovery/Par2Reader.h"
#include "recovery/Par2Set.h"
#include "recovery/Par2Writer.h"
#include "tests/TestFiles.h"

namespace {

Par2FileEntry Entry(const std::string& name, size_t length, uint32_t seed)
{
    std::vector<unsigned char> bytes = PseudoRandomBytes(seed, length);
    Par2FileEntry entry;
    entry.name = name;
    entry.length = length;
    entry.md5 = Md5Of(bytes.data(), bytes.size());
    entry.md5First16k = Md5Of(bytes.data(), std::min<size_t>(length, 16384));
    entry.slices.resize(static_cast<size_t>(Par2SliceCount(length, 4096)));
    for (size_t k = 0; k < entry.slices.size(); ++k)
        entry.slices[k].crc32 = static_cast<uint32_t>(seed * 1000 + k);
    return entry;
}

Par2Set MadeSet(uint32_t seed)
{
    Par2Set set;
    std::string error;
    EXPECT_TRUE(MakePar2Set(4096, {Entry("a.bin", 9000, seed), Entry("b.bin", 4096, seed + 1)}, &set, &error));
    return set;
}

// The bytes of a volume of `count` slices of set `set`.
std::vector<unsigned char> VolumeBytes(const TempDir& dir, const Par2Set& set, uint32_t count)
{
    const std::string path = dir / "made.par2";
    CPar2Writer writer(set);
    if (count == 0)
        writer.WriteIndex(path);
    else
        writer.WriteVolume(path, 0, count, [](uint32_t e, uint64_t offset, unsigned char* buffer, uint32_t n) {
            std::fill(buffer, buffer + n, static_cast<unsigned char>(e + offset));
        });
    return ReadFileBytes(path);
}

// Where each packet of a well-formed file begins, and the file's end.
std::vector<size_t> PacketStarts(const std::vector<unsigned char>& bytes)
{
    std::vector<size_t> starts;
    for (size_t at = 0; at < bytes.size();) {
        starts.push_back(at);
        Par2Header header;
        EXPECT_TRUE(ParsePar2Header(bytes.data() + at, &header));
        at += static_cast<size_t>(header.length);
    }
    starts.push_back(bytes.size());
    return starts;
}

CPar2Packets Read(const std::string& path)
{
    CPar2Packets packets;
    EXPECT_TRUE(packets.AddFile(path));
    return packets;
}

void PutLength(std::vector<unsigned char>* bytes, size_t at, uint64_t length)
{
    for (int i = 0; i < 8; ++i)
        (*bytes)[at + 8 + i] = static_cast<unsigned char>(length >> (8 * i));
}

void Append(std::vector<unsigned char>* out, const std::vector<unsigned char>& more)
{
    out->insert(out->end(), more.begin(), more.end());
}

}  // namespace

// Cut anywhere, a file still gives every packet that ends before the cut.
TEST(Par2Reader, ACutOffVolumeGivesItsWholePackets)
{
    TempDir dir;
    Par2Set set = MadeSet(1);
    std::vector<unsigned char> bytes = VolumeBytes(dir, set, 3);
    std::vector<size_t> starts = PacketStarts(bytes);
    ASSERT_EQ(3u + 5 * 2 + 1 + 1, starts.size());  // 3 slices, 5 critical packets twice, creator; the end
    for (size_t cut : {starts[1] - 1, starts[1], starts[1] + 70, starts[5] + 3, starts[8] + 4000,
                       starts[starts.size() - 2] + 10, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        WriteFileBytes(dir / "cut.par2", std::vector<unsigned char>(bytes.begin(), bytes.begin() + cut));
        CPar2Packets packets = Read(dir / "cut.par2");
        uint64_t whole = std::count_if(starts.begin() + 1, starts.end(), [&](size_t end) { return end <= cut; });
        EXPECT_EQ(whole, packets.Counts().taken);
        EXPECT_EQ(whole < starts.size() - 1 && cut - starts[whole] >= kPar2HeaderSize ? 1u : 0u,
                  packets.Counts().refused);
    }
}

// An altered byte spoils only its packet, wherever it is; what the set then
// lacks is named.
TEST(Par2Reader, AnAlteredPacketIsNotTrustedAndWhatIsMissingIsNamed)
{
    TempDir dir;
    Par2Set set = MadeSet(2);
    std::vector<unsigned char> index = VolumeBytes(dir, set, 0);
    std::vector<size_t> starts = PacketStarts(index);
    ASSERT_EQ(7u, starts.size());  // main, 2 descriptions, 2 checksums, creator
    struct Case {
        size_t packet;
        size_t offset;  // within it: in the header's MD5, set ID, type or body
        std::vector<std::string> missing;
    } cases[] = {
        {1, 20, {"no description of file " + Par2IdHex(set.files[0].id)}},
        {2, 40, {"no description of file " + Par2IdHex(set.files[1].id)}},
        {3, 50, {"no slice checksums of " + set.files[0].name}},
        {4, 80, {"no slice checksums of " + set.files[1].name}},
        {5, 64, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packet);
        std::vector<unsigned char> bytes = index;
        bytes[starts[c.packet] + c.offset] ^= 0x40;
        WriteFileBytes(dir / "altered.par2", bytes);
        CPar2Packets packets = Read(dir / "altered.par2");
        EXPECT_EQ(5u, packets.Counts().taken);
        EXPECT_EQ(1u, packets.Counts().refused);
        std::vector<Par2ReadSet> sets = packets.Sets();
        ASSERT_EQ(1u, sets.size());
        EXPECT_EQ(c.missing, sets[0].Missing());
        EXPECT_EQ(c.packet == 5 ? 0u : 1u, sets[0].creators.size());
    }
    // Without its main packet there is no set, only its ID.
    std::vector<unsigned char> bytes = index;
    bytes[100] ^= 1;
    WriteFileBytes(dir / "altered.par2", bytes);
    CPar2Packets packets = Read(dir / "altered.par2");
    EXPECT_TRUE(packets.Sets().empty());
    EXPECT_EQ(std::vector<Par2Id>{set.setId}, packets.SetsWithoutMain());
}

// A length below a header, off the 4-byte grid or past the file's end is
// refused before anything is read or held for it; the scan then finds the
// packets behind it.
TEST(Par2Reader, LengthsThatDoNotFitAreRefused)
{
    TempDir dir;
    Par2Set set = MadeSet(3);
    std::vector<unsigned char> index = VolumeBytes(dir, set, 0);
    for (uint64_t length : {0ull, 60ull, 126ull, static_cast<unsigned long long>(index.size()) + 4,
                            0x8000000000000000ull, 0xFFFFFFFFFFFFFFFCull}) {
        SCOPED_TRACE(length);
        std::vector<unsigned char> bytes = index;
        PutLength(&bytes, 0, length);
        WriteFileBytes(dir / "length.par2", bytes);
        CPar2Packets packets = Read(dir / "length.par2");
        EXPECT_EQ(5u, packets.Counts().taken);
        EXPECT_EQ(1u, packets.Counts().refused);
        EXPECT_EQ(std::vector<Par2Id>{set.setId}, packets.SetsWithoutMain());
    }
}

// Packets are found by their magic wherever they lie: behind bytes that
// throw them off the 4-byte grid, behind a magic that starts nothing, and
// across the ends of what the reader holds at a time (1 MiB).
TEST(Par2Reader, PacketsAreFoundBehindJunk)
{
    TempDir dir;
    Par2Set set = MadeSet(4);
    std::vector<unsigned char> index = VolumeBytes(dir, set, 0);
    const std::vector<unsigned char> magic(kPar2Magic, kPar2Magic + 8);
    for (size_t junk : {3u, (1u << 20) - 75, (1u << 20) - 77, (1u << 20) - 3, (1u << 20) + 1}) {
        SCOPED_TRACE(junk);
        std::vector<unsigned char> bytes(junk, 'P');
        Append(&bytes, magic);
        Append(&bytes, std::vector<unsigned char>(61, 0xEE));
        Append(&bytes, index);
        Append(&bytes, magic);  // the last bytes: a magic with no header behind it
        WriteFileBytes(dir / "junk.par2", bytes);
        CPar2Packets packets = Read(dir / "junk.par2");
        EXPECT_EQ(6u, packets.Counts().taken);
        EXPECT_EQ(1u, packets.Counts().refused);
        ASSERT_EQ(1u, packets.Sets().size());
        EXPECT_TRUE(packets.Sets()[0].Complete());
    }
}

// A main packet whose slice size no set can have is no main packet.
TEST(Par2Reader, AMainPacketOfAnImpossibleSliceSizeIsRefused)
{
    Par2Set set = MadeSet(6);
    TempDir dir;
    for (uint64_t sliceSize : {0ull, 4094ull}) {
        std::vector<unsigned char> body = Par2MainBody(sliceSize, set.FileIds());
        WriteFileBytes(dir / "main.par2", Par2PacketOf(set.setId, Par2Type::kMain, body));
        CPar2Packets packets = Read(dir / "main.par2");
        EXPECT_TRUE(packets.Sets().empty()) << sliceSize;
        EXPECT_EQ(1u, packets.Counts().refused) << sliceSize;
    }
}

// par2 lists IDs as little-endian numbers; a main packet of another order
// (here byte order) is read in its own order, as its slices' constants are.
TEST(Par2Reader, TheMainPacketsOrderIsTaken)
{
    std::vector<Par2FileEntry> files;
    for (int i = 0; i < 6; ++i) {
        files.push_back(Entry("f" + std::to_string(i) + ".bin", 5000 + i, 10 + i));
        files.back().id = Par2FileId(files.back().md5First16k, files.back().length, files.back().name);
        files.back().described = files.back().checksummed = true;
    }
    std::sort(files.begin(), files.end(), [](const Par2FileEntry& a, const Par2FileEntry& b) { return a.id < b.id; });
    std::vector<Par2Id> ids;
    for (const Par2FileEntry& file : files)
        ids.push_back(file.id);
    std::vector<Par2Id> par2Order = ids;
    std::sort(par2Order.begin(), par2Order.end(), Par2IdBefore);
    ASSERT_NE(ids, par2Order);  // the two orders differ for these files

    Par2Set set;
    set.sliceSize = 4096;
    set.files = files;
    set.setId = Par2SetIdOf(4096, ids);
    TempDir dir;
    CPar2Writer(set).WriteIndex(dir / "bytes.par2");
    std::vector<Par2ReadSet> sets = Read(dir / "bytes.par2").Sets();
    ASSERT_EQ(1u, sets.size());
    EXPECT_EQ(ids, sets[0].set.FileIds());
    EXPECT_EQ("f" + std::to_string(files[0].length - 5000) + ".bin", sets[0].set.files[0].name);
}

// Sets apart by their IDs, in the order first seen; a recovery slice of
// another size than its set's slices, and a second copy of an exponent, are
// not taken.
TEST(Par2Reader, PacketsAreGroupedBySet)
{
    TempDir dir;
    Par2Set first = MadeSet(5), second = MadeSet(7);
    ASSERT_NE(first.setId, second.setId);
    std::vector<unsigned char> bytes = VolumeBytes(dir, second, 2);
    Append(&bytes, VolumeBytes(dir, first, 0));
    std::vector<unsigned char> shortSlice = {9, 0, 0, 0, 1, 2, 3, 4};  // exponent 9, four bytes
    Append(&bytes, Par2PacketOf(first.setId, Par2Type::kRecoverySlice, shortSlice));
    Par2Id lone;
    lone.bytes[0] = 0x77;
    Append(&bytes, Par2PacketOf(lone, Par2Type::kCreator, Par2CreatorBody("another tool")));
    // A packet of a kind not read here: passed over whole.
    std::vector<unsigned char> comment = Par2PacketOf(first.setId, Par2Type::kCreator, Par2CreatorBody("a comment"));
    std::memcpy(comment.data() + 56, "CommASCI", 8);
    Par2Header commentHeader;
    ASSERT_TRUE(ParsePar2Header(comment.data(), &commentHeader));
    commentHeader.md5 = Md5Of(comment.data() + 32, comment.size() - 32);
    WritePar2Header(commentHeader, comment.data());
    Append(&bytes, comment);
    WriteFileBytes(dir / "mixed.par2", bytes);
    WriteFileBytes(dir / "again.par2", VolumeBytes(dir, second, 1));  // exponent 0 again

    CPar2Packets packets;
    ASSERT_TRUE(packets.AddFile(dir / "mixed.par2"));
    ASSERT_TRUE(packets.AddFile(dir / "again.par2"));
    std::vector<Par2ReadSet> sets = packets.Sets();
    ASSERT_EQ(2u, sets.size());
    EXPECT_EQ(second.setId, sets[0].set.setId);
    EXPECT_EQ(first.setId, sets[1].set.setId);
    EXPECT_TRUE(sets[0].Complete());
    EXPECT_TRUE(sets[1].Complete());
    ASSERT_EQ(2u, sets[0].set.recovery.size());
    EXPECT_EQ(dir / "mixed.par2", sets[0].set.recovery[0].path);
    EXPECT_EQ((std::vector<std::string>{dir / "mixed.par2", dir / "again.par2"}), sets[0].sources);
    EXPECT_TRUE(sets[1].set.recovery.empty());
    EXPECT_EQ(std::vector<Par2Id>{lone}, packets.SetsWithoutMain());
    EXPECT_EQ(1u, packets.Counts().unknown);
    EXPECT_EQ(0u, packets.Counts().refused);
    // A volume of 2 slices (2, twice 5 critical, a creator), an index (5 and
    // a creator), the short slice, the lone creator, a volume of 1 slice.
    EXPECT_EQ(13u + 6 + 1 + 1 + 7, packets.Counts().taken);
}

// Slice checksums that do not fit the described length are not the file's.
TEST(Par2Reader, ChecksumsThatDoNotFitTheLengthAreNotTaken)
{
    Par2Set set = MadeSet(8);
    std::vector<unsigned char> bytes = Par2PacketOf(set.setId, Par2Type::kMain, Par2MainBody(4096, set.FileIds()));
    for (const Par2FileEntry& file : set.files) {
        Append(&bytes, Par2PacketOf(set.setId, Par2Type::kFileDescription,
                                    Par2FileDescriptionBody(file.id, file.md5, file.md5First16k, file.length,
                                                            file.name)));
        std::vector<Par2SliceChecksum> slices = file.slices;
        slices.push_back(Par2SliceChecksum());
        Append(&bytes, Par2PacketOf(set.setId, Par2Type::kSliceChecksums, Par2SliceChecksumBody(file.id, slices)));
    }
    TempDir dir;
    WriteFileBytes(dir / "extra.par2", bytes);
    std::vector<Par2ReadSet> sets = Read(dir / "extra.par2").Sets();
    ASSERT_EQ(1u, sets.size());
    EXPECT_EQ((std::vector<std::string>{"no slice checksums of " + set.files[0].name,
                                        "no slice checksums of " + set.files[1].name}),
              sets[0].Missing());
}

TEST(Par2Reader, AFileThatIsNotThereIsAnError)
{
    TempDir dir;
    CPar2Packets packets;
    std::string error;
    EXPECT_FALSE(packets.AddFile(dir / "none.par2", &error));
    EXPECT_NE(std::string::npos, error.find("none.par2")) << error;
    WriteFileBytes(dir / "empty.par2", {});
    EXPECT_TRUE(packets.AddFile(dir / "empty.par2", &error));
    EXPECT_TRUE(packets.Sets().empty());
    EXPECT_EQ(0u, packets.Counts().taken + packets.Counts().refused);
}

// The set reader passes over the recovery data: it finds the same files,
// digests and sources as a full scan, without reading a slice (an altered
// byte in one goes unseen, where a full scan refuses its packet). A slice
// whose length was damaged is not jumped over by that length: the packets
// behind it are found all the same.
TEST(Par2Reader, PassingOverTheRecoveryDataFindsWhatAFullScanFinds)
{
    TempDir dir;
    Par2Set set = MadeSet(3);
    const std::vector<unsigned char> volume = VolumeBytes(dir, set, 3);
    std::vector<size_t> slices;  // where the 3 slices' packets begin, and where each ends
    for (size_t at : PacketStarts(volume)) {
        Par2Header header;
        if (at < volume.size() && ParsePar2Header(volume.data() + at, &header) &&
            Par2TypeOf(header.type) == Par2Type::kRecoverySlice)
            slices.push_back(at);
    }
    ASSERT_EQ(3u, slices.size());
    Par2Header second, last;
    ASSERT_TRUE(ParsePar2Header(volume.data() + slices[1], &second));
    ASSERT_TRUE(ParsePar2Header(volume.data() + slices[2], &last));
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        uint64_t fullRefused, fullSlices;  // of a full scan
        uint64_t passedOver;               // of one that passes over the data
        bool hasMain;
    };
    std::vector<Case> cases = {
        {"a whole volume", volume, 0, 3, 3, true},
        {"a byte of the second slice's data altered", volume, 1, 2, 3, true},
        {"the second slice's length four bytes longer", volume, 1, 2, 2, true},
        {"cut behind the last slice, which then ends at the file's end",
         std::vector<unsigned char>(volume.begin(), volume.begin() + slices[2] + last.length), 0, 3, 3, true},
    };
    cases[1].bytes[slices[1] + kPar2RecoveryPrefixSize + 100] ^= 0x10;
    PutLength(&cases[2].bytes, slices[1], second.length + 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(dir / "v.par2", c.bytes);
        CPar2Packets full = Read(dir / "v.par2");
        CPar2Packets passing(Par2ScanDepth::withoutRecoveryData);
        ASSERT_TRUE(passing.AddFile(dir / "v.par2"));
        EXPECT_EQ(c.fullRefused, full.Counts().refused);
        EXPECT_EQ(c.passedOver, passing.Counts().passedOver);
        EXPECT_EQ(full.Counts().taken - c.fullSlices, passing.Counts().taken);
        std::vector<Par2ReadSet> fullSets = full.Sets(), passingSets = passing.Sets();
        ASSERT_EQ(c.hasMain ? 1u : 0u, fullSets.size());
        ASSERT_EQ(fullSets.size(), passingSets.size());
        EXPECT_EQ(c.hasMain ? std::vector<Par2Id>{} : std::vector<Par2Id>{set.setId}, passing.SetsWithoutMain());
        if (!c.hasMain)
            continue;
        EXPECT_EQ(c.fullSlices, fullSets[0].set.recovery.size());
        EXPECT_TRUE(passingSets[0].set.recovery.empty());
        EXPECT_TRUE(passingSets[0].Complete());
        EXPECT_EQ(fullSets[0].sources, passingSets[0].sources);
        ASSERT_EQ(2u, passingSets[0].set.files.size());
        for (size_t f = 0; f < 2; ++f) {
            EXPECT_EQ(set.files[f].name, passingSets[0].set.files[f].name);
            EXPECT_EQ(set.files[f].md5, passingSets[0].set.files[f].md5);
        }
    }
}
