#pragma once

// What this processor offers beyond plain i686, as CPUID tells, and, for the
// instructions on YMM registers, whether the operating system saves those
// registers across thread switches (XGETBV), and for those on ZMM registers
// the same of them: an AVX instruction on a system that does not would fault
// or lose state.
//
// The code that uses these instructions is compiled for them function by
// function (target attributes) and called only where the flag here is set,
// so that the program as a whole stays plain i686.
struct CpuFeatures {
    bool ssse3 = false;
    bool sse41 = false;
    bool avx2 = false;  // AVX2 with the YMM state saved by the system
    bool avx512bw = false;  // AVX-512 F and BW with the ZMM state saved by the system
    bool gfni = false;      // GF2P8AFFINEQB and the other GFNI instructions
    bool sha = false;   // the SHA extensions
};

// Read once, on the first call from any thread; the same object after.
const CpuFeatures& ThisCpu();
