/*
 * Models a chorus and vibrato at twice the sample rate: input saturation and filter, a saturated
 * delay line read at a moving position, an output filter and a level-compensated mix with the dry
 * signal. update sets targets, and the processing paths glide towards them. processReference does
 * everything sample by sample; processLanes first works out all read positions and mix values,
 * then runLanes puts the audio through in short pieces. Both paths share the filter states, the
 * delay line, writeIndex and lfoPhase, and need prepare to have sized the buffers.
 */
#include "dsp/pedals/PedalQarnChorus.h"

#include <algorithm>
#include <cmath>

namespace drovak::dsp
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// Dry gain by "p10High"; wet gain and the assumed wet/dry correlation by High + 2 Vibrato.
constexpr float dryDb[2] { 0.036768466f, -14.371806f };
// Indexed by High + 2 Vibrato, so entry 3 has both switches on. With High on, the input is driven
// ten times harder, and these lower gains bring the level back.
constexpr float wetDb[4] { -0.041321617f, -10.294359f, -0.057655588f, -10.298361f };
constexpr float correlation[4] { -0.21124068f, -0.21827467f, -0.19099176f, -0.18192545f };

float gainOf (float db) noexcept { return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f); }
float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

double binomial (int n, int k)
{
    // After step i, r is the binomial of n - k + i over i, a whole number, so the division leaves
    // no remainder. For 4 over 2 it goes 1, 3, 6.
    double r = 1.0;
    for (int i = 1; i <= k; ++i)
        r = r * (n - k + i) / i;
    return r;
}

// Taylor coefficients of the cosine: (-1)^k/(2k)!.
struct Series
{
    double cos[11] {};
    constexpr Series()
    {
        // f holds k! as k grows. Even k are stored at k / 2 with alternating sign, so the table
        // starts 1, -1/2, 1/24.
        double f = 1.0;
        for (int k = 0; k <= 20; ++k)
        {
            if (k > 0)
                f *= k;
            if (k % 2 == 0)
                cos[k / 2] = (k % 4 == 0 ? 1.0 : -1.0) / f;
        }
    }
};
constexpr Series series;

// The series from term K on, by Horner's rule, unrolled at compile time so that every coefficient
// is a constant.
template <int K>
inline double cosSeries (double q2) noexcept
{
    if constexpr (K == 10)
        return series.cos[10];
    else
        return cosSeries<K + 1> (q2) * q2 + series.cos[K];
}

// sin(2 pi p - pi/2) = cos(2 pi (p - 1/2)) for p in [0, 1], from the cosine's series on a quarter
// turn (the first term left out is below 2e-17).
KORVEX_AUDIO_THREAD double lfoSine (double p) noexcept
{
    // Folds the phase onto a quarter turn, where the short series is accurate, and restores the
    // sign at the end. For p = 0.1, a = 0.4 is far, q is 0.628 and the cosine 0.809, so the result
    // is -0.809, which is sin(-54 degrees).
    const double a = std::abs (p - 0.5);
    const bool far = a > 0.25;
    const double q = twoPi * (far ? 0.5 - a : a), q2 = q * q;
    const double c = cosSeries<0> (q2);
    return far ? -c : c;
}

#if KORVEX_STEREO_SSE
// tanh of four floats (two frames, left and right), as 1 - 2 / (e^2|x| + 1) with the sign of x,
// within a few float ulps of std::tanh: the line holds floats and the output is float, so a double
// tanh's precision would be rounded away. e^y by its series to r^7 after y = n ln 2 + r.
KORVEX_AUDIO_THREAD inline __m128 tanhOf4 (__m128 x) noexcept
{
    const __m128 signBit = _mm_set1_ps (-0.0f);
    // tanh is 1 to within 4e-8 from 9 on, and the limit keeps y at 18 and n at 26 or less, so the
    // exponent cannot overflow below. _mm_min_ps returns its second operand when the first is NaN,
    // so a NaN sample comes out near plus or minus 1.
    const __m128 a = _mm_min_ps (_mm_andnot_ps (signBit, x), _mm_set1_ps (9.0f));
    const __m128 y = _mm_add_ps (a, a);
    const __m128 n = _mm_cvtepi32_ps (_mm_cvtps_epi32 (_mm_mul_ps (y, _mm_set1_ps (1.44269504f))));
    // ln 2 is split in two. The larger part has few enough significant bits for its product with n
    // to be exact, and the smaller restores the precision that one float constant would lose.
    const __m128 r = _mm_sub_ps (_mm_sub_ps (y, _mm_mul_ps (n, _mm_set1_ps (0.693145752f))), _mm_mul_ps (n, _mm_set1_ps (1.42860677e-6f)));
    auto step = [r] (__m128 p, float c) { return _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (c)); };
    const __m128 p = step (step (step (step (step (step (step (_mm_set1_ps (1.0f / 5040.0f), 1.0f / 720.0f), 1.0f / 120.0f),
                                                   1.0f / 24.0f), 1.0f / 6.0f), 0.5f), 1.0f), 1.0f);
    // Adding n to the exponent bits of a float multiplies it by 2^n. p stays near 1, between about
    // 0.7 and 1.42, so the sum remains a normal number.
    const __m128i scale = _mm_slli_epi32 (_mm_cvtps_epi32 (n), 23);
    const __m128 e = _mm_castsi128_ps (_mm_add_epi32 (_mm_castps_si128 (p), scale));
    const __m128 t = _mm_sub_ps (_mm_set1_ps (1.0f), _mm_div_ps (_mm_set1_ps (2.0f), _mm_add_ps (e, _mm_set1_ps (1.0f))));
    return _mm_or_ps (t, _mm_and_ps (x, signBit));
}

template <int K>
KORVEX_AUDIO_THREAD inline Stereo cosSeries (Stereo q2) noexcept
{
    if constexpr (K == 10)
        return Stereo::both (series.cos[10]);
    else
        return cosSeries<K + 1> (q2) * q2 + Stereo::both (series.cos[K]);
}

// lfoSine() of two phases, one in each lane.
KORVEX_AUDIO_THREAD inline Stereo lfoSine (Stereo p) noexcept
{
    const Stereo a = abs (p - Stereo::both (0.5));
    const StereoMask far = a > Stereo::both (0.25);
    const Stereo q = Stereo::both (twoPi) * select (far, Stereo::both (0.5) - a, a), q2 = q * q;
    const Stereo c = cosSeries<0> (q2);
    return select (far, -c, c);
}

// IirFilter<N> of both channels (the same coefficients) in two lanes, the same operations in the
// same order.
template <int N>
struct LaneIir
{
    // The states are those of a transposed direct form II, with a[0] taken to be 1 as
    // bilinearFromAnalog leaves it.
    Stereo a[N + 1], b[N + 1], s[N];

    LaneIir (const PedalQarnChorus::IirFilter<N>& l, const PedalQarnChorus::IirFilter<N>& r) noexcept
    {
        for (size_t k = 0; k <= N; ++k)
        {
            // The left filter's coefficients serve both lanes. This holds because prepare designs
            // the two channels' filters from the same numbers.
            a[k] = Stereo::both (l.a[k]);
            b[k] = Stereo::both (l.b[k]);
        }
        for (size_t k = 0; k < N; ++k)
            s[k] = Stereo::of (l.s[k], r.s[k]);
    }
    void save (PedalQarnChorus::IirFilter<N>& l, PedalQarnChorus::IirFilter<N>& r) const noexcept
    {
        for (size_t k = 0; k < N; ++k)
        {
            l.s[k] = s[k].left();
            r.s[k] = s[k].right();
        }
    }
    // The states are not flushed here, which would lengthen the recursion: flushTiny() after each
    // piece sets those below 1e-20 to 0, long before a decay reaches the denormal range.
    KORVEX_AUDIO_THREAD Stereo process (Stereo x) noexcept
    {
        const Stereo y = b[0] * x + s[0];
        // Has to run before the last state is replaced, since state N-2 is built from the old s[N
        // - 1].
        updateStates<1> (x, y);
        s[N - 1] = b[N] * x - a[N] * y;
        return y;
    }
    // States 0 .. N-2, written out at compile time.
    template <int K>
    KORVEX_AUDIO_THREAD void updateStates (Stereo x, Stereo y) noexcept
    {
        if constexpr (K < N)
        {
            // Going upwards, each state reads the next one before that is overwritten. For N = 3,
            // s[0] takes the old s[1], then s[1] takes the old s[2].
            s[K - 1] = b[K] * x + s[K] - a[K] * y;
            updateStates<K + 1> (x, y);
        }
    }
    void flushStates() noexcept
    {
        for (auto& state : s)
            state = dsp::flushTiny (state);
    }
};
#endif
} // namespace

template <int N>
void PedalQarnChorus::bilinearFromAnalog (IirFilter<N>& f, double rate, const std::array<double, N + 1>& numerator,
                                          const std::array<double, N + 1>& denominator)
{
    // c_i s^i -> c_i (2 rate)^i (1 - z^-1)^i (1 + z^-1)^(N - i), expanded by binomials.
    std::array<double, N + 1> a {}, b {};
    const double k = 2.0 * rate;
    for (int i = 0; i <= N; ++i)
    {
        const double scale = std::pow (k, i);
        for (int p = 0; p <= i; ++p)
            for (int q = 0; q <= N - i; ++q)
            {
                // p + q is the power of z^-1 that the term belongs to. For N = 3 and i = 1 the
                // product is (1 - z^-1)(1 + z^-1)^2, which spreads c_1 * k over the four powers as
                // 1, 1, -1, -1.
                const double term = scale * binomial (i, p) * (p % 2 == 0 ? 1.0 : -1.0) * binomial (N - i, q);
                b[static_cast<size_t> (p + q)] += numerator[static_cast<size_t> (i)] * term;
                a[static_cast<size_t> (p + q)] += denominator[static_cast<size_t> (i)] * term;
            }
    }
    for (int j = 0; j <= N; ++j)
    {
        // Dividing by a[0] makes the leading denominator coefficient 1, which the recursions rely
        // on.
        f.b[static_cast<size_t> (j)] = b[static_cast<size_t> (j)] / a[0];
        f.a[static_cast<size_t> (j)] = a[static_cast<size_t> (j)] / a[0];
    }
    f.clear();
}

template void PedalQarnChorus::bilinearFromAnalog<3> (IirFilter<3>&, double, const std::array<double, 4>&, const std::array<double, 4>&);
template void PedalQarnChorus::bilinearFromAnalog<4> (IirFilter<4>&, double, const std::array<double, 5>&, const std::array<double, 5>&);

void PedalQarnChorus::prepare (double sampleRate, int maxBlockSize)
{
    PedalBase::prepare (sampleRate, maxBlockSize, 1);
    osRate = oversampledRate();
    // The longest delay is about 6.6 ms, at a 60 kHz clock with vibrato off and full depth. At 96
    // kHz that is 630 samples in a line of 1160 frames.
    lineFrames = static_cast<int> (std::ceil (0.012 * osRate)) + 8;
    // Left and right are interleaved. The three extra frames repeat the first three, so four
    // neighbouring frames can be read from any start without wrapping.
    delayLines.assign (static_cast<size_t> (2 * (lineFrames + 3)), 0.0f);
    const auto oversampledBlock = static_cast<size_t> (PedalBase::maxBlockSize * oversamplingFactor);
    mixes.assign (oversampledBlock, Mix {});
    taps.assign (oversampledBlock, Tap {});
    for (int c = 0; c < 2; ++c)
    {
        // The transform keeps the gain at DC, which is the ratio of the constant terms: 0.3125
        // here and 1 for the output filter.
        bilinearFromAnalog<3> (inputFilter[static_cast<size_t> (c)], osRate, { 0.3125, 4.675e-5, 0.0, 0.0 }, { 1.0, 7.3625e-5, 1.728125e-9, 2.19725e-14 });
        bilinearFromAnalog<4> (outputFilter[static_cast<size_t> (c)], osRate, { 1.0, 0.0, 0.0, 0.0, 0.0 },
                               { 1.0, 1.31036e-4, 2.5032764e-9, 2.8851138e-14, 7.435494e-20 });
    }
    for (auto& s : smoothers)
        s.coefficient = std::exp (-49.999996f / static_cast<float> (osRate));
    limiterCeiling = 4.0f;
    reset();
}

void PedalQarnChorus::reset()
{
    PedalBase::reset();
    std::fill (delayLines.begin(), delayLines.end(), 0.0f);
    for (auto& f : inputFilter)
        f.clear();
    for (auto& f : outputFilter)
        f.clear();
    writeIndex = 0;
    lfoPhase = 0.0;
    firstUpdate = true;
}

void PedalQarnChorus::update (float level, float intensityKnob, float depthKnob, float rateKnob, bool vibratoOn, bool highOn)
{
    // Non-finite values are replaced first because std::clamp would let a NaN through.
    auto unit = [] (float v, float fallback) { return std::clamp (finiteOr (v, fallback), 0.0f, 1.0f); };
    const float l = unit (level, 1.0f);
    levelGain = l * l;
    intensity = unit (intensityKnob, 0.4f);
    depth = unit (depthKnob, 0.5f);
    rate = unit (rateKnob, 0.3f);
    vibrato = vibratoOn ? 1.0f : 0.0f;
    drive = highOn ? 10.0f : 1.0f;
    const int h = highOn ? 1 : 0, hv = h + (vibratoOn ? 2 : 0);
    dryGain = gainOf (dryDb[h]);
    wetGain = gainOf (wetDb[hv]);
    mixCorrelation = correlation[hv];
    mixTarget = levelTarget = 1.0f;
    if (firstUpdate)
    {
        // The order has to match the smoother indices such as sVibrato and sDepth.
        // processReference and processLanes list their targets in the same order, so a new
        // smoother has to be entered in all three.
        const float targets[numSmoothers] { levelGain, intensity, depth, rate, vibrato, drive, dryGain, wetGain, mixCorrelation };
        for (int k = 0; k < numSmoothers; ++k)
            smoothers[static_cast<size_t> (k)].value = targets[k];
        firstUpdate = false;
    }
}

double PedalQarnChorus::currentDelay() const noexcept
{
    const double p = lfoPhase, v = smoothers[sVibrato].value, d = smoothers[sDepth].value;
    // Rises from -1 at phase 0 to 1 at 0.5 and falls back. The sine has the same extremes at the
    // same phases, so blending by v changes the shape without shifting the sweep.
    const double triangle = 1.0 - 4.0 * std::abs (p - 0.5);
    const double lfo = v == 0.0 ? triangle : triangle + (std::sin (twoPi * p - 0.5 * twoPi / 2.0) - triangle) * v;
    const double clock = 130000.0 + 70000.0 * d * lfo;
    const auto d0 = static_cast<float> (256.0 * osRate / 130000.0);
    // The delay is 256 clock periods, with its distance from the centre d0 doubled when vibrato is
    // off. At 96 kHz and full depth a 200 kHz clock gives 122.9 samples against a centre of 189,
    // so chorus reads about 56.7 samples back and vibrato 122.9.
    return (256.0 * osRate / clock - d0) * (2.0 - v) + d0;
}

double PedalQarnChorus::lfoStep (float rateValue, float v) noexcept
{
    if (rateValue != lfoRateSetting) // the two powers only while the rate glides
    {
        lfoRateSetting = rateValue;
        // At the two ends of the rate knob the chorus runs at about 0.42 and 3.33 Hz and vibrato
        // at about 3.08 and 11.1 Hz. Only the speeds in Hz are cached, so a change of osRate needs
        // no refresh.
        chorusHz = 0.41666666 * std::pow (8.0, static_cast<double> (lfoRateSetting));
        vibratoHz = 3.076923 * std::pow (3.611111, static_cast<double> (lfoRateSetting));
    }
    return (chorusHz + (vibratoHz - chorusHz) * v) / osRate;
}

inline PedalQarnChorus::Tap PedalQarnChorus::tapAt (double delay) const noexcept
{
    const int n = static_cast<int> (delay);
    const double f = delay - n;
    // The read goes forwards from the older frame. A delay of 100.25 gives n = 100 and t = 0.75:
    // the frame 101 back plus 0.75 lies 100.25 back. first is one frame older still, the outer
    // point of the cubic.
    int first = (f > 0.0 ? writeIndex - n - 1 : writeIndex - n) - 1;
    // One correction is enough, since the longest delay plus two frames is shorter than the line.
    if (first < 0)
        first += lineFrames;
    return { f > 0.0 ? 1.0 - f : 0.0, first };
}

void PedalQarnChorus::writeLine (int c, float value) noexcept
{
    delayLines[static_cast<size_t> (2 * writeIndex + c)] = value;
    // Keeps the copy behind the end of the line in step with its first three frames; a read
    // starting near the end would otherwise see old samples there.
    if (writeIndex < 3)
        delayLines[static_cast<size_t> (2 * (writeIndex + lineFrames) + c)] = value;
}

void PedalQarnChorus::process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels)
{
    const int channels = std::min (numChannels, 2);
    float* x[2] { block.getChannelPointer (0), channels > 1 ? block.getChannelPointer (1) : nullptr };
#if KORVEX_STEREO_SSE
    if (! referencePath)
    {
        const int most = static_cast<int> (taps.size());
        // mixes and taps hold one entry per sample of the prepared block size, so a longer block
        // is taken in several runs.
        for (int start = 0; start < numSamples; start += most)
        {
            float* piece[2] { x[0] + start, x[1] != nullptr ? x[1] + start : nullptr };
            processLanes (piece, std::min (most, numSamples - start), channels);
        }
        return;
    }
#endif
    processReference (x, numSamples, channels);
}

void PedalQarnChorus::processReference (float* const* x, int numSamples, int channels)
{
    const int m = lineFrames;
    const float targets[numSmoothers] { levelGain, intensity, depth, rate, vibrato, drive, dryGain, wetGain, mixCorrelation };
    for (int i = 0; i < numSamples; ++i)
    {
        float v[numSmoothers];
        for (int k = 0; k < numSmoothers; ++k)
            v[k] = smoothers[static_cast<size_t> (k)].advance (targets[k]);
        const float V = v[sVibrato];

        // Reads the smoothers' values directly, so it has to come after they have advanced for
        // this sample.
        const double delay = currentDelay();
        // Vibrato doubles the wet share: full intensity gives 0.5 wet with it off and 1 with it
        // on, where the dry signal is gone.
        const double R = v[sIntensity] * (V + 1.0f) * 0.5f, S = 1.0 - R;
        // Divides by the expected level of the mix. With R = S = 0.5 and a correlation of -0.211
        // the sum is 0.394, so the mix is raised by about 1.59. The floor keeps the root above
        // zero.
        const double G = v[sLevel] / std::sqrt (std::max (R * R + S * S + 2.0 * v[sCorrelation] * R * S, 1.0e-6));

        const int n = static_cast<int> (delay);
        const double f = delay - n;
        const int z = f > 0.0 ? writeIndex - n - 1 : writeIndex - n;
        const double t = f > 0.0 ? 1.0 - f : 0.0;
        // In C++ the remainder of a negative number is negative, so m is added before the second
        // remainder.
        auto at = [this, m] (int k, int c) { return delayLines[static_cast<size_t> (2 * (((k % m) + m) % m) + c)]; };
        for (int c = 0; c < channels; ++c)
        {
            const double u = std::tanh (0.384 * v[sDrive] * x[c][i]) * 12.5;
            const double y = inputFilter[static_cast<size_t> (c)].process (u);
            // The current sample is written before the line is read, and writeIndex moves on only
            // once all channels are done, so they share one position.
            writeLine (c, static_cast<float> (std::tanh (y * 0.6666667) * 1.5));
            const double p0 = at (z - 1, c), p1 = at (z, c), p2 = at (z + 1, c), p3 = at (z + 2, c);
            // A cubic through four points that equals p1 at t = 0 and p2 at t = 1, so the output
            // is continuous as the position passes from one pair of frames to the next.
            const double read = p1 + 0.5 * t * ((p2 - p0) + t * ((2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) + t * (3.0 * (p1 - p2) + p3 - p0)));
            const double w = outputFilter[static_cast<size_t> (c)].process (read);
            // The constants cancel for small signals with the drive at 1: dry is 0.384 * 12.5 *
            // 0.20833 = 1, and wet at low frequencies is 4.8 * 0.3125 * 0.66667 = 1. Level
            // differences then come from the gains and the mix.
            x[c][i] = static_cast<float> ((w * 0.6666667 * v[sWet] * R + v[sDry] * (u * 0.20833333) * S) * G);
        }
        writeIndex = (writeIndex + 1) % m;
        lfoPhase += lfoStep (v[sRate], V);
        if (lfoPhase >= 1.0)
            lfoPhase -= 1.0;
    }
}

void PedalQarnChorus::processLanes (float* const* x, int numSamples, int channels)
{
    const float targets[numSmoothers] { levelGain, intensity, depth, rate, vibrato, drive, dryGain, wetGain, mixCorrelation };
    // Exact equality is meant: a glide still a rounding step away from its target takes the
    // per-sample route.
    bool steady = true;
    for (int k = 0; k < numSmoothers; ++k)
        steady = steady && smoothers[static_cast<size_t> (k)].value == targets[k];
    auto mixOf = [] (const float* v)
    {
        const double R = v[sIntensity] * (v[sVibrato] + 1.0f) * 0.5f, S = 1.0 - R;
        const double G = v[sLevel] / std::sqrt (std::max (R * R + S * S + 2.0 * v[sCorrelation] * R * S, 1.0e-6));
        return Mix { 0.384 * v[sDrive], v[sWet], R, v[sDry], S, G };
    };

    // The controls first, as the reference advances them sample by sample; a landed glide stays put.
    const double clockScale = 256.0 * osRate;
    const auto d0 = static_cast<float> (256.0 * osRate / 130000.0);
    const int start = writeIndex;
    float v[numSmoothers];
    // In the steady case these already are the smoothers' values; otherwise the loop replaces them
    // before each use.
    for (int k = 0; k < numSmoothers; ++k)
        v[k] = targets[k];
    const double steadyStep = steady ? lfoStep (v[sRate], v[sVibrato]) : 0.0;
    int i = 0;
#if KORVEX_STEREO_SSE
    if (steady)
        i = steadyTaps (numSamples & ~1, v[sVibrato], v[sDepth], steadyStep, clockScale, d0);
#endif
    for (; i < numSamples; ++i)
    {
        if (! steady)
        {
            for (int k = 0; k < numSmoothers; ++k)
                v[k] = smoothers[static_cast<size_t> (k)].advance (targets[k]);
            mixes[static_cast<size_t> (i)] = mixOf (v);
        }
        const double V = v[sVibrato], D = v[sDepth], p = lfoPhase;
        const double triangle = 1.0 - 4.0 * std::abs (p - 0.5);
        const double lfo = V == 0.0 ? triangle : triangle + (lfoSine (p) - triangle) * V;
        const double clock = 130000.0 + 70000.0 * D * lfo;
        taps[static_cast<size_t> (i)] = tapAt ((clockScale / clock - d0) * (2.0 - V) + d0);
        if (++writeIndex == lineFrames)
            writeIndex = 0;
        lfoPhase += steady ? steadyStep : lfoStep (v[sRate], v[sVibrato]);
        if (lfoPhase >= 1.0)
            lfoPhase -= 1.0;
    }
    // The pass above moved writeIndex only to place the taps. It goes back because runLanes writes
    // the audio from the same starting frame.
    writeIndex = start;
    if (steady)
        runLanes<true> (x, numSamples, channels, mixOf (v));
    else
        runLanes<false> (x, numSamples, channels, Mix {});
}

#if KORVEX_STEREO_SSE
// The steady read positions of two samples at a time, one in each lane: the same operations as the
// per-sample loop, the phase still stepped sample after sample.
int PedalQarnChorus::steadyTaps (int numSamples, double vibratoShare, double depthShare, double step, double clockScale, double d0) noexcept
{
    const Stereo V = Stereo::both (vibratoShare), swing = Stereo::both (70000.0 * depthShare);
    const Stereo stretch = Stereo::both (2.0 - vibratoShare), centre = Stereo::both (d0), scale = Stereo::both (clockScale);
    const bool sine = vibratoShare != 0.0;
    for (int i = 0; i < numSamples; i += 2)
    {
        // The phase is stepped and wrapped twice per pass, so first and lfoPhase are the phases of
        // two consecutive samples and the next pass starts at the third.
        const double first = lfoPhase;
        lfoPhase += step;
        if (lfoPhase >= 1.0)
            lfoPhase -= 1.0;
        const Stereo p = Stereo::of (first, lfoPhase);
        lfoPhase += step;
        if (lfoPhase >= 1.0)
            lfoPhase -= 1.0;
        const Stereo triangle = Stereo::both (1.0) - Stereo::both (4.0) * abs (p - Stereo::both (0.5));
        const Stereo lfo = sine ? triangle + (lfoSine (p) - triangle) * V : triangle;
        const Stereo clock = Stereo::both (130000.0) + swing * lfo;
        const Stereo delay = (scale / clock - centre) * stretch + centre;
        // Truncation equals rounding down here because the delay is positive.
        const __m128i n = _mm_cvttpd_epi32 (delay.v);
        const Stereo f = delay - Stereo { _mm_cvtepi32_pd (n) };
        const StereoMask fractional = f > Stereo::both (0.0);
        const Stereo t = select (fractional, Stereo::both (1.0) - f, Stereo::both (0.0));
        const int above = _mm_movemask_pd (fractional.m);
        const int n0 = _mm_cvtsi128_si32 (n), n1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (n, _MM_SHUFFLE (1, 1, 1, 1)));
        for (int j = 0; j < 2; ++j)
        {
            // The same position as in tapAt. Bit j of above is set when sample j has a fractional
            // part, which moves the read one frame further back.
            int first = writeIndex - (j == 0 ? n0 : n1) - ((above >> j) & 1) - 1;
            if (first < 0)
                first += lineFrames;
            taps[static_cast<size_t> (i + j)] = { j == 0 ? t.left() : t.right(), first };
            if (++writeIndex == lineFrames)
                writeIndex = 0;
        }
    }
    return numSamples;
}
#endif

// In pieces of up to 64 samples, one step of the chain after the other over the piece: only the two
// filters carry a dependency from sample to sample, so the saturations of many samples overlap;
// each saturation takes two samples of both channels at once in four float lanes. The taps reach at least 56 samples back and the line is more than 64 samples longer than the
// longest delay, so a piece's writes never reach what its reads take.
template <bool steady>
void PedalQarnChorus::runLanes (float* const* x, int numSamples, int channels, const Mix& fixed)
{
#if KORVEX_STEREO_SSE
    constexpr int piece = 64;
    float* left = x[0];
    float* right = channels > 1 ? x[1] : nullptr;
#if KORVEX_STEREO_KERNELS
    if (steady && numSamples % 4 == 0 && stereo_kernels::avx2Active())
    {
        // The values go over in the order in which mixOf fills a Mix.
        const double mix[] { fixed.drive, fixed.wet, fixed.r, fixed.dry, fixed.s, fixed.g };
        double inStates[6], outStates[8];
        // The two channels' states are packed one after the other, three each for the input filter
        // and four each for the output filter, and unpacked in the same layout afterwards.
        std::copy (inputFilter[0].s.begin(), inputFilter[0].s.end(), inStates);
        std::copy (inputFilter[1].s.begin(), inputFilter[1].s.end(), inStates + 3);
        std::copy (outputFilter[0].s.begin(), outputFilter[0].s.end(), outStates);
        std::copy (outputFilter[1].s.begin(), outputFilter[1].s.end(), outStates + 4);
        stereo_kernels::chorusSteadyAvx2 (left, right, numSamples, mix, inputFilter[0].a.data(), inputFilter[0].b.data(), inStates,
                                          outputFilter[0].a.data(), outputFilter[0].b.data(), outStates, delayLines.data(),
                                          lineFrames, writeIndex, taps.data());
        for (size_t c = 0; c < 2; ++c)
        {
            std::copy (inStates + 3 * c, inStates + 3 * c + 3, inputFilter[c].s.begin());
            std::copy (outStates + 4 * c, outStates + 4 * c + 4, outputFilter[c].s.begin());
        }
        return;
    }
#endif
    LaneIir<3> in (inputFilter[0], inputFilter[1]);
    LaneIir<4> out (outputFilter[0], outputFilter[1]);
    float* line = delayLines.data();
    const int m = lineFrames;
    Stereo u[piece], v[piece];
    for (int start = 0; start < numSamples; start += piece)
    {
        const int n = std::min (piece, numSamples - start);
        const Mix* mix = steady ? &fixed : mixes.data() + start;
        for (int i = 0; i < n; i += 2)
        {
            // With an odd n the last pass pairs the final sample with itself; u[n - 1] is then
            // written twice with the same value.
            const int j = std::min (i + 1, n - 1);
            const Stereo a = mix[steady ? 0 : i].drive * Stereo::of (left[start + i], right != nullptr ? right[start + i] : 0.0f);
            const Stereo b = mix[steady ? 0 : j].drive * Stereo::of (left[start + j], right != nullptr ? right[start + j] : 0.0f);
            // The four lanes are left and right of sample i, then left and right of sample j. The
            // upper pair is moved down again for u[j].
            const __m128 t = _mm_mul_ps (tanhOf4 (_mm_movelh_ps (_mm_cvtpd_ps (a.v), _mm_cvtpd_ps (b.v))), _mm_set1_ps (12.5f));
            u[i] = { _mm_cvtps_pd (t) };
            u[j] = { _mm_cvtps_pd (_mm_movehl_ps (t, t)) };
        }
        for (int i = 0; i < n; ++i)
            v[i] = in.process (u[i]);
        int w = writeIndex;
        for (int i = 0; i < n; i += 2)
        {
            const __m128 low = _mm_cvtpd_ps ((v[i] * 0.6666667).v);
            const __m128 high = i + 1 < n ? _mm_cvtpd_ps ((v[i + 1] * 0.6666667).v) : low;
            const __m128 both = _mm_mul_ps (tanhOf4 (_mm_movelh_ps (low, high)), _mm_set1_ps (1.5f));
            // The second condition keeps the duplicate of an odd last sample from being written to
            // the line as a frame of its own.
            for (int j = 0; j < 2 && i + j < n; ++j)
            {
                const __m128 written = j == 0 ? both : _mm_movehl_ps (both, both);
                _mm_storel_pi (reinterpret_cast<__m64*> (line + 2 * w), written);
                if (w < 3)
                    _mm_storel_pi (reinterpret_cast<__m64*> (line + 2 * (w + m)), written);
                if (++w == m)
                    w = 0;
            }
        }
        writeIndex = w;
        const Tap* tap = taps.data() + start;
        for (int i = 0; i < n; ++i)
        {
            // The taps hold absolute frame numbers, so it does not matter that writeIndex has
            // already moved past this piece. The repeated frames behind the end let p + 6 be read
            // without a wrap.
            const float* p = line + 2 * tap[i].first;
            const Stereo p0 = loadFrame (p), p1 = loadFrame (p + 2), p2 = loadFrame (p + 4), p3 = loadFrame (p + 6);
            const Stereo t = Stereo::both (tap[i].t);
            const Stereo cubic = (3.0 * (p1 - p2) + p3) - p0;
            const Stereo square = ((2.0 * p0 - 5.0 * p1) + 4.0 * p2) - p3;
            v[i] = p1 + 0.5 * t * ((p2 - p0) + t * (square + t * cubic));
        }
        for (int i = 0; i < n; ++i)
        {
            const Mix& k = mix[steady ? 0 : i];
            const Stereo wet = out.process (v[i]);
            // u still holds the saturated input, since the filter results went to v, so the dry
            // part comes from before the input filter.
            const Stereo y = (wet * 0.6666667 * k.wet * k.r + k.dry * (u[i] * 0.20833333) * k.s) * k.g;
            if (right != nullptr)
                storeStereo (left, right, start + i, y);
            else
                left[start + i] = static_cast<float> (y.left());
        }
        in.flushStates();
        out.flushStates();
    }
    // Hands the states back to the per-channel filters, from which the next block, on either path,
    // continues.
    in.save (inputFilter[0], inputFilter[1]);
    out.save (outputFilter[0], outputFilter[1]);
#else
    // In a build without the SSE lanes process goes to processReference, so this body only has to
    // compile.
    juce::ignoreUnused (x, numSamples, channels, fixed);
#endif
}
} // namespace drovak::dsp
