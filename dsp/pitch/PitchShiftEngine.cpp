/*
 * Shifts pitch by reading a ring buffer at another rate than it is written, crossfading between
 * two read heads when the playing one drifts too near the write position or too far behind it.
 * Each sample goes through step, which writes the ring, feeds the detectors, decides on a jump,
 * mixes the heads and then advances the positions. Once per decimation samples step calls analyse,
 * which looks for onsets and stores a low-rate history for the period search. The period sets the
 * length of ordinary jumps. prepare has to succeed first, since it sizes the ring and the tables.
 */
#include "dsp/pitch/PitchShiftEngine.h"

#include "dsp/CpuFeatures.h"
#include "dsp/SseIntrinsics.h"
#include "dsp/pitch/PitchKernels.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Zeroes tiny values so that a decaying follower doesn't run into slow denormal arithmetic. A NaN
// fails the comparison and stays, so non-finite input has to be stopped before it reaches the
// filters.
void flush (float& v)
{
    if (std::abs (v) < 1.0e-20f)
        v = 0.0f;
}
} // namespace

void PitchShiftEngine::prepare (double sampleRate, int numChannels)
{
    // A rate that is no positive finite number only clears the state; the ring and the tables keep
    // their earlier sizes.
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
    {
        reset();
        prepared = false;
        return;
    }
    fs = std::clamp (sampleRate, 8000.0, 768000.0);
    defaultPeriod = 0.024 * fs;
    maxPeriod = 0.06 * fs;
    channels = std::clamp (numChannels, 1, 2);

    // At 48000 Hz a fade lasts 96 samples and minDistance is 100, so a head at that distance has
    // its interpolation neighbour well behind the write position.
    grainLength = std::max (8, static_cast<int> (std::lround (0.002 * fs)));
    minDistance = grainLength + 4;

    // The size is a power of two so that a mask can wrap indices: at 48000 Hz 7936 samples are
    // wanted and the ring gets 8192.
    const auto wanted = static_cast<std::uint64_t> (std::floor (0.16 * fs + 256.0));
    std::uint64_t size = 2;
    while (size < wanted)
        size <<= 1;
    ringMask = size - 1;
    ringLength = static_cast<double> (size);
    for (auto& r : ring)
        r.assign (static_cast<size_t> (size), 0.0f);

    // Brings the analysis close to 4000 Hz: 48000 gives a decimation of 12 and exactly 4000, 44100
    // gives 11 and about 4009. Lags, hops and windows below count these slower samples.
    decimation = std::max (1, static_cast<int> (std::lround (fs / 4000.0)));
    analysisRate = fs / decimation;
    minLag = std::max (2, static_cast<int> (std::ceil (0.002 * analysisRate)));
    maxLag = std::min (300, static_cast<int> (std::floor (0.06 * analysisRate)));
    analysisHop = std::max (8, static_cast<int> (std::lround (0.016 * analysisRate)));
    earlyHop = std::max (2, static_cast<int> (std::lround (0.004 * analysisRate)));
    earlyWindow = std::max (8, static_cast<int> (std::lround (0.008 * analysisRate)));

    // Filters that run on each input sample take their coefficient from fs; followers updated once
    // per analysis tick take theirs from analysisRate. Mixing the two would scale the time
    // constants by the decimation.
    highBandCoefficient = static_cast<float> (1.0 - std::exp (-2.0 * pi * 1800.0 / fs));
    highBandFastCoefficient = static_cast<float> (1.0 - std::exp (-1.0 / (0.001 * analysisRate)));
    highBandSlowCoefficient = static_cast<float> (1.0 - std::exp (-1.0 / (0.012 * analysisRate)));
    antiAliasCoefficient = static_cast<float> (1.0 - std::exp (-2.0 * pi * 900.0 / fs));
    levelFastCoefficient = static_cast<float> (1.0 - std::exp (-1.0 / (0.002 * analysisRate)));
    levelSlowCoefficient = static_cast<float> (1.0 - std::exp (-1.0 / (0.03 * analysisRate)));

    // The fade is a squared sine, so the weights of the two heads, w and 1 - w, add up to one and
    // equal signals keep their level.
    for (size_t i = 0; i < crossfadeTable.size(); ++i)
    {
        const double s = std::sin (static_cast<double> (i) * (pi / 2.0) / 2048.0);
        crossfadeTable[i] = static_cast<float> (s * s);
    }
    grainWindow.assign (static_cast<size_t> (grainLength), 0.0f);
    for (int j = 0; j < grainLength; ++j)
    {
        const double p = static_cast<double> (j) / grainLength * 2048.0;
        // The cap at 2047 keeps k + 1 within the table's last used entry, 2048. Halfway through a
        // 96-sample grain, j = 48 gives p = 1024 and a weight of 0.5.
        const int k = std::min (static_cast<int> (std::floor (p)), 2047);
        const auto t0 = crossfadeTable[static_cast<size_t> (k)], t1 = crossfadeTable[static_cast<size_t> (k + 1)];
        grainWindow[static_cast<size_t> (j)] = static_cast<float> (t0 + (t1 - t0) * (p - k));
    }
    // Entry 12 is exactly 1.0, which the comparisons of ratio with 1.0 in step rely on.
    for (int j = -12; j <= 12; ++j)
        ratioTable[static_cast<size_t> (j + 12)] = std::pow (2.0, j / 12.0);

    // The design needs fs, and reset needs the ring, the grain length and the default period, so
    // both come after those are set.
    designUpFilters();
    prepared = true;
    reset();
}

// Designs one low-pass per upward semitone, applied before the ring is written, so that reading
// faster doesn't fold content back. For 12 semitones the stop band starts at 0.25 of the rate, the
// transition is 0.03 wide and centred on 0.235, and the pass band ends at 0.22.
void PitchShiftEngine::designUpFilters()
{
    for (int j = 1; j <= 12; ++j)
    {
        // Stop band from where the shifted content would pass half the rate, pass band to 88 % of it.
        const double stop = 0.5 / std::pow (2.0, j / 12.0);
        const double width = 0.12 * stop;
        auto designed = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderEllipticMethod (
            static_cast<float> ((stop - 0.5 * width) * fs), fs, static_cast<float> (width), -0.1f, -72.0f);
        auto& f = upFilters[static_cast<size_t> (j - 1)];
        f.count = std::min (maxSections, designed.size());
        for (int k = 0; k < f.count; ++k)
        {
            const auto& c = designed.getObjectPointer (k)->coefficients;
            auto& sec = f.sections[static_cast<size_t> (k)];
            // A second-order section stores five coefficients with the leading denominator term
            // left out. A first-order one stores three, b0, b1 and a1, so its missing second-order
            // terms become zero.
            if (c.size() >= 5)
                sec = { c[0], c[1], c[2], c[3], c[4] };
            else
                sec = { c[0], c[1], 0.0f, c[2], 0.0f };
        }
    }
}

// Runs one sample of channel c through the sections in turn, each output feeding the next section.
// It shares upState with upFilterBlock, so the two can take over from each other between samples.
// activeUpFilter must be set.
float PitchShiftEngine::upFilter (int c, float x)
{
    for (int k = 0; k < activeUpFilter->count; ++k)
    {
        const auto& sec = activeUpFilter->sections[static_cast<size_t> (k)];
        auto& z = upState[c][k];
        const float y = sec.b0 * x + z[0];
        z[0] = sec.b1 * x - sec.a1 * y + z[1];
        z[1] = sec.b2 * x - sec.a2 * y;
        x = y;
    }
    return x;
}

// Filters a block of channel 0 only, which is why just the mono path uses it. The states are
// copied into lanes at the start and back at the end.
void PitchShiftEngine::upFilterBlock (const float* x, float* y, int n)
{
    // Section k in lane k of two vectors, a sample behind section k - 1: at tick t it takes sample
    // t - k, and only lanes with such a sample in the block update their states. Each lane does
    // upFilter's arithmetic in its order.
    const int count = activeUpFilter->count;
    // The zeros make lanes past count produce zeros and leave their states at zero.
    alignas (16) float c[5][maxSections] {}, z1[maxSections] {}, z2[maxSections] {};
    for (int k = 0; k < count; ++k)
    {
        const auto& sec = activeUpFilter->sections[static_cast<size_t> (k)];
        c[0][k] = sec.b0, c[1][k] = sec.b1, c[2][k] = sec.b2, c[3][k] = sec.a1, c[4][k] = sec.a2;
        z1[k] = upState[0][k][0];
        z2[k] = upState[0][k][1];
    }
#if KORVEX_PITCH_KERNELS
    static_assert (maxSections == 8, "the kernel runs the sections in one vector");
    if (drovak::dsp::cpu_features::avx2())
    {
        pitch_kernels::upFilterBlockAvx2 (x, y, n, count, c, z1, z2);
        for (int k = 0; k < count; ++k)
        {
            upState[0][k][0] = z1[k];
            upState[0][k][1] = z2[k];
        }
        return;
    }
#endif
    const __m128 b0l = _mm_load_ps (c[0]), b1l = _mm_load_ps (c[1]), b2l = _mm_load_ps (c[2]), a1l = _mm_load_ps (c[3]), a2l = _mm_load_ps (c[4]);
    const __m128 b0h = _mm_load_ps (c[0] + 4), b1h = _mm_load_ps (c[1] + 4), b2h = _mm_load_ps (c[2] + 4), a1h = _mm_load_ps (c[3] + 4),
                 a2h = _mm_load_ps (c[4] + 4);
    __m128 s1l = _mm_load_ps (z1), s2l = _mm_load_ps (z2), s1h = _mm_load_ps (z1 + 4), s2h = _mm_load_ps (z2 + 4);
    __m128 outl = _mm_setzero_ps(), outh = _mm_setzero_ps();
    const __m128 lanel = _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f), laneh = _mm_setr_ps (4.0f, 5.0f, 6.0f, 7.0f);
    const int last = count - 1;
    const auto tick = [&] (int t, bool edge) __attribute__ ((always_inline))
    {
        const __m128 in = _mm_set1_ps (t < n ? x[t] : 0.0f);
        // [x, out0, out1, out2] and [out3, out4, out5, out6].
        const __m128 vl = _mm_shuffle_ps (_mm_shuffle_ps (in, outl, _MM_SHUFFLE (0, 0, 0, 0)), outl, _MM_SHUFFLE (2, 1, 2, 0));
        // The inner shuffle puts out3 next to out4, carrying the chain across from the low vector
        // to the high one.
        const __m128 vh = _mm_shuffle_ps (_mm_shuffle_ps (outl, outh, _MM_SHUFFLE (0, 0, 3, 3)), outh, _MM_SHUFFLE (2, 1, 2, 0));
        const __m128 yl = _mm_add_ps (_mm_mul_ps (b0l, vl), s1l), yh = _mm_add_ps (_mm_mul_ps (b0h, vh), s1h);
        const __m128 n1l = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1l, vl), _mm_mul_ps (a1l, yl)), s2l);
        const __m128 n1h = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1h, vh), _mm_mul_ps (a1h, yh)), s2h);
        const __m128 n2l = _mm_sub_ps (_mm_mul_ps (b2l, vl), _mm_mul_ps (a2l, yl));
        const __m128 n2h = _mm_sub_ps (_mm_mul_ps (b2h, vh), _mm_mul_ps (a2h, yh));
        if (edge)
        {
            // Only lanes k with 0 <= t - k < n move on.
            const __m128 upTo = _mm_set1_ps (static_cast<float> (t)), from = _mm_set1_ps (static_cast<float> (t - n + 1));
            const __m128 ml = _mm_and_ps (_mm_cmple_ps (lanel, upTo), _mm_cmpge_ps (lanel, from));
            const __m128 mh = _mm_and_ps (_mm_cmple_ps (laneh, upTo), _mm_cmpge_ps (laneh, from));
            // Takes the new state where the mask is set and the old one elsewhere. With n = 256,
            // tick 256 starts the closing ramp: from is 1, so lane 0, which has already had its
            // 256 samples, stands still.
            s1l = _mm_or_ps (_mm_and_ps (ml, n1l), _mm_andnot_ps (ml, s1l));
            s2l = _mm_or_ps (_mm_and_ps (ml, n2l), _mm_andnot_ps (ml, s2l));
            s1h = _mm_or_ps (_mm_and_ps (mh, n1h), _mm_andnot_ps (mh, s1h));
            s2h = _mm_or_ps (_mm_and_ps (mh, n2h), _mm_andnot_ps (mh, s2h));
        }
        else
        {
            s1l = n1l, s2l = n2l, s1h = n1h, s2h = n2h;
        }
        outl = yl, outh = yh;
        if (t >= last)
        {
            alignas (16) float lanes[4];
            // With five sections last is 4, so the output is lane 0 of the high vector.
            _mm_store_ps (lanes, last < 4 ? outl : outh);
            y[t - last] = lanes[last % 4];
        }
    };
    pitch_kernels::runStaggered (n, last, tick);
    _mm_store_ps (z1, s1l), _mm_store_ps (z2, s2l), _mm_store_ps (z1 + 4, s1h), _mm_store_ps (z2 + 4, s2h);
    for (int k = 0; k < count; ++k)
    {
        upState[0][k][0] = z1[k];
        upState[0][k][1] = z2[k];
    }
}

// Returns to silence at unison without changing any sizes. The read heads are only placed by the
// next step, which needsStart asks for.
void PitchShiftEngine::reset()
{
    for (auto& r : ring)
        std::fill (r.begin(), r.end(), 0.0f);
    for (auto& h : history)
        std::fill (std::begin (h), std::end (h), 0.0f);
    for (auto& a : antiAlias)
        std::fill (std::begin (a), std::end (a), 0.0f);
    highBand[0] = highBand[1] = 0.0f;
    highBandSum = highBandFast = highBandSlow = 0.0f;
    levelFast = levelSlow = 0.0f;
    highBandHoldOff = levelHoldOff = 0;
    highBandAbove = false;
    highBandRiseIndex = 0;

    period = candidatePeriod = defaultPeriod;
    writePos = 0;
    historyWrite = historyFill = 0;
    decimationPhase = hopCounter = confirmCount = crossfadePos = 0;
    lockRuns = keepRuns = levelRiseAge = onsetAge = 0;
    sampleCount = levelOnsetCount = onsetCount = lastOnsetIndex = 0;
    refineScore = 0.0;
    activeUpFilter = nullptr;
    for (auto& channel : upState)
        for (auto& z : channel)
            z[0] = z[1] = 0.0f;
    searchWindow = window;
    trackFrom = 0;
    earlyPhase = false;
    readPos[0] = readPos[1] = 0.0;
    ratio = 1.0;
    setHeadLimits();
    // Marks that no shift has been applied yet, so the next request that differs from it goes
    // through applySemitones.
    appliedSemitones = noSemitones;
    activeHead = 0;
    locked = refineAtEdge = onsetPending = levelRising = crossfading = false;
    needsStart = true;
}

double PitchShiftEngine::writePosition() const
{
    // The same value as the unsigned conversion: the position is below the ring size.
    return static_cast<double> (static_cast<std::int64_t> (writePos));
}

// Distance in samples from x forward to the write position, across the ring's end if need be: in a
// ring of 8192, writing at 100 and reading at 8000 gives 292.
double PitchShiftEngine::distanceBehindWrite (double x) const
{
    const double d = writePosition() - x;
    return d < 0.0 ? d + ringLength : d;
}

// Corrects by one ring length at most, so x must lie less than a full ring outside the range.
double PitchShiftEngine::wrapPosition (double x) const
{
    if (x < 0.0)
        x += ringLength;
    // Not an else: a tiny negative x plus ringLength can round to ringLength itself, and this
    // brings it to 0.
    if (x >= ringLength)
        x -= ringLength;
    return x;
}

double PitchShiftEngine::headDistance (int h) const
{
    return distanceBehindWrite (readPos[h & 1]);
}

// Interpolates linearly between two neighbours. The mask joins the ring's ends: in a ring of 8192,
// position 8191.25 mixes three quarters of entry 8191 with a quarter of entry 0.
float PitchShiftEngine::readHead (int c, double x) const
{
    // Heads read at 0 <= x < the ring size, where truncation is the floor.
    const auto k = static_cast<std::uint64_t> (static_cast<std::int64_t> (x));
    const double i = static_cast<double> (static_cast<std::int64_t> (k));
    const float* r = ring[c].data();
    const float a = r[k & ringMask];
    const float b = r[(k + 1) & ringMask];
    return a + (b - a) * static_cast<float> (x - i);
}

// Records an onset that began back samples ago. An onset less than 20 ms after the last recorded
// one is dropped, so a note noticed by both the high band and the level counts once.
void PitchShiftEngine::registerOnset (std::int64_t back)
{
    back = std::max<std::int64_t> (back, 0);
    const std::uint64_t index = static_cast<std::uint64_t> (back) > sampleCount ? 0 : sampleCount - static_cast<std::uint64_t> (back);
    if (onsetCount > 0 && index < lastOnsetIndex + static_cast<std::uint64_t> (std::floor (0.02 * fs)))
        return;
    lastOnsetIndex = index;
    ++onsetCount;
    // A new note is searched on its own history as soon as there is enough of it.
    trackFrom = index;
    earlyPhase = true;
    hopCounter = 0;
    // At unison no jump is wanted. Shifting up, the first onset after a reset raises none either.
    if (ratio < 1.0 || (ratio > 1.0 && onsetCount >= 2))
    {
        onsetPending = true;
        onsetAge = static_cast<int> (back);
    }
}

// Runs once per decimation samples, in a fixed order: high band, history, level, tracker. An onset
// found here has therefore already moved trackFrom and restarted the hop counter when
// runTrackerHop looks at them.
void PitchShiftEngine::analyse()
{
    decimationPhase = 0;
    const float e = highBandSum / static_cast<float> (decimation);
    highBandSum = 0.0f;
    highBandFast += (e - highBandFast) * highBandFastCoefficient;
    highBandSlow += (e - highBandSlow) * highBandSlowCoefficient;
    flush (highBandFast);
    flush (highBandSlow);

    const bool above = e > 1.0e-12f && e > 2.0f * highBandSlow;
    // sampleCount is still the index of the current sample, so this is the first sample of the
    // interval: with a decimation of 12 and a count of 1199, it is 1188.
    if (above && ! highBandAbove)
        highBandRiseIndex = sampleCount >= static_cast<std::uint64_t> (decimation - 1) ? sampleCount - static_cast<std::uint64_t> (decimation - 1) : 0;
    // A note picked while the last one still rings raises no onset when the level hardly changes.
    // A steep rise of the high band (anywhere in a run above twice its slow level) makes the tracker
    // search what came since the run began, on short windows, keeping its lock until they find a
    // clear period.
    if (above && levelOnsetCount != 0 && e > 6.0f * highBandSlow
        && highBandRiseIndex >= trackFrom + static_cast<std::uint64_t> (std::floor (0.02 * fs)))
    {
        trackFrom = highBandRiseIndex;
        earlyPhase = true;
        hopCounter = 0;
    }
    highBandAbove = above;

    if (highBandHoldOff > 0)
        --highBandHoldOff;
    if (highBandFast > 1.0e-10f && highBandFast > 6.0f * highBandSlow && highBandHoldOff == 0)
    {
        // Blocks another high band onset for 20 ms, which is 80 ticks at 4000 Hz. Unlike a level
        // onset, this one leaves the period and the lock alone.
        highBandHoldOff = static_cast<int> (std::floor (0.02 * analysisRate));
        if (levelOnsetCount != 0)
            registerOnset (above ? static_cast<std::int64_t> (sampleCount - highBandRiseIndex) : 0);
    }

    float v = 0.0f;
    for (int c = 0; c < channels; ++c)
    {
        for (auto& s : antiAlias[c])
            flush (s);
        flush (highBand[c]);
        // The fourth low-pass stage, sampled once per tick, is what the period search sees; the
        // filtering before it limits aliasing at the lower rate.
        const float y = antiAlias[c][3];
        history[c][historyWrite] = y;
        v += y * y;
    }
    historyWrite = (historyWrite + 1) % historySize;
    historyFill = std::min (historyFill + 1, historySize);

    levelFast += (v - levelFast) * levelFastCoefficient;
    levelSlow += (v - levelSlow) * levelSlowCoefficient;
    flush (levelFast);
    flush (levelSlow);

    // Marks where a rise begins, well below the onset threshold. step then counts levelRiseAge in
    // input samples, so a later onset can be dated back to the start of the rise.
    if (v > 1.0e-10f && v > 2.0f * levelSlow)
    {
        if (! levelRising)
        {
            levelRiseAge = 0;
            levelRising = true;
        }
    }
    else
    {
        levelRising = false;
    }

    if (levelHoldOff > 0)
        --levelHoldOff;
    // From silence at 4000 Hz the first loud reading leaves levelFast about 14 times levelSlow,
    // above the threshold of 8. Under a steady level both settle to the same value and the ratio
    // returns to 1.
    if (levelFast > 1.0e-8f && levelFast > 8.0f * levelSlow && levelHoldOff == 0)
    {
        ++levelOnsetCount;
        // A jump in level is taken as a new note, so the old period is dropped for the default
        // until a search finds another.
        period = defaultPeriod;
        confirmCount = 0;
        locked = false;
        keepRuns = 0;
        levelHoldOff = static_cast<int> (std::floor (0.05 * analysisRate));
        registerOnset (levelRising ? levelRiseAge : 0);
    }

    runTrackerHop();
}

void PitchShiftEngine::runTrackerHop()
{
    // Age of the searched stretch in analysis samples. Once it holds a full window plus the
    // longest lag, short windows are no longer needed.
    const auto sinceNote = static_cast<int> (std::min<std::uint64_t> ((sampleCount - trackFrom) / static_cast<std::uint64_t> (decimation), historySize));
    if (earlyPhase && sinceNote >= window + maxLag)
        earlyPhase = false;
    // Searches come every 4 ms while a note has to be found, every 16 ms while a lock holds.
    if (++hopCounter < (earlyPhase || ! locked ? earlyHop : analysisHop))
        return;
    hopCounter = 0;
    // Near silence there is nothing to correlate, so the tracker falls back to the default period
    // and gives up its lock.
    if (levelFast < 1.0e-12f)
    {
        period = defaultPeriod;
        locked = false;
        keepRuns = 0;
        return;
    }
    if (earlyPhase)
    {
        // A window of a third of the note's history (at least 8 ms), lags up to the rest of it.
        searchWindow = std::clamp (sinceNote / 3, earlyWindow, window);
        // At 4000 Hz a note 43 samples old gets the minimum window of 32 and a reach of 11, less
        // than minLag + 4 = 12, so no search runs. At 45 samples the reach is 13 and the search
        // starts.
        const int reach = std::min ({ maxLag, sinceNote - searchWindow, historyFill - searchWindow });
        if (reach >= minLag + 4)
            trackPeriod (reach);
        return;
    }
    searchWindow = window;
    if (historyFill >= minLag + window)
        trackPeriod (std::min (historyFill - window, maxLag));
}

// Places the idle head behindWrite samples back and starts the fade towards it. Call it only when
// no fade is running, since it moves the head that would be fading in.
void PitchShiftEngine::startCrossfade (double behindWrite)
{
    readPos[1 - activeHead] = wrapPosition (writePosition() - behindWrite);
    crossfading = true;
    crossfadePos = 0;
}

// Must follow each change of ratio. Shifting up, a head gains grainLength * (ratio - 1) samples on
// the write position during a fade: at 48000 Hz and ratio 2 that is 96, so a jump starting at a
// distance of 196 ends with the old head still 100 behind.
void PitchShiftEngine::setHeadLimits()
{
    upGrainReach = grainLength * (ratio - 1.0);
    upJumpDistance = minDistance + upGrainReach;
    minPeriod = 0.002 * fs;
}

void PitchShiftEngine::applySemitones (int semitones)
{
    // A change waits for a running fade to end, because the fade began with distances worked out
    // for the old ratio. The caller passes the shift with each sample, so the request is simply
    // tried again.
    if (semitones != appliedSemitones && ! crossfading)
    {
        appliedSemitones = std::clamp (semitones, -12, 12);
        ratio = ratioTable[static_cast<size_t> (appliedSemitones + 12)];
        setHeadLimits();
        if (appliedSemitones <= 0)
        {
            activeUpFilter = nullptr;
        }
        else
        {
            // States are cleared only when the filter comes into use. Between two upward shifts
            // they carry on, so the signal isn't cut to silence.
            if (activeUpFilter == nullptr)
                for (auto& channel : upState)
                    for (auto& z : channel)
                        z[0] = z[1] = 0.0f;
            activeUpFilter = &upFilters[static_cast<size_t> (appliedSemitones - 1)];
        }
    }

}

void PitchShiftEngine::processSample (int semitones, const float in[2], float out[2])
{
    applySemitones (semitones);
    // A non-finite sample enters as silence: it would stay in the ring and the followers for good.
    float x[2] { 0.0f, 0.0f }, v[2] { 0.0f, 0.0f };
    for (int c = 0; c < channels; ++c)
    {
        x[c] = std::isfinite (in[c]) ? in[c] : 0.0f;
        v[c] = activeUpFilter != nullptr ? upFilter (c, x[c]) : x[c];
    }
    // x feeds the detectors unfiltered, while v goes into the ring.
    if (channels == 1)
        step<1> (x, v, out);
    else
        step<2> (x, v, out);
}

// Works in place. A new shift, or a stereo engine, takes the sample-by-sample route for the whole
// block; otherwise the low-pass runs a chunk ahead, which is possible because it depends on
// nothing that step changes.
void PitchShiftEngine::processMono (int semitones, float* samples, int n)
{
    if (channels != 1 || semitones != appliedSemitones)
    {
        for (int i = 0; i < n; ++i)
        {
            const float in[2] { samples[i], 0.0f };
            float out[2];
            processSample (semitones, in, out);
            samples[i] = out[0];
        }
        return;
    }
    // The shift can't change within the block (it would take a new semitone value).
    constexpr int chunk = 256;
    float x[chunk], v[chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min (chunk, n - start);
        for (int i = 0; i < m; ++i)
            x[i] = std::isfinite (samples[start + i]) ? samples[start + i] : 0.0f;
        if (activeUpFilter != nullptr)
            upFilterBlock (x, v, m);
        else
            std::copy (x, x + m, v);
        for (int i = 0; i < m; ++i)
        {
            const float xi[2] { x[i], 0.0f }, vi[2] { v[i], 0.0f };
            float out[2];
            step<1> (xi, vi, out);
            samples[start + i] = out[0];
        }
    }
}

template <int C>
void PitchShiftEngine::step (const float x[2], const float v[2], float out[2])
{
    // Written before any head reads, so distance 0 means the newest sample.
    for (int c = 0; c < C; ++c)
        ring[c][writePos] = v[c];

    if (levelRising)
        levelRiseAge = std::min (levelRiseAge + 1, 1000000);

    for (int c = 0; c < C; ++c)
    {
        float* s = antiAlias[c];
        s[0] += (x[c] - s[0]) * antiAliasCoefficient;
        s[1] += (s[0] - s[1]) * antiAliasCoefficient;
        s[2] += (s[1] - s[2]) * antiAliasCoefficient;
        s[3] += (s[2] - s[3]) * antiAliasCoefficient;
        // What the first low-pass stage leaves, less its own low-pass at 1800 Hz, is the high band
        // whose energy shows a pick early.
        const float h = x[c] - s[0];
        highBand[c] += (h - highBand[c]) * highBandCoefficient;
        const float hi = h - highBand[c];
        highBandSum += hi * hi;
    }

    if (++decimationPhase >= decimation)
        analyse();

    if (onsetPending && ratio == 1.0)
        onsetPending = false;

    if (needsStart)
    {
        // Starts a default period beyond minDistance, 1252 samples back at 48000 Hz. At unison
        // neither kind of ordinary jump applies, so a head that starts there keeps that delay.
        readPos[0] = readPos[1] = wrapPosition (writePosition() - minDistance - defaultPeriod);
        needsStart = false;
    }

    bool mixing = crossfading;
    if (! crossfading)
    {
        if (onsetPending)
        {
            const double y = onsetAge;
            const double d = distanceBehindWrite (readPos[activeHead]);
            // The onset lies y samples behind the write position. If the head is no further back
            // than that, it has already reached the new note and a jump would play its attack
            // twice.
            const bool blocked = onsetCount >= 2 && y >= d;
            // Shifting up, the old head must not run into the onset while it fades out.
            const bool allowed = ratio < 1.0 || d - y > (grainLength - 1) * ratio + 1.0;
            if (! blocked && allowed && 0.0085 * fs - y > grainLength)
            {
                // Places the new head so that it reaches the onset 8.5 ms after it happened,
                // whatever the ratio. At 48000 Hz with ratio 0.5 and y = 100, the target is 254;
                // 308 samples later the distance has grown to 408, which is where the onset then
                // lies.
                const double target = 0.0085 * fs * ratio + y * (1.0 - ratio);
                if (target + grainLength * std::min (1.0 - ratio, 0.0) >= minDistance)
                    startCrossfade (target);
            }
            // The onset gets one attempt, successful or not. One that arrives during a fade waits
            // for it to end, and onsetAge grows meanwhile.
            onsetPending = false;
        }

        if (! crossfading)
        {
            const double d = distanceBehindWrite (readPos[activeHead]);
            if (ratio > 1.0 && d <= upJumpDistance)
            {
                const double p = std::clamp (period, minPeriod, maxPeriod);
                // Going back a whole period lands on the same phase of the wave, so the two heads
                // match during the fade.
                double jump = d + p;
                const auto sinceOnset = static_cast<double> (sampleCount) - static_cast<double> (lastOnsetIndex);
                // Once the head is inside the new note, the jump stops 6 ms after the onset so
                // that the attack isn't repeated. At 48000 Hz and ratio 2, with d = 190, p = 1000
                // and the onset 900 samples ago, the jump shrinks from 1190 to 612.
                if (onsetCount > 0 && d <= sinceOnset)
                    jump = std::min (jump, std::max (sinceOnset - 0.006 * fs, d + upGrainReach));
                startCrossfade (jump);
            }
            else if (ratio < 1.0)
            {
                const double p = std::clamp (period, minPeriod, maxPeriod);
                // Shifting down, the head falls behind and skips forward a period once that still
                // leaves minDistance: with p = 480 and minDistance 100 it jumps at 580.
                if (d >= minDistance + p)
                    startCrossfade (d - p);
            }
        }
        // Read again because a fade may have begun on this very sample; its first weight is 0, so
        // the output starts on the old head.
        mixing = crossfading;
    }

    if (mixing)
    {
        const float w = grainWindow[static_cast<size_t> (crossfadePos)];
        for (int c = 0; c < C; ++c)
        {
            const float a = readHead (c, readPos[activeHead]);
            const float b = readHead (c, readPos[1 - activeHead]);
            out[c] = a + (b - a) * w;
        }
    }
    else
    {
        for (int c = 0; c < C; ++c)
            out[c] = readHead (c, readPos[activeHead]);
    }
    if (C == 1)
        out[1] = 0.0f;

    readPos[activeHead] = wrapPosition (readPos[activeHead] + ratio);
    if (crossfading)
    {
        // Both heads move at the same ratio, so their spacing stays fixed through the fade.
        readPos[1 - activeHead] = wrapPosition (readPos[1 - activeHead] + ratio);
        if (++crossfadePos >= grainLength)
        {
            crossfadePos = 0;
            // The head that faded in takes over, and the other rests until startCrossfade places
            // it again.
            activeHead = 1 - activeHead;
            crossfading = false;
        }
    }

    writePos = (writePos + 1) & ringMask;
    if (onsetPending)
        ++onsetAge;
    // Counted last, so that everything above sees the index of the current sample.
    ++sampleCount;
}
