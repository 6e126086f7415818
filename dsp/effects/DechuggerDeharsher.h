#pragma once

#include "dsp/RealTime.h"
#include "dsp/convolution/RealFft.h"
#include "dsp/effects/EffectFilters.h"

#include <array>
#include <atomic>
#include <vector>

// The last unit of the post rack: a dechugger (2:1 compression of a band-pass slice of the low mids)
// and a deharsher (every 256 samples an FFT of the last 2048 finds the most prominent peak in each
// of 26 sixth-octave bands from 891 Hz to 16 kHz and cuts it with a narrow peaking filter).
class DechuggerDeharsher
{
public:
    static constexpr int numBands = 26;
    static constexpr int fftSize = 2048;
    static constexpr int hop = 256;
    static constexpr int numBins = fftSize / 2 + 1;
    static_assert (fftSize % hop == 0, "the history holds whole hops");

    // Read by the editor from its own thread, one word each; valid before prepare.
    std::atomic<float> publishedSampleRate { 48000.0f };
    std::atomic<float> dechugGainReductionDb { 0.0f };
    std::array<std::atomic<float>, numBands> bandFrequency;
    std::array<std::atomic<float>, numBands> bandCutDb;

    // Raw parameter values; non-finite values take these defaults.
    struct Controls
    {
        bool postBypass = false;
        bool dechugOn = false, deharshOn = false;
        float dechugBand = 315.0f, dechugAmount = 0.0f;
        float deharshBand = 4000.0f, deharshAmount = 0.0f;
    };

    DechuggerDeharsher();

    void prepare (double sampleRate, int maxBlock = 0);
    void reset();
    KORVEX_AUDIO_THREAD void update (const Controls& c);
    // Both halves as the chain runs them: each processes while active and clears once after.
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples);
    KORVEX_AUDIO_THREAD void processDechug (float* const* channels, int numChannels, int numSamples);
    KORVEX_AUDIO_THREAD void processDeharsh (float* const* channels, int numChannels, int numSamples);
    KORVEX_AUDIO_THREAD void clearDechug();
    KORVEX_AUDIO_THREAD void clearDeharsh();

    bool isDechugActive() const { return dechugActive; }
    bool isDeharshActive() const { return deharshActive; }
    float getBandCentre (int k) const { return bandCentre[static_cast<size_t> (k)]; }
    struct BandBins { int lowBin = 1, highBin = 1, neighbourhood = 5; };
    const BandBins& getBandBins (int k) const { return bandBins[static_cast<size_t> (k)]; }
    float getSmoothedCut (int k) const { return bandCutSmoothed[static_cast<size_t> (k)]; }
    int getActiveCount() const { return activeCount; }
    // Filters stereo blocks one channel at a time: the path the two-lane ones are checked against.
    void useReferencePath (bool on) { referencePath = on; }

private:
    RealFft fft { fftSize };
    std::array<float, fftSize> window {};
    std::array<std::array<float, fftSize>, 2> history {};
    std::array<float, fftSize> frame {};
    std::array<float, fftSize / 2> fftRe {}, fftIm {};
    std::array<float, fftSize / 2> framePower {};
    std::array<float, numBins> power {};
    std::array<BandBins, numBands> bandBins {};
    std::array<double, numBins> prefixPower {};
    std::array<int, numBands> activeBands {};
    int activeCount = 0;
    int maxBin = 0;
    float cutUpCoef = 0.0f, cutDownCoef = 0.0f;
    std::array<std::array<effects::Biquad, numBands>, 2> bandFilters {};
    std::array<float, numBands> bandCentre {};
    std::array<float, numBands> bandCutSmoothed {};
    std::array<effects::Biquad, 2> dechugFilter {};
    int historyWritePos = 0;
    int hopCount = 0;
    bool dechugActive = false, deharshActive = false;
    bool referencePath = false;
    bool dechugHasState = false, deharshHasState = false;
    // Share of the deharsher's output against the dry signal: it fades over 10 ms when switched off.
    float deharshWet = 1.0f, deharshFadeStep = 1.0f;
    float sampleRate = 48000.0f;
    float attackCoef = 0.0f, releaseCoef = 0.0f;
    float dechugBand = 315.0f;
    float deharshBand = 4000.0f;
    float dechugThresholdDb = 0.0f;
    float deharshAmount = 0.0f;
    float dechugEnvelope = 0.0f;
    float dechugGainReduction = 0.0f;
    float lastDechugBand = -1.0f;

    KORVEX_AUDIO_THREAD void filterStereo (float* left, float* right, int length);
    KORVEX_AUDIO_THREAD void analyseDeharsh (int numChannels);
    KORVEX_AUDIO_THREAD float designDeharshFilters() const;
    // The windowed FFT's power of one channel into framePower (bit-reversed order), or added to it.
    KORVEX_AUDIO_THREAD void addPower (const std::array<float, fftSize>& samples, float scale, bool first);
};
