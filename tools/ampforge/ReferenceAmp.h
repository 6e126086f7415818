#pragma once

#include "AmpFilters.h"
#include "ToneStack.h"

#include <vector>

namespace ampforge
{

// One triode gain stage: coupling cap, cathode-bypass shelf, gain, asymmetric
// grid-conduction / cutoff clipping, Miller pole.
struct TriodeStage
{
    double gain = 1, bias = 0.3;
    OnePole coupling, miller;
    Biquad cathode;

    void prepare (double fs, double gainIn, double biasIn, double couplingHz, double millerHz, double shelfHz, double shelfDb);
    void reset();
    double process (double x) noexcept;
};

// Asymmetric soft clipper with unit slope at zero: tanh shifted along its curve.
double triodeCurve (double u, double bias) noexcept;

// Mid-hump treble booster in front of the amplifier.
struct TrebleBooster
{
    OnePole inputCap, outputPole;
    Biquad hump;
    double gain = 3.5, level = 1.4;

    void prepare (double fs);
    void reset();
    double process (double x) noexcept;
};

// Push-pull power stage with supply sag and output transformer band limits.
struct PowerStage
{
    double drive = 1, sagDepth = 0.5, envelope = 0, attack = 0, release = 0;
    OnePole transformerLow, transformerHigh;

    void prepare (double fs, double driveIn, double sagDepthIn);
    void reset();
    double process (double x) noexcept;
};

// Linear output voicing after the power stage: a high-pass, a low shelf, peaks and a high shelf whose
// gains depend on the variant; unity at 1 kHz.
struct VoicingNetwork
{
    static constexpr int sectionCount = 10;
    Biquad highPass;
    Biquad sections[sectionCount];
    double scale = 1;

    void prepare (double fs, int variant);
    void reset();
    double process (double x) noexcept;
    static double responseDb (double fs, int variant, double hz);
};

struct AmpSettings
{
    bool bank = false;  // false: clean-to-crunch channel, true: high-gain channel
    bool boost = false; // treble booster in front
    int profile = 1;    // 1..9: gain knob position
    bool voiced = false; // the output voicing network (the next models' capture point)
};

class ReferenceAmp
{
public:
    static constexpr double sampleRate = 48000.0;

    explicit ReferenceAmp (AmpSettings settings);
    void reset();
    void process (const float* in, float* out, size_t n);
    std::vector<float> render (const std::vector<float>& in);

    // Gain knob as a pot rotation 0..1 (knob position 1..9 of a 10-step scale).
    static double gainSetting (int profile);
    static double gainPotDb (bool bank, int profile);
    static double outputTrimDb (bool bank, bool boost, int profile);

private:
    double tick (double x) noexcept;

    AmpSettings settings;
    Oversampler oversampler;
    TrebleBooster booster;
    TriodeStage stages[4];
    int stageCount = 0;
    OnePole tight;
    ToneStack toneStack;
    PowerStage power;
    VoicingNetwork voicing;
    double potGain = 1, toneMakeup = 1, outputGain = 1;
};

} // namespace ampforge
