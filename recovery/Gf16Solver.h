#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Which recovery slices rebuild a set's missing input slices, and with
// what factors.
//
// A recovery slice of exponent e holds the sum over all input slices k of
// c_k^e · input_k (c_k = gf16::InputConstant(k)). Less the share of the
// input slices that are present, what remains of it is the sum over the
// missing ones: m missing slices need m such sums whose m x m matrix
// (entries c_k^e) is invertible. Not every choice of m exponents gives one:
// for some sets of missing slices, two exponents give rows that are
// multiples of each other.
//
// Memory: 4 m^2 bytes while solving (m rows of 2m words), 2 m^2 in the
// plan. Called on any thread; no state is shared.
struct RepairPlan {
    std::vector<uint32_t> missing;    // the input slices to rebuild, as given
    std::vector<uint32_t> exponents;  // the recovery slices to use, one for each missing slice

    // Row j for missing[j], column i for exponents[i], m x m row by row:
    // missing slice j = the sum over i of Factor(j, i) · (recovery slice
    // exponents[i] less the present input slices' share of it).
    std::vector<uint16_t> inverse;

    uint16_t Factor(size_t j, size_t i) const { return inverse[j * missing.size() + i]; }

    // The factor of present input slice `input` in missing slice j, when
    // the repair works from the recovery slices as they are: missing slice
    // j = the sum over i of Factor(j, i) · recovery slice exponents[i],
    // plus the sum over present k of PresentFactor(j, k) · input k.
    uint16_t PresentFactor(size_t j, uint32_t input) const;
};

// Chooses, among the recovery slices whose exponents `available` lists, m
// (the count of `missing`) whose matrix is invertible, taking them in the
// order given and passing over each that depends on those already taken;
// and inverts the matrix. `missing` holds distinct input slice indexes,
// each below gf16::kMaxInputSlices. False, with `plan` emptied, when the
// available slices do not make m independent rows (always so when there
// are fewer than m).
bool SolveRepair(const std::vector<uint32_t>& missing, const std::vector<uint32_t>& available, RepairPlan& plan);
