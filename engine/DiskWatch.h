#pragma once
// The disk watch of a job that writes (split, merge): before each block a
// lane writes, the disk must take it and every block the other lanes were
// let through with. A block that does not fit beside the others turns the
// job into one stream for good: the lanes after the lowest piece give their
// pieces up (to start again later, one at a time), what they wrote is cut
// back once nothing else writes, and the lowest piece's block is then
// watched as one stream watches it. A job that only reads has none.
//
// Looking at the free space takes several requests to the system (three to
// Wine's server, which all lanes share), so a look lets the lanes through
// with half of what it found beyond the blocks in flight before the next
// look: on a roomy disk the lanes look now and then, on a nearly full one
// before every block, as they always did. A full disk that comes sooner
// (something else filled it) is met by the write and handled as before.
#include <cstdint>
#include <string>

#include "engine/Lane.h"
#include "framework/SlimLock.h"

class CFile;
class IWatchedLanes;

// What the writing job decides about its disk, on the job's thread.
class IDiskRoom {
public:
    // The lowest piece's next block does not fit with no other lane at
    // work: go on and write (true), or give it up and end the job.
    virtual bool RoomForBlock(int index, uint32_t bytes) = 0;
    // Once, before the job's first write, when the watch holds it.
    virtual void BeforeFirstWrite() = 0;
    // The lanes after the lowest piece `index` are gone: remove what they
    // wrote beyond the `written` bytes of that piece.
    virtual void CutBack(int index, uint64_t written) = 0;

protected:
    ~IDiskRoom() {}
};

class CDiskWatch {
public:
    // `disk` is the root whose free space is watched (empty: none; a write
    // then says on its own when the disk is full). `room` null: every block
    // may be written, and there is nothing to cut back (a split's lanes
    // remove what they gave up). `holdFirstWrite`: no lane writes before the
    // lowest piece's first block, for which BeforeFirstWrite is called.
    CDiskWatch(IDiskRoom* room, const std::string& disk, bool holdFirstWrite)
        : m_pRoom(room), m_strDisk(disk), m_bHoldFirst(holdFirstWrite) {}
    CDiskWatch(const CDiskWatch&) = delete;
    CDiskWatch& operator=(const CDiskWatch&) = delete;

    // On a lane's thread, the lock not held. WriteBlock is the three that
    // follow, with the write between them.
    bool WriteBlock(CLane& lane, CFile& file, uint64_t offset, const char* block, uint32_t size);
    // Before each write of `bytes`: waits until the disk can take what the
    // lanes are about to write. False when the piece is to be given up.
    bool BeforeWrite(CLane& lane, uint32_t bytes);
    // After the write that BeforeWrite let through, `written` of its bytes
    // in the file.
    void AfterWrite(CLane& lane, uint32_t written);
    // A write found the disk full although the watch let it through (the
    // space went elsewhere meanwhile). True when the piece may try the same
    // block once more, now on its own; false when the error stands, or the
    // piece is given up (by the job too, which Abandoned does not say).
    bool RetryAfterDiskFull(CLane& lane, uint32_t bytes);

    // The scheduler's, on the job's thread, under the lock.
    void Begin(IWatchedLanes& lanes, LaneSync& sync, bool oneStream);
    // One stream from now on: a full disk a write meets stands.
    void OneStream() { m_bOneStream = true; }
    bool IsOneStream() const { return m_bOneStream; }
    // No new piece starts while what was written after the lowest waits to
    // be cut back.
    bool CutPending() const { return m_bCutPending; }
    // Answers what the lanes ask of the disk.
    void Serve(std::unique_lock<CSlimLock>& lock);
    // With no lane at work and the lowest piece not ended, what the lanes
    // after it wrote goes.
    void CutBackWhenIdle(std::unique_lock<CSlimLock>& lock, bool lowestEnded);

private:
    // RetryAfterDiskFull's answer, telling a piece given up (ended as the
    // job said, without the error) from an error that stands.
    enum class FullDiskEnd { again, stands, givenUp };
    FullDiskEnd AfterDiskFull(CLane& lane, uint32_t bytes);
    uint64_t InFlight() const;
    CLane* LowestLane() const;

    IDiskRoom* m_pRoom;
    std::string m_strDisk;
    IWatchedLanes* m_pLanes = nullptr;
    LaneSync* m_pSync = nullptr;
    // Under the lock.
    bool m_bHoldFirst;            // no write before the lowest piece's first
    bool m_bOneStream = false;    // one lane only from now on: the disk is nearly full
    bool m_bCutPending = false;   // lanes after the lowest wrote; cut back when it is safe
    uint64_t m_nUnlooked = 0;     // bytes that may be let through before the next look
    uint64_t m_nLetThrough = 0;   // bytes let through by the watch so far
};
