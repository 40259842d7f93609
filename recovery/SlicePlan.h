#pragma once
// How a set of files is cut into input slices and how many recovery slices
// it gets, from the files' lengths and what the user asked for.
//
// The slice size: a multiple of 4 (par2's rule), near a target that grows
// with the set (its total / 512, so about 512 input slices, between 4 bytes
// and 4 MiB) so that large sets take few multiply-adds per byte and small
// sets still get fine-grained recovery; the largest file is cut into whole
// slices where a size near the target allows it (pieces of a split are all
// that size but the last, so the set then has no padding but the last
// piece's). The set never passes the field's 32,768 input slices: the size
// grows until it fits.
//
// The recovery slices: a percentage of the input slices (rounded up), or
// enough to rebuild any k whole files (k times the slices of the largest).
#include <cstdint>
#include <string>
#include <vector>

struct RecoveryRequest {
    enum class Kind { percent, files };
    Kind kind = Kind::percent;
    uint32_t amount = 0;  // the percentage (1 to 100), or k files
};

// "10%" or "2pieces" (also "1piece"): false for anything else, a
// percentage outside 1 to 100 or 0 pieces.
bool ParseRecoveryRequest(const std::string& text, RecoveryRequest* request);

struct SlicePlan {
    uint64_t sliceSize = 0;
    uint32_t inputSlices = 0;
    uint32_t recoverySlices = 0;
    // How many passes over the input the recovery data needs when at most
    // `memoryBound` bytes of it are held at once, and how many recovery
    // slices each pass computes (the last pass what is left).
    uint32_t passes = 0;
    uint32_t slicesPerPass = 0;
};

// The most recovery data held at once: 384 MiB (with the encoder's
// staging, at most 512 MiB in all for slices up to 42 MiB), less when the process has less than
// twice that of address space free (a 32-bit process).
uint64_t RecoveryMemoryBound();

// The slice size alone; 0 when no size fits (more nonempty files than
// input slices can be).
uint64_t ChooseSliceSize(const std::vector<uint64_t>& lengths);

// False, with the reason in `error` (an English phrase), when the files
// hold no byte, have more than 32,768 nonempty files, would need more than
// 65,535 recovery slices, ask to rebuild more files than there are, or
// when one slice would not fit in `memoryBound`. Zero-length files take
// no slice, as par2 leaves them out.
bool PlanSlices(const std::vector<uint64_t>& lengths, const RecoveryRequest& request, uint64_t memoryBound,
                SlicePlan* plan, std::string* error);
