/*
 * Checks the real FFT in two ways: its results against slow double-precision sums, and its AVX2
 * kernels against the baseline ones. The first two tests go through RealFft itself, taking noise
 * forward, comparing bins or a product of spectra, and coming back through the inverse with the
 * scale divided out. The other three skip RealFft and hand the same random arrays to a baseline
 * kernel and its AVX2 counterpart, which must agree without tolerance. These are skipped where the
 * AVX2 code isn't built or the processor lacks it.
 */
#include <gtest/gtest.h>

#include "dsp/convolution/RealFft.h"
#include "dsp/convolution/RealFftKernels.h"

#include <JuceHeader.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
// Uniform values from -1 up to but not including 1. The seed fixes the sequence, so a failure
// repeats on the next run.
std::vector<float> noise (int n, int seed)
{
    juce::Random random (seed);
    std::vector<float> x (static_cast<size_t> (n));
    for (auto& v : x)
        v = random.nextFloat() * 2.0f - 1.0f;
    return x;
}

// Both parts of a spectrum hold the wanted bits.
void expectSameBits (const std::vector<float>& re, const std::vector<float>& im, const std::vector<float>& wantRe,
                     const std::vector<float>& wantIm)
{
    // A failed ASSERT returns from this helper only, so the calling test goes on to its next size.
    // The loop runs over re.size(), so the other three vectors must be at least that long.
    for (size_t i = 0; i < re.size(); ++i)
    {
        ASSERT_EQ (re[i], wantRe[i]) << i;
        ASSERT_EQ (im[i], wantIm[i]) << i;
    }
}
} // namespace

// Every size: the bins match a double-precision DFT (scaled by 2, bin 0 holding DC and Nyquist),
// and the inverse brings the signal back scaled by 2n.
TEST (RealFft, MatchesADirectTransformAndInvertsAtEverySize)
{
    for (int n = 16; n <= 32768; n *= 2)
    {
        SCOPED_TRACE (n);
        RealFft fft (n);
        // The buffers below are sized n / 2, so a different bin count has to end the test before
        // forward writes to them.
        ASSERT_EQ (fft.getNumBins(), n / 2);
        const auto x = noise (n, n);
        std::vector<float> re (static_cast<size_t> (n / 2)), im (static_cast<size_t> (n / 2)), back (static_cast<size_t> (n));
        fft.forward (x.data(), re.data(), im.data());

        // Direct DFT on a spread of bins (all of them for the small sizes).
        const int stride = n <= 1024 ? 1 : n / 256 + 1;
        double worst = 0.0, peak = 0.0;
        // The sum is doubled to match the forward transform's scale of 2.
        auto dft = [&] (int k) {
            std::complex<double> sum = 0.0;
            for (int t = 0; t < n; ++t)
                sum += static_cast<double> (x[static_cast<size_t> (t)]) * std::polar (1.0, -2.0 * M_PI * static_cast<double> (k) * t / n);
            return 2.0 * sum;
        };
        for (int k = 0; k <= n / 2; k += (k == 0 ? 1 : stride))
        {
            const auto expected = dft (k);
            std::complex<double> got;
            // DC and Nyquist of a real signal have no imaginary part, so both fit in slot 0: DC in
            // re[0], Nyquist in im[0]. The other bins are looked up through binPosition, as a
            // bin's number need not be its index.
            if (k == 0)
                got = re[0];
            else if (k == n / 2)
                got = im[0];
            else
                got = { re[static_cast<size_t> (fft.binPosition (k))], im[static_cast<size_t> (fft.binPosition (k))] };
            worst = std::max (worst, std::abs (got - expected));
            peak = std::max (peak, std::abs (expected));
        }
        {
            // The stride can step over Nyquist: at n = 2048 the last bin visited is 1018 and the
            // next would be 1027, past 1024. It is therefore checked here for every size.
            const auto expected = dft (n / 2);
            worst = std::max (worst, std::abs (static_cast<double> (im[0]) - expected.real()));
        }
        // The error is relative to the largest expected bin, because bin magnitudes grow with n.
        EXPECT_LT (worst / peak, 1e-5);

        fft.inverse (re.data(), im.data(), back.data());
        double error = 0.0;
        // Dividing by 2n undoes the scale of the round trip, 32 for n = 16. The limit can be
        // absolute because the input stays within -1 to 1.
        for (int t = 0; t < n; ++t)
            error = std::max (error, std::abs (back[static_cast<size_t> (t)] / (2.0 * n) - x[static_cast<size_t> (t)]));
        EXPECT_LT (error, 2e-6);
    }
}

// Spectrum products are circular convolutions: two short signals padded to n give their linear convolution.
TEST (RealFft, ProductOfSpectraIsConvolution)
{
    for (const int n : { 16, 256, 8192 })
    {
        SCOPED_TRACE (n);
        RealFft fft (n);
        auto a = noise (n, 1), b = noise (n, 2);
        // With the upper halves zero, the linear convolution has at most n / 2 + n / 2 - 1 = n - 1
        // samples (15 for n = 16), so nothing wraps round in the circular one.
        std::fill (a.begin() + n / 2, a.end(), 0.0f);
        std::fill (b.begin() + n / 2, b.end(), 0.0f);
        const auto m = static_cast<size_t> (n / 2);
        std::vector<float> ar (m), ai (m), br (m), bi (m), accR (m, 0.0f), accI (m, 0.0f), y (static_cast<size_t> (n));
        fft.forward (a.data(), ar.data(), ai.data());
        fft.forward (b.data(), br.data(), bi.data());
        // The product is added to the accumulators, which is why they start at zero.
        RealFft::multiplyAdd (accR.data(), accI.data(), ar.data(), ai.data(), br.data(), bi.data(), n / 2);
        fft.inverse (accR.data(), accI.data(), y.data());
        double error = 0.0, peak = 0.0;
        for (int t = 0; t < n; ++t)
        {
            double expected = 0.0;
            for (int k = 0; k <= t; ++k)
                expected += static_cast<double> (a[static_cast<size_t> (k)]) * b[static_cast<size_t> (t - k)];
            peak = std::max (peak, std::abs (expected));
            // Each forward transform brings a factor of 2, so the product carries 4 where the
            // inverse expects 2. The result is scaled by 4n instead of 2n: 64 for n = 16.
            error = std::max (error, std::abs (y[static_cast<size_t> (t)] / (4.0 * n) - expected));
        }
        EXPECT_LT (error / peak, 1e-5);
    }
}

// The AVX kernel (where the processor has it) gives the baseline's bits for every stage pair it takes.
TEST (RealFft, AvxStagePairsGiveTheBaselinesBits)
{
#if KORVEX_REAL_FFT_AVX2
    // This must come before any call to an AVX2 kernel: a processor without those instructions
    // would stop the whole test program.
    if (! real_fft_kernels::avx2Available())
        GTEST_SKIP() << "no AVX2";
    // The half-size h doubles from 16 to m / 2: only 16 for m = 32, but 16 and 32 for m = 64.
    for (int m = 32; m <= 16384; m *= 2)
        for (int h = 16; h <= m / 2; h *= 2)
        {
            SCOPED_TRACE (testing::Message() << m << " values, half-size " << h);
            const auto tr = noise (m, 1), ti = noise (m, 2);
            auto re = noise (m, m + h), im = noise (m, 3 * m + h);
            // The kernels work in place, so the baseline's copies have to be taken before either
            // one runs.
            auto wantRe = re, wantIm = im;
            real_fft_kernels::forwardPairBaseline (wantRe.data(), wantIm.data(), tr.data(), ti.data(), m, h);
            real_fft_kernels::forwardPairAvx2 (re.data(), im.data(), tr.data(), ti.data(), m, h);
            expectSameBits (re, im, wantRe, wantIm);
        }
#else
    GTEST_SKIP() << "x86 only";
#endif
}

// So does its pass over the last four stages, at every size that ends on it.
TEST (RealFft, AvxTailGivesTheBaselinesBits)
{
#if KORVEX_REAL_FFT_AVX2
    if (! real_fft_kernels::avx2Available())
        GTEST_SKIP() << "no AVX2";
    for (int m = 32; m <= 16384; m *= 2)
    {
        SCOPED_TRACE (testing::Message() << m << " values");
        const auto tr = noise (m, 5), ti = noise (m, 6);
        auto re = noise (m, m + 7), im = noise (m, 3 * m + 7);
        auto wantRe = re, wantIm = im;
        real_fft_kernels::forwardTailBaseline (wantRe.data(), wantIm.data(), tr.data(), ti.data(), m);
        real_fft_kernels::forwardTailAvx2 (re.data(), im.data(), tr.data(), ti.data(), m);
        expectSameBits (re, im, wantRe, wantIm);
    }
#else
    GTEST_SKIP() << "x86 only";
#endif
}

// And its split of the half-size spectrum into the real one.
TEST (RealFft, AvxSplitGivesTheBaselinesBits)
{
#if KORVEX_REAL_FFT_AVX2
    if (! real_fft_kernels::avx2Available())
        GTEST_SKIP() << "no AVX2";
    for (int m = 16; m <= 16384; m *= 2)
    {
        SCOPED_TRACE (testing::Message() << m << " values");
        const auto zr = noise (m, 8), zi = noise (m, 9), wr = noise (m, 10), wi = noise (m, 11);
        // The outputs start at 7 in all four arrays, so an element that just one kernel leaves
        // unwritten shows up as a difference.
        std::vector<float> re (static_cast<size_t> (m), 7.0f), im = re, wantRe = re, wantIm = re;
        real_fft_kernels::forwardSplitBaseline (zr.data(), zi.data(), wr.data(), wi.data(), wantRe.data(), wantIm.data(), m);
        real_fft_kernels::forwardSplitAvx2 (zr.data(), zi.data(), wr.data(), wi.data(), re.data(), im.data(), m);
        expectSameBits (re, im, wantRe, wantIm);
    }
#else
    GTEST_SKIP() << "x86 only";
#endif
}
