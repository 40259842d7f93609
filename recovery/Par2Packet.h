#pragma once
// The packets of a PAR2 file, byte for byte. Every packet is a 64-byte
// header and a body, all integers little-endian, every length a multiple of
// 4:
//
//   offset  size  field
//   0       8     magic "PAR2\0PKT"
//   8       8     length of the whole packet, header included
//   16      16    MD5 of everything from offset 32 to the packet's end
//   32      16    recovery set ID (the MD5 of the main packet's body)
//   48      16    type ("PAR 2.0\0Main\0\0\0\0", ...)
//   64      ...   body
//
// The bodies built and read here:
//   main:                slice size (8), file count (4), the recovery
//                        set's file IDs (16 each), the non-recovery set's
//                        file IDs (16 each: none written)
//   file description:    file ID, MD5 of the file, MD5 of its first 16 KiB,
//                        length (8), name (UTF-8, zeros to a multiple of 4)
//   slice checksums:     file ID, then per slice its MD5 and CRC-32 (4)
//   recovery slice:      exponent (4), the slice's data
//   creator:             the client's text, zeros to a multiple of 4
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CMd5Digest;

// A 16-byte value: an MD5, a file ID, a recovery set ID.
struct Par2Id {
    unsigned char bytes[16] = {};
    bool operator==(const Par2Id& other) const { return std::memcmp(bytes, other.bytes, 16) == 0; }
    bool operator!=(const Par2Id& other) const { return !(*this == other); }
    // Byte order, for maps; not the order of a main packet's IDs.
    bool operator<(const Par2Id& other) const { return std::memcmp(bytes, other.bytes, 16) < 0; }
};
// The MD5 that a digest fed so far completes to.
Par2Id FinalId(CMd5Digest& digest);
Par2Id Md5Of(const void* data, size_t size);

struct Par2SliceChecksum {
    Par2Id md5;
    uint32_t crc32 = 0;
};

enum : uint32_t { kPar2HeaderSize = 64 };
// A recovery slice packet's header and exponent, before its data.
enum : uint32_t { kPar2RecoveryPrefixSize = kPar2HeaderSize + 4 };
extern const unsigned char kPar2Magic[8];

enum class Par2Type { kMain, kFileDescription, kSliceChecksums, kRecoverySlice, kCreator, kOther };
// The 16 bytes of a type's field; kOther has none.
const unsigned char* Par2TypeBytes(Par2Type type);
Par2Type Par2TypeOf(const unsigned char typeField[16]);

struct Par2Header {
    uint64_t length = 0;
    Par2Id md5;
    Par2Id setId;
    unsigned char type[16] = {};
};
// Reads a header; false when `bytes` do not begin with the magic.
bool ParsePar2Header(const unsigned char bytes[kPar2HeaderSize], Par2Header* header);
void WritePar2Header(const Par2Header& header, unsigned char bytes[kPar2HeaderSize]);

// A whole packet of `body` (whose size is a multiple of 4), with its MD5.
std::vector<unsigned char> Par2PacketOf(const Par2Id& setId, Par2Type type, const std::vector<unsigned char>& body);

// Bodies.
std::vector<unsigned char> Par2MainBody(uint64_t sliceSize, const std::vector<Par2Id>& fileIds);
std::vector<unsigned char> Par2FileDescriptionBody(const Par2Id& fileId, const Par2Id& md5, const Par2Id& md5First16k,
                                                   uint64_t length, const std::string& name);
std::vector<unsigned char> Par2SliceChecksumBody(const Par2Id& fileId, const std::vector<Par2SliceChecksum>& slices);
std::vector<unsigned char> Par2CreatorBody(const std::string& text);

// The recovery slice packet is written as its data comes: the digest starts
// over the fields before the data, takes the data, and the prefix (header
// and exponent) is formed from it at the end.
void BeginPar2RecoveryDigest(CMd5Digest* digest, const Par2Id& setId, uint32_t exponent);
void WritePar2RecoveryPrefix(const Par2Id& setId, uint32_t exponent, uint64_t sliceSize, const Par2Id& md5,
                             unsigned char bytes[kPar2RecoveryPrefixSize]);

// Bodies read back: false when a body's size does not fit its fields.
struct Par2MainFields {
    uint64_t sliceSize = 0;
    std::vector<Par2Id> recoveryIds;     // in the packet's order
    std::vector<Par2Id> nonRecoveryIds;
};
bool ParsePar2Main(const unsigned char* body, size_t size, Par2MainFields* fields);
struct Par2DescriptionFields {
    Par2Id fileId, md5, md5First16k;
    uint64_t length = 0;
    std::string name;  // without the zeros that pad it
};
bool ParsePar2FileDescription(const unsigned char* body, size_t size, Par2DescriptionFields* fields);
bool ParsePar2SliceChecksums(const unsigned char* body, size_t size, Par2Id* fileId,
                             std::vector<Par2SliceChecksum>* slices);
std::string ParsePar2Creator(const unsigned char* body, size_t size);
