// pedal_sound [--dump DIR] [--compare DIR]
// The sound of each drive pedal, the chorus and the boost stage at 48 kHz, for before/after comparisons of
// changes that should keep it: output level and THD of 110 Hz and 1 kHz sines, alias energy (all
// that is not a harmonic, 20 Hz .. 20 kHz, against the fundamental) of 1, 3, 5, 7 and 10 kHz sines,
// and the largest sample step when the pedal is switched on and off under a sine (clicks).
// --dump writes each case's output (left, then right) for a strummed test signal; --compare prints how far the current
// output lies from a dump (difference energy against the output's, dB).
#include <JuceHeader.h>

#include "bench/common/SoundDumps.h"
#include "dsp/BoostStage.h"
#include "dsp/pedals/PedalBoard.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace drovak::dsp;

namespace
{
// Prints figures that describe how each effect sounds, so that two builds can be compared. The
// cases hold factories, not effects: tone, clickDb and the strum pass each make a new Subject, so
// no state leaks from one measurement into the next. Test signals are built whole, processed in
// place in blocks, then analysed from channel 0. The strummed signal is also written to or
// compared with dumps, which works because it is identical on each launch.
constexpr double rate = 48000.0;
// The FFT covers 65536 samples, so one bin is 48000 / 65536 = 0.73 Hz wide.
constexpr int block = 128, fftOrder = 16, fftSize = 1 << fftOrder;

// Processes a stereo buffer in blocks of 128, in place, and can switch itself on or off.
struct Subject
{
    std::function<void (juce::AudioBuffer<float>&)> process;
    // Takes effect from the next process call; clickDb calls it between blocks.
    std::function<void (bool)> enable;
};

// Returns a factory that builds and prepares a new P on each call. P is named by the caller and
// Update is deduced.
template <typename P, typename Update>
std::function<Subject()> pedal (Update update)
{
    return [update]
    {
        auto p = std::make_shared<P>();
        p->prepare (rate, block);
        p->enabled = true;
        // Both lambdas hold the same shared pointer, so enable acts on the pedal that process
        // runs, and the pedal lives as long as the Subject. The knobs are applied again before
        // each block.
        return Subject { [p, update] (auto& b) { update (*p); p->processBlock (b); }, [p] (bool on) { p->enabled = on; } };
    };
}

// Same kind of factory for the boost, with one stage per channel, so it handles at most two
// channels. The flag post chooses between processPost and processPre.
std::function<Subject()> boost (bool post)
{
    return [post]
    {
        auto s = std::make_shared<std::array<BoostStage, 2>>();
        for (auto& stage : *s)
        {
            stage.prepare (rate, block);
            // The amount is set before updateFilters, and both values are made equal so that the
            // first block sees no change of amount.
            stage.previousAmount = stage.amount = 1.0f;
            stage.updateFilters();
        }
        auto on = std::make_shared<bool> (true);
        return Subject { [s, post, on] (juce::AudioBuffer<float>& b)
                         {
                             // Switched off, the block is left untouched, so the output is the
                             // input from that block on.
                             if (! *on)
                                 return;
                             for (int c = 0; c < b.getNumChannels(); ++c)
                             {
                                 auto& stage = (*s)[static_cast<size_t> (c)];
                                 stage.previousAmount = stage.amount;
                                 post ? stage.processPost (b.getWritePointer (c), b.getNumSamples())
                                      : stage.processPre (b.getWritePointer (c), b.getNumSamples());
                             }
                         },
                         [on] (bool v) { *on = v; } };
    };
}

void run (Subject& s, juce::AudioBuffer<float>& b)
{
    for (int start = 0; start < b.getNumSamples(); start += block)
    {
        // The last block may be short: the 89536 samples used by tone are 699 blocks of 128 and
        // one of 64.
        const int n = std::min (block, b.getNumSamples() - start);
        // The view refers to the samples of b without copying them, so processing writes straight
        // into b.
        juce::AudioBuffer<float> view (b.getArrayOfWritePointers(), b.getNumChannels(), start, n);
        s.process (view);
    }
}

juce::AudioBuffer<float> sine (int n, double f, float amplitude)
{
    juce::AudioBuffer<float> b (2, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * f * i / rate + 0.3 * c)));
    return b;
}

// Power spectrum of the last fftSize samples of channel 0, Blackman-Harris window.
std::vector<double> spectrum (const juce::AudioBuffer<float>& b)
{
    // Needs at least fftSize samples. Taking the end of the buffer skips the start, where the
    // effect is still settling.
    const int start = b.getNumSamples() - fftSize;
    // JUCE's frequency-only transform works in place and needs room for twice the FFT size.
    std::vector<float> data (2 * fftSize, 0.0f);
    for (int i = 0; i < fftSize; ++i)
    {
        const double t = 2.0 * juce::MathConstants<double>::pi * i / fftSize;
        const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        data[static_cast<size_t> (i)] = static_cast<float> (w * b.getSample (0, start + i));
    }
    juce::dsp::FFT fft (fftOrder);
    fft.performFrequencyOnlyForwardTransform (data.data());
    std::vector<double> power (fftSize / 2);
    // Squares magnitudes into power, without scaling, as the callers use ratios between bins. The
    // Nyquist bin is left out.
    for (int k = 0; k < fftSize / 2; ++k)
        power[static_cast<size_t> (k)] = static_cast<double> (data[static_cast<size_t> (k)]) * data[static_cast<size_t> (k)];
    return power;
}

// The level is absolute, from the samples themselves; the other two are relative to the
// fundamental in the spectrum.
struct ToneFigures
{
    double levelDb, thdDb, aliasDb;
};

// A sine on an FFT bin: output level (dB RMS), harmonics 2..10 and the non-harmonic energy against the fundamental.
ToneFigures tone (const std::function<Subject()>& make, int f0Bin, float amplitude)
{
    auto s = make();
    // A whole bin number puts a whole number of cycles into the FFT window: bin 1366 is 1000.49
    // Hz.
    const double f0 = f0Bin * rate / fftSize;
    // The extra 24000 samples give the effect half a second to settle before the analysed part.
    auto b = sine (24000 + fftSize, f0, amplitude);
    run (s, b);
    const auto p = spectrum (b);
    double fundamental = 0.0, harmonics = 0.0, alias = 0.0, sum = 0.0;
    for (int bin = 1; bin < fftSize / 2; ++bin)
    {
        const double f = bin * rate / fftSize, e = p[static_cast<size_t> (bin)];
        // Assigns each bin to its closest harmonic. For a 10 kHz tone on bin 13654 the third
        // harmonic, 40962, folds back to 65536 - 40962 = 24574. That rounds to harmonic 2 at
        // 27308, which is 2734 bins away, so it counts as alias.
        const int nearest = static_cast<int> (std::lround (static_cast<double> (bin) / f0Bin));
        // The window spreads a pure tone over several bins, hence the margin of 6. Requiring
        // nearest >= 1 keeps the bins near DC from passing as a harmonic.
        const bool harmonic = nearest >= 1 && std::abs (bin - nearest * f0Bin) <= 6;
        if (harmonic && nearest == 1)
            fundamental += e;
        else if (harmonic && nearest <= 10)
            harmonics += e;
        else if (! harmonic && f >= 20.0 && f <= 20000.0)
            alias += e;
    }
    for (int i = b.getNumSamples() - fftSize; i < b.getNumSamples(); ++i)
        sum += static_cast<double> (b.getSample (0, i)) * b.getSample (0, i);
    // The tiny offset keeps the level of a silent output finite, at -300 dB. An unchanged sine of
    // amplitude 0.3 has a mean square of 0.045 and reads -13.5 dB.
    return { 10.0 * std::log10 (sum / fftSize + 1e-30), 10.0 * std::log10 (harmonics / fundamental), 10.0 * std::log10 (alias / fundamental) };
}

// Largest sample step of the output around switching on and off under a 220 Hz sine, against the
// largest step while steady.
double clickDb (const std::function<Subject()>& make)
{
    auto s = make();
    s.enable (false);
    // 96000 samples are exactly 750 blocks, so the full-size views below never pass the end.
    auto b = sine (4 * 24000, 220.0, 0.3f);
    double steady = 0.0, switching = 0.0;
    for (int start = 0; start < b.getNumSamples(); start += block)
    {
        // Rounded down to a block start, or the comparison would never match: 24000 becomes 187 *
        // 128 = 23936, and the switch-off at 72000 becomes 71936.
        if (start == 24000 / block * block)
            s.enable (true);
        if (start == 3 * 24000 / block * block)
            s.enable (false);
        juce::AudioBuffer<float> view (b.getArrayOfWritePointers(), 2, start, block);
        s.process (view);
    }
    for (int i = 1; i < b.getNumSamples(); ++i)
    {
        const double step = std::abs (b.getSample (0, i) - b.getSample (0, i - 1));
        // Within 50 ms of either nominal switch time, which includes the slightly earlier real
        // ones. The remaining samples, with the effect on or off, set the steady reference.
        const bool nearSwitch = std::abs (i - 24000) < 2400 || std::abs (i - 72000) < 2400;
        (nearSwitch ? switching : steady) = std::max (nearSwitch ? switching : steady, step);
    }
    // 0 dB means switching makes no larger step than the sine does by itself; ten times the step
    // reads 20 dB. The floor avoids dividing by zero.
    return 20.0 * std::log10 (switching / std::max (steady, 1e-9));
}

// Four seconds of decaying plucked chords with some noise, both channels slightly different.
juce::AudioBuffer<float> strum()
{
    const int n = static_cast<int> (4 * rate);
    juce::AudioBuffer<float> b (2, n);
    // The fixed seed makes the noise repeat exactly; otherwise a dump could not match a later run.
    juce::Random random (7);
    const double notes[] { 82.4, 123.5, 164.8, 207.7, 246.9, 329.6 };
    for (int i = 0; i < n; ++i)
    {
        // local restarts each second and triggers a new pluck, which decays to exp(-3), about 5
        // percent, by its end.
        const double t = i / rate, local = std::fmod (t, 1.0);
        double v = 0.0;
        // The chord moves up with each second by factors of 1, 1.5, 2 and 2.5, so 82.4 Hz becomes
        // 123.6 Hz in the second one.
        for (const double f : notes)
            v += std::sin (2.0 * juce::MathConstants<double>::pi * f * (1.0 + 0.5 * std::floor (t)) * t) * std::exp (-3.0 * local);
        const float x = static_cast<float> (0.12 * v) + 0.002f * (random.nextFloat() - 0.5f);
        b.setSample (0, i, x);
        b.setSample (1, i, 0.8f * x);
    }
    return b;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedNoDenormals noDenormals;
    const auto dumps = drovak::bench::SoundDumps::fromArguments (argc, argv);
    // The name is also the key passed to the dump calls, so renaming a case separates it from
    // dumps written earlier.
    const std::pair<const char*, std::function<Subject()>> cases[] {
        { "scream", pedal<PedalScream> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, false); }) },
        { "merciless", pedal<PedalMerciless> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f); }) },
        { "snarl", pedal<PedalSnarl> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, false); }) },
        { "snarl-orange", pedal<PedalSnarl> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, true); }) },
        { "hyper", pedal<PedalHyper> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, false); }) },
        { "hyper-square", pedal<PedalHyper> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, true); }) },
        { "chaos", pedal<PedalChaos> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 0.5f, 1.0f, false); }) },
        { "chaos-crush", pedal<PedalChaos> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 0.5f, 1.0f, true); }) },
        { "odx", pedal<PedalOdx> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 0.5f, false); }) },
        { "swole", pedal<PedalSwole> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, false, false); }) },
        { "swole-crunch", pedal<PedalSwole> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, true, false); }) },
        { "bigorse", pedal<PedalBigOrse> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f); }) },
        { "scream-mix", pedal<PedalScream> ([] (auto& p) { p.update (0.6f, 0.5f, 0.5f, 0.5f, true); }) },
        { "chorus", pedal<PedalQarnChorus> ([] (auto& p) { p.update (1.0f, 0.4f, 0.5f, 0.3f, false, false); }) },
        { "chorus-high", pedal<PedalQarnChorus> ([] (auto& p) { p.update (0.8f, 0.7f, 1.0f, 0.8f, false, true); }) },
        { "vibrato", pedal<PedalQarnChorus> ([] (auto& p) { p.update (1.0f, 1.0f, 0.6f, 0.5f, true, false); }) },
        { "boost-pre", boost (false) },
        { "boost-post", boost (true) },
    };
    // 1000.5, 3000.7, 5001.0, 7000.5 and 10000.5 Hz; 109.9 Hz
    const int aliasBins[] { 1366, 4097, 6828, 9558, 13654 };
    std::printf ("%-13s %8s %8s %8s %8s | alias dB at 1k 3k 5k 7k 10k       | click dB | vs dump dB\n", "case", "110Hz dB", "THD dB",
                 "1kHz dB", "THD dB");
    for (const auto& [name, make] : cases)
    {
        const auto low = tone (make, 150, 0.3f), mid = tone (make, 1366, 0.3f);
        std::printf ("%-13s %8.2f %8.2f %8.2f %8.2f |", name, low.levelDb, low.thdDb, mid.levelDb, mid.thdDb);
        // The bins avoid exact divisors of the FFT size. With 4096 the 13th harmonic would fold
        // onto the third and pass as harmonic; with 4097 it lands 16 bins away and is counted as
        // alias.
        for (const int bin : aliasBins)
            std::printf (" %6.1f", tone (make, bin, 0.5f).aliasDb);
        std::printf (" | %8.2f |", clickDb (make));

        auto s = make();
        auto b = strum();
        run (s, b);
        dumps.write (name, b);
        if (dumps.comparing())
        {
            const auto dump = dumps.read (name, b);
            // Computed before the check for an empty dump, so differenceFrom has to accept one;
            // its result is then ignored.
            const auto d = drovak::bench::differenceFrom (dump, b);
            if (dump.empty())
                std::printf (" no dump");
            else if (d.identical())
                std::printf (" identical");
            else
                std::printf (" %8.1f", d.db());
        }
        std::printf ("\n");
        std::fflush (stdout);
    }
    return 0;
}
