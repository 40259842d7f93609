#pragma once
// The one loop that moves a piece's bytes in a lane: a block read into the
// lane's slice, written (when there is somewhere to write it) and added to
// the piece's digest (when it has one), block after block.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Lane.h"
#include "pieces/DigestKind.h"
#include "framework/File.h"
#include "framework/FileException.h"

struct LaneCopy {
    CFile* from;          // read from `fromOffset` on
    uint64_t fromOffset;
    CFile* to;            // null: the bytes are only read
    uint64_t toOffset;
    uint64_t size;        // exactly this many bytes: the file ending sooner is an error
    bool hash;            // into the lane's hasher, initialised here
    unsigned kinds = KindBit(DigestKind::md5);  // the digests computed when hashing
    // Read only, to the file's end whatever `size` says, as a check reads
    // any file it is given; `moved` receives the bytes read.
    bool toEnd = false;
    uint64_t* moved = nullptr;
    // The next block is read while the last is hashed and written, in the
    // two halves of the slice: for a job of one piece on fixed disks, whose
    // one stream can use a second processor only this way.
    bool readAhead = false;
    // The lane looks at the job before every read, the first and the one
    // that finds the end included, as a merge always has.
    bool askBeforeReads = false;
    // Given every block as it is read, with its offset from `fromOffset`,
    // on the lane's thread while the block is hashed (a split's recovery
    // data).
    std::function<void(uint64_t offset, const char* data, uint32_t bytes)> onBlock = nullptr;
};

// The digests of the file `name` in the kinds of `kinds`, read to its end
// in the lane: finished with the lane's hasher holding them and `size`
// (when given) filled, or with `error` holding why it could not be read, to
// be reported in its turn; abandoned between blocks.
LaneEnd DigestWholeFile(CLane& lane, const std::string& name, unsigned kinds, uint64_t* size,
                        std::unique_ptr<CFileException>* error);

// Reads `size` bytes of `from` from `fromOffset` into the lane's MD5 and
// compares them with `other` from its start, block by block in the two
// halves of the slice (hashed while `other` is read): finished with `same`
// telling whether every byte matched, or abandoned between blocks. The
// first difference ends the pass; a block of `other` that cannot be read
// whole is a difference. Errors of `from` are thrown.
LaneEnd CompareLaneBytes(CLane& lane, CFile& from, uint64_t fromOffset, uint64_t size, CFile& other, bool* same);

// Finished, or abandoned between blocks (the lane was told to give the
// piece up, or its watch of the disk gave it up). File errors are thrown.
LaneEnd MoveLaneBytes(CLane& lane, const LaneCopy& copy);
