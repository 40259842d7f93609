#pragma once
// How par2 divides recovery slices between volumes and names them:
// NAME.par2 is the index (no recovery slices), and each volume is
// NAME.volFIRST+COUNT.par2 with its exponents FIRST to FIRST+COUNT-1.
//
// The counts, for R recovery slices (what par2 0.8.1 writes):
//   default        1, 2, 4, 8, ... doubling, the last one what is left
//                  (R = 10: 1, 2, 4, 3)
//   -n N           the same doubling from the least power of two B with
//                  B * (2^N - 1) >= R, in N files (R = 100, N = 3: 16, 32, 52)
//   -u             R / F in each of F files, the first R % F one more, F
//                  being N or else as many files as the default makes
//                  (R = 10: 3, 3, 2, 2)
// FIRST is written in as many digits as FIRST_EXPONENT + R has, COUNT in
// as many as the largest count has, zeros in front (R = 100: vol000+01 to
// vol063+37).
#include <cstdint>
#include <string>
#include <vector>

struct Par2VolumeOptions {
    uint32_t recoveryCount = 0;
    uint32_t fileCount = 0;  // 0: as many as the doubling makes
    bool uniform = false;
    uint32_t firstExponent = 0;
};

struct Par2Volume {
    std::string name;  // NAME.volFIRST+COUNT.par2
    uint32_t firstExponent = 0;
    uint32_t count = 0;
};

// NAME.par2
std::string Par2IndexName(const std::string& name);

// The volumes of NAME: false when there is no recovery slice or a file
// would get none (more files than the counts can fill: par2 then makes
// files of no slices, or fails), or the exponents would pass 65535.
bool PlanPar2Volumes(const std::string& name, const Par2VolumeOptions& options, std::vector<Par2Volume>* volumes);
