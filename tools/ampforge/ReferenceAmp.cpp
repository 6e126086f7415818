/*
 * Simulates a complete guitar amplifier for one fixed combination of channel, boost and gain
 * position. The constructor turns the settings into filter designs and gains, and tick then sends
 * each oversampled sample through the optional booster, the first triode, the gain pot, the
 * remaining triodes, the tone stack, the power stage and the optional voicing. The trims and the
 * voicing gains share the row index bank + 2 * boost, so their rows must stay in the same order.
 * Signal state persists between process calls until reset clears it.
 */
#include "ReferenceAmp.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace ampforge
{
namespace
{
// Amplitude decibels: -20 dB gives 0.1.
double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

// Pot tapers in dB per knob position 1..9.
constexpr double cleanTaper[9] = { -34.0, -27.0, -21.5, -17.0, -13.0, -9.5, -6.5, -3.5, 0.0 };
// Both tapers reach 0 dB at position 9, so the pot only attenuates. This one spans 18 dB against
// 34 dB on the clean channel.
constexpr double highGainTaper[9] = { -18.0, -15.0, -12.5, -10.0, -7.5, -5.5, -3.5, -1.5, 0.0 };

// Channel volume tracking the gain knob (a dual-gang pot), in dB by bank + 2 * boost
// and knob position; made by calibrate.py from the reference clip's loudness.
constexpr double trims[4][9] = {
    { -1.410, -1.836, -1.214, -0.592, 0.030, 1.150, 2.271, 3.391, 4.512 },
    { -0.454, -0.912, -1.531, -2.150, -2.768, -2.311, -1.853, -1.396, -0.938 },
    { 1.622, 3.994, 3.452, 2.911, 2.370, 1.962, 1.555, 1.147, 0.740 },
    { -2.014, -1.110, -0.816, -0.522, -0.228, -0.570, -0.911, -1.253, -1.594 },
};
// Output voicing (VoicingNetwork): kind (0 low shelf, 1 peak, 2 high shelf), Hz, Q, and the
// gains in dB by bank + 2 * boost, behind a fixed 45 Hz high-pass, fitted by voice.py so that with the cabinet the chain sits
// like a miked amplifier at neutral tone (full mids, a presence rise, a steep fall above 5 kHz).
struct Section
{
    // q is read for peaks only; the shelves are designed from frequency and gain alone.
    int kind;
    double hz, q;
};
// The order here must match the columns of voicingGains, which are looked up with the same index.
constexpr Section voicingSections[VoicingNetwork::sectionCount] = {
    { 0, 150.0, 0.707 }, { 1, 300.0, 1.0 },  { 1, 600.0, 1.0 },  { 1, 1200.0, 1.0 },  { 1, 2200.0, 1.2 },
    { 1, 3500.0, 1.4 },  { 1, 5000.0, 1.4 }, { 1, 7000.0, 1.4 }, { 1, 10000.0, 1.2 }, { 2, 13000.0, 0.707 },
};
constexpr double voicingGains[4][VoicingNetwork::sectionCount] = {
    { 5.48, 10.19, 9.07, 3.23, -0.58, -0.21, -10.50, -4.22, -0.68, -15.18 },
    { 16.42, 11.69, 6.62, -1.45, -5.21, -3.23, -12.77, -3.91, -14.86, -11.17 },
    { 19.80, 11.96, 7.48, -1.79, -3.41, -0.58, -13.99, -0.35, -15.45, -12.54 },
    { -2.32, 10.26, 1.22, -10.35, -7.82, -1.61, -10.14, -4.34, -1.45, 11.42 },
};
constexpr double voicingHighPassHz = 45.0;

// Both prepare and responseDb design their sections here, so the predicted curve matches the
// filter that runs.
Biquad voicingSection (double fs, int variant, int i)
{
    const auto& s = voicingSections[i];
    const double g = voicingGains[variant][i];
    return s.kind == 0 ? Biquad::lowShelf (fs, s.hz, g) : s.kind == 2 ? Biquad::highShelf (fs, s.hz, g) : Biquad::peak (fs, s.hz, s.q, g);
}

// Evaluates the transfer function on the unit circle; z stands for a delay of one sample, hence
// the negative angle. The leading denominator coefficient is taken as 1.
double sectionMagnitude (const Biquad& b, double fs, double hz)
{
    const std::complex<double> z = std::polar (1.0, -2.0 * 3.14159265358979323846 * hz / fs);
    return std::abs ((b.b0 + b.b1 * z + b.b2 * z * z) / (1.0 + b.a1 * z + b.a2 * z * z));
}
} // namespace

// Cascaded gains multiply, so their decibels add. Each section is taken relative to its own gain
// at 1 kHz, which makes the result 0 dB there, and no running filter is touched.
double VoicingNetwork::responseDb (double fs, int variant, double hz)
{
    const auto hp = Biquad::highPass (fs, voicingHighPassHz, 0.70710678);
    double db = 20.0 * std::log10 (sectionMagnitude (hp, fs, hz) / sectionMagnitude (hp, fs, 1000.0));
    for (int i = 0; i < sectionCount; ++i)
        db += 20.0 * std::log10 (sectionMagnitude (voicingSection (fs, variant, i), fs, hz) / sectionMagnitude (voicingSection (fs, variant, i), fs, 1000.0));
    return db;
}

void VoicingNetwork::prepare (double fs, int variant)
{
    highPass = Biquad::highPass (fs, voicingHighPassHz, 0.70710678);
    // Collects the reciprocal of every section's gain at 1 kHz. If the cascade would give 2 there,
    // scale ends at 0.5; fs must therefore be the rate at which process is called.
    scale = 1 / sectionMagnitude (highPass, fs, 1000.0);
    for (int i = 0; i < sectionCount; ++i)
    {
        sections[i] = voicingSection (fs, variant, i);
        scale /= sectionMagnitude (sections[i], fs, 1000.0);
    }
}

void VoicingNetwork::reset()
{
    highPass.reset();
    for (auto& s : sections)
        s.reset();
}

double VoicingNetwork::process (double x) noexcept
{
    x = highPass.process (x);
    for (auto& s : sections)
        x = s.process (x);
    return scale * x;
}

double triodeCurve (double u, double bias) noexcept
{
    const double tb = std::tanh (bias);
    // The slope of tanh at the bias point is 1 - tb * tb, so the division restores unit gain for
    // small signals. The limits become 1 / (1 + tb) and -1 / (1 - tb): a bias of 0.3 gives about
    // 0.77 and -1.41.
    return (std::tanh (u + bias) - tb) / (1.0 - tb * tb);
}

void TriodeStage::prepare (double fs, double gainIn, double biasIn, double couplingHz, double millerHz, double shelfHz, double shelfDb)
{
    gain = gainIn;
    bias = biasIn;
    coupling = OnePole::highPass (fs, couplingHz);
    miller = OnePole::lowPass (fs, millerHz);
    cathode = Biquad::lowShelf (fs, shelfHz, shelfDb);
}

void TriodeStage::reset()
{
    coupling.reset();
    miller.reset();
    cathode.reset();
}

double TriodeStage::process (double x) noexcept
{
    // The coupling high-pass strips the DC left by the previous stage's asymmetric clipping before
    // it can shift this stage's operating point.
    x = cathode.process (coupling.process (x));
    // Inverting stage.
    return -miller.process (triodeCurve (gain * x, bias));
}

void TrebleBooster::prepare (double fs)
{
    inputCap = OnePole::highPass (fs, 650.0);
    hump = Biquad::peak (fs, 1400.0, 0.8, 5.0);
    outputPole = OnePole::lowPass (fs, 7000.0);
}

void TrebleBooster::reset()
{
    inputCap.reset();
    hump.reset();
    outputPole.reset();
}

double TrebleBooster::process (double x) noexcept
{
    const double u = gain * hump.process (inputCap.process (x));
    // Single transistor: clips harder towards saturation than towards cutoff.
    const double y = u > 0 ? std::tanh (u) : std::tanh (0.6 * u) / 0.6;
    // The last term adds back some of the unfiltered input, so the lows removed by the input cap
    // are not lost entirely.
    return level * outputPole.process (y) + 0.35 * x;
}

void PowerStage::prepare (double fs, double driveIn, double sagDepthIn)
{
    drive = driveIn;
    sagDepth = sagDepthIn;
    // One-pole smoothing steps for time constants of 4 ms and 150 ms. For fs = 48000 they would be
    // about 0.0052 and 0.00014 per sample.
    attack = 1.0 - std::exp (-1.0 / (0.004 * fs));
    release = 1.0 - std::exp (-1.0 / (0.150 * fs));
    transformerLow = OnePole::highPass (fs, 45.0);
    transformerHigh = OnePole::lowPass (fs, 11000.0);
}

void PowerStage::reset()
{
    envelope = 0;
    transformerLow.reset();
    transformerHigh.reset();
}

double PowerStage::process (double x) noexcept
{
    // The supply droops with the current drawn: less headroom after loud notes.
    const double headroom = 1.0 / (1.0 + sagDepth * envelope);
    const double u = drive * x;
    // Two halves with slightly different bias: push-pull with a little even order.
    const double y = headroom * 0.5 * (std::tanh (u / headroom + 0.08) + std::tanh (u / headroom - 0.08)) / std::cosh (0.08) / std::cosh (0.08);
    const double level = std::abs (y);
    // Rises quickly and recovers slowly. It follows the level before the transformer filters.
    envelope += (level > envelope ? attack : release) * (level - envelope);
    return transformerHigh.process (transformerLow.process (y));
}

double ReferenceAmp::gainSetting (int profile) { return 0.1 * std::clamp (profile, 1, 9); }

double ReferenceAmp::gainPotDb (bool bank, int profile)
{
    // Out-of-range profiles use the nearest end: 0 reads the first entry and 12 the last.
    const int i = std::clamp (profile, 1, 9) - 1;
    return bank ? highGainTaper[i] : cleanTaper[i];
}

double ReferenceAmp::outputTrimDb (bool bank, bool boost, int profile)
{
    // High gain with boost selects row 3, so profile 9 there reads -1.594 dB.
    return trims[(bank ? 1 : 0) + (boost ? 2 : 0)][std::clamp (profile, 1, 9) - 1];
}

ReferenceAmp::ReferenceAmp (AmpSettings s) : settings (s)
{
    const double fs = sampleRate * Oversampler::factor;
    oversampler.prepare (sampleRate);
    booster.prepare (fs);
    // On the clean channel, profile 1 is -34 dB, a factor of about 0.02.
    potGain = dbToGain (gainPotDb (s.bank, s.profile));
    if (! s.bank)
    {
        stages[0].prepare (fs, 1.0, 0.25, 15.0, 14000.0, 250.0, -5.0);
        stages[1].prepare (fs, 12.0, 0.30, 40.0, 9000.0, 400.0, -4.0);
        stages[2].prepare (fs, 3.0, 0.22, 90.0, 7500.0, 200.0, -2.0);
        // Only the stages counted here are prepared, and tick stops at this count, so it must
        // change together with the prepare calls above.
        stageCount = 3;
        tight = OnePole::highPass (fs, 20.0);
        toneStack.prepare (fs, 0.6, 0.5, 0.45);
        toneMakeup = 5.0;
        power.prepare (fs, 0.8, 0.6);
    }
    else
    {
        stages[0].prepare (fs, 2.2, 0.35, 15.0, 14000.0, 250.0, -5.0);
        stages[1].prepare (fs, 14.0, 0.40, 160.0, 10000.0, 500.0, -6.0);
        stages[2].prepare (fs, 9.0, 0.30, 220.0, 7000.0, 300.0, -3.0);
        stages[3].prepare (fs, 4.0, 0.20, 80.0, 5500.0, 150.0, -2.0);
        stageCount = 4;
        tight = OnePole::highPass (fs, 120.0);
        toneStack.prepare (fs, 0.65, 0.35, 0.55);
        toneMakeup = 5.0;
        power.prepare (fs, 0.7, 0.4);
    }
    voicing.prepare (fs, (s.bank ? 1 : 0) + (s.boost ? 2 : 0));
    // The clean channel without boost at profile 9 has a trim of 4.512 dB, giving 0.5 * 1.681, or
    // about 0.84.
    outputGain = 0.5 * dbToGain (outputTrimDb (s.bank, s.boost, s.profile));
    reset();
}

// Clears signal state but keeps designs and gains, so the same amplifier can start another clip
// from rest.
void ReferenceAmp::reset()
{
    oversampler.reset();
    booster.reset();
    for (auto& st : stages)
        st.reset();
    tight.reset();
    toneStack.reset();
    power.reset();
    voicing.reset();
}

double ReferenceAmp::tick (double x) noexcept
{
    if (settings.boost)
        x = booster.process (x);
    x = stages[0].process (x);
    // The pot sits after the first stage, so the profile sets how hard the later stages are driven
    // but leaves the first stage's clipping unchanged.
    x = potGain * tight.process (x);
    for (int i = 1; i < stageCount; ++i)
        x = stages[i].process (x);
    // The makeup offsets the passive stack's loss ahead of a nonlinear stage, so changing it
    // alters the power stage's distortion as well as the level.
    x = toneMakeup * toneStack.process (x);
    x = power.process (x);
    // Nothing after the power stage clips, so the trim changes only loudness.
    return outputGain * (settings.voiced ? voicing.process (x) : x);
}

void ReferenceAmp::process (const float* in, float* out, size_t n)
{
    // Each input is read before its output is written, so both pointers may name the same buffer.
    // A clip may be split over several calls because the state carries on.
    for (size_t i = 0; i < n; ++i)
        out[i] = (float) oversampler.process (in[i], [this] (double v) { return tick (v); });
}

std::vector<float> ReferenceAmp::render (const std::vector<float>& in)
{
    std::vector<float> out (in.size());
    process (in.data(), out.data(), in.size());
    return out;
}

} // namespace ampforge
