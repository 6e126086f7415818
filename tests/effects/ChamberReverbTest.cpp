/*
 * Plays bursts, impulses and tones through a stereo reverb and checks the sound and the state it
 * reports: decay times, room delays, shimmer loop, fades, stability, tail length and wobble. Tests
 * that play sound build their unit with wetOnly and started, then let process overwrite a signal
 * in place, block by block. Expected values are literal numbers, results of chamberDecaySeconds or
 * tailSeconds, or a second render of the same input. The last test flips a kernel switch shared by
 * the whole process, so it has to turn it back on.
 */
#include <gtest/gtest.h>

#include "EffectTestSignals.h"
#include "dsp/EffectTimes.h"
#include "dsp/effects/ChamberReverb.h"
#include "dsp/pedals/StereoKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace effects_test;

namespace
{
// Full blend doesn't take the direct sound out: the decay test still has to subtract the dry
// impulse. Reverse, dark and the channel count keep their defaults, and tests that vary them set
// them afterwards.
ChamberReverb::Controls wetOnly (int type, float decay, float shimmer = 0.0f)
{
    ChamberReverb::Controls c;
    c.on = true;
    c.type = static_cast<float> (type);
    c.decay = decay;
    c.shimmer = shimmer;
    c.blend = 1.0f;
    return c;
}

// Snapping comes last because it jumps the smoothers to the targets update has just set. Without
// it the first samples would glide, and the measurements would include that glide.
std::unique_ptr<ChamberReverb> started (double rate, int maxBlock, const ChamberReverb::Controls& c)
{
    auto r = std::make_unique<ChamberReverb>();
    r->prepare (rate, maxBlock);
    r->update (c);
    r->snapToTargets();
    return r;
}

// Reverberation time from the backward-integrated energy of an impulse response, fitted from -5 to -25 dB.
double reverberationTime (const std::vector<float>& ir, double rate)
{
    std::vector<double> energy (ir.size() + 1, 0.0);
    for (size_t i = ir.size(); i-- > 0;)
        energy[i] = energy[i + 1] + static_cast<double> (ir[i]) * ir[i];
    const double total = energy[0];
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (size_t i = 0; i < ir.size(); ++i)
    {
        // The tiny offset keeps the logarithm finite where no energy is left: a ratio of 0 reads
        // as -3000 dB, which the range check below drops.
        const double level = 10.0 * std::log10 (energy[i] / total + 1.0e-300);
        // Above -5 dB the early reflections don't follow the straight decay yet, and far down the
        // cut-off end of the response bends the curve, so both are left out of the fit.
        if (level > -5.0 || level < -25.0)
            continue;
        const double t = static_cast<double> (i) / rate;
        sx += t; sy += level; sxx += t * t; sxy += t * level;
        ++count;
    }
    // Least-squares slope of level over time, in dB per second. A slope of -30 gives -60 / -30 = 2
    // s.
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return -60.0 / slope;
}
} // namespace

TEST (ChamberReverb, DecayTimesFollowTheirFormula)
{
    struct Case { float decay; int type; double seconds; };
    // Input outside the range is held to it: type 7 must match type 3, and decays of -1 and
    // not-a-number both give type 2's shortest time, 0.2506 s.
    const Case cases[] { { 1.0f, 2, 11.0 }, { 0.0f, 0, 0.1126 }, { 0.0f, 1, 0.2130 }, { 1.0f, 1, 9.2225 },
                         { 1.0f, 0, 4.7025 }, { 1.0f, 3, 6.36 }, { 0.5f, 7, chamberDecaySeconds (0.5f, 3) },
                         { -1.0f, 2, 0.2506 }, { std::numeric_limits<float>::quiet_NaN(), 2, 0.2506 } };
    for (const auto& c : cases)
        EXPECT_NEAR (chamberDecaySeconds (c.decay, c.type), c.seconds, 5.0e-4) << c.decay << ", " << c.type;
}

TEST (ChamberReverb, MeasuredReverberationTimeMatchesTheSetDecay)
{
    // The network's low-mid decay (an octave band around 500 Hz; the damping only shortens the highs).
    const double rate = 48000.0;
    struct Case { int type; float decay; };
    for (const Case c : { Case { 0, 0.5f }, Case { 1, 0.5f }, Case { 2, 0.5f }, Case { 3, 0.5f }, Case { 1, 1.0f }, Case { 2, 0.2f } })
    {
        auto r = started (rate, 512, wetOnly (c.type, c.decay));
        const double expected = chamberDecaySeconds (c.decay, c.type);
        SCOPED_TRACE (testing::Message() << "type " << c.type << ", decay " << c.decay << ": " << expected << " s");
        EXPECT_NEAR (r->getDecaySeconds(), expected, 1.0e-4);

        // In 0.8 of the expected time the level falls about 48 dB, well past the -25 dB where the
        // fit ends, so cutting the response there hardly affects the slope. Short rooms still get
        // half a second.
        Stereo s (static_cast<size_t> (rate * std::max (0.8 * expected, 0.5)));
        s.left[0] = s.right[0] = 1.0f;
        inBlocks (s, 512, [&] (float* const* ch, int nc, int n) { r->process (ch, nc, n); });
        // The direct impulse passes at unity. Left in, it would weigh heavily in the energy sum
        // and put a false step at the start of the decay.
        s.left[0] -= 1.0f;
        effects::Biquad band;
        designBandPassBiquad (band.coefficients(), static_cast<float> (rate), 500.0f, 1.4f);
        for (auto& v : s.left)
            v = band.process (v);
        EXPECT_NEAR (reverberationTime (s.left, rate), expected, 0.12 * expected);
    }
}

TEST (ChamberReverb, TypeSetsDelaysAndARePrepareKeepsIt)
{
    auto r = started (48000.0, 256, wetOnly (1, 0.5f));
    EXPECT_EQ (r->getLineDelay (0), 1141);
    EXPECT_EQ (r->getPredelaySamples(), 24);
    r->update (wetOnly (2, 0.5f));
    EXPECT_EQ (r->getLineDelay (7), 4670);
    EXPECT_EQ (r->getPredelaySamples(), 480);

    r->prepare (96000.0, 64);
    EXPECT_EQ (r->getType(), 2);
    EXPECT_EQ (r->getLineDelay (7), static_cast<int> (std::floor (96000.0 * 0.0973)));
    EXPECT_EQ (r->getPredelaySamples(), 960);

    // "fx2Type" rounds half away from zero; one that isn't a number plays the default.
    struct Case { float raw; int type; };
    // 3.7 would round to 4 and is held at 3, and -2 is held at 0. Infinity isn't held at the top
    // but falls back to type 1, like not-a-number.
    for (const Case c : { Case { 2.5f, 3 }, Case { 3.7f, 3 }, Case { -2.0f, 0 }, Case { std::numeric_limits<float>::quiet_NaN(), 1 },
                          Case { std::numeric_limits<float>::infinity(), 1 } })
    {
        auto controls = wetOnly (0, 0.5f);
        controls.type = c.raw;
        r->update (controls);
        EXPECT_EQ (r->getType(), c.type) << c.raw;
    }
}

// A feedback path run in blocks can easily take on the block length as extra delay. Equal samples
// from different prepared and host sizes show that neither gets into the loop. The 1.2 s render
// holds more than five trips round it.
TEST (ChamberReverb, ShimmerLoopIsTheSameAtEveryBlockSize)
{
    const double rate = 44100.0;
    auto render = [&] (int maxBlock, int hostBlock)
    {
        auto r = started (rate, maxBlock, wetOnly (2, 0.6f, 1.0f));
        Stereo s (static_cast<size_t> (rate * 1.2));
        const auto burst = noise (2205, 0.5f, 5);
        std::copy (burst.begin(), burst.end(), s.left.begin());
        std::copy (burst.begin(), burst.end(), s.right.begin());
        inBlocks (s, hostBlock, [&] (float* const* ch, int nc, int n) { r->process (ch, nc, n); });
        return std::make_pair (s, r->getShimmerLoopDelay());
    };
    const auto [base, delay] = render (4096, 4096);
    // About 0.2 s plus the shifter's compensation, at every block size.
    EXPECT_NEAR (delay / rate, 0.2058, 0.001);
    struct Case { int maxBlock, hostBlock; };
    for (const Case c : { Case { 1, 1 }, Case { 32, 32 }, Case { 512, 100 }, Case { 4096, 1000 } })
    {
        const auto [other, otherDelay] = render (c.maxBlock, c.hostBlock);
        EXPECT_EQ (otherDelay, delay) << c.maxBlock;
        EXPECT_EQ (other.left, base.left) << c.maxBlock << " / " << c.hostBlock;
        EXPECT_EQ (other.right, base.right) << c.maxBlock << " / " << c.hostBlock;
    }
}

TEST (ChamberReverb, OffWithShimmerStopsTheShimmerOnce)
{
    auto r = started (48000.0, 64, wetOnly (1, 0.5f, 0.5f));
    Stereo s (4800);
    s.left = noise (s.size(), 0.3f, 6);
    s.right = s.left;
    inBlocks (s, 64, [&] (float* const* ch, int nc, int n) { r->process (ch, nc, n); });
    EXPECT_TRUE (r->isShimmerActive());

    // The shimmer amount stays at 0.5, so the on switch alone has to stop the shimmer.
    auto off = wetOnly (1, 0.5f, 0.5f);
    off.on = false;
    r->update (off);
    Stereo fade (9600);
    inBlocks (fade, 64, [&] (float* const* ch, int nc, int n) { r->process (ch, nc, n); });
    EXPECT_FALSE (r->isShimmerActive());
    // Faded out: the block passes bit for bit.
    const auto in = noise (64, 0.3f, 7);
    Stereo block (64);
    block.left = block.right = in;
    r->process (block.pointers(), 2, 64);
    EXPECT_EQ (block.left, in);
}

TEST (ChamberReverb, FullShimmerOnALongHallStaysBounded)
{
    const double rate = 48000.0;
    auto r = started (rate, 256, wetOnly (2, 1.0f, 1.0f));
    // 12 s is longer than type 2's 11 s decay at full setting, which gives a loop gain above one
    // time to show.
    Stereo s (static_cast<size_t> (rate * 12));
    const auto burst = noise (480, 0.9f, 8);
    std::copy (burst.begin(), burst.end(), s.left.begin());
    std::copy (burst.begin(), burst.end(), s.right.begin());
    inBlocks (s, 256, [&] (float* const* ch, int nc, int n) { r->process (ch, nc, n); });
    float peak = 0.0f;
    for (size_t i = 480; i < s.size(); ++i)
        peak = std::max ({ peak, std::abs (s.left[i]), std::abs (s.right[i]) });
    EXPECT_LT (peak, 1.0f);
    const size_t second = static_cast<size_t> (rate);
    // The last second must be quieter than the one from 1 s to 2 s. The peak limit alone would
    // also accept a tail that rings on at a constant level.
    EXPECT_LT (rms (s.left, s.size() - second, s.size()), rms (s.left, second, 2 * second));
}

TEST (ChamberReverb, MonoBlockWritesOnlyItsChannel)
{
    auto r = started (48000.0, 256, wetOnly (0, 0.5f));
    std::vector<float> mono (4800);
    mono[0] = 1.0f;
    float* ch[1] { mono.data() };
    // One call carries 4800 samples although the unit was prepared for 256, so process has to cope
    // with longer blocks. The pointer array has a single entry, and reaching for a second channel
    // would read past it.
    r->process (ch, 1, static_cast<int> (mono.size()));
    EXPECT_GT (rms (mono, 100, mono.size()), 1.0e-4);
}

TEST (ChamberReverb, TailCoversTheTimeToFallBy60dB)
{
    const double rate = 48000.0;
    struct Case { int type; float decay, shimmer; bool reverse; };
    for (const Case k : { Case { 2, 1.0f, 1.0f, false }, Case { 2, 1.0f, 0.3f, true }, Case { 1, 0.5f, 0.0f, false } })
    {
        auto c = wetOnly (k.type, k.decay, k.shimmer);
        c.reverse = k.reverse;
        auto r = started (rate, 512, c);
        const double tail = ChamberReverb::tailSeconds (c);
        // Plays one second past the promised tail; a render that ended there could not show the
        // promise to be too short.
        Stereo s (static_cast<size_t> (rate * (tail + 1.0)));
        const auto burst = noise (480, 0.5f, 10);
        std::copy (burst.begin(), burst.end(), s.left.begin());
        std::copy (burst.begin(), burst.end(), s.right.begin());
        inBlocks (s, 512, [&] (float* const* ch, int nc, int n) { r->process (ch, nc, n); });
        // Envelope in 10 ms windows: the last one above -60 dB of the loudest.
        const size_t w = 480;
        double loudest = 0.0, last = 0.0;
        std::vector<double> env;
        for (size_t i = w; i + w <= s.size(); i += w)
            env.push_back (rms (s.left, i, i + w));
        for (const double e : env)
            loudest = std::max (loudest, e);
        // The envelope starts after the burst, so env[0] covers samples 480 to 960 and window j
        // ends at (j + 2) * 480: j = 0 gives 0.02 s. Taking the window's end makes the measured
        // time err on the long side. The factor 0.001 is -60 dB.
        for (size_t j = 0; j < env.size(); ++j)
            if (env[j] > 0.001 * loudest)
                last = static_cast<double> ((j + 2) * w) / rate;
        SCOPED_TRACE (testing::Message() << "type " << k.type << ", shimmer " << k.shimmer << ": -60 dB at " << last << " s, tail " << tail);
        EXPECT_LE (last, tail);
    }
}

TEST (ChamberReverb, LineWobblesGlideWithoutAJumpWhereTheirPhaseWraps)
{
    // Line 5's wobble runs 1.37 times as fast as line 1's; neither may jump when a phase wraps
    // (every 1.43 s for line 1), at any block size.
    const double rate = 44100.0, depth = 0.0006 * rate, step = 2.0 * pi * 0.7 / rate;
    for (const int block : { 1, 100 })
    {
        auto r = started (rate, block, wetOnly (2, 0.3f));
        Stereo s (static_cast<size_t> (block));
        r->process (s.pointers(), 2, block);
        auto last = r->getLastWobble();
        double largest[2] {}, highest[2] {};
        for (int done = 0; done < static_cast<int> (4.0 * rate); done += block)
        {
            r->process (s.pointers(), 2, block);
            const auto now = r->getLastWobble();
            for (int k = 0; k < 2; ++k)
            {
                largest[k] = std::max (largest[k], std::abs (now[static_cast<size_t> (k)] - last[static_cast<size_t> (k)]));
                highest[k] = std::max (highest[k], now[static_cast<size_t> (k)]);
            }
            last = now;
        }
        // A sine changes per sample by at most its depth times its phase step: 26.46 * 0.0000997 =
        // 0.0026 samples of delay, or 0.26 over a block of 100. A jump at the wrap would exceed
        // that; the factor 1.001 allows for rounding.
        EXPECT_LT (largest[0], 1.001 * depth * step * block) << block;
        EXPECT_LT (largest[1], 1.001 * 1.37 * depth * step * block) << block;
        // Reaching the full depth shows that the wobble moves at all; one standing still would
        // pass both limits above.
        EXPECT_GT (highest[0], 0.999 * depth) << block;
        EXPECT_GT (highest[1], 0.999 * depth) << block;
    }
}

TEST (ChamberReverb, SpansGiveTheBitsOfTheOneSampleNetwork)
{
    // Every room type, shimmer, reverse and dark, mono and stereo, host blocks that cut the spans
    // anywhere; the settings move mid-run so every smoother glides. The span-wide mix runs on the AVX2
    // kernel where the processor has it, and on the portable loop.
    struct Case { int type; float shimmer; bool reverse, dark; int channels, maxBlock, hostBlock; double rate; };
    const Case cases[] { { 0, 0.0f, false, false, 2, 512, 97, 44100.0 }, { 1, 0.7f, false, true, 2, 128, 128, 48000.0 },
                         { 2, 1.0f, true, false, 2, 4096, 1000, 96000.0 }, { 3, 0.3f, true, true, 1, 64, 1, 48000.0 },
                         { 3, 0.0f, false, false, 2, 2048, 2048, 192000.0 } };
    for (const bool wide : { true, false })
    for (const auto& k : cases)
    {
        drovak::dsp::stereo_kernels::allowAvx2 (wide);
        auto c = wetOnly (k.type, 0.8f, k.shimmer);
        c.numChannels = k.channels;
        auto fast = started (k.rate, k.maxBlock, c);
        auto reference = started (k.rate, k.maxBlock, c);
        reference->useReferencePath (true);

        Stereo a (static_cast<size_t> (k.rate * 1.5));
        a.left = noise (a.size(), 0.5f, 7);
        a.right = sine (330.0, k.rate, a.size(), 0.4f);
        for (size_t i = a.size() / 3; i < a.size(); ++i)
            a.left[i] *= 0.01f;
        Stereo b = a;
        auto run = [&] (ChamberReverb& r, Stereo& s)
        {
            int blocks = 0;
            inBlocks (s, k.hostBlock, [&] (float* const* ch, int, int n)
                      {
                          auto d = c;
                          // The product is the number of samples already played. At 192 kHz with
                          // blocks of 2048 the change comes after 47 blocks, at sample 96256, the
                          // first block start beyond 96000. Both units count alike, so their
                          // settings move at the same sample.
                          if (blocks++ * k.hostBlock > static_cast<int> (k.rate / 2))
                          {
                              d.reverse = k.reverse;
                              d.dark = k.dark;
                              d.blend = 0.6f;
                              d.stereoSwitch = false;
                          }
                          r.update (d);
                          // Passes the case's channel count and not the one inBlocks offers, so in
                          // the mono case the right input should stay equal in both signals.
                          r.process (ch, k.channels, n);
                      });
        };
        run (*fast, a);
        run (*reference, b);
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i)
            differing += (a.left[i] != b.left[i]) + (a.right[i] != b.right[i]);
        EXPECT_EQ (differing, 0u) << "type " << k.type << ", shimmer " << k.shimmer << ", " << k.channels << " channels at " << k.rate
                                  << (wide ? "" : ", portable");
        // Two silent outputs would agree as well, so the later half must carry sound.
        EXPECT_GT (rms (a.left, a.size() / 2, a.size()), 1.0e-4) << "type " << k.type;
    }
    drovak::dsp::stereo_kernels::allowAvx2 (true);
}
