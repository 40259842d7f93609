#pragma once
// Which input slices of a PAR2 set's files are good on the disk: a slice is
// good when all its bytes are there and their MD5 and CRC-32, the last
// slice padded with zeros, are those of its slice checksum. Each file is
// read once, from start to end; files are read on several threads at once.
#include <cstdint>
#include <string>
#include <vector>

#include "recovery/Par2Set.h"

struct Par2FileDamage {
    std::string path;         // where the file was looked for
    bool found = false;       // it opened
    bool readFailed = false;  // a read failed: the slices not read count as damaged
    uint64_t length = 0;      // its length on the disk, when found
    std::vector<bool> good;   // per slice of its description

    uint32_t BadSlices() const;
    // Found, of its described length, every slice good.
    bool Whole(uint64_t describedLength) const;
};

struct Par2Damage {
    std::vector<Par2FileDamage> files;  // as the set's files

    // The set-wide indexes of the input slices that are not good (files in
    // the set's order, then position): the ones a repair must rebuild.
    std::vector<uint32_t> MissingSlices() const;
    // The set-wide index of file `file`'s first slice.
    uint32_t FirstSliceOf(size_t file) const;
    bool Whole(const Par2Set& set) const;
};

// Scans the files of `set`, file i at `paths[i]`, on up to `threads`
// threads (started and joined here; fewer when the system gives no more).
// Every file of the set must be described and checksummed. Throws
// std::bad_alloc when a read buffer does not fit.
Par2Damage ScanPar2Damage(const Par2Set& set, const std::vector<std::string>& paths, unsigned threads);

// Scans one file against its entry.
Par2FileDamage ScanPar2File(const Par2FileEntry& entry, uint64_t sliceSize, const std::string& path);
