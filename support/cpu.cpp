#include "support/cpu.h"

#if defined(__x86_64__) && !defined(PIXSCOPE_BASELINE_CPU)
#include <cpuid.h>
#endif

namespace {

#if defined(__x86_64__) && !defined(PIXSCOPE_BASELINE_CPU)

bool bit(uint32_t word, int n) {
    return (word >> n & 1) != 0;
}

// Register state the system saves on a switch (XCR0); the instruction exists only where leaf
// 1 reports OSXSAVE.
uint64_t savedstate() {
    uint32_t low, high;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (uint64_t)high << 32 | low;
}

// The x87/SSE/AVX state bits, and those with the AVX-512 mask and upper-register state.
constexpr uint64_t avxstate = 0x06;
constexpr uint64_t avx512state = 0xE6;

CpuFeatures fromcpuid() {
    CpuFeatures f{};
    uint32_t a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
    f.ssse3 = bit(c, 9);
    const bool popcnt = bit(c, 23);
    const uint64_t state = bit(c, 27) ? savedstate() : 0;
    if (!bit(c, 28) || (state & avxstate) != avxstate) return f;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return f;
    f.avx2 = bit(b, 5);
    const bool bmi = bit(b, 3) && bit(b, 8);
    const bool avx512 = bit(b, 16) && bit(b, 30) && bit(c, 1) && bit(c, 6);
    f.avx512vbmi2 = avx512 && bmi && popcnt && (state & avx512state) == avx512state;
    return f;
}

#else

// What every processor the compiler builds for has.
CpuFeatures fromtarget() {
    CpuFeatures f{};
#if defined(__SSSE3__)
    f.ssse3 = true;
#endif
#if defined(__AVX2__)
    f.avx2 = true;
#endif
#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VBMI__) &&                   \
    defined(__AVX512VBMI2__) && defined(__BMI__) && defined(__BMI2__) && defined(__POPCNT__)
    f.avx512vbmi2 = true;
#endif
    return f;
}

#endif

} // namespace

CpuFeatures askcpu() {
#if defined(__x86_64__) && !defined(PIXSCOPE_BASELINE_CPU)
    return fromcpuid();
#else
    return fromtarget();
#endif
}

const CpuFeatures& cpufeatures() {
    static const CpuFeatures features = askcpu();
    return features;
}

ShufflePath widestshuffle() {
    const CpuFeatures& f = cpufeatures();
    if (f.avx2 && f.ssse3) return ShufflePath::avx2;
    return f.ssse3 ? ShufflePath::ssse3 : ShufflePath::plain;
}
