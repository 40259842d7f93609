#pragma once
// Rebuilds a set's missing input slices from the present ones and the
// recovery slices that a repair plan chose, each read where it lies: the
// input slices in their files, the recovery slices in their PAR2 files.
//
// Each pass reads every source once, a column of it (the same byte range
// of every slice), and accumulates that column of all m missing slices:
// m x the column's width is held, at most the memory bound, so that a set
// whose missing slices would not fit in memory is rebuilt in several
// passes. Within a pass the sources are taken in batches and the work goes
// in tiles small enough that the batch's tiles stay in the cache while
// every missing slice takes its share of them. Each rebuilt slice is
// digested as its columns come, in order, and checked against its slice
// checksum at the end. Runs on the calling thread, which reads every source
// and gives every column; the sums may be shared with threads of its own,
// each taking a range of the tiles, joined before the next batch is read
// (a range whose thread the system does not give is summed by the calling
// thread). Memory that is not there ends the rebuild with its error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recovery/DamageScan.h"
#include "recovery/Gf16Solver.h"
#include "recovery/Par2Set.h"

// Takes the rebuilt bytes, on the rebuilding thread, a column at a time.
class IRebuiltSlices {
public:
    virtual ~IRebuiltSlices() = default;
    // Bytes [offset, offset + length) of plan.missing[j], within the slice
    // (the padding of a file's last slice included). May throw a
    // CFileException, which ends the rebuild.
    virtual void Take(size_t j, uint64_t offset, const uint8_t* data, size_t length) = 0;
};

struct SliceRebuildLimits {
    size_t memoryBound = 256u << 20;  // for the missing slices' columns and a batch of sources
    size_t batch = 16;                // sources read before their tiles are taken
    unsigned threads = 1;             // sharing each batch's tiles, started and joined per batch (at most)
};

struct SliceRebuildResult {
    bool done = false;        // every source was read and every column given
    std::string error;        // why not
    std::vector<bool> proved; // per missing slice: its checksum holds
    unsigned passes = 0;

    bool AllProved() const;
};

// `paths[i]` is where set.files[i] lies; `damage` says which input slices
// are good there (those not in plan.missing must be); the recovery slices
// of plan.exponents must be in set.recovery. Memory that is not there
// ends it with the system's text for that in `error` (std::bad_alloc only
// when not even that can be said).
SliceRebuildResult RebuildSlices(const Par2Set& set, const std::vector<std::string>& paths, const RepairPlan& plan,
                                 IRebuiltSlices& out, const SliceRebuildLimits& limits = SliceRebuildLimits());
