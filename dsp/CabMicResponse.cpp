/*
 * Designs a cabinet and microphone impulse response from stored responses and tables of dB curves.
 * The constructor does the costly work once: it reduces each WAV image to a magnitude per FFT bin
 * and prepares the bin-to-band map, the fade and the room reflections, which the design methods
 * then only read. designIr() gets a magnitude curve per microphone from micMagnitude(), blends the
 * two when they share a channel, and has minimumPhaseIr() rebuild a phase and write the samples.
 */
#include "dsp/CabMicResponse.h"
#include "dsp/cabinet/CabinetData.h"

#include <algorithm>
#include <cmath>

namespace qarnamp
{
namespace
{
using Complex = juce::dsp::Complex<float>;

// The tables are indexed with this class's constants, so a mismatch has to stop the build instead
// of reading past a table's end.
static_assert (cabinet::numBands == CabMicResponse::numBands);
static_assert (cabinet::numCabinets == CabMicResponse::numCabinets);
static_assert (cabinet::numMicTypes == CabMicResponse::numMicTypes);

// Bands per natural-log unit of frequency: 240 bands from 20 Hz.
constexpr double bandsPerLogUnit = 34.671176973969054;
constexpr int fadeStart = 3840;
constexpr int fadeLength = CabMicResponse::irLength - fadeStart;

float fromDb (float db) { return std::pow (10.0f, db / 20.0f); }

// A non-finite distance counts as the far end: the last segment in full.
float safeDistance (float d) { return std::isnan (d) ? 100.0f : juce::jlimit (0.0f, 100.0f, d); }
} // namespace

CabMicResponse::CabMicResponse()
{
    binBand.resize (numBins);
    binBandFraction.resize (numBins);
    for (int k = 0; k < numBins; ++k)
    {
        const double f = k * irSampleRate / fftSize;
        // The 1 Hz floor keeps the logarithm finite at bin 0, and everything below 20 Hz lands on
        // band 0. 1000 Hz gives 34.67 ln 50 = 135.63: band 135, fraction 0.63.
        const double position = juce::jlimit (0.0, double (numBands - 1), bandsPerLogUnit * std::log (std::max (f, 1.0) / 20.0));
        // Stops one short of the last band so that band + 1 can always be read; the top frequency
        // then has fraction 1.
        const int band = std::min (static_cast<int> (std::floor (position)), numBands - 2);
        binBand[(size_t) k] = band;
        binBandFraction[(size_t) k] = static_cast<float> (position - band);
    }

    juce::WavAudioFormat wav;
    std::vector<Complex> time ((size_t) fftSize), spectrum ((size_t) fftSize);
    const auto& images = cabinet::micResponses();
    for (int c = 0; c < numCabinets; ++c)
    {
        for (int t = 0; t < numMicTypes; ++t)
        {
            const auto& image = images[(size_t) (c * numMicTypes + t)];
            std::fill (time.begin(), time.end(), Complex {});

            // The stream reads the image's bytes in place, and the reader owns the stream; if
            // opening fails, the format deletes it. A null reader leaves the time signal at zero,
            // which ends as a silent IR.
            std::unique_ptr<juce::AudioFormatReader> reader (
                wav.createReaderFor (new juce::MemoryInputStream (image.data, (size_t) std::max (0, image.size), false), true));
            const int n = reader != nullptr ? (int) std::min<juce::int64> (reader->lengthInSamples, fftSize) : 0;
            if (n > 0)
            {
                juce::AudioBuffer<float> frames ((int) reader->numChannels, n);
                reader->read (&frames, 0, n, 0, true, true);
                // A gain of -100 dB or less means mute.
                const float g = image.gainDb <= -100.0f ? 0.0f : fromDb (image.gainDb);
                for (int k = 0; k < n; ++k)
                    time[(size_t) k] = Complex (g * frames.getSample (0, k), 0.0f);
            }

            fft.perform (time.data(), spectrum.data(), false);
            auto& out = micSpectra[(size_t) (c * numMicTypes + t)];
            out.resize (numBins);
            const auto& corr = cabinet::cabinetCorrection[(size_t) c];
            for (int k = 0; k < numBins; ++k)
            {
                const int b = binBand[(size_t) k];
                const float db = corr[(size_t) b] + (corr[(size_t) b + 1] - corr[(size_t) b]) * binBandFraction[(size_t) k];
                // Only the magnitude is kept, with the cabinet's correction interpolated in dB
                // between bands. The phase is dropped because minimumPhaseIr() makes a new one.
                out[(size_t) k] = std::abs (spectrum[(size_t) k]) * fromDb (db);
            }
        }
    }

    // Ones up to fadeStart, then a half cosine: 1 at fadeStart, 0.5 halfway, just above 0 at the
    // last sample, so the cut at irLength makes no step.
    for (int n = 0; n < irLength; ++n)
        window[(size_t) n] = n < fadeStart ? 1.0f
                                           : static_cast<float> ((1.0 + std::cos (juce::MathConstants<double>::pi * (n - fadeStart) / fadeLength)) / 2.0);

    buildRoomSpectrum();
}

void CabMicResponse::buildRoomSpectrum()
{
    std::vector<float> pattern ((size_t) fftSize, 0.0f);
    // Sample positions and levels of the reflections. None sits at 0, since the direct sound is
    // the term this spectrum is added to in minimumPhaseIr().
    const std::pair<int, float> taps[] { { 528, 0.5f }, { 816, 0.28f }, { 1104, 0.14f }, { 1488, 0.06f }, { 2064, 0.02f } };
    for (auto [at, value] : taps)
        pattern[(size_t) at] = value;

    // A soft low-pass, then a DC blocker.
    std::vector<Complex> time ((size_t) fftSize);
    double y = 0.0, yPrev = 0.0, z = 0.0;
    for (size_t n = 0; n < pattern.size(); ++n)
    {
        // The two coefficients sum to 1, so the low-pass has unity gain at DC. The first tap, 0.5,
        // gives y = 0.196 and z = 0.192; yPrev must be updated only after z has used it.
        y = 0.3919017634645243 * pattern[n] + 0.6080982365354757 * y;
        z = 0.9818409421220233 * (z + y - yPrev);
        yPrev = y;
        time[n] = Complex (static_cast<float> (z), 0.0f);
    }

    roomSpectrum.assign ((size_t) fftSize, {});
    fft.perform (time.data(), roomSpectrum.data(), false);
}

// A smoothstep over the far half of the range: 0 up to distance 50, 0.01 at 75 and 0.02 at 100.
float CabMicResponse::roomAmountFromDistance (float distance)
{
    const float a = juce::jlimit (0.0f, 1.0f, (safeDistance (distance) - 50.0f) * 0.02f);
    return (3.0f - 2.0f * a) * a * a * 0.02f;
}

// Linear magnitude per bin for one mic: its stored spectrum, times a gain, times the sum of the
// active shaping curves and the distance curve, read between bands in dB.
std::vector<float> CabMicResponse::micMagnitude (int cab, int slot, const CabMicSettings& s) const
{
    cab = juce::jlimit (0, numCabinets - 1, cab);
    const auto m = (size_t) juce::jlimit (0, 1, slot);
    const int type = juce::jlimit (0, numMicTypes - 1, s.micType[m]);
    // Maps position 0..1 to -1..1. The sign picks the cap or edge curve and the size is its
    // weight: 0.9 gives the cap curve at 0.8, 0.25 the edge curve at 0.5, and 0.5 neither.
    float e = juce::jlimit (-1.0f, 1.0f, 2.0f * s.position[m] - 1.0f);
    if (! std::isfinite (e))
        e = 0.0f;
    const float d = safeDistance (s.distance[m]);

    struct Term { int row; float weight; };
    const Term terms[] { { e >= 0.0f ? cabinet::positionCapRow : cabinet::positionEdgeRow, std::abs (e) },
                         { cabinet::offAxisFirstRow + type, s.offAxis[m] ? 0.65f : 0.0f } };

    const float levelDb = juce::jlimit (-60.0f, 6.0f, s.levelDb[m]);
    // Each curve's level compensation is scaled by the same weight as the curve itself.
    float level = levelDb;
    for (const auto& term : terms)
        if (term.weight > 0.0f)
            level += term.weight * cabinet::curveCompensation[(size_t) term.row];
    // The bottom of the level range is silence, not the 0.001 that -60 dB would give.
    const float gain = (levelDb > -60.0f && level > -100.0f) ? fromDb (level) : 0.0f;

    // The first segment whose end reaches d; "none" only for values the clamp let through, which count as the last.
    const auto& points = cabinet::distancePoints;
    int segment = cabinet::numDistancePoints - 2;
    for (int i = 0; i < cabinet::numDistancePoints - 1; ++i)
        if (d <= points[(size_t) i + 1])
        {
            segment = i;
            break;
        }
    // A distance exactly on an inner point belongs to the segment ending there, with u = 1.
    const float u = juce::jlimit (0.0f, 1.0f, (d - points[(size_t) segment]) / (points[(size_t) segment + 1] - points[(size_t) segment]));

    // Band curve in dB, then read per bin.
    std::array<float, numBands> curve {};
    for (const auto& term : terms)
        if (term.weight > 0.0f)
            for (int b = 0; b < numBands; ++b)
                curve[(size_t) b] += term.weight * cabinet::shapingCurves[(size_t) term.row][(size_t) b];
    // Distance 0 adds no curve at all, not even the first one.
    if (d > 0.0f)
    {
        const auto& lo = cabinet::distanceCurves[(size_t) segment];
        const auto& hi = cabinet::distanceCurves[(size_t) segment + 1];
        for (int b = 0; b < numBands; ++b)
            curve[(size_t) b] += lo[(size_t) b] + (hi[(size_t) b] - lo[(size_t) b]) * u;
    }

    const auto& spectrum = micSpectra[(size_t) (cab * numMicTypes + type)];
    std::vector<float> out ((size_t) numBins);
    for (size_t k = 0; k < out.size(); ++k)
    {
        const auto b = (size_t) binBand[k];
        const float db = curve[b] + (curve[b + 1] - curve[b]) * binBandFraction[k];
        out[k] = fromDb (db) * gain * spectrum[k];
    }
    return out;
}

// Needs room for irLength samples at out. They are zeroed first, so the early return for short or
// silent input leaves silence.
void CabMicResponse::minimumPhaseIr (const std::vector<float>& magnitudes, float* out, const std::vector<float>* polarity,
                                     const std::vector<float>* room, float roomAmount) const
{
    std::fill (out, out + irLength, 0.0f);

    float peak = 0.0f;
    for (float v : magnitudes)
        if (std::isfinite (v))
            peak = std::max (peak, v);
    if (magnitudes.size() < (size_t) numBins || peak <= 0.0f)
        return;

    // Real cepstrum of the log magnitude (floored 120 dB below the peak), folded onto positive quefrencies.
    const float floor = 1.0e-6f * peak;
    std::vector<Complex> a ((size_t) fftSize), b ((size_t) fftSize);
    for (int k = 0; k < numBins; ++k)
    {
        const float v = magnitudes[(size_t) k];
        // A NaN fails the comparison and becomes the floor, and infinity becomes the peak, so the
        // logarithm stays finite.
        const float logMagnitude = std::log (v > floor ? std::min (v, peak) : floor);
        a[(size_t) k] = Complex (logMagnitude, 0.0f);
        // Mirrors the bins to make the log spectrum even, hence its cepstrum real. Bin 0 and bin
        // fftSize / 2 have no partner.
        if (k > 0 && k < fftSize / 2)
            a[(size_t) (fftSize - k)] = a[(size_t) k];
    }
    fft.perform (a.data(), b.data(), true);
    // With an FFT of 8, entries 1 to 3 are doubled, 0 and 4 kept and 5 to 7 cleared. Transformed
    // back, the real part is still the log magnitude and the imaginary part is the minimum phase.
    for (int n = 1; n < fftSize / 2; ++n)
        b[(size_t) n] *= 2.0f;
    std::fill (b.begin() + fftSize / 2 + 1, b.end(), Complex {});
    fft.perform (b.data(), a.data(), false);

    for (auto& h : a)
        h = std::exp (h);

    // Reads a per-bin factor for the whole circle, mirroring the upper half. The fallback stands
    // in for an absent or short vector, and a non-finite entry counts as 0.
    const auto factorAt = [] (const std::vector<float>* v, int k, float fallback)
    {
        if (v == nullptr || v->size() < (size_t) numBins)
            return fallback;
        const float x = (*v)[(size_t) (k <= fftSize / 2 ? k : fftSize - k)];
        return std::isfinite (x) ? x : 0.0f;
    };

    if (room != nullptr || roomAmount > 0.0f)
    {
        // The direct sound's factor plus the scaled reflections. Without a room vector, roomAmount
        // applies equally to every bin.
        for (int k = 0; k < fftSize; ++k)
            a[(size_t) k] *= factorAt (polarity, k, 1.0f) + factorAt (room, k, roomAmount) * roomSpectrum[(size_t) k];
    }
    else if (polarity != nullptr)
    {
        for (int k = 0; k < fftSize; ++k)
            a[(size_t) k] *= factorAt (polarity, k, 1.0f);
    }

    fft.perform (a.data(), b.data(), true);
    for (int n = 0; n < irLength; ++n)
        out[n] = window[(size_t) n] * b[(size_t) n].real();
}

juce::AudioBuffer<float> CabMicResponse::designIr (int cab, const CabMicSettings& s, bool stereoOutput) const
{
    cab = juce::jlimit (0, numCabinets - 1, cab);
    juce::AudioBuffer<float> ir (2, irLength);
    ir.clear();

    const auto m1 = micMagnitude (cab, 0, s);
    const float room1 = roomAmountFromDistance (s.distance[0]);
    const float room2 = s.mic2Enabled ? roomAmountFromDistance (s.distance[1]) : 0.0f;

    // Each mic gets its own channel, so inverting a phase is just a sign change of its samples.
    // Otherwise both mics are blended into one response.
    if (stereoOutput && s.stereo && s.mic2Enabled)
    {
        minimumPhaseIr (m1, ir.getWritePointer (0), nullptr, nullptr, room1);
        minimumPhaseIr (micMagnitude (cab, 1, s), ir.getWritePointer (1), nullptr, nullptr, room2);
        for (int ch = 0; ch < 2; ++ch)
            if (s.phaseInvert[(size_t) ch])
                juce::FloatVectorOperations::negate (ir.getWritePointer (ch), ir.getReadPointer (ch), irLength);
        return ir;
    }

    if (! s.mic2Enabled)
    {
        minimumPhaseIr (m1, ir.getWritePointer (0), nullptr, nullptr, room1);
    }
    else
    {
        const auto m2 = micMagnitude (cab, 1, s);
        // Equal phases need no per-bin signs: if both are inverted, the finished IR is negated at
        // the end.
        const bool phasesDiffer = s.phaseInvert[0] != s.phaseInvert[1];
        const bool withRoom = room1 > 0.0f || room2 > 0.0f;
        const float sign1 = phasesDiffer && s.phaseInvert[0] ? -1.0f : 1.0f;
        const float sign2 = phasesDiffer && s.phaseInvert[1] ? -1.0f : 1.0f;

        std::vector<float> sum ((size_t) numBins), polarity, room;
        if (phasesDiffer)
            polarity.resize ((size_t) numBins);
        if (withRoom)
            room.resize ((size_t) numBins);
        for (size_t k = 0; k < sum.size(); ++k)
        {
            const float o = m1[k] + m2[k];
            sum[k] = o / 2.0f;
            // The cepstrum takes only positive magnitudes, so the signed sum is split into average
            // and factor. With m1 = 0.6, m2 = 0.2 and mic 2 inverted, sum is 0.4 and polarity 0.5;
            // their product 0.2 is (0.6 - 0.2) / 2.
            if (phasesDiffer)
                polarity[k] = o != 0.0f ? (sign2 * m2[k] + sign1 * m1[k]) / o : 0.0f;
            // Each mic's room amount, weighted by its signed share of the bin: with the values
            // above, room1 = 0.02 and room2 = 0 give 0.015.
            if (withRoom)
                room[k] = o != 0.0f ? (sign2 * m2[k] * room2 + sign1 * m1[k] * room1) / o : 0.0f;
        }
        minimumPhaseIr (sum, ir.getWritePointer (0), phasesDiffer ? &polarity : nullptr, withRoom ? &room : nullptr, 0.0f);
        if (phasesDiffer)
        {
            // Returns before the negation below, because polarity and room already carry the
            // signs.
            ir.copyFrom (1, 0, ir, 0, 0, irLength);
            return ir;
        }
    }

    if (s.phaseInvert[0])
        juce::FloatVectorOperations::negate (ir.getWritePointer (0), ir.getReadPointer (0), irLength);
    ir.copyFrom (1, 0, ir, 0, 0, irLength);
    return ir;
}
} // namespace qarnamp
