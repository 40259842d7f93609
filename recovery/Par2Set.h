#pragma once
// A PAR2 recovery set as the writer makes it and the reader finds it: the
// slice size, the files of the recovery set in the order of the main packet
// (the order of their input slices' constants), and the recovery slices at
// hand, each named by where its data lies so that a repair reads it from
// there instead of holding it.
#include <cstdint>
#include <string>
#include <vector>

#include "recovery/Par2Packet.h"

// At most this many input slices: the constants 2^n of the field with n not
// divisible by 3, 5, 17 or 257 run out there.
enum : uint32_t { kPar2MaxInputSlices = 32768 };

struct Par2FileEntry {
    Par2Id id;
    std::string name;  // UTF-8, as the packets hold it
    uint64_t length = 0;
    Par2Id md5;
    Par2Id md5First16k;
    // Per slice of `slice size` bytes, the last one padded with zeros.
    std::vector<Par2SliceChecksum> slices;
    // Whether the packets were found (always, in a set made to be written).
    bool described = false;
    bool checksummed = false;
};

struct Par2RecoverySlice {
    uint32_t exponent = 0;
    std::string path;         // the PAR2 file that holds it
    uint64_t dataOffset = 0;  // where its `slice size` bytes begin there
};

struct Par2Set {
    Par2Id setId;
    uint64_t sliceSize = 0;
    std::vector<Par2FileEntry> files;
    std::vector<Par2RecoverySlice> recovery;  // by exponent, lowest first

    std::vector<Par2Id> FileIds() const;
    // The slices of all files: the count of the input slices' constants.
    uint64_t InputSliceCount() const;
};

// ceil(length / sliceSize): a file's slices.
uint64_t Par2SliceCount(uint64_t length, uint64_t sliceSize);

// The file ID: the MD5 of the MD5 of the first 16 KiB, the length (8 bytes)
// and the name as it stands, without padding.
Par2Id Par2FileId(const Par2Id& md5First16k, uint64_t length, const std::string& name);

// The order in which par2 lists file IDs in its main packet: as 128-bit
// little-endian numbers, byte 15 weighing most.
bool Par2IdBefore(const Par2Id& a, const Par2Id& b);

// The recovery set ID: the MD5 of the main packet's body.
Par2Id Par2SetIdOf(uint64_t sliceSize, const std::vector<Par2Id>& fileIds);

// Makes the set to be written from files whose lengths, names and checksums
// are filled: their IDs, their order, the set ID. Zero-length files are
// left out, as par2 leaves them out. False, with the reason in `error`, for
// a slice size that is 0 or no multiple of 4, no file left, a file whose
// slices do not fit its length, two files of one name, or more input slices
// than the field has constants.
bool MakePar2Set(uint64_t sliceSize, std::vector<Par2FileEntry> files, Par2Set* set, std::string* error);
