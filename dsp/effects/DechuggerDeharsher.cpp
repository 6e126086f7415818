/*
 * Lowers resonances in the first one or two channels, in place: one low band under a level-driven
 * gain, then a bank of narrow peaking cuts that follow spectral peaks. prepare comes first, since
 * coefficients, window and bin ranges depend on the sample rate; update then turns raw controls
 * into targets, and process runs the low-band stage into the spectral stage. The spectral stage
 * filters with the bands chosen so far, keeps its cleaned input in a ring history and analyses
 * that at each full hop to choose the next cuts. A has-state flag keeps a switched-off stage
 * running until its cut or fade has ended.
 */
#include "dsp/effects/DechuggerDeharsher.h"

#include "dsp/FilterDesign.h"
#include "dsp/effects/DeharshKernels.h"
#include "dsp/effects/EffectLanes.h"
#include "dsp/effects/StaggeredBiquadQuad.h"
#include "dsp/pedals/StereoKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace effects;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Centres lie a sixth of an octave apart, with k = 1 at 1000 Hz: k = 0 gives about 891 Hz and k =
// 7 gives 2000 Hz.
float centreOf (int k) { return static_cast<float> (1000.0 * std::pow (2.0, (k - 1) / 6.0)); }

// The first of bins low..high with the highest power, as one bin after another by > finds it: four
// lanes keep their highest by that comparison (a NaN never wins; one at low keeps low), then the
// first bin that holds it.
KORVEX_AUDIO_THREAD int loudestBin (const float* p, int low, int high)
{
    __m128 top = _mm_set1_ps (p[low]);
    int j = low + 1;
    // The bound keeps the last lane at or below high. For low 40 and high 47 the lanes take bins
    // 41 to 44 and the scalar loop takes 45 to 47.
    for (; j + 4 <= high + 1; j += 4)
        top = _mm_max_ps (_mm_loadu_ps (p + j), top);
    // The two shuffles fold the four lanes into lane 0. The running maximum stays the second
    // operand, which _mm_max_ps returns when either one is NaN.
    top = _mm_max_ps (_mm_shuffle_ps (top, top, _MM_SHUFFLE (1, 0, 3, 2)), top);
    top = _mm_max_ps (_mm_shuffle_ps (top, top, _MM_SHUFFLE (2, 3, 0, 1)), top);
    float best = _mm_cvtss_f32 (top);
    for (; j <= high; ++j)
        if (p[j] > best)
            best = p[j];
    // Only a NaN at low can get this far. It must leave here, because the search below compares
    // for equality and a NaN equals nothing, so the search would run past high.
    if (! (best == best))
        return low;
    int l = low;
    while (p[l] != best)
        ++l;
    return l;
}
} // namespace

// Gives the published centres and cuts defined values before prepare has run.
DechuggerDeharsher::DechuggerDeharsher()
{
    for (int k = 0; k < numBands; ++k)
    {
        bandCentre[static_cast<size_t> (k)] = centreOf (k);
        bandFrequency[static_cast<size_t> (k)].store (centreOf (k), std::memory_order_relaxed);
        bandCutDb[static_cast<size_t> (k)].store (0.0f, std::memory_order_relaxed);
    }
}

void DechuggerDeharsher::prepare (double fsIn, int)
{
    const auto fs = static_cast<float> (fsIn);
    sampleRate = fs;
    publishedSampleRate.store (fs, std::memory_order_relaxed);
    // The exponents are time constants: exp(-200 / fs) decays over 5 ms and exp(-10 / fs) over 100
    // ms, whatever the sample rate.
    attackCoef = static_cast<float> (std::exp (-200.0 / fsIn));
    releaseCoef = static_cast<float> (std::exp (-10.0 / fsIn));
    // A Hann window of period fftSize, so its last sample is not a second zero.
    for (int i = 0; i < fftSize; ++i)
        window[static_cast<size_t> (i)] = static_cast<float> (0.5 - 0.5 * std::cos (2.0 * pi * i / fftSize));
    // These two are applied once per analysis, not once per sample. At 48 kHz a growing cut covers
    // about 36 % of the remaining distance each time and a shrinking one about 6 %, so cuts come
    // quickly and let go slowly.
    cutUpCoef = static_cast<float> (1.0 - std::exp (-21333.334 / fsIn));
    cutDownCoef = static_cast<float> (1.0 - std::exp (-2844.4443 / fsIn));
    // The wet/dry fade is linear over 10 ms, which is 480 samples at 48 kHz.
    deharshFadeStep = static_cast<float> (1.0 / (0.01 * fsIn));

    maxBin = 0;
    for (int k = 0; k < numBands; ++k)
    {
        const float c = centreOf (k);
        // The band's centre as a fractional bin. The range reaches a twelfth of an octave to
        // either side, half the band spacing, so neighbouring ranges meet.
        const double b = c * static_cast<double> (fftSize) / fsIn;
        auto& bins = bandBins[static_cast<size_t> (k)];
        // Staying within 1 to 1022 lets the analysis read the bin on either side of a peak. Where
        // rounding leaves no bin inside a narrow range, the max on highBin keeps one.
        bins.lowBin = std::clamp (static_cast<int> (std::ceil (b * std::pow (2.0, -1.0 / 12.0))), 1, 1022);
        bins.highBin = std::max (std::min (static_cast<int> (std::floor (b * std::pow (2.0, 1.0 / 12.0))), 1022), bins.lowBin);
        bins.neighbourhood = std::max (static_cast<int> (std::lround (0.24 * b)), 5);
        // The highest bin that a peak's neighbourhood can reach. The analysis gathers powers and
        // prefix sums only this far, so widening a range or neighbourhood has to go through maxBin
        // too.
        maxBin = std::max (maxBin, std::min (bins.highBin + bins.neighbourhood, 1023));
        bandCentre[static_cast<size_t> (k)] = c;
        bandFrequency[static_cast<size_t> (k)].store (c, std::memory_order_relaxed);
    }
    reset();
}

void DechuggerDeharsher::reset()
{
    for (auto& f : dechugFilter)
        f.clear();
    dechugEnvelope = 0.0f;
    dechugGainReduction = 0.0f;
    dechugGainReductionDb.exchange (0.0f);
    // update keeps the band within 100 to 500 Hz, so -1 matches none and forces a new design.
    // Without it, a new sample rate with an unchanged band would keep the old coefficients.
    lastDechugBand = -1.0f;
    clearDeharsh();
    dechugHasState = false;
}

// Only sets targets; the audio state is untouched, so a stage that turns inactive here can still
// wind down in process. An amount of zero counts as off. Non-finite values are replaced before
// clamping.
void DechuggerDeharsher::update (const Controls& c)
{
    const bool post = ! c.postBypass;
    const float chugAmount = clamp01 (finiteOr (c.dechugAmount, 0.0f));
    const float harshAmount = clamp01 (finiteOr (c.deharshAmount, 0.0f));
    dechugActive = post && c.dechugOn && chugAmount > 0.0f;
    deharshActive = post && c.deharshOn && harshAmount > 0.0f;
    deharshAmount = harshAmount;
    dechugBand = clampOr (finiteOr (c.dechugBand, 315.0f), 100.0f, 500.0f);
    // The threshold falls as the amount rises: 0.5 gives -24 dB and 1 gives -48 dB.
    dechugThresholdDb = -48.0f * chugAmount;
    deharshBand = clampOr (finiteOr (c.deharshBand, 4000.0f), 1000.0f, 16000.0f);
}

void DechuggerDeharsher::process (float* const* channels, int numChannels, int numSamples)
{
    // Switched off, the cut lets go at its own 5 ms smoothing before the unit clears (no click).
    if (dechugActive || dechugHasState)
        processDechug (channels, numChannels, numSamples);
    // Switched off, the deharsher's output fades into the dry signal before the unit clears.
    if (deharshActive || deharshHasState)
        processDeharsh (channels, numChannels, numSamples);
}

// Unlike reset, this keeps lastDechugBand, so switching on again at the same band needs no new
// design.
void DechuggerDeharsher::clearDechug()
{
    for (auto& f : dechugFilter)
        f.clear();
    dechugEnvelope = 0.0f;
    dechugGainReduction = 0.0f;
    dechugGainReductionDb.exchange (0.0f);
    dechugHasState = false;
}

// Both channels share one gain, driven by the louder of their band-pass outputs, so the cut
// doesn't shift the stereo balance. The gain scales only the band's share of the signal, and at
// gain 1 the input passes unchanged.
void DechuggerDeharsher::processDechug (float* const* channels, int numChannels, int numSamples)
{
    const int n = std::min (numChannels, 2);
    if (n < 1)
        return;
    if (dechugBand != lastDechugBand)
    {
        designBandPassBiquad (dechugFilter[0].coefficients(), sampleRate, dechugBand, 1.35f);
        dechugFilter[1].copyCoefficients (dechugFilter[0]);
        lastDechugBand = dechugBand;
    }
    dechugHasState = true;

    // The envelope and the gain it sets, one sample on from the peak p of the band's outputs.
    float envelope = dechugEnvelope, reduction = dechugGainReduction;
    const float attack = attackCoef, release = releaseCoef, threshold = dechugThresholdDb;
    const bool active = dechugActive;
    const auto gainOf = [&] (float p)
    {
        const float a = envelope < p ? attack : release;
        envelope = flush ((1.0f - a) * p + a * envelope);
        // 20 log10 and 10^(-x/20) through log2 and exp2, the library's quick forms.
        const float level = envelope > 0.0f ? std::max (6.0205999f * std::log2 (envelope), -100.0f) : -100.0f;
        // Half of the excess over the threshold is taken off: a level of -12 dB over a threshold
        // of -24 dB gives a 6 dB target and a gain near 0.5. When inactive the target is 0, and
        // the smoothing below releases the cut.
        const float target = active ? 0.5f * std::max (0.0f, level - threshold) : 0.0f;
        reduction = flush (attack * reduction + (1.0f - attack) * target);
        return reduction > 0.0f ? std::exp2 (-0.16609640f * reduction) : 1.0f;
    };

    if (n == 2 && ! referencePath)
    {
        // Both channels' band-passes in two lanes (the same arithmetic, the same bits).
        BiquadLanes band (dechugFilter[0], dechugFilter[1]);
        float* left = channels[0];
        float* right = channels[1];
        for (int i = 0; i < numSamples; ++i)
        {
            const __m128 x = finiteLanes (lanes (left[i], right[i]));
            const __m128 b = band.process (x);
            // Starts from 0 and takes left, then right, as the scalar loop does; std::max in this
            // operand order also drops a NaN the same way.
            const float p = std::max (std::max (0.0f, std::abs (_mm_cvtss_f32 (b))), std::abs (lane1 (b)));
            const float g = gainOf (p);
            // x + (g - 1) * b leaves everything outside the band alone, and a gain of 1 adds
            // nothing.
            const __m128 y = _mm_add_ps (x, _mm_mul_ps (_mm_set1_ps (g - 1.0f), b));
            left[i] = _mm_cvtss_f32 (y);
            right[i] = lane1 (y);
        }
        band.store (dechugFilter[0], dechugFilter[1]);
    }
    else
        for (int i = 0; i < numSamples; ++i)
        {
            float x[2] {}, b[2] {};
            float p = 0.0f;
            for (int c = 0; c < n; ++c)
            {
                x[c] = finiteOrZero (channels[c][i]);
                b[c] = dechugFilter[static_cast<size_t> (c)].process (x[c]);
                p = std::max (p, std::abs (b[c]));
            }
            const float g = gainOf (p);
            for (int c = 0; c < n; ++c)
                channels[c][i] = x[c] + (g - 1.0f) * b[c];
        }
    dechugEnvelope = envelope;
    dechugGainReduction = reduction;
    for (auto& f : dechugFilter)
        f.settle();
    dechugGainReductionDb.store (dechugGainReduction, std::memory_order_relaxed);
    // Clearing waits until the remaining cut is inaudibly small. From 6 dB that takes about eleven
    // time constants, some 55 ms, and the test comes once per block.
    if (! dechugActive && dechugGainReduction < 1.0e-4f)
        clearDechug();
}

void DechuggerDeharsher::clearDeharsh()
{
    deharshHasState = false;
    // A restart begins fully wet. That makes no step, because with no active bands the wet signal
    // equals the dry one until the first analysis.
    deharshWet = 1.0f;
    activeCount = 0;
    // The history copy stays aligned to the analysis hop only when both restart together.
    hopCount = 0;
    historyWritePos = 0;
    for (auto& h : history)
        h.fill (0.0f);
    bandCutSmoothed.fill (0.0f);
    for (auto& channel : bandFilters)
        for (auto& f : channel)
            f.clear();
    for (auto& cut : bandCutDb)
        cut.store (0.0f, std::memory_order_relaxed);
}

// Works in segments that end at hop boundaries, so new cuts start at the same sample positions
// however the host divides its blocks. Within a segment the order matters: record the dry input,
// filter, fade, then advance the ring and analyse.
void DechuggerDeharsher::processDeharsh (float* const* channels, int numChannels, int numSamples)
{
    const int n = std::min (numChannels, 2);
    if (n < 1)
        return;
    deharshHasState = true;

    for (int start = 0; start < numSamples;)
    {
        // With 30 samples left in the hop and a block of 100, the first segment is 30 long, the
        // analysis runs, and the rest continues with the new cuts.
        const int length = std::min (numSamples - start, hop - hopCount);
        // A segment stays inside one hop, and the history holds whole hops: it never wraps here.
        for (int c = 0; c < n; ++c)
        {
            float* samples = channels[c] + start;
            float* h = history[static_cast<size_t> (c)].data() + historyWritePos;
            int i = 0;
            for (; i + 4 <= length; i += 4)
            {
                // The cleaned value goes to the signal as well as the history. A NaN or infinity
                // reaching the recursive filters would stay in their states.
                const __m128 v = finiteLanes (_mm_loadu_ps (samples + i));
                _mm_storeu_ps (samples + i, v);
                _mm_storeu_ps (h + i, v);
            }
            for (; i < length; ++i)
                h[i] = samples[i] = finiteOrZero (samples[i]);
        }
        if (n == 2 && ! referencePath)
            filterStereo (channels[0] + start, channels[1] + start, length);
        else
            for (int c = 0; c < n; ++c)
                for (int a = 0; a < activeCount; ++a)
                {
                    auto& f = bandFilters[static_cast<size_t> (c)][static_cast<size_t> (activeBands[static_cast<size_t> (a)])];
                    float* samples = channels[c] + start;
                    for (int i = 0; i < length; ++i)
                        samples[i] = f.process (samples[i]);
                    f.settle();
                }
        // Also runs when the stage is switched back on during a fade: wet then climbs from where
        // it stood instead of jumping to 1.
        if (! deharshActive || deharshWet < 1.0f)
        {
            float wet = deharshWet;
            const float step = deharshActive ? deharshFadeStep : -deharshFadeStep;
            for (int c = 0; c < n; ++c)
            {
                float* samples = channels[c] + start;
                const auto& h = history[static_cast<size_t> (c)];
                // Each channel starts from the same stored wet value, so both fade alike; the
                // member is updated only after the last channel.
                wet = deharshWet;
                for (int i = 0; i < length; ++i)
                {
                    wet = std::clamp (wet + step, 0.0f, 1.0f);
                    // The dry samples of this segment still begin at historyWritePos, because the
                    // position advances only after the fade.
                    const float dry = h[static_cast<size_t> ((historyWritePos + i) & (fftSize - 1))];
                    samples[i] = dry + wet * (samples[i] - dry);
                }
            }
            deharshWet = wet;
        }
        hopCount += length;
        historyWritePos = (historyWritePos + length) & (fftSize - 1);
        start += length;
        if (hopCount >= hop)
        {
            hopCount = 0;
            analyseDeharsh (n);
        }
        if (! deharshActive && deharshWet <= 0.0f)
        {
            clearDeharsh(); // what is left of the block passes dry
            return;
        }
    }
}

// Runs the active bands in series on interleaved left/right frames. Seven bands, for example, take
// one pass of four where AVX2 is active, then a pair, then a single one. length must not exceed
// hop, the capacity of frames.
void DechuggerDeharsher::filterStereo (float* left, float* right, int length)
{
    if (activeCount == 0)
        return;
    // Both channels in two lanes, two bands per pass a frame apart; each band's states
    // are settled at the end of the segment, as one band at a time would.
    alignas (16) float frames[2 * hop];
    for (int i = 0; i < length; ++i)
    {
        frames[2 * i] = left[i];
        frames[2 * i + 1] = right[i];
    }
    int a = 0;
#if KORVEX_STEREO_KERNELS
    // Four bands per pass a frame apart where the processor has AVX2 (each lane the same arithmetic).
    if (drovak::dsp::stereo_kernels::avx2Active())
        for (; a + 3 < activeCount; a += 4)
        {
            // Five coefficients per band, in the order b0, b1, b2, a1, a2. The states hold left at
            // 2q and right at 2q + 1, and must be copied back in that same layout.
            alignas (32) float coefficients[20], s1[8], s2[8];
            for (int q = 0; q < 4; ++q)
            {
                const auto b = static_cast<size_t> (activeBands[static_cast<size_t> (a + q)]);
                const auto& l = bandFilters[0][b];
                const auto& r = bandFilters[1][b];
                const float c[5] { l.b0, l.b1, l.b2, l.a1, l.a2 };
                std::copy (c, c + 5, coefficients + 5 * q);
                s1[2 * q] = l.s1, s1[2 * q + 1] = r.s1, s2[2 * q] = l.s2, s2[2 * q + 1] = r.s2;
            }
            staggered_biquad_quad::runAvx2 (frames, length, coefficients, s1, s2);
            for (int q = 0; q < 4; ++q)
            {
                const auto b = static_cast<size_t> (activeBands[static_cast<size_t> (a + q)]);
                auto& l = bandFilters[0][b];
                auto& r = bandFilters[1][b];
                l.s1 = s1[2 * q], r.s1 = s1[2 * q + 1], l.s2 = s2[2 * q], r.s2 = s2[2 * q + 1];
                l.settle();
                r.settle();
            }
        }
#endif
    for (; a + 1 < activeCount; a += 2)
    {
        const auto j = static_cast<size_t> (activeBands[static_cast<size_t> (a)]);
        const auto k = static_cast<size_t> (activeBands[static_cast<size_t> (a + 1)]);
        StaggeredBiquads pair (bandFilters[0][j], bandFilters[1][j], bandFilters[0][k], bandFilters[1][k]);
        pair.run (frames, length);
        pair.store (bandFilters[0][j], bandFilters[1][j], bandFilters[0][k], bandFilters[1][k]);
        for (const auto b : { j, k })
            for (auto& channel : bandFilters)
                channel[b].settle();
    }
    if (a < activeCount)
    {
        const auto j = static_cast<size_t> (activeBands[static_cast<size_t> (a)]);
        BiquadLanes only (bandFilters[0][j], bandFilters[1][j]);
        for (int i = 0; i < length; ++i)
            storeFrame (frames + 2 * i, only.process (loadFrame (frames + 2 * i)));
        only.store (bandFilters[0][j], bandFilters[1][j]);
        for (auto& channel : bandFilters)
            channel[j].settle();
    }
    for (int i = 0; i < length; ++i)
    {
        left[i] = frames[2 * i];
        right[i] = frames[2 * i + 1];
    }
}

// Windows and transforms one channel's history, then writes its scaled power to framePower,
// replacing what is there when first is set and adding to it otherwise. historyWritePos must
// already have advanced, so that it points at the oldest sample.
void DechuggerDeharsher::addPower (const std::array<float, fftSize>& samples, float scale, bool first)
{
    // The oldest sample first: the history from its write position on, then from its start.
    const int split = fftSize - historyWritePos;
#if KORVEX_STEREO_KERNELS
    const bool wide = drovak::dsp::stereo_kernels::avx2Active();
#else
    constexpr bool wide = false;
#endif
    // to places the piece in both the frame and the window, while from points into the ring. The
    // two calls unroll the ring: with the write position at 100, samples from 100 on fill the
    // start of the frame and samples 0 to 99 fill its last 100 places.
    const auto windowed = [this, wide] (int to, const float* from, int count)
    {
#if KORVEX_STEREO_KERNELS
        if (wide)
            return deharsh_kernels::windowAvx2 (frame.data() + to, from, window.data() + to, count);
#endif
        int i = 0;
        for (; i + 4 <= count; i += 4)
            _mm_storeu_ps (frame.data() + to + i, _mm_mul_ps (_mm_loadu_ps (from + i), _mm_loadu_ps (window.data() + to + i)));
        for (; i < count; ++i)
            frame[static_cast<size_t> (to + i)] = from[i] * window[static_cast<size_t> (to + i)];
    };
    windowed (0, samples.data() + historyWritePos, split);
    windowed (split, samples.data(), historyWritePos);
    fft.forward (frame.data(), fftRe.data(), fftIm.data());
    // Every position's power in memory order, summed over the channels there (the first one's
    // stands alone: 0 + p is p for a power); each bin takes its own afterwards.
#if KORVEX_STEREO_KERNELS
    static_assert (fftSize / 2 % 8 == 0, "the kernel takes eight positions at a time");
    if (wide)
        return deharsh_kernels::powerAvx2 (fftRe.data(), fftIm.data(), framePower.data(), fftSize / 2, scale, first);
#endif
    const auto s = _mm_set1_ps (scale);
    for (size_t p = 0; p < fftRe.size(); p += 4)
    {
        const auto re = _mm_loadu_ps (fftRe.data() + p), im = _mm_loadu_ps (fftIm.data() + p);
        const auto v = _mm_mul_ps (s, _mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im)));
        _mm_storeu_ps (framePower.data() + p, first ? v : _mm_add_ps (_mm_loadu_ps (framePower.data() + p), v));
    }
}

// Chooses each band's cut from the newest history, smooths it, and redesigns the filters of the
// bands still in use. It runs at hop boundaries, between segments, so coefficients don't change
// while a segment is being filtered.
void DechuggerDeharsher::analyseDeharsh (int n)
{
    // Two bitwise equal channels need one transform, and the scale of 2 gives the sum that two
    // would have given.
    if (n == 2 && std::memcmp (history[0].data(), history[1].data(), sizeof (history[0])) == 0)
        addPower (history[0], 2.0f, true);
    else
        for (int c = 0; c < n; ++c)
            addPower (history[static_cast<size_t> (c)], 1.0f, c == 0);

    // With bin 0 at zero, a peak in bin 1 passes the comparison with its left neighbour and the
    // constant offset of the signal plays no part.
    power[0] = 0.0f;
    std::fill (power.begin() + maxBin + 1, power.end(), 0.0f);
    prefixPower[0] = prefixPower[1] = 0.0;
    for (int k = 1; k <= maxBin; ++k)
    {
        const float p = framePower[static_cast<size_t> (fft.binPosition (k))];
        power[static_cast<size_t> (k)] = p;
        // prefixPower[k] is the sum of the bins below k, so sumOf(a, b) covers a up to b - 1 with
        // one subtraction. It is kept in double because differences of large running sums would
        // lose quiet bins in float.
        prefixPower[static_cast<size_t> (k + 1)] = prefixPower[static_cast<size_t> (k)] + p;
    }
    auto sumOf = [this] (int a, int b) { return b > a ? prefixPower[static_cast<size_t> (b)] - prefixPower[static_cast<size_t> (a)] : 0.0; };

    const float fs = sampleRate;
    const float amount = deharshAmount;
    float total = 0.0f;
    activeCount = 0;
    for (int k = 0; k < numBands; ++k)
    {
        const auto kk = static_cast<size_t> (k);
        const auto& bins = bandBins[kk];
        const int l = loudestBin (power.data(), bins.lowBin, bins.highBin);
        const float P = power[static_cast<size_t> (l)];
        const float f = static_cast<float> (l) * fs / static_cast<float> (fftSize);

        float target = 0.0f;
        // A loudest bin with a louder neighbour just outside the range is the slope of another
        // peak and gets no cut. Bands centred close to half the sample rate are left out too.
        if (P >= power[static_cast<size_t> (l - 1)] && P >= power[static_cast<size_t> (l + 1)] && bandCentre[kk] < 0.46f * fs)
        {
            const int r = bins.neighbourhood;
            const int lo = std::max (l - r, 1);
            const int hi = std::min (l + r + 1, 1024);
            // The mean leaves out the peak and two bins on each side, where the Hann window
            // spreads a steady tone. With a neighbourhood of 5 it covers l - 5 to l - 3 and l + 3
            // to l + 5, six bins; near the ends it has fewer, and the divisor never falls below 1.
            const int leftEnd = std::max (lo, l - 2), rightStart = std::min (l + 3, hi);
            const int count = (leftEnd - lo) + (hi - rightStart);
            const double M = (sumOf (lo, leftEnd) + sumOf (rightStart, hi)) / (count < 2 ? 1 : count);
            const double prominence = 10.0 * std::log10 ((P + 1.0e-12) / (M + 1.0e-12)) - (14.0 - 12.0 * amount);
            const double level = 10.0 * std::log10 (std::max (P * std::pow (2.0, -18.0) / n, 1.0e-12)) - (-15.0 - 40.0 * amount);
            // A cut needs both a peak that stands out and enough level, so the smaller excess
            // counts. At amount 0.5 the thresholds are 8 dB and -35 dB: a peak 20 dB above its
            // surroundings at -25 dB exceeds them by 12 and 10, giving 7 dB, just under the 7.5 dB
            // cap.
            const double c = std::clamp (0.7 * std::min (prominence, level), 0.0, 15.0 * amount);
            const double octaves = std::log2 (f / deharshBand);
            // The weight falls off around the chosen band: about 0.49 one octave away and 0.06 at
            // two, so the 7 dB becomes about 3.4 dB at one octave.
            const double weight = std::exp (-0.7086168 * octaves * octaves);
            target = static_cast<float> (std::min (weight * c, 12.0));
        }

        float& s = bandCutSmoothed[kk];
        s = flush (s + (target - s) * (target > s ? cutUpCoef : cutDownCoef));
        // The frequency follows the peak only while a cut is wanted. A cut that is letting go
        // stays where it was instead of jumping to whichever bin is now loudest.
        if (target > 0.01f)
            bandFrequency[kk].store (f, std::memory_order_relaxed);

        // Retires a band once its cut is negligible and no longer wanted; the second test also
        // catches zero and NaN. Clearing its filters lets the next use start without old ringing.
        if ((s < 0.01f && target == 0.0f) || ! (s > 0.0f))
        {
            s = 0.0f;
            for (auto& channel : bandFilters)
                channel[kk].clear();
            bandCutDb[kk].store (0.0f, std::memory_order_relaxed);
        }
        else
        {
            activeBands[static_cast<size_t> (activeCount++)] = k;
            total += s;
        }
    }

    // No band's curve exceeds its own cut, so overlapping cuts can't add up to more than their
    // total. Up to 12 dB in total, the search for the deepest point can be skipped.
    const float F = total > 12.0f ? designDeharshFilters() : 1.0f;
    for (int a = 0; a < activeCount; ++a)
    {
        const auto h = static_cast<size_t> (activeBands[static_cast<size_t> (a)]);
        // The scale applies to the designed and published cut, not to bandCutSmoothed, so it
        // doesn't feed back into the smoothing at the next hop.
        const float u = F * bandCutSmoothed[h];
        const float freq = std::clamp (bandFrequency[h].load (std::memory_order_relaxed), 10.0f, 0.49f * fs);
        designPeakingBiquad (bandFilters[0][h].coefficients(), fs, freq, 7.0f, -u);
        bandFilters[1][h].copyCoefficients (bandFilters[0][h]);
        bandCutDb[h].store (u, std::memory_order_relaxed);
    }
}

// Designs no filter itself: it returns the factor, at most 1, that holds the estimated sum of the
// overlapping cuts to 12 dB. An estimated 18 dB gives 12 / 18, so a 9 dB cut becomes 6 dB.
float DechuggerDeharsher::designDeharshFilters() const
{
    std::array<double, numBands> T {};
    const double fs = sampleRate;
    for (int a = 0; a < activeCount; ++a)
    {
        const auto h = static_cast<size_t> (activeBands[static_cast<size_t> (a)]);
        const double f = std::clamp (static_cast<double> (bandFrequency[h].load (std::memory_order_relaxed)), 10.0, 0.49 * fs);
        // The tangent puts the frequencies on the warped scale of bilinear-transform filters,
        // where the curve depends only on the ratio y / t.
        T[static_cast<size_t> (a)] = std::tan (pi * f / fs);
    }
    // One band's share of its cut at y, for a centre at t: 1 at the centre and falling towards 0
    // on both sides.
    auto shape = [] (double y, double t)
    {
        const double q = y / t - t / y;
        const double v = 49.0 * q * q;
        return std::max (0.5 / (3.9810717 * v + 1.0) + 1.9905359 / (v + 3.9810717), 1.0 / (v + 1.0));
    };

    // Starting at 12 keeps the result from ever rising above 1; with a single active band the loop
    // doesn't run and the factor is exactly 1.
    double A = 12.0;
    for (int j = 1; j < activeCount; ++j)
    {
        const double t0 = T[static_cast<size_t> (j - 1)];
        const double step = (T[static_cast<size_t> (j)] - t0) / 4.0;
        for (int q = 1; q <= 4; ++q)
        {
            const double before = t0 + (q - 1) * step, at = t0 + q * step;
            double S = 0.0;
            // For each quarter of the gap between neighbours, lower bands are taken at its lower
            // edge and upper bands at its upper edge, each at its nearest point. With centres in
            // ascending order, S is then at least the curves' sum anywhere in that quarter, so a
            // maximum between the grid points isn't missed.
            for (int l = 0; l < activeCount; ++l)
                S += shape (l < j ? before : at, T[static_cast<size_t> (l)])
                     * bandCutSmoothed[static_cast<size_t> (activeBands[static_cast<size_t> (l)])];
            A = std::max (A, S);
        }
    }
    return static_cast<float> (12.0 / A);
}
