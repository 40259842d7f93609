#pragma once
// Computes recovery slices from input blocks as they come: each block is
// multiplied into every recovery slice at its column within its input
// slice, recovery_e ^= c_k^e · block, c_k the constant of input slice k.
// The blocks may come in any order, and from several threads at once.
//
// The work is done by a pool of threads that the encoder owns: each owns
// stripes of columns (every Workers()-th unit of StripeBytes() bytes) of all
// the recovery slices, so that no two threads ever write the same bytes and
// no lock guards the data. A block is handed to every worker whose stripes
// it covers; Add returns when they are all done with it, so the caller's
// buffer need only live for the call. The kernels take each input tile
// once for all the recovery slices of the encoder.
//
// The recovery data is held whole: count × slice size bytes, in aligned
// heap buffers (one per slice, so that a 32-bit address space need not
// have one free range for all of it). A set whose recovery data does not
// fit the memory bound is computed in passes over its input, an encoder of
// a range of exponents each (SlicePlan's passes).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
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
    // The slices of exponents `firstExponent` to `firstExponent + count - 1`,
    // `sliceSize` bytes each (a multiple of 4), all zero at first; `workers`
    // threads (0: one per processor, at most 16). Throws std::bad_alloc
    // when the slices do not fit; `path` (null: the fastest) for the tests.
    CRecoveryEncoder(uint64_t sliceSize, uint32_t firstExponent, uint32_t count, unsigned workers = 0,
                     const gf16::RegionPath* path = nullptr);
    // Joins the workers. No Add may be under way.
    ~CRecoveryEncoder();
    CRecoveryEncoder(const CRecoveryEncoder&) = delete;
    CRecoveryEncoder& operator=(const CRecoveryEncoder&) = delete;

    // Any thread, several at once: adds `bytes` of input from `offset`
    // within input slice `inputSlice` (its index in the set, main-packet
    // order). An offset or a length past the slice's end goes on into the
    // next slices, as a file's bytes do: a file's blocks can be given as
    // the index of its first slice and their offset in the file. Any byte
    // offset and length; the input slices must stay below 32,768. Returns
    // once the workers are done with `data`; `meanwhile`, when given, runs
    // on the calling thread while they work (a digest of the same block).
    void Add(uint32_t inputSlice, uint64_t offset, const void* data, size_t bytes,
             const std::function<void()>& meanwhile = nullptr);

    uint64_t SliceSize() const { return m_sliceSize; }
    uint32_t FirstExponent() const { return m_firstExponent; }
    uint32_t Count() const { return static_cast<uint32_t>(m_slices.size()); }
    unsigned Workers() const { return static_cast<unsigned>(m_workers.size()); }
    size_t StripeBytes() const { return m_stripe; }

    // The recovery slice of exponent FirstExponent() + index, whole once
    // every Add has returned.
    const uint8_t* Slice(uint32_t index) const { return m_slices[index].Data(); }

private:
    struct Segment;
    struct Job;
    struct Worker;

    void Submit(Job& job, const std::function<void()>& meanwhile);
    void Serve(Worker& worker, unsigned index);
    void Apply(const Segment& segment, unsigned index, std::vector<uint8_t*>& outputs);
    unsigned OwnerOf(uint64_t column) const;

    uint64_t m_sliceSize;
    uint32_t m_firstExponent;
    size_t m_stripe;
    const gf16::RegionPath* m_path;
    std::vector<CAlignedBuffer> m_slices;
    std::vector<std::unique_ptr<Worker>> m_workers;
};
