/*
 * Drives a tone stack with chosen control values and inspects the filters it designs, without
 * passing audio through it. The Stack fixture owns the storage the unit works on, so a test can
 * read or alter coefficients, make-up and last rate directly between updates.
 */
#include <gtest/gtest.h>

#include "dsp/ToneStack.h"

#include <cmath>

namespace
{
struct Stack
{
    std::array<juce::dsp::IIR::Filter<float>, 12> filters;
    std::array<float, 7> lastValues {};
    double lastRate = 0.0;
    float withCabinet = 1.0f, withoutCabinet = 1.0f, gain = 1.0f;
    BiquadCascade<6> state;
    GainRamp ramp;
    ToneStack::Weights flat {};
    // Members are initialised in declaration order, so unit has to come after the storage it is
    // handed.
    ToneStack unit { filters, lastValues, lastRate, withCabinet, withoutCabinet, gain, state, ramp, flat, flat };

    Stack()
    {
        for (auto& w : flat)
            w = 1.0;
        unit.prepare();
    }
    void set (double rate, float low, float mid, float high, float presence)
    {
        unit.update (rate, low, mid, high, 0.0f, 0.0f, presence, 0.5f);
    }
    // Filters in series multiply their magnitudes, so the product is taken first and turned into
    // dB once. The four tone bands of the first channel are read.
    double gainDb (double hz, double rate) const
    {
        double m = 1.0;
        for (auto f : { ToneStack::lowShelf, ToneStack::midPeak, ToneStack::presencePeak, ToneStack::highShelf })
            m *= filters[f].coefficients->getMagnitudeForFrequency (hz, rate);
        return 20.0 * std::log10 (m);
    }
};
} // namespace

// Each control moves its own band by half its dB value (presence by 5/6 when raised), the make-up
// answers the level the bands add, and the second channel's filters share the designs.
TEST (ToneStack, BandsMakeUpAndSharedCoefficients)
{
    struct Case { float low, mid, high, presence; double hz, expectDb; };
    const Case cases[] {
        { 12, 0, 0, 0, 40.0, 6.0 }, { 0, 0, -12, 0, 12000.0, -6.0 }, { 0, 0, 0, 12, 4000.0, 10.0 }, { 0, 0, 0, -12, 4000.0, -6.0 },
    };
    // Presence shows the uneven scaling: 12 * 5/6 gives 10 dB, while -12 / 2 gives -6 dB.
    for (const auto& c : cases)
    {
        Stack s;
        s.set (48000.0, c.low, c.mid, c.high, c.presence);
        EXPECT_NEAR (s.gainDb (c.hz, 48000.0), c.expectDb, 0.6) << c.hz;
        // A boost has to pull the make-up below 1, and a cut must not.
        EXPECT_EQ (c.expectDb > 0, s.withCabinet < 1.0f) << c.hz;
        // The coefficients are reference-counted pointers, so equality means that both channels
        // hold the same object, not just equal numbers.
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ (s.filters[i].coefficients, s.filters[i + 6].coefficients);
    }

    Stack flat;
    flat.set (48000.0, 0, 0, 0, 0);
    EXPECT_NEAR (flat.withCabinet, 1.0f, 1e-4f);
    EXPECT_NEAR (flat.withoutCabinet, 1.0f, 1e-4f);
}

// Unchanged settings design nothing; a new rate designs every filter again.
TEST (ToneStack, SkipsUnchangedSettingsAndRedesignsOnANewRate)
{
    Stack s;
    s.set (48000.0, 6, 0, 0, 0);
    const float before = s.filters[ToneStack::lowShelf].coefficients->coefficients[0];
    // Plants a value that a redesign would overwrite, so its survival after the next call shows
    // that the design was skipped.
    s.filters[ToneStack::lowShelf].coefficients->coefficients.set (0, 42.0f);
    s.set (48000.0, 6, 0, 0, 0);
    EXPECT_EQ (s.filters[ToneStack::lowShelf].coefficients->coefficients[0], 42.0f);
    // The rate alone differs here, which must be enough to replace the planted value.
    s.set (96000.0, 6, 0, 0, 0);
    EXPECT_NE (s.filters[ToneStack::lowShelf].coefficients->coefficients[0], 42.0f);
    EXPECT_NE (s.filters[ToneStack::lowShelf].coefficients->coefficients[0], before);
    EXPECT_EQ (s.lastRate, 96000.0);
}
