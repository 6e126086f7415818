/*
 * Equalises one or two channels in place with a bank of peaking bands and a make-up gain, followed
 * by a variable high-pass and low-pass, and cross-fades the result with the dry input. update()
 * turns the controls into targets, redesigns the bands whose gain moved and derives the make-up
 * gain from their combined response. process() glides towards those targets and carries the filter
 * states from block to block. Both channels share coefficients but keep their own states.
 * prepare() has to come first, because the designs depend on the sample rate and process() leaves
 * the audio untouched until then.
 */
#include "dsp/effects/ContourEq.h"

#include "dsp/effects/EffectLanes.h"
#include "dsp/effects/ContourWeights.h"

#include <algorithm>
#include <cmath>
#include <complex>

using namespace effects;

void ContourEq::prepare (double fs, int maxBlock)
{
    sampleRate = fs;
    juce::ignoreUnused (maxBlock);
    highPass.prepare (fs);
    lowPass.prepare (fs);
    prepared = true;

    highPassCoef = lowPassCoef = smoothingCoefficient (40.0, fs);
    highPassMixCoef = lowPassMixCoef = smoothingCoefficient (100.0, fs);
    onCoef = smoothingCoefficient (125.0, fs);

    // At 0 dB a band's numerator equals its denominator, so it passes its input through. This
    // agrees with the zeroed lastGain and the inactive flags below, and the next update()
    // redesigns just the gains that differ from 0.
    for (int j = 0; j < numBands; ++j)
        designBand (j, 0.0f);
    lastGain = {};
    bandActive = {};
    anyActive = false;
    makeUpGain = 1.0f;
    // Comes last because it snaps to the make-up gain and sets the corners with the new rate.
    reset();
}

// Clears the signal history but keeps the targets and band designs. The fade returns to 0, so an
// enabled equaliser comes in gradually from the dry signal.
void ContourEq::reset()
{
    for (auto& channel : bands)
        for (auto& b : channel)
            b.s1 = b.s2 = 0.0;
    highPass.reset();
    lowPass.reset();
    onFade = 0.0f;
    snapToTargets();
}

void ContourEq::snapToTargets()
{
    highPassSmoothed = highPassTarget;
    lowPassSmoothed = lowPassTarget;
    // A corner resting at its end of the range means that filter is mixed out entirely, not merely
    // set very low or very high.
    highPassMix = highPassTarget > 20.01f ? 1.0f : 0.0f;
    lowPassMix = lowPassTarget >= 19999.9f ? 0.0f : 1.0f;
    makeUpSmoothed = makeUpGain;
    setCorners();
}

void ContourEq::VariableFilter::prepare (double rate)
{
    sampleRate = rate;
    reset();
    // The cutoff is unchanged, but g depends on the rate; setCorners() compares cutoffs alone and
    // would not notice the difference.
    setCutoff (cutoff);
}

// Coefficients of a state-variable filter with a Butterworth resonance, where R2 is the square
// root of 2. A cutoff of 12000 Hz at 48000 Hz gives g = tan (pi / 4) = 1 and h = 1 / 3.414, about
// 0.293. The states are left alone, so the cutoff can move while audio runs.
void ContourEq::VariableFilter::setCutoff (float hz)
{
    cutoff = hz;
    const auto resonance = static_cast<float> (1.0 / std::sqrt (2.0));
    g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate));
    R2 = static_cast<float> (1.0 / resonance);
    h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
}

// Clears states that have decayed to almost nothing, so that silence doesn't leave the filter
// working on denormals.
void ContourEq::VariableFilter::snapToZero()
{
    for (auto* v : { &s1, &s2 })
        for (auto& element : *v)
            juce::dsp::util::snapToZero (element);
}

void ContourEq::Band::design (double fs, double freq, double q, double gainDb)
{
    // The cookbook peaking filter, as designPeakingBiquad, in double.
    const double f = std::min (std::max (freq, 10.0), 0.49 * fs);
    const double w0 = 2.0 * juce::MathConstants<double>::pi * f / fs;
    const double alpha = std::sin (w0) * 0.5 / std::max (q, 0.05);
    // A is the square root of the linear gain, as the centre's gain is A squared: 12 dB gives A =
    // 1.995 and a centre gain of 3.98. Negating the gain swaps numerator and denominator, making
    // cut and boost mirror images.
    const double A = std::pow (10.0, gainDb * 0.025);
    const double c = std::cos (w0);
    const double a0 = 1.0 + alpha / A;
    b0 = (1.0 + alpha * A) / a0;
    b1 = a1 = -2.0 * c / a0;
    b2 = (1.0 - alpha * A) / a0;
    a2 = (1.0 - alpha / A) / a0;
}

void ContourEq::designBand (int j, float gainDb)
{
    auto& left = bands[0][static_cast<size_t> (j)];
    left.design (sampleRate, centres[static_cast<size_t> (j)], 1.4, gainDb);
    auto& right = bands[1][static_cast<size_t> (j)];
    // Copies coefficients only; assigning the whole band would overwrite the right channel's
    // states with the left's.
    right.b0 = left.b0; right.b1 = left.b1; right.b2 = left.b2; right.a1 = left.a1; right.a2 = left.a2;
}

void ContourEq::update (const Controls& c)
{
    enabled = c.on;
    highPassTarget = clampOr (finiteOr (c.highPass, 20.0f), 20.0f, 1000.0f);
    lowPassTarget = clampOr (finiteOr (c.lowPass, 20000.0f), 1000.0f, 20000.0f);
    bool changed = false;
    // The switch selects another weight table, so the make-up gain must be recomputed even if no
    // band moved.
    if (c.irEnabled != irEnabled)
    {
        irEnabled = c.irEnabled;
        changed = true;
    }
    for (int j = 0; j < numBands; ++j)
    {
        const auto k = static_cast<size_t> (j);
        const float g = clampOr (finiteOr (c.gains[k], 0.0f), -12.0f, 12.0f);
        // Compared with the last gain designed, not the last one requested, so slow drift still
        // gets through: from 0, requests of 0.004 and 0.008 are skipped and 0.012 redesigns the
        // band.
        if (std::abs (g - lastGain[k]) < 0.01f)
            continue;
        lastGain[k] = g;
        // A band within 0.05 dB of flat is still designed, but process() and the compensation
        // leave it out.
        const bool active = std::abs (g) > 0.05f;
        // A band coming back starts from rest, not from what it held when it went flat.
        if (active && ! bandActive[k])
            for (auto& channel : bands)
                channel[k].s1 = channel[k].s2 = 0.0;
        bandActive[k] = active;
        designBand (j, g);
        changed = true;
    }
    if (changed)
        updateCompensation();
}

// Averages the active bands' power response over up to 96 weighted frequencies and turns the mean
// into a gain. With no active band the power is 1 at each point, and so is the gain.
void ContourEq::updateCompensation()
{
    anyActive = std::any_of (bandActive.begin(), bandActive.end(), [] (bool b) { return b; });
    const auto& weights = contourMakeUpWeights[irEnabled ? 1 : 0];
    const double fs = std::max (sampleRate, 1.0);
    double weighted = 0.0, weightSum = 0.0;
    for (int i = 0; i < 96; ++i)
    {
        // Logarithmic spacing from 30 Hz at i = 0 to 30 * 1600 / 3 = 16000 Hz at i = 95.
        const double f = 30.0 * std::pow (1600.0 / 3.0, i / 95.0);
        // Points at or above Nyquist would read the response's mirror image.
        if (f >= 0.5 * fs)
            break;
        const double w = 2.0 * juce::MathConstants<double>::pi * f / fs;
        const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
        double power = 1.0;
        for (int j = 0; j < numBands; ++j)
        {
            if (! bandActive[static_cast<size_t> (j)])
                continue;
            // The left channel's bands stand for both, as designBand() gives them the same
            // coefficients.
            const auto& b = bands[0][static_cast<size_t> (j)];
            const double den = std::norm (1.0 + b.a1 * z1 + b.a2 * z2);
            if (den > 1.0e-20)
                power *= std::norm (b.b0 + b.b1 * z1 + b.b2 * z2) / den;
        }
        weighted += weights[i] * power;
        // Summed along the way because the loop may stop early; the mean is then taken over the
        // points actually used.
        weightSum += weights[i];
    }
    const double mean = weightSum > 0.0 ? weighted / weightSum : 0.0;
    // An exponent of -0.5 would cancel the mean power completely; -0.265 takes back about half of
    // it in decibels. A mean of 4 (+6 dB) gives 0.69, or about -3.2 dB. Without usable points the
    // gain stays 1.
    makeUpGain = weightSum > 0.0 && mean > 1.0e-20 ? static_cast<float> (std::pow (mean, -0.265)) : 1.0f;
}

void ContourEq::setCorners()
{
    // Redesigned only while a corner moves.
    const auto limit = static_cast<float> (0.45 * sampleRate);
    // The cap keeps tan() in setCutoff() short of its pole: at 44100 Hz a 20000 Hz corner becomes
    // 19845 Hz. A corner gliding above the cap causes no redesign, since the capped values are
    // what is compared.
    const float high = std::min (limit, highPassSmoothed), low = std::min (limit, lowPassSmoothed);
    if (high != highPass.cutoff)
        highPass.setCutoff (high);
    if (low != lowPass.cutoff)
        lowPass.setCutoff (low);
}

namespace
{
// One band on both channels side by side (they share its coefficients), in double.
struct BandLanes
{
    __m128d b0, b1, b2, a1, a2, s1, s2;

    void load (const ContourEq::Band& l, const ContourEq::Band& r)
    {
        b0 = _mm_set1_pd (l.b0);
        b1 = _mm_set1_pd (l.b1);
        b2 = _mm_set1_pd (l.b2);
        a1 = _mm_set1_pd (l.a1);
        a2 = _mm_set1_pd (l.a2);
        // The left channel sits in lane 0 and the right in lane 1; store() relies on that order.
        s1 = _mm_setr_pd (l.s1, r.s1);
        s2 = _mm_setr_pd (l.s2, r.s2);
    }
    void store (ContourEq::Band& l, ContourEq::Band& r) const
    {
        l.s1 = _mm_cvtsd_f64 (s1);
        r.s1 = _mm_cvtsd_f64 (_mm_unpackhi_pd (s1, s1));
        l.s2 = _mm_cvtsd_f64 (s2);
        r.s2 = _mm_cvtsd_f64 (_mm_unpackhi_pd (s2, s2));
    }
    KORVEX_AUDIO_THREAD __m128d process (__m128d x)
    {
        const __m128d y = _mm_add_pd (_mm_mul_pd (b0, x), s1);
        // s1 takes the old s2, so it has to be updated before s2 is.
        s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1, x), _mm_mul_pd (a1, y)), s2);
        s2 = _mm_sub_pd (_mm_mul_pd (b2, x), _mm_mul_pd (a2, y));
        return y;
    }
};

// A variable filter's coefficients on every lane and its two channels' states in lanes 0 and 1.
struct FilterLanes
{
    __m128 g, h, gR2, s1, s2;

    // Loads coefficients without states, which lets process() reload them in mid-block while the
    // filter keeps its history.
    void load (const ContourEq::VariableFilter& f)
    {
        g = _mm_set1_ps (f.g);
        h = _mm_set1_ps (f.h);
        gR2 = _mm_set1_ps (f.g + f.R2);
    }
    // One step of the filter's update; the high-pass and low-pass outputs.
    KORVEX_AUDIO_THREAD void process (__m128 x, __m128& yHP, __m128& yLP)
    {
        // Solves the filter's feedback loop directly for the high-pass output; the band-pass and
        // low-pass outputs then follow from it, each advancing one integrator state.
        yHP = _mm_mul_ps (h, _mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (s1, gR2)), s2));
        const __m128 yBP = _mm_add_ps (_mm_mul_ps (yHP, g), s1);
        s1 = _mm_add_ps (_mm_mul_ps (yHP, g), yBP);
        yLP = _mm_add_ps (_mm_mul_ps (yBP, g), s2);
        s2 = _mm_add_ps (_mm_mul_ps (yBP, g), yLP);
    }
};
} // namespace

void ContourEq::process (float* const* channels, int numChannels, int numSamples)
{
    const int n = std::min (numChannels, 2);
    // Once switched off, processing goes on until the fade has practically reached 0; after that
    // the block is returned as it came.
    if (n < 1 || ! prepared || (! enabled && onFade <= 1.0e-5f))
        return;

    const float onTarget = enabled ? 1.0f : 0.0f;
    const float highMixTarget = highPassTarget > 20.01f ? 1.0f : 0.0f;
    const float lowMixTarget = lowPassTarget < 19999.9f ? 1.0f : 0.0f;
    std::array<int, numBands> active {};
    int numActive = 0;
    if (anyActive)
        for (int j = 0; j < numBands; ++j)
            if (bandActive[static_cast<size_t> (j)])
                active[static_cast<size_t> (numActive++)] = j;
    // Stereo blocks run the bands of both channels in one pair of lanes: the same arithmetic, the same bits.
    const bool bandLanes = n == 2 && numActive > 0;
    std::array<BandLanes, numBands> pairs;
    if (bandLanes)
        for (int a = 0; a < numActive; ++a)
        {
            const auto j = static_cast<size_t> (active[static_cast<size_t> (a)]);
            pairs[static_cast<size_t> (a)].load (bands[0][j], bands[1][j]);
        }

    FilterLanes high, low;
    high.load (highPass);
    low.load (lowPass);
    high.s1 = lanes (highPass.s1[0], highPass.s1[1]);
    high.s2 = lanes (highPass.s2[0], highPass.s2[1]);
    low.s1 = lanes (lowPass.s1[0], lowPass.s1[1]);
    low.s2 = lanes (lowPass.s2[0], lowPass.s2[1]);

    // The glides in locals (the channels written can't alias them); the corners read them every
    // 16 samples.
    float fade = onFade, highMix = highPassMix, lowMix = lowPassMix, makeUpShare = makeUpSmoothed;
    float highCorner = highPassSmoothed, lowCorner = lowPassSmoothed;
    float* left = channels[0];
    float* right = channels[n == 2 ? 1 : 0];
    // Smoothers at their goals stay there (smooth() returns them as they are), and so do the corners
    // after the block's first redesign.
    const bool steady = fade == onTarget && highCorner == highPassTarget && lowCorner == lowPassTarget && highMix == highMixTarget
                        && lowMix == lowMixTarget && makeUpShare == makeUpGain;
    for (int i = 0; i < numSamples; ++i)
    {
        if (! steady)
        {
            fade = smooth (fade, onTarget, onCoef);
            highCorner = smooth (highCorner, highPassTarget, highPassCoef);
            lowCorner = smooth (lowCorner, lowPassTarget, lowPassCoef);
            highMix = smooth (highMix, highMixTarget, highPassMixCoef);
            lowMix = smooth (lowMix, lowMixTarget, lowPassMixCoef);
            makeUpShare = smooth (makeUpShare, makeUpGain, highPassCoef);
        }
        const double makeUp = makeUpShare;
        // While something glides, the corners are refreshed at samples 0, 16, 32 and so on. In a
        // steady block once is enough. The members are written first because setCorners() reads
        // them.
        if (steady ? i == 0 : (i & 15) == 0)
        {
            highPassSmoothed = highCorner;
            lowPassSmoothed = lowCorner;
            setCorners();
            high.load (highPass);
            low.load (lowPass);
        }

        // A NaN or infinity would stay in the recursive states and spoil the samples after it, so
        // it is replaced before both the wet and the dry path.
        const float x0 = finiteOrZero (left[i]);
        const float x1 = n == 2 ? finiteOrZero (right[i]) : 0.0f;
        const __m128 x = lanes (x0, x1);
        __m128 y = x;
        if (bandLanes)
        {
            __m128d v = _mm_cvtps_pd (x);
            for (int a = 0; a < numActive; ++a)
                v = pairs[static_cast<size_t> (a)].process (v);
            // The make-up gain is applied in double, before the conversion to float for the
            // variable filters.
            y = _mm_cvtpd_ps (_mm_mul_pd (v, _mm_set1_pd (makeUp)));
        }
        else if (numActive > 0)
        {
            double v = x0;
            auto& channelBands = bands[0];
            for (int a = 0; a < numActive; ++a)
                v = channelBands[static_cast<size_t> (active[static_cast<size_t> (a)])].process (v);
            y = _mm_set_ss (static_cast<float> (v * makeUp));
        }
        // Both channels in lanes: the variable filters' and the mixes' arithmetic of one channel each.
        __m128 hp, lp, unused;
        high.process (y, hp, unused);
        // At a mix of 0 this returns y, yet the filter has still run, so its states are current
        // when the mix rises again.
        const __m128 u = _mm_add_ps (y, _mm_mul_ps (_mm_sub_ps (hp, y), _mm_set1_ps (highMix)));
        low.process (u, unused, lp);
        const __m128 z = _mm_add_ps (u, _mm_mul_ps (_mm_sub_ps (lp, u), _mm_set1_ps (lowMix)));
        // The dry share uses the cleaned input x, so even at a fade of 0 non-finite samples come
        // out as zeros.
        const __m128 out = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (fade), z), _mm_mul_ps (_mm_set1_ps (1.0f - fade), x));
        left[i] = _mm_cvtss_f32 (out);
        if (n == 2)
            right[i] = lane1 (out);
    }
    onFade = fade;
    highPassSmoothed = highCorner;
    lowPassSmoothed = lowCorner;
    highPassMix = highMix;
    lowPassMix = lowMix;
    makeUpSmoothed = makeUpShare;
    // A mono block leaves the second channel's states as they were.
    highPass.s1[0] = _mm_cvtss_f32 (high.s1);
    highPass.s2[0] = _mm_cvtss_f32 (high.s2);
    lowPass.s1[0] = _mm_cvtss_f32 (low.s1);
    lowPass.s2[0] = _mm_cvtss_f32 (low.s2);
    if (n == 2)
    {
        highPass.s1[1] = lane1 (high.s1);
        highPass.s2[1] = lane1 (high.s2);
        lowPass.s1[1] = lane1 (low.s1);
        lowPass.s2[1] = lane1 (low.s2);
    }
    if (bandLanes)
        for (int a = 0; a < numActive; ++a)
        {
            // Writes the states back through the same index list that loaded them; inactive bands
            // were never in a lane.
            const auto j = static_cast<size_t> (active[static_cast<size_t> (a)]);
            pairs[static_cast<size_t> (a)].store (bands[0][j], bands[1][j]);
        }
    for (auto& channel : bands)
        for (auto& b : channel)
            b.settle();
    highPass.snapToZero();
    lowPass.snapToZero();
}
