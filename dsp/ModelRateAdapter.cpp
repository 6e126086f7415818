/*
 * Prepares and maintains the state that lets a model run at 48 kHz inside a host at another rate.
 * prepare chooses the filters, sizes the FIFOs and works out the latency; reset returns to that
 * starting point, and copyStateFrom carries a running signal over from a matching adapter. The
 * output FIFO starts with zeros, which are part of the reported latency, so whatever empties it
 * must prime it again.
 */
#include "dsp/ModelRateAdapter.h"

#include <JuceHeader.h>

namespace
{
void designLowPass (ModelRateAdapter::Section* pair, double rate, double cutoff)
{
    // 4th-order Butterworth as two second-order sections.
    const double qs[2] { 0.5411961, 1.3065629 };
    for (int i = 0; i < 2; ++i)
    {
        auto c = juce::dsp::IIR::Coefficients<float>::makeLowPass (rate, static_cast<float> (cutoff), static_cast<float> (qs[i]));
        const auto* raw = c->getRawCoefficients(); // b0 b1 b2 a1 a2, normalised
        pair[i] = { raw[0], raw[1], raw[2], raw[3], raw[4], 0.0f, 0.0f };
    }
}
} // namespace

// Group delay at 0 Hz, in samples of the rate the section runs at: the index-weighted mean of the
// b coefficients minus that of the a coefficients. A pure one-sample delay (b1 = 1, the rest 0)
// gives 1.
double ModelRateAdapter::Section::dcGroupDelay() const
{
    const double sb = static_cast<double> (b0) + b1 + b2;
    const double sa = 1.0 + static_cast<double> (a1) + a2;
    return (static_cast<double> (b1) + 2.0 * b2) / sb - (static_cast<double> (a1) + 2.0 * a2) / sa;
}

void ModelRateAdapter::prepare (double rate, int maxBlock)
{
    // Written as a negation so that NaN also falls back to the model rate, which leaves the
    // adapter inactive.
    if (! (rate > 1.0))
        rate = modelRateHz;
    hostRate = rate;
    modelRate = modelRateHz;
    active = std::abs (rate - modelRateHz) > 0.5;

    inFifo.clear();
    outFifo.clear();
    downInterpolator.reset();
    upInterpolator.reset();
    latencySamples = 0;
    primeSamples = 16;
    filterHostSide = filterModelSide = false;
    sections = {};
    if (! active)
        return;

    // Host samples per model sample: 2 at 96 kHz, 0.91875 at 44.1 kHz.
    ratio = rate / modelRateHz;
    inverseRatio = modelRateHz / rate;

    const int e = 4 * std::max (maxBlock, 64);
    const int h = static_cast<int> (std::ceil (e / ratio)) + 32;
    modelBlock.assign (static_cast<size_t> (h), 0.0f);
    inFifo.allocate (static_cast<size_t> (2 * e + 64));
    outFifo.allocate (static_cast<size_t> (2 * h + 64));

    // Rates just above the model rate need the longer priming too, or the first block runs short.
    if (rate < 64000.0)
        primeSamples = std::clamp (static_cast<int> (std::ceil (8.0 / ratio)) + 12, 16, 64);
    // These zeros cover what process cannot have yet: convertDown holds back eight host samples,
    // or 8 / ratio model samples, and the output side asks for eight spare ones. At 44.1 kHz, 8 /
    // ratio rounds up to 9, so 21 are queued.
    outFifo.pushZeros (static_cast<size_t> (primeSamples));

    double filterDelay = 0.0;
    if (rate > modelRateHz)
    {
        // A faster host is filtered at its own rate, by sections 0-1 before conversion down and
        // 2-3 after conversion up. A slower host needs only sections 4-5, which limit the model's
        // output before it drops to the host rate.
        filterHostSide = true;
        const double fc = std::min (0.45 * modelRateHz, 21500.0);
        designLowPass (&sections[0], rate, fc);
        designLowPass (&sections[2], rate, fc);
        for (int i = 0; i < 4; ++i)
            filterDelay += sections[static_cast<size_t> (i)].dcGroupDelay();
    }
    else
    {
        filterModelSide = true;
        designLowPass (&sections[4], modelRateHz, std::min (0.45 * rate, 21500.0));
        // These sections run at the model rate, so their delay is scaled to host samples.
        filterDelay = (sections[4].dcGroupDelay() + sections[5].dcGroupDelay()) * ratio;
    }

    // Priming plus both interpolators' delays (the up-interpolator's counted in model samples)
    // plus the filters' delay, in host samples.
    const double d = Interpolator::delaySamples;
    latencySamples = static_cast<int> (std::lround ((primeSamples + d) * ratio + d + filterDelay));
}

KORVEX_AUDIO_THREAD void ModelRateAdapter::reset()
{
    downInterpolator.reset();
    upInterpolator.reset();
    inFifo.clear();
    outFifo.clear();
    for (auto& s : sections)
        s.z1 = s.z2 = 0.0f;
    if (active)
        outFifo.pushZeros (static_cast<size_t> (primeSamples));
}

// Rates and priming must match, and so must the FIFO sizes, which follow maxBlock. modelBlock is
// left out because convertDown refills it before each use.
KORVEX_AUDIO_THREAD bool ModelRateAdapter::copyStateFrom (const ModelRateAdapter& other)
{
    if (active != other.active)
        return false;
    if (! active)
        return true;
    if (hostRate != other.hostRate || modelRate != other.modelRate || primeSamples != other.primeSamples)
        return false;
    if (! inFifo.copyFrom (other.inFifo) || ! outFifo.copyFrom (other.outFifo))
        return false;
    downInterpolator = other.downInterpolator;
    upInterpolator = other.upInterpolator;
    sections = other.sections;
    return true;
}

// Runs two neighbouring sections in series, so first is the start of a pair: 0, 2 or 4. Their z1
// and z2 carry over between calls, which keeps block edges continuous.
KORVEX_AUDIO_THREAD void ModelRateAdapter::filter (int first, float* p, int n) noexcept
{
    auto& s0 = sections[static_cast<size_t> (first)];
    auto& s1 = sections[static_cast<size_t> (first + 1)];
    for (int i = 0; i < n; ++i)
        p[i] = s1.process (s0.process (p[i]));
}
