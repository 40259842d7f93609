#pragma once
// What a file's description and slice checksums hold, computed from its
// bytes in one pass as they stream by (from a split that writes them, or a
// read of the file): the MD5 of the whole file and of its first 16 KiB, and
// per slice its MD5 and CRC-32, the last slice padded with zeros to the
// slice size. Used by one thread at a time.
#include <cstdint>
#include <string>

#include "pieces/Md5Digest.h"
#include "recovery/Par2Set.h"

class CPar2FileHasher {
public:
    // Without `digestWhole` the MD5 of the whole file is left to the caller,
    // who has it already (a split digests each piece it writes): that pass
    // over the bytes is then saved, and the entry's `md5` stays zero.
    explicit CPar2FileHasher(uint64_t sliceSize, bool digestWhole = true);

    void Update(const void* data, size_t length);
    // The entry of the file named `name`, its ID and place in the set still
    // to be given (MakePar2Set). The hasher is then spent.
    Par2FileEntry Finish(const std::string& name);

private:
    void EndSlice();

    uint64_t m_sliceSize;
    bool m_digestWhole;
    uint64_t m_length = 0;
    uint64_t m_inSlice = 0;  // bytes of the current slice so far
    CMd5Digest m_file, m_first16k, m_slice;
    uint32_t m_sliceCrc = 0;
    Par2FileEntry m_entry;
};

// Reads the file at `path` through a hasher: false when it cannot be read.
bool HashPar2File(const std::string& path, const std::string& name, uint64_t sliceSize, Par2FileEntry* entry);
