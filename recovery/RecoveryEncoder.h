#pragma once
// Computes recovery slices from input blocks as they come: recovery_e =
// the sum over input slices k of c_k^e · slice_k, c_k the constant of input
// slice k. The blocks may come in any order, of any offset and length, and
// from several threads at once.
//
// Each block is copied into a staging buffer of its input slice, and the
// call returns. Input slices are multiplied into the recovery slices a
// batch at a time (up to BatchSlices() of them, whole slices first) by a
// pool of threads that the encoder owns: each owns stripes of columns
// (every Workers()-th unit of StripeBytes() bytes) of all the recovery
// slices, so no two threads write the same bytes and no lock guards the
// data; within a stripe unit every recovery slice takes the whole batch in
// one go, so that the batch's part (a few hundred KiB) stays in the core's
// cache and each recovery slice's bytes cross the memory bus once a batch,
// not once an input block.
//
// Memory: the recovery slices, count × slice size bytes, in aligned heap
// buffers (one per slice, so that a 32-bit address space need not have one
// free range for all of it), and at most StagingBytes() of staging. A set
// whose recovery data does not fit its bound is computed in passes over
// its input, an encoder of a range of exponents each (SlicePlan's passes).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "recovery/AlignedBuffer.h"

namespace gf16 {
struct RegionPath;
}

class CRecoveryEncoder {
public:
    // The most staging an encoder takes, or three slices when they are
    // larger than a third of it.
    enum : uint64_t { kStagingBound = 128u << 20 };

    // The slices of exponents `firstExponent` to `firstExponent + count - 1`,
    // `sliceSize` bytes each (a multiple of 4), for input slices of the
    // files of `fileLengths` (main-packet order: the first file's slices
    // come first), all zero at first; `workers` threads (0: one per
    // processor, at most 16; fewer when the system gives no more threads,
    // std::bad_alloc when it gives none). Throws std::bad_alloc when the
    // slices do not fit; `path` (null: the fastest) for the tests.
    CRecoveryEncoder(uint64_t sliceSize, const std::vector<uint64_t>& fileLengths, uint32_t firstExponent,
                     uint32_t count, unsigned workers = 0, const gf16::RegionPath* path = nullptr);
    // Joins the workers. No Add may be under way.
    ~CRecoveryEncoder();
    CRecoveryEncoder(const CRecoveryEncoder&) = delete;
    CRecoveryEncoder& operator=(const CRecoveryEncoder&) = delete;

    // Any thread, several at once: adds `bytes` of input from `offset`
    // within input slice `inputSlice`. An offset or a length past the
    // slice's end goes on into the next slices, as a file's bytes do: a
    // file's blocks can be given as the index of its first slice and their
    // offset in the file. The same bytes given twice at the same place
    // cancel (the sum of the field), which takes back what was given.
    // `data` is copied before the call returns; `meanwhile`, when given,
    // runs on the calling thread after the copy (a digest of the same
    // block). Throws std::bad_alloc when memory for the staging or a batch
    // is not there (staging short of its bound but not empty works on):
    // the encoder is then of no use, every later Add and Finish throws it
    // too, and it is only to be destroyed.
    void Add(uint32_t inputSlice, uint64_t offset, const void* data, size_t bytes,
             const std::function<void()>& meanwhile = nullptr);
    // After the last Add: multiplies in what is staged and waits for the
    // workers. The slices are whole then. Throws std::bad_alloc as Add.
    void Finish();

    uint64_t SliceSize() const { return m_sliceSize; }
    uint32_t FirstExponent() const { return m_firstExponent; }
    uint32_t Count() const { return static_cast<uint32_t>(m_slices.size()); }
    unsigned Workers() const { return static_cast<unsigned>(m_workers.size()); }
    size_t StripeBytes() const { return m_stripe; }
    size_t BatchSlices() const { return m_batchSlices; }
    uint64_t StagingBytes() const { return m_poolSize * m_sliceSize; }

    // The recovery slice of exponent FirstExponent() + index, whole once
    // Finish has returned.
    const uint8_t* Slice(uint32_t index) const { return m_slices[index].Data(); }

private:
    struct Staged;
    struct Batch;
    struct Worker;

    Staged* StagedFor(uint32_t slice, std::unique_lock<std::mutex>& lock);
    void Dispatch(std::vector<Staged*> inputs);
    void Serve(Worker& worker, unsigned index);
    void Apply(const Batch& batch, Worker& worker, unsigned index);
    void Break();
    void BatchDone(Batch* batch);

    uint64_t m_sliceSize;
    uint32_t m_firstExponent;
    size_t m_stripe;
    size_t m_batchSlices;
    size_t m_poolSize;
    const gf16::RegionPath* m_path;
    std::vector<uint32_t> m_inputLength;  // the bytes each input slice holds
    std::vector<CAlignedBuffer> m_slices;
    std::vector<std::unique_ptr<Worker>> m_workers;

    // Guarded by m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_returned;  // a batch gave back its buffers
    std::vector<std::unique_ptr<Staged>> m_pool;
    std::vector<Staged*> m_free;
    std::map<uint32_t, Staged*> m_filling;  // by input slice
    std::vector<Staged*> m_whole;           // filled, waiting for a batch
    unsigned m_inFlight = 0;                // batches handed to the workers
    bool m_broken = false;                  // an Add or a Finish failed: no sum is whole
};
