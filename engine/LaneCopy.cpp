#include "engine/LaneCopy.h"

#include <cstring>
#include <optional>

#include "framework/FileException.h"

namespace {

uint32_t ReadBlock(const LaneCopy& copy, uint64_t done, char* into, uint32_t want)
{
    UINT got = copy.from->ReadAt(copy.fromOffset + done, into, want);
    // The file is held against writers, so a short read means it ended
    // where it should not have.
    if (got != want)
        throw CFileException(CFileException::endOfFile, ERROR_HANDLE_EOF, copy.from->GetFilePath().c_str());
    return got;
}

// The two halves of the slice in turn: the next block is read while the
// last is hashed on the hasher's thread and written on this one. The hasher
// goes from block to block without waiting for anything else: a block is
// handed to it as soon as the one before is in the digest, before the job
// has looked at that one's end and before the block is written. Hashing is
// the slowest of the three, so the copy takes the time of the hashing alone.
LaneEnd MoveReadingAhead(CLane& lane, const LaneCopy& copy)
{
    CBlockHasher* hasher = copy.hash ? &lane.Hasher() : nullptr;
    if (hasher != nullptr)
        hasher->Init(copy.kinds);
    const uint32_t blockSize = lane.SliceSize() / 2;
    char* halves[2] = {lane.Slice(), lane.Slice() + blockSize};
    int current = 0;
    uint64_t done = 0;
    uint32_t first = copy.size < blockSize ? static_cast<uint32_t>(copy.size) : blockSize;
    uint32_t got = copy.size == 0 ? 0 : ReadBlock(copy, 0, halves[0], first);
    // The block being hashed; whatever way the copy leaves, it is in the
    // digest before the slice is let go.
    std::optional<CBlockHashing> hashing;
    if (got > 0)
        hashing.emplace(hasher, halves[0], got);
    while (got > 0) {
        uint64_t after = done + got;
        uint64_t left = copy.size - after;
        uint32_t next = left < blockSize ? static_cast<uint32_t>(left) : blockSize;
        uint32_t nextGot = 0;
        if (copy.to != nullptr && !lane.WriteBlock(*copy.to, copy.toOffset + done, halves[current], got))
            return LaneEnd::abandoned;
        if (copy.onBlock)
            copy.onBlock(done, halves[current], got);
        // The other half's block has been in the digest since this one was
        // handed over.
        if (next > 0)
            nextGot = ReadBlock(copy, after, halves[1 - current], next);
        hashing.reset();
        if (next > 0)
            hashing.emplace(hasher, halves[1 - current], nextGot);
        lane.AddBytesDone(got);
        done = after;
        if (copy.moved != nullptr)
            *copy.moved = done;
        if (next == 0)
            break;
        // A piece given up here leaves the next block unwritten, as one
        // stream leaves it; only its digest, which goes with the piece, has
        // seen it.
        if (!lane.BetweenBlocks())
            return LaneEnd::abandoned;
        current = 1 - current;
        got = nextGot;
    }
    return LaneEnd::finished;
}

// True when `other` holds the `size` bytes of `block` at `offset`.
bool HoldsBlock(CFile& other, uint64_t offset, char* into, const char* block, uint32_t size)
{
    try {
        return other.ReadAt(offset, into, size) == size && std::memcmp(into, block, size) == 0;
    } catch (const CFileException&) {
        return false;
    }
}

}  // namespace

LaneEnd DigestWholeFile(CLane& lane, const std::string& name, unsigned kinds, uint64_t* size,
                        std::unique_ptr<CFileException>* error)
{
    try {
        CFile file;
        file.OpenOrThrow(name.c_str(), CFile::modeRead);
        LaneCopy copy = {&file, 0, nullptr, 0, 0, true};
        copy.kinds = kinds;
        copy.toEnd = true;
        copy.moved = size;
        LaneEnd end = MoveLaneBytes(lane, copy);
        if (end != LaneEnd::finished)
            return end;
        file.Close();
        lane.Hasher().Final();
    } catch (const CFileException& caught) {
        error->reset(new CFileException(caught));
    }
    return LaneEnd::finished;
}

LaneEnd CompareLaneBytes(CLane& lane, CFile& from, uint64_t fromOffset, uint64_t size, CFile& other, bool* same)
{
    CBlockHasher& hasher = lane.Hasher();
    hasher.Init();
    const uint32_t blockSize = lane.SliceSize() / 2;
    char* ours = lane.Slice();
    char* theirs = ours + blockSize;
    const LaneCopy reading = {&from, fromOffset, nullptr, 0, size, true};
    *same = true;
    uint64_t done = 0;
    while (done < size) {
        uint64_t left = size - done;
        uint32_t want = left < blockSize ? static_cast<uint32_t>(left) : blockSize;
        uint32_t got = ReadBlock(reading, done, ours, want);
        {
            CBlockHashing hashing(&hasher, ours, got);
            *same = HoldsBlock(other, done, theirs, ours, got);
        }
        lane.AddBytesDone(got);
        done += got;
        if (!*same)
            break;
        if (done < size && !lane.BetweenBlocks())
            return LaneEnd::abandoned;
    }
    return LaneEnd::finished;
}

LaneEnd MoveLaneBytes(CLane& lane, const LaneCopy& copy)
{
    if (copy.readAhead && !copy.toEnd)
        return MoveReadingAhead(lane, copy);
    CBlockHasher& hasher = lane.Hasher();
    if (copy.hash)
        hasher.Init(copy.kinds);
    const uint32_t blockSize = lane.SliceSize();
    char* block = lane.Slice();
    uint64_t done = 0;
    for (;;) {
        bool more = copy.toEnd || done < copy.size;
        if (copy.askBeforeReads && !lane.BetweenBlocks())
            return LaneEnd::abandoned;
        if (!more)
            break;
        uint64_t left = copy.size - done;
        uint32_t want = copy.toEnd || left >= blockSize ? blockSize : static_cast<uint32_t>(left);
        uint32_t got = copy.toEnd ? copy.from->ReadAt(copy.fromOffset + done, block, want)
                                  : ReadBlock(copy, done, block, want);
        if (got == 0)
            break;
        {
            // The block is hashed while it is written, and is in the digest
            // before the slice is read into again.
            CBlockHashing hashing(copy.hash ? &hasher : nullptr, block, got);
            if (copy.onBlock)
                copy.onBlock(done, block, got);
            if (copy.to != nullptr && !lane.WriteBlock(*copy.to, copy.toOffset + done, block, got))
                return LaneEnd::abandoned;
        }
        lane.AddBytesDone(got);
        done += got;
        if (copy.moved != nullptr)
            *copy.moved = done;
        // Given up between blocks, never after the last (which a read to
        // the end knows only when the next read finds nothing).
        if (!copy.askBeforeReads && (copy.toEnd || done < copy.size) && !lane.BetweenBlocks())
            return LaneEnd::abandoned;
    }
    return LaneEnd::finished;
}
