#include <gtest/gtest.h>

#include "dsp/pedals/StaggeredStereoBiquads.h"
#include "dsp/pedals/StereoStages.h"

#include <random>

using namespace drovak::dsp;

// The two-lane ln cosh is the scalar one to the bit, each lane on its own value.
TEST (StereoLanes, TanhAntiderivativeMatchesTheScalarOneInEachLane)
{
    std::vector<double> xs { 0.0, 1.0e-300, 1.0e-9, 0.1, 0.25, 0.4999999999, 0.5, 0.5000000001, 1.0, 17.999, 18.0, 18.0000001, 18.4, 18.6,
                             37.0, 300.0, 1.0e6 };
    for (double x = 0.0; x < 40.0; x += 0.0137)
        xs.push_back (x);
    for (const double x : xs)
    {
        const double other = 0.61 * x + 0.2;
        const Stereo F = stereoTanhAntiderivative (Stereo::of (x, other));
        for (const auto& [lane, v] : { std::pair { 0, x }, std::pair { 1, other } })
        {
            EXPECT_EQ (F.lane (lane), tanhAntiderivative (v)) << v;
        }
    }
}

// Each stage with both lanes against two scalar stages fed the lanes' signals, sample by sample.
TEST (StereoLanes, StagesMatchTheirScalarStagesPerLane)
{
    std::mt19937 random (3);
    std::normal_distribution<double> noise (0.0, 0.7);
    BiquadCoefficients64 peak;
    designPeakingBiquad (peak, 192000.0, 900.0, 0.8, 9.0);

    StereoBiquad biquad;
    biquad.setCoefficients (peak);
    StereoOnePole pole;
    pole.sampleRate = 192000.0;
    pole.setCorner (2500.0);
    StereoDcBlocker dc;
    dc.prepare (192000.0);
    StereoAntiAliasedTanh tanh;
    tanh.setShape (0.03, 0.06);
    StereoAntiAliasedHardClip clip;

    struct Scalar
    {
        PedalBiquad biquad;
        OnePoleLowPass pole;
        DcBlocker dc;
        AntiAliasedTanh tanh;
        AntiAliasedHardClip clip;
    };
    std::array<Scalar, 2> scalar;
    for (auto& s : scalar)
    {
        static_cast<BiquadCoefficients64&> (s.biquad) = peak;
        s.pole.sampleRate = 192000.0;
        s.pole.setCorner (2500.0);
        s.dc.prepare (192000.0);
        s.tanh.setShape (0.03, 0.06);
    }

    double largestTanhError = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        // Now and then a held value, for the clippers' flat branch.
        const Stereo x = i % 97 < 3 ? Stereo::both (0.4) : Stereo::of (noise (random), 3.0 * noise (random));
        const Stereo outputs[] { biquad.process (x), pole.process (x), dc.process (x), tanh.process (4.0 * x), clip.process (2.0 * x) };
        for (int lane = 0; lane < 2; ++lane)
        {
            auto& s = scalar[static_cast<size_t> (lane)];
            const double v = x.lane (lane);
            EXPECT_EQ (outputs[0].lane (lane), s.biquad.process (v));
            EXPECT_EQ (outputs[1].lane (lane), s.pole.process (v));
            EXPECT_EQ (outputs[2].lane (lane), s.dc.process (v));
            largestTanhError = std::max (largestTanhError, std::abs (outputs[3].lane (lane) - s.tanh.process (4.0 * v)));
            EXPECT_EQ (outputs[4].lane (lane), s.clip.process (2.0 * v));
        }
    }
    // The two-lane tanh's quotient is taken in single precision (within a few 1e-7 of the double one).
    EXPECT_LT (largestTanhError, 1.0e-6);
}

// The forms that round differently for a shorter feedback give the same response: the transposed DC
// blocker and the biquad's short-feedback step against their usual forms, at rates and corners where
// the poles sit close to 1, on noise with a DC offset.
TEST (StereoLanes, ShortFeedbackFormsKeepTheResponse)
{
    for (const double rate : { 48000.0, 384000.0 })
    {
        std::mt19937 random (7);
        std::normal_distribution<double> noise (0.3, 0.7);
        StereoDcBlocker dc;
        StereoTransposedDcBlocker transposed;
        dc.prepare (rate);
        transposed.prepare (rate);
        StereoBiquad shelf, shortShelf;
        shelf.design (&designLowShelfBiquad, rate, 280.0, -10.0, 0.6);
        shortShelf = shelf;
        double largest = 0.0;
        for (int i = 0; i < 40000; ++i)
        {
            const Stereo x = Stereo::of (noise (random), -noise (random));
            const Stereo d = dc.process (x) - transposed.process (x), b = shelf.process (x) - shortShelf.processShortFeedback (x);
            for (int lane = 0; lane < 2; ++lane)
                largest = std::max ({ largest, std::abs (d.lane (lane)), std::abs (b.lane (lane)) });
        }
        EXPECT_LT (largest, 1.0e-12) << rate;
        EXPECT_GT (std::abs (transposed.s.left()), 0.0) << rate;
    }
}

namespace
{
// The chunk form of a saturator is its per-sample form, whatever the chunk lengths, on the
// portable loops and on the processor's wider kernel alike: held inputs in one lane or both (the
// midpoint branch), arguments on both sides of the saturators' breakpoints.
template <typename Stage>
void expectChunksMatchSampleBySample (Stage stage)
{
    for (const bool wide : { false, true })
    {
        stereo_kernels::allowAvx2 (wide);
        std::mt19937 random (5);
        std::normal_distribution<double> noise (0.0, 2.0);
        Stage perSample = stage, chunked = stage;
        for (const int m : { 1, 7, stereoChunk, 33, stereoChunk, 2, 64, 63 })
        {
            Stereo x[stereoChunk], expected[stereoChunk];
            for (int i = 0; i < m; ++i)
            {
                const double scale = i % 11 < 4 ? 15.0 : (i % 11 < 7 ? 0.1 : 1.0);
                const Stereo fresh = Stereo::of (scale * noise (random), scale * noise (random));
                x[i] = i == 0 ? fresh : (i % 5 == 4 ? x[i - 1] : (i % 7 == 3 ? Stereo::of (x[i - 1].left(), fresh.right()) : fresh));
                expected[i] = perSample.process (x[i]);
            }
            chunked.process (x, m);
            for (int i = 0; i < m; ++i)
                for (int lane = 0; lane < 2; ++lane)
                    EXPECT_EQ (x[i].lane (lane), expected[i].lane (lane)) << wide << " " << m << " " << i;
        }
    }
    stereo_kernels::allowAvx2 (true);
}
} // namespace

TEST (StereoLanes, SaturatorChunksMatchSampleBySample)
{
    StereoAntiAliasedTanh tanh;
    tanh.setShape (0.015, 0.08);
    expectChunksMatchSampleBySample (tanh);
    expectChunksMatchSampleBySample (StereoAntiAliasedHardClip {});
}

// A section designed at 0 dB passes its input to the bit and can be left out; one with a gain, or
// one still ringing, cannot.
TEST (StereoLanes, BiquadAtZeroDecibelsPasses)
{
    for (const double rate : { 176400.0, 384000.0 })
    {
        StereoBiquad lowShelf, highShelf, peak;
        lowShelf.design (&designLowShelfBiquad, rate, 300.0, 0.0, 0.7);
        highShelf.design (&designHighShelfBiquad, rate, 1600.0, 0.0, 0.7);
        peak.design (&designPeakingBiquad, rate, 100.0, 0.9, 0.0);
        for (auto* q : { &lowShelf, &highShelf, &peak })
        {
            ASSERT_TRUE (q->passes());
            for (const double v : { 0.3, -1.7e-3, 40.0, 1.0e-12 })
                EXPECT_EQ (q->process (Stereo::both (v)).left(), v);
            EXPECT_TRUE (q->passes());
        }
        highShelf.design (&designHighShelfBiquad, rate, 1600.0, 0.5, 0.7);
        EXPECT_FALSE (highShelf.passes());
        highShelf.process (Stereo::both (1.0));
        highShelf.design (&designHighShelfBiquad, rate, 1600.0, 0.0, 0.7);
        EXPECT_FALSE (highShelf.passes());
    }
}

// Mono: both lanes read the one channel, and nothing is written beyond it.
TEST (StereoLanes, MonoWritesTheLeftChannelOnly)
{
    std::vector<float> left { 1.0f, 2.0f, 3.0f, 4.0f, 99.0f };
    forEachStereoSample (left.data(), nullptr, 4, [] (Stereo x) { return Stereo::of (x.left() * 2.0, -1.0); });
    EXPECT_EQ (left, (std::vector<float> { 2.0f, 4.0f, 6.0f, 8.0f, 99.0f }));

    std::vector<float> l { 1.0f, 2.0f }, r { 5.0f, 6.0f };
    forEachStereoSample (l.data(), r.data(), 2, [] (Stereo x) { return x + Stereo::of (10.0, 20.0); });
    EXPECT_EQ (l, (std::vector<float> { 11.0f, 12.0f }));
    EXPECT_EQ (r, (std::vector<float> { 25.0f, 26.0f }));
}

// The wavefront over chunks gives what the passes and saturators give one after another per chunk,
// for block lengths around the chunk size, one to three saturators, stereo and mono (nothing
// written beyond the block).
TEST (StereoLanes, PipelinedChunksMatchPassByPass)
{
    struct Circuit
    {
        StereoOnePole a, b, e;
        StereoDcBlocker dc;
        StereoBiquad q;
        StereoAntiAliasedTanh t1, t2, t3;

        Circuit()
        {
            for (auto* p : { &a, &b, &e })
                p->sampleRate = 192000.0;
            a.setCorner (300.0), b.setCorner (5000.0), e.setCorner (2000.0);
            dc.prepare (192000.0);
            q.design (&designPeakingBiquad, 192000.0, 800.0, 0.9, 6.0);
            t1.setShape (0.0, 0.0), t2.setShape (0.015, 0.08), t3.setShape (-0.02, 0.04);
        }
        Stereo pass0 (Stereo x) { return 4.0 * (x - a.process (x)); }
        Stereo pass1 (Stereo x) { return 3.0 * dc.process (x); }
        Stereo pass2 (Stereo x) { return b.process (q.process (x)); }
        Stereo pass3 (Stereo x) { return 0.5 * x + e.process (x); }
    };
    std::mt19937 random (7);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    for (const int n : { 1, 63, 64, 65, 128, 200, 1024 })
        for (const int saturators : { 1, 2, 3 })
            for (const bool mono : { false, true })
            {
                std::vector<float> l (static_cast<size_t> (n) + 1), r (l.size());
                for (auto* c : { &l, &r })
                    for (auto& v : *c)
                        v = d (random);
                l.back() = r.back() = 99.0f;
                auto pl = l, pr = r;
                Circuit plain, piped;
                float* right = mono ? nullptr : r.data();
                float* pipedRight = mono ? nullptr : pr.data();
                // Two blocks, so that the states carry over from one call to the next.
                for (int block = 0; block < 2; ++block)
                {
                    forEachStereoChunk (l.data(), right, n, [&] (Stereo* x, int m)
                    {
                        auto each = [&] (auto pass)
                        {
                            for (int i = 0; i < m; ++i)
                                x[i] = pass (x[i]);
                        };
                        each ([&] (Stereo v) { return plain.pass0 (v); });
                        plain.t1.process (x, m);
                        if (saturators == 1)
                            return each ([&] (Stereo v) { return plain.pass3 (v); });
                        each ([&] (Stereo v) { return plain.pass1 (v); });
                        plain.t2.process (x, m);
                        if (saturators == 3)
                        {
                            each ([&] (Stereo v) { return plain.pass2 (v); });
                            plain.t3.process (x, m);
                        }
                        each ([&] (Stereo v) { return plain.pass3 (v); });
                    });
                    auto p0 = [&] (Stereo v) { return piped.pass0 (v); };
                    auto p1 = [&] (Stereo v) { return piped.pass1 (v); };
                    auto p2 = [&] (Stereo v) { return piped.pass2 (v); };
                    auto p3 = [&] (Stereo v) { return piped.pass3 (v); };
                    auto s1 = [&] (Stereo* x, int m) { piped.t1.process (x, m); };
                    auto s2 = [&] (Stereo* x, int m) { piped.t2.process (x, m); };
                    auto s3 = [&] (Stereo* x, int m) { piped.t3.process (x, m); };
                    if (saturators == 1)
                        forEachStereoChunkPipelined (pl.data(), pipedRight, n, std::tie (p0, p3), std::tie (s1));
                    else if (saturators == 2)
                        forEachStereoChunkPipelined (pl.data(), pipedRight, n, std::tie (p0, p1, p3), std::tie (s1, s2));
                    else
                        forEachStereoChunkPipelined (pl.data(), pipedRight, n, std::tie (p0, p1, p2, p3), std::tie (s1, s2, s3));
                }
                EXPECT_EQ (pl, l) << n << " samples, " << saturators << " saturators" << (mono ? ", mono" : "");
                EXPECT_EQ (pr, r) << n << " samples, " << saturators << " saturators" << (mono ? ", mono" : "");
            }
}

// The wide chunk copies against the two-lane ones, to the bit, for every length of a chunk (the
// tails after the last four frames included) and values that round on the way back to float.
TEST (StereoLanes, WideChunkCopiesMatchTheTwoLaneOnes)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> d (-4.0f, 4.0f);
    for (int m = 0; m <= stereoChunk; ++m)
    {
        std::vector<float> l (static_cast<size_t> (m) + 1), r (l.size());
        for (auto* c : { &l, &r })
            for (auto& v : *c)
                v = d (random);
        Stereo narrow[stereoChunk + 1], wide[stereoChunk + 1];
        narrow[m] = wide[m] = Stereo::both (5.0);
        loadStereoChunk (narrow, l.data(), r.data(), m, false);
        loadStereoChunk (wide, l.data(), r.data(), m, stereo_kernels::avx2Active());
        for (int i = 0; i <= m; ++i)
            for (const int lane : { 0, 1 })
                ASSERT_EQ (wide[i].lane (lane), narrow[i].lane (lane)) << m << " " << i;
        // Values with bits below float precision, so the store has to round.
        for (int i = 0; i < m; ++i)
            narrow[i] = Stereo::of (narrow[i].left() * (1.0 + 1.0e-9), narrow[i].right() / 3.0);
        std::vector<float> nl (l.size(), 7.0f), nr (l.size(), 7.0f), wl (nl), wr (nr);
        storeStereoChunk (nl.data(), nr.data(), narrow, m, false);
        storeStereoChunk (wl.data(), wr.data(), narrow, m, stereo_kernels::avx2Active());
        EXPECT_EQ (wl, nl) << m;
        EXPECT_EQ (wr, nr) << m;
    }
}

#if KORVEX_STAGGERED_BIQUADS
// A pass of staggered pairs in the pipeline against its sections one after another, for chains of
// one to three pairs and lengths that leave chunks shorter than the chain's lag; the sections' states
// after the run are theirs too.
template <int N>
static void checkStaggeredChain (std::mt19937& random)
{
    std::uniform_real_distribution<double> d (-1.0, 1.0);
    for (const int n : { 1, 2, 3, 5, 64, 65, 66, 130, 200 })
    {
        std::array<StereoBiquad, 2 * N + 3> sections;
        const double corners[] { 0.01, 0.02, 0.04, 0.05, 0.08, 0.12, 0.2, 0.3, 0.4 };
        for (size_t k = 0; k < sections.size(); ++k)
        {
            sections[k].design (&designPeakingBiquad, 1.0, corners[k], 0.9, k % 2 == 0 ? 6.0 : -4.0);
            sections[k].s1 = Stereo::of (0.01 * d (random), 0.01 * d (random));
        }
        std::vector<float> l (static_cast<size_t> (n)), r (l.size());
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = static_cast<float> (d (random)), r[i] = static_cast<float> (d (random));
        auto serial = sections;
        std::vector<float> sl = l, sr = r;
        auto saturate = [] (Stereo* x, int m) { for (int i = 0; i < m; ++i) x[i] = Stereo::of (std::tanh (x[i].left()), std::tanh (x[i].right())); };
        auto first = [&] (Stereo x) { return serial[0].process (x); };
        auto rest = [&] (Stereo x)
        {
            for (size_t k = 1; k < serial.size(); ++k)
                x = serial[k].process (x);
            return x;
        };
        forEachStereoChunkPipelined (sl.data(), sr.data(), n, std::tie (first, rest), std::tie (saturate));

        auto staged = sections;
        auto head = [&] (Stereo x) { return staged[1].process (x); };
        auto tail = [&] (Stereo x) { return staged[2 * N + 2].process (x); };
        StaggeredBiquadChain<N, decltype (head), decltype (tail)> chain { {}, head, tail };
        for (int j = 0; j < N; ++j)
            chain.pairs[j].load (staged[2 + 2 * j], staged[3 + 2 * j]);
        auto firstAgain = [&] (Stereo x) { return staged[0].process (x); };
        forEachStereoChunkPipelined (l.data(), r.data(), n, std::tie (firstAgain, chain), std::tie (saturate));
        for (int j = 0; j < N; ++j)
            chain.pairs[j].store (staged[2 + 2 * j], staged[3 + 2 * j]);
        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_NEAR (l[i], sl[i], 1.0e-6) << N << " pairs, " << n << " samples, sample " << i;
            ASSERT_NEAR (r[i], sr[i], 1.0e-6) << N << " pairs, " << n << " samples, sample " << i;
        }
        for (size_t k = 0; k < sections.size(); ++k)
            for (const int lane : { 0, 1 })
            {
                EXPECT_NEAR (staged[k].s1.lane (lane), serial[k].s1.lane (lane), 1.0e-12) << N << " pairs, " << n << " samples, section " << k;
                EXPECT_NEAR (staged[k].s2.lane (lane), serial[k].s2.lane (lane), 1.0e-12) << N << " pairs, " << n << " samples, section " << k;
            }
    }
}

TEST (StereoLanes, StaggeredPairsMatchTheirSectionsInSeries)
{
    if (! stereo_kernels::fusedActive())
        GTEST_SKIP() << "no AVX2 and FMA";
    std::mt19937 random (5);
    checkStaggeredChain<1> (random);
    checkStaggeredChain<2> (random);
    checkStaggeredChain<3> (random);
}
#endif
