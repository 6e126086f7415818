/*
 * Compares the summed products of partitioned spectra with the same sums worked out in double
 * precision. Random spectra for several partitions go through the dispatching function first, then
 * straight through the baseline kernel and, where available, the AVX2 one. One check serves all
 * three, but bin 0 is only asked of the dispatching function.
 */
#include <gtest/gtest.h>

#include "dsp/convolution/SpectrumKernels.h"

#include <JuceHeader.h>

#include <cmath>
#include <vector>

// Both kernels (the AVX2 one where the processor has it) against a double-precision sum,
// bin 0 included (its DC and Nyquist halves multiply apart).
TEST (SpectrumKernels, KernelsAgreeWithADoubleSum)
{
    for (const int bins : { 16, 64, 2048 })
        for (const int partitions : { 1, 3, 31 })
        {
            SCOPED_TRACE (testing::Message() << bins << " bins, " << partitions << " partitions");
            juce::Random random (bins + partitions);
            // Partitions lie one after another, each with all its bins: with 64 bins, bin 5 of
            // partition 2 is at 2 * 64 + 5 = 133.
            const auto size = static_cast<size_t> (bins * partitions);
            std::vector<float> xr (size), xi (size), hr (size), hi (size);
            for (auto* v : { &xr, &xi, &hr, &hi })
                for (auto& f : *v)
                    f = random.nextFloat() - 0.5f;
            std::vector<double> wantR (static_cast<size_t> (bins), 0.0), wantI (static_cast<size_t> (bins), 0.0);
            for (int p = 0; p < partitions; ++p)
                for (int k = 0; k < bins; ++k)
                {
                    const auto i = static_cast<size_t> (p * bins + k);
                    // Slot 0 packs two real values, DC in the real array and Nyquist in the
                    // imaginary one. A complex product would mix them, so each is multiplied with
                    // its own counterpart.
                    if (k == 0)
                    {
                        wantR[0] += static_cast<double> (xr[i]) * hr[i];
                        wantI[0] += static_cast<double> (xi[i]) * hi[i];
                        continue;
                    }
                    wantR[static_cast<size_t> (k)] += static_cast<double> (xr[i]) * hr[i] - static_cast<double> (xi[i]) * hi[i];
                    wantI[static_cast<size_t> (k)] += static_cast<double> (xr[i]) * hi[i] + static_cast<double> (xi[i]) * hr[i];
                }

            // The limit grows with the number of partitions, since each adds its own rounding:
            // 1e-5 for one, 3.1e-4 for 31. Passing false for bin0 starts the comparison at bin 1.
            auto check = [&] (const std::vector<float>& r, const std::vector<float>& im, const char* which, bool bin0) {
                double worst = 0.0;
                for (int k = bin0 ? 0 : 1; k < bins; ++k)
                    worst = std::max ({ worst, std::abs (r[static_cast<size_t> (k)] - wantR[static_cast<size_t> (k)]),
                                        std::abs (im[static_cast<size_t> (k)] - wantI[static_cast<size_t> (k)]) });
                EXPECT_LT (worst, 1e-5 * partitions) << which;
            };
            // The same two outputs serve every call without being cleared, so each kernel has to
            // overwrite them; adding to what is there would double the sums.
            std::vector<float> r (static_cast<size_t> (bins)), im (static_cast<size_t> (bins));
            multiplySpectraSum (r.data(), im.data(), xr.data(), xi.data(), hr.data(), hi.data(), partitions, bins);
            check (r, im, "dispatched", true);
            spectrum_kernels::sumBaseline (r.data(), im.data(), xr.data(), xi.data(), hr.data(), hi.data(), partitions, bins);
            check (r, im, "baseline", false);
#if KORVEX_SPECTRUM_AVX2
            if (spectrum_kernels::avx2Available())
            {
                spectrum_kernels::sumAvx2 (r.data(), im.data(), xr.data(), xi.data(), hr.data(), hi.data(), partitions, bins);
                check (r, im, "avx2", false);
            }
#endif
        }
}
