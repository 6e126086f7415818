#include <gtest/gtest.h>

#include "dsp/CpuFeatures.h"
#include "dsp/pitch/PitchKernels.h"

#include <vector>

#if KORVEX_PITCH_KERNELS
TEST (PitchKernels, ProductsAddUpInTheOrderOfTheOneByOneLoop)
{
    if (! drovak::dsp::cpu_features::avx2())
        GTEST_SKIP() << "no AVX2";
    // Floats of very different sizes, so a sum in any other order rounds differently; lengths around
    // the vector width and the tracker's window.
    std::vector<double> a (300), b (300);
    unsigned x = 7;
    for (size_t i = 0; i < a.size(); ++i)
    {
        x = x * 1664525u + 1013904223u;
        a[i] = static_cast<float> ((static_cast<int> (x >> 8) - (1 << 23)) * 1.0e-7 * (1 + (i % 7) * 1.0e5));
        x = x * 1664525u + 1013904223u;
        b[i] = static_cast<float> ((static_cast<int> (x >> 8) - (1 << 23)) * 1.0e-7);
    }
    for (const int length : { 0, 1, 3, 4, 5, 8, 31, 128, 299 })
    {
        double want = 0.25;
        for (int i = 0; i < length; ++i)
            want += a[static_cast<size_t> (i)] * b[static_cast<size_t> (i) + 1];
        EXPECT_EQ (pitch_kernels::addProductsAvx2 (a.data(), b.data() + 1, length, 0.25), want) << length;
    }
}
#endif
