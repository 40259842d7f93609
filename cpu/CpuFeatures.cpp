#include "cpu/CpuFeatures.h"

#include <cpuid.h>

namespace {

// XCR0 bits: SSE (XMM) and AVX (the upper halves of YMM) state; then the
// AVX-512 mask registers and the upper halves of ZMM0-15 and ZMM16-31.
const unsigned kXcr0SseAndAvx = 0x6;
const unsigned kXcr0Avx512 = 0xE6;

// XGETBV by its bytes: the intrinsic needs the xsave target, and this file
// is compiled for plain i686. Called only where CPUID reports OSXSAVE.
unsigned long long ReadXcr0()
{
    unsigned eax, edx;
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<unsigned long long>(edx) << 32) | eax;
}

CpuFeatures Probe()
{
    CpuFeatures features;
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return features;
    features.ssse3 = (ecx & bit_SSSE3) != 0;
    features.sse41 = (ecx & bit_SSE4_1) != 0;
    const bool avx = (ecx & bit_AVX) != 0;
    const unsigned long long xcr0 = (ecx & bit_OSXSAVE) != 0 ? ReadXcr0() : 0;
    const bool osSavesYmm = (xcr0 & kXcr0SseAndAvx) == kXcr0SseAndAvx;
    const bool osSavesZmm = (xcr0 & kXcr0Avx512) == kXcr0Avx512;

    // Leaf 7 exists only if leaf 0 says so; __get_cpuid_count checks.
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return features;
    features.avx2 = avx && osSavesYmm && (ebx & bit_AVX2) != 0;
    features.avx512bw = avx && osSavesZmm && (ebx & bit_AVX512F) != 0 && (ebx & bit_AVX512BW) != 0;
    features.gfni = (ecx & bit_GFNI) != 0;
    features.sha = (ebx & bit_SHA) != 0;  // EBX bit 29
    return features;
}

}  // namespace

const CpuFeatures& ThisCpu()
{
    static const CpuFeatures features = Probe();
    return features;
}
