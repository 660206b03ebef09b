// What the processor offers the loops that have a path for it, asked once, at first use, in
// this one place. Loops choose their path by these answers when they run, never through the
// loader, so that nothing of the program runs before main (a sanitizer's runtime starts there).
//
// Public names: CpuFeatures, ShufflePath, askcpu, cpufeatures, widestshuffle, runonpath.
#pragma once
#include <cstdint>

struct CpuFeatures {
    bool ssse3; // the byte shuffle: the 10 FB copies, the 32-bit compose and image loops
    bool avx2;  // 32-byte shuffles (the system keeps the wide registers): the same loops, wider
    // AVX-512 F, BW, VBMI and VBMI2 with BMI1, BMI2 and POPCNT: the 46 FB block path
    bool avx512vbmi2;
};

// Asks the processor, and the system for the wide registers it saves. A build made with
// PIXSCOPE_BASELINE_CPU answers with what the compiler's target guarantees instead: with
// -march=x86-64 nothing, so that every loop takes its plain path whatever the processor.
CpuFeatures askcpu();

// askcpu's answers, asked on the first call.
const CpuFeatures& cpufeatures();

// The byte-shuffle levels that the loops compiled once per level (plain x86-64, SSSE3, AVX2)
// choose between; each level needs the ones before it.
enum class ShufflePath : uint8_t { plain, ssse3, avx2 };

// The widest level cpufeatures() allows.
ShufflePath widestshuffle();

// Runs loop, a callable marked always_inline (as every function it calls must be), compiled for
// the level path, which the processor must have: the one body becomes a plain x86-64, an SSSE3
// and an AVX2 loop, each vectorised for its level.
template <typename Loop> void runplain(const Loop& loop) {
    loop();
}
#if defined(__x86_64__)
template <typename Loop> __attribute__((target("ssse3"))) void runssse3(const Loop& loop) {
    loop();
}
template <typename Loop> __attribute__((target("avx2"))) void runavx2(const Loop& loop) {
    loop();
}
#endif
template <typename Loop> void runonpath(ShufflePath path, const Loop& loop) {
#if defined(__x86_64__)
    if (path == ShufflePath::avx2) return runavx2(loop);
    if (path == ShufflePath::ssse3) return runssse3(loop);
#endif
    (void)path;
    runplain(loop);
}
