/*
 * Checks the filters that the pedals and the boost stage design, by computing their frequency
 * response from the coefficients without running audio. One test takes single sections and
 * compares one frequency each with an analogue target. The other first checks the Swole tone
 * stack's analogue formula against a table, then its digital version against that formula. In
 * both, a pedal is prepared at a host rate and given its knobs before its coefficients are read,
 * and the response is taken at the oversampled rate.
 */
#include <gtest/gtest.h>

#include "PedalTestSupport.h"

#include "dsp/BoostStage.h"
#include "dsp/pedals/PedalBoard.h"

#include <complex>
#include <functional>

using namespace korvex::test;
using namespace drovak::dsp;

namespace
{
// A section as a pedal designs it at a host rate, with the rate the section runs at.
struct Designed
{
    BiquadCoefficients64 q;
    double rate;
};

struct Section
{
    const char* name;
    // Returns the coefficients by value, so the shared pedal behind them can be prepared again for
    // the next rate.
    std::function<Designed (double hostRate)> design;
    double freq, expectedDb, toleranceDb;
};

template <typename P>
P& prepared (double rate)
{
    // One instance per pedal type, kept for the whole run and shared by rows and tests. The
    // reference stays valid, but knobs set by an earlier row may still be in place, so a row whose
    // target depends on a knob calls update after this.
    static P p;
    p.prepare (rate, 64);
    return p;
}
} // namespace

// Each section against its analogue target: a peak's gain at its centre, half a shelf's gain at its
// corner, -3.01 dB at a Q 0.707 high-pass corner. Float designs miss these by up to 2.7 dB at 192 kHz.
TEST (PedalFilters, SectionsMeetTheirAnalogueTargetsAtEveryRate)
{
    const Section sections[] {
        { "OD-X bass +24", [] (double r) { auto& p = prepared<PedalOdx> (r); p.update (0.5f, 0.5f, 0.5f, 1.0f, false);
                                            // The second value is the rate the section runs at,
                                            // here four times the host rate: 176.4 kHz for a 44.1
                                            // kHz host. With the wrong factor the response would
                                            // be read at a shifted frequency.
                                            return Designed { p.biquad (0, PedalOdx::bass), 4 * r }; }, 100.0, 24.0, 0.1 },
        { "OD-X bass -24", [] (double r) { auto& p = prepared<PedalOdx> (r); p.update (0.5f, 0.5f, 0.5f, 0.0f, false);
                                            return Designed { p.biquad (1, PedalOdx::bass), 4 * r }; }, 100.0, -24.0, 0.1 },
        { "OD-X treble +8", [] (double r) { auto& p = prepared<PedalOdx> (r); p.update (0.5f, 1.0f, 0.5f, 0.5f, false);
                                             // The +8 dB shelf is measured at its corner, where
                                             // half its gain, 4 dB, is expected.
                                             return Designed { p.biquad (0, PedalOdx::treble), 4 * r }; }, 2700.0, 4.0, 0.05 },
        { "OD-X push shelf", [] (double r) { auto& p = prepared<PedalOdx> (r); p.update (0.5f, 0.5f, 0.5f, 0.5f, true);
                                              return Designed { p.biquad (0, PedalOdx::pushShelf), 4 * r }; }, 540.0, 3.0, 0.05 },
        { "OD-X mid peak", [] (double r) { auto& p = prepared<PedalOdx> (r); return Designed { p.biquad (0, PedalOdx::midPeak), 4 * r }; },
          850.0, 3.0, 0.05 },
        { "Chaos crush eq1", [] (double r) { auto& p = prepared<PedalChaos> (r); p.update (0.5f, 1.0f, 0.5f, 0.5f, 1.0f, true);
                                              return Designed { p.biquad (0, PedalChaos::eq1), 4 * r }; }, 105.0, 16.0, 0.1 },
        { "Chaos normal eq1", [] (double r) { auto& p = prepared<PedalChaos> (r); p.update (0.5f, 0.0f, 0.5f, 0.5f, 1.0f, false);
                                               return Designed { p.biquad (1, PedalChaos::eq1), 4 * r }; }, 86.8, -15.0, 0.1 },
        { "Chaos normal pre1", [] (double r) { auto& p = prepared<PedalChaos> (r); p.update (0.5f, 0.5f, 0.5f, 0.5f, 1.0f, false);
                                                // 20 log10 (0.7071) is -3.01 dB, the level of a Q
                                                // 0.707 high-pass at its corner.
                                                return Designed { p.biquad (0, PedalChaos::pre1), 4 * r }; }, 40.0, -3.01, 0.05 },
        { "Chaos crush eq6", [] (double r) { auto& p = prepared<PedalChaos> (r); p.update (0.5f, 0.5f, 1.0f, 0.5f, 1.0f, true);
                                              return Designed { p.biquad (0, PedalChaos::eq6), 4 * r }; }, 5200.0, 3.3, 0.05 },
        { "Snarl orange mid", [] (double r) { auto& p = prepared<PedalSnarl> (r); p.update (0.5f, 1.0f, 0.5f, 1.0f, true);
                                               return Designed { p.biquad (0, 0), 8 * r }; }, 700.0, -7.5, 0.05 },
        { "Snarl orange bass", [] (double r) { auto& p = prepared<PedalSnarl> (r); p.update (0.5f, 1.0f, 0.5f, 1.0f, true);
                                                return Designed { p.biquad (0, 1), 8 * r }; }, 1200.0, -2.975, 0.05 },
        { "Snarl orange treble", [] (double r) { auto& p = prepared<PedalSnarl> (r); p.update (0.5f, 1.0f, 0.5f, 1.0f, true);
                                                  return Designed { p.biquad (0, 2), 8 * r }; }, 1200.0, 5.525, 0.05 },
        { "Hyper pre-clip shelf", [] (double r) { auto& p = prepared<PedalHyper> (r); p.update (0.5f, 0.5f, 0.0f, 1.0f, false);
                                                   // These sections are read from the circuit state,
                                                   // not through biquad(), and run at eight times the
                                                   // host rate.
                                                   return Designed { p.circuitState().preClipShelf.coefficients(), 8 * r }; }, 280.0, -5.0, 0.1 },
        { "Hyper square bass", [] (double r) { auto& p = prepared<PedalHyper> (r); p.update (0.5f, 0.0f, 0.0f, 1.0f, true);
                                                return Designed { p.circuitState().bassShelf.coefficients(), 8 * r }; }, 300.0, 1.5, 0.05 },
        { "Hyper square treble", [] (double r) { auto& p = prepared<PedalHyper> (r); p.update (0.5f, 1.0f, 0.0f, 1.0f, true);
                                                  return Designed { p.circuitState().trebleShelf.coefficients(), 8 * r }; }, 1600.0, 4.0, 0.05 },
        { "Boost stage 1 high-pass", [] (double r) { static BoostStage b; b.prepare (r, 64); b.amount = 0.5f; b.updateFilters();
                                                      // amount is a plain field, so updateFilters must run
                                                      // after it is set for the coefficients to follow.
                                                      // Each boost row has its own static stage.
                                                      return Designed { b.stageHighPass[0], 4 * r }; }, 48.0, -3.01, 0.05 },
        { "Boost pre peak", [] (double r) { static BoostStage b; b.prepare (r, 64); b.amount = 0.5f; b.updateFilters();
                                             // This peak runs at the host rate itself, so r is not
                                             // multiplied, unlike the high-pass stage above.
                                             return Designed { b.prePeak, r }; }, 2400.0, 1.75, 0.02 },
        { "Boost post shelf", [] (double r) { static BoostStage b; b.prepare (r, 64); b.amount = 1.0f; b.updateFilters();
                                               return Designed { b.postShelf, r }; }, 150.0, 0.75, 0.02 },
    };
    for (const auto& s : sections)
        for (const double rate : { 44100.0, 96000.0, 192000.0 })
        {
            // Designed once per rate, because the same analogue target needs different
            // coefficients at each one.
            const auto d = s.design (rate);
            EXPECT_NEAR (responseDb (d.q, s.freq, d.rate), s.expectedDb, s.toleranceDb) << s.name << " at " << rate;
        }
}

TEST (PedalFilters, SwoleToneStackFollowsItsAnalogueCircuit)
{
    // dB at 20, 100, 400, 1k, 3k and 10k Hz of the analogue stack, worked out from the circuit.
    struct Case { float filter; bool scoop; double db[6]; };
    // Raising filter from 0 to 1 tilts the stack: 20 Hz falls from -3.1 to -10.2 dB while 10 kHz
    // rises from -34.9 to -0.6 dB. Scoop cuts deepest around 400 Hz, from -9.8 to -25.9 dB.
    const Case cases[] {
        { 0.5f, false, { -5.3, -6.6, -9.8, -9.7, -7.0, -5.3 } },
        { 0.5f, true, { -10.0, -12.4, -25.9, -19.7, -10.9, -8.3 } },
        { 0.0f, false, { -3.1, -3.9, -9.7, -16.6, -25.2, -34.9 } },
        { 1.0f, false, { -10.2, -11.3, -12.6, -10.1, -4.2, -0.6 } },
    };
    const double freqs[6] { 20, 100, 400, 1000, 3000, 10000 };
    for (const auto& c : cases)
    {
        const auto a = PedalSwole::toneStackAnalog (c.filter, c.scoop);
        for (int k = 0; k < 6; ++k)
        {
            // s = j 2 pi f puts the analogue transfer function on the frequency axis; its
            // magnitude there is the gain at f.
            const std::complex<double> s (0.0, 2.0 * 3.141592653589793 * freqs[k]);
            const double analogDb = 20.0 * std::log10 (std::abs ((a.p0 + a.p1 * s + a.p2 * s * s) / (a.q0 + a.q1 * s + a.q2 * s * s)));
            // The table is rounded to 0.1 dB, so up to 0.05 dB of the tolerance is rounding.
            EXPECT_NEAR (analogDb, c.db[k], 0.06) << c.filter << (c.scoop ? " scoop " : " ") << freqs[k];
            for (const double rate : { 44100.0, 192000.0 })
            {
                auto& p = prepared<PedalSwole> (rate);
                p.update (0.5f, c.filter, 0.5f, 1.0f, false, c.scoop);
                // Compared with the computed analogue value, not the rounded table, so the
                // tolerance covers the digital design alone. At eight times 44.1 kHz, half the
                // running rate is 176.4 kHz, far above the highest test frequency of 10 kHz.
                EXPECT_NEAR (responseDb (p.toneStack (0), freqs[k], 8 * rate), analogDb, 0.2) << c.filter << " at " << rate << " " << freqs[k];
            }
        }
    }
}
