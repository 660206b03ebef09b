// The processor's answers against the compiler's own feature test, and the baseline build's
// promise that no loop takes a path the compile target does not guarantee.
#include "support/cpu.h"

#include <gtest/gtest.h>

namespace {

// In a baseline build, a feature the compile target lacks must be reported as absent even if the
// processor has it. Builds that are neither baseline nor x86-64 run only the consistency checks at
// the end.
TEST(Cpu, AnswersAgreeWithTheCompilersFeatureTestOrTheBaselineTarget) {
    const CpuFeatures f = askcpu();
#if defined(PIXSCOPE_BASELINE_CPU)
#if !defined(__SSSE3__)
    EXPECT_FALSE(f.ssse3);
#endif
#if !defined(__AVX2__)
    EXPECT_FALSE(f.avx2);
#endif
#if !defined(__AVX512VBMI2__)
    EXPECT_FALSE(f.avx512vbmi2);
#endif
#elif defined(__x86_64__)
    __builtin_cpu_init();
    EXPECT_EQ(f.ssse3, (bool)__builtin_cpu_supports("ssse3"));
    EXPECT_EQ(f.avx2, (bool)__builtin_cpu_supports("avx2"));
    // The single avx512vbmi2 answer stands for seven features together; if one is missing, it must
    // be false.
    const bool vbmi2 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                       __builtin_cpu_supports("avx512vbmi") &&
                       __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
                       __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    EXPECT_EQ(f.avx512vbmi2, vbmi2);
#endif
    const CpuFeatures& kept = cpufeatures();
    EXPECT_EQ(kept.ssse3, f.ssse3);
    EXPECT_EQ(kept.avx2, f.avx2);
    EXPECT_EQ(kept.avx512vbmi2, f.avx512vbmi2);
    // The same address on a second call shows that the answers are kept in one object.
    EXPECT_EQ(&cpufeatures(), &kept);
    // AVX2 counts only together with SSSE3, and the AVX-512 answer plays no part in this choice.
    const ShufflePath widest = f.avx2 && f.ssse3 ? ShufflePath::avx2
                               : f.ssse3         ? ShufflePath::ssse3
                                                 : ShufflePath::plain;
    EXPECT_EQ(widestshuffle(), widest);
}

} // namespace
