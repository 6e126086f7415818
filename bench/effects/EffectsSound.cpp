// effects_sound [--dump DIR] [--compare DIR]
// The sound of each post-rack unit at 48 kHz stereo, block 128, for before/after comparisons of
// changes that should keep it: the output level of a strummed test signal (dB RMS, both channels),
// its third-octave spectrum (31 Hz .. 16 kHz), and the largest sample step when the unit is switched
// on and off under a sine against the largest step while steady (clicks).
// --dump writes each case's output; --compare prints how far the current output lies from a dump:
// the difference energy against the output's (dB), the largest third-octave level difference (dB)
// and the largest sample difference.
#include <JuceHeader.h>

#include "bench/common/SoundDumps.h"
#include "dsp/effects/PostFxRack.h"

#include <cstdio>
#include <functional>
#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 128;

// Processes a stereo buffer in place, block by block, and can switch itself on or off.
struct Subject
{
    // Both functions work on the same rack and controls, so a switch made through enable() is
    // heard from the next process() call on.
    std::function<void (float* const*, int)> process;
    std::function<void (bool)> enable;
};

// Returns a factory, not a rack: each call of it builds a rack with its own state. That lets main
// measure the level on one rack and the clicks on another, with no tail of the strum left in the
// second.
std::function<Subject()> rack (std::function<void (PostFxRack::Controls&)> set)
{
    return [set]
    {
        auto r = std::make_shared<PostFxRack>();
        auto c = std::make_shared<PostFxRack::Controls>();
        set (*c);
        r->prepare (rate, block);
        // The controls go in before the snap, so that the rack starts at the case's settings
        // instead of gliding towards them.
        r->update (*c);
        r->snapToTargets();
        // A copy of the case's settings that enable() leaves alone. Switching off clears the flags
        // in c, so this is where switching on finds out which units the case uses; the others stay
        // off.
        auto base = std::make_shared<PostFxRack::Controls> (*c);
        return Subject { [r, c] (float* const* ch, int n)
                         {
                             r->update (*c);
                             r->process (ch, 2, n);
                         },
                         [c, base] (bool v)
                         {
                             c->echo.on = v && base->echo.on;
                             c->chamber.on = v && base->chamber.on;
                             c->contourEq.on = v && base->contourEq.on;
                             c->dynamics.dechugOn = v && base->dynamics.dechugOn;
                             c->dynamics.deharshOn = v && base->dynamics.deharshOn;
                         } };
    };
}

void run (Subject& s, juce::AudioBuffer<float>& b)
{
    for (int start = 0; start < b.getNumSamples(); start += block)
    {
        // The last block may be shorter than the rest when the length is not a multiple of 128.
        // The strum's 384000 samples are exactly 3000 blocks.
        const int n = std::min (block, b.getNumSamples() - start);
        float* ch[2] { b.getWritePointer (0) + start, b.getWritePointer (1) + start };
        s.process (ch, n);
    }
}

// Eight seconds: four of decaying plucked chords with some noise (the right channel a different
// voicing), then four of silence for the tails.
juce::AudioBuffer<float> strum()
{
    const int n = static_cast<int> (8 * rate);
    juce::AudioBuffer<float> b (2, n);
    // The loop below fills the first half only, so this is what makes the second half silent.
    b.clear();
    // The seed must stay fixed: a dump can only be compared with an output made from the same
    // input.
    juce::Random random (7);
    const double notes[] { 82.4, 123.5, 164.8, 207.7, 246.9, 329.6 };
    for (int i = 0; i < n / 2; ++i)
    {
        const double t = i / rate, local = std::fmod (t, 1.0);
        double v = 0.0, w = 0.0;
        for (const double f : notes)
        {
            // The chord moves up each second by factors of 1, 1.5, 2 and 2.5, so its lowest note
            // goes through 82.4, 123.6, 164.8 and 206 Hz. The envelope uses the time within the
            // second and has fallen to about 0.05 when the next chord strikes.
            v += std::sin (2.0 * juce::MathConstants<double>::pi * f * (1.0 + 0.5 * std::floor (t)) * t) * std::exp (-3.0 * local);
            // The right channel's extra voice lies slightly above the octave, decays faster and
            // doesn't move with the chord, so the two channels are never just scaled copies.
            w += std::sin (2.0 * juce::MathConstants<double>::pi * 2.01 * f * t) * std::exp (-5.0 * local);
        }
        const float noise = 0.01f * (random.nextFloat() - 0.5f);
        b.setSample (0, i, static_cast<float> (0.12 * v) + noise);
        b.setSample (1, i, static_cast<float> (0.09 * v + 0.03 * w) + 0.7f * noise);
    }
    return b;
}

double levelDb (const juce::AudioBuffer<float>& b)
{
    double sum = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            sum += static_cast<double> (b.getSample (c, i)) * b.getSample (c, i);
    // The mean includes the four silent seconds, so tails raise the level. The added 1e-30 makes
    // complete silence read -300 dB instead of minus infinity.
    return 10.0 * std::log10 (sum / (2.0 * b.getNumSamples()) + 1e-30);
}

// Third-octave levels (dB) of both channels together, 31.5 Hz .. 16 kHz, from averaged 8192-point
// Hann spectra.
std::vector<double> thirdOctaves (const float* left, const float* right, int n)
{
    constexpr int order = 13, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<double> power (size / 2, 0.0);
    // Twice the transform size, because JUCE's frequency-only transform works in place and needs
    // the room.
    std::vector<float> data (2 * size);
    for (const float* x : { left, right })
        for (int start = 0; start + size <= n; start += size / 2)
        {
            for (int i = 0; i < size; ++i)
                data[static_cast<size_t> (i)] = x[start + i] * static_cast<float> (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / size));
            // The previous transform may have left values in the upper half, so it is cleared for
            // each frame.
            std::fill (data.begin() + size, data.end(), 0.0f);
            fft.performFrequencyOnlyForwardTransform (data.data());
            // Powers are summed over frames and channels without dividing by their number. The
            // levels are therefore relative, and two results compare only when both signals have
            // the same length, as in main.
            for (int k = 0; k < size / 2; ++k)
                power[static_cast<size_t> (k)] += static_cast<double> (data[static_cast<size_t> (k)]) * data[static_cast<size_t> (k)];
        }
    std::vector<double> bands;
    // Steps of a third of an octave around 1 kHz: j = -15 is 31.25 Hz and j = 12 is 16 kHz, 28
    // bands in all.
    for (int j = -15; j <= 12; ++j)
    {
        const double centre = 1000.0 * std::pow (2.0, j / 3.0);
        // Bins are 48000 / 8192, about 5.86 Hz, apart. Rounding the lower edge up and the upper
        // edge down keeps neighbouring bands from sharing bins: the 1 kHz band runs from 891 to
        // 1122 Hz, which is bins 153 to 191. The lowest band holds bin 5 alone, and the highest
        // ends well below the 4096 bins available.
        const int lo = static_cast<int> (std::ceil (centre * std::pow (2.0, -1.0 / 6.0) * size / rate));
        const int hi = static_cast<int> (std::floor (centre * std::pow (2.0, 1.0 / 6.0) * size / rate));
        double e = 0.0;
        for (int k = std::max (lo, 1); k <= hi; ++k)
            e += power[static_cast<size_t> (k)];
        bands.push_back (10.0 * std::log10 (e + 1e-30));
    }
    return bands;
}

// Largest sample step around switching on and off under a 220 Hz sine, against the largest step
// while steady.
double clickDb (const std::function<Subject()>& make)
{
    auto s = make();
    s.enable (false);
    // 96000 samples are exactly 750 blocks, which the loop needs because it always processes full
    // ones.
    const int n = 4 * 24000;
    juce::AudioBuffer<float> b (2, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, 0.3f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate + 0.3 * c)));
    for (int start = 0; start < n; start += block)
    {
        // Switching happens on block boundaries, so the times are rounded down to one: 24000
        // becomes 23936 and, below, 72000 becomes 71936. Without the rounding neither would ever
        // equal a block start.
        if (start == 24000 / block * block)
            s.enable (true);
        if (start == 3 * 24000 / block * block)
            s.enable (false);
        float* ch[2] { b.getWritePointer (0) + start, b.getWritePointer (1) + start };
        s.process (ch, block);
    }
    double steady = 0.0, switching = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 1; i < n; ++i)
        {
            const double step = std::abs (b.getSample (c, i) - b.getSample (c, i - 1));
            // Within 50 ms of a nominal switch time a step counts as switching. The window opens
            // before the actual switch, 64 samples early, and leaves time for a fade; everything
            // else, with the unit on or off, counts as steady.
            const bool nearSwitch = std::abs (i - 24000) < 2400 || std::abs (i - 72000) < 2400;
            (nearSwitch ? switching : steady) = std::max (nearSwitch ? switching : steady, step);
        }
    // 0 dB means that switching makes no larger step than steady running; twice the step gives
    // about 6 dB. The floor avoids a division by zero when the steady output is constant.
    return 20.0 * std::log10 (switching / std::max (steady, 1e-9));
}
} // namespace

int main (int argc, char** argv)
{
    // Covers the whole run, since the tails decay through the strum's silent half towards values
    // so small that denormal arithmetic could slow them down.
    juce::ScopedNoDenormals noDenormals;
    const auto dumps = drovak::bench::SoundDumps::fromArguments (argc, argv);

    using C = PostFxRack::Controls;
    // Each entry holds a factory, so no rack exists until its case comes up in the loop.
    const std::pair<const char*, std::function<Subject()>> cases[] {
        { "echo", rack ([] (C& c) { c.echo.on = c.echo.mod = c.echo.lofi = true; c.echo.feedback = 0.6f; c.echo.time = 0.2f; }) },
        { "echo-plain", rack ([] (C& c) { c.echo.on = true; c.echo.feedback = 0.6f; c.echo.time = 0.2f; }) },
        { "echo-mono", rack ([] (C& c) { c.echo.on = c.echo.mod = true; c.echo.pingPong = false; c.echo.stereoSwitch = false; c.echo.feedback = 0.8f; c.echo.time = 0.1f; }) },
        { "chamber", rack ([] (C& c) { c.chamber.on = true; c.chamber.type = 2.0f; }) },
        { "chamber-plate", rack ([] (C& c) { c.chamber.on = c.chamber.dark = true; c.chamber.type = 1.0f; c.chamber.decay = 0.8f; }) },
        { "chamber-reverse", rack ([] (C& c) { c.chamber.on = c.chamber.reverse = true; c.chamber.type = 0.0f; }) },
        { "chamber-shimmer", rack ([] (C& c) { c.chamber.on = true; c.chamber.type = 2.0f; c.chamber.shimmer = 0.7f; }) },
        { "contour", rack ([] (C& c)
                           {
                               c.contourEq.on = true;
                               c.contourEq.gains = { 3, -2, 4, -3, 2, -1, 3, 5, -4, 2 };
                               c.contourEq.highPass = 90.0f;
                               c.contourEq.lowPass = 8000.0f;
                           }) },
        { "dechugger", rack ([] (C& c) { c.dynamics.dechugOn = true; c.dynamics.dechugAmount = 0.8f; }) },
        { "deharsher", rack ([] (C& c) { c.dynamics.deharshOn = true; c.dynamics.deharshAmount = 1.0f; }) },
        { "rack", rack ([] (C& c)
                        {
                            c.echo.on = c.echo.mod = true;
                            c.chamber.on = true;
                            c.chamber.shimmer = 0.5f;
                            c.contourEq.on = true;
                            c.contourEq.gains = { 0, 0, 3, 0, 0, 3, 0, 3, 0, 0 };
                            c.dynamics.dechugOn = c.dynamics.deharshOn = true;
                            c.dynamics.dechugAmount = 0.5f;
                            c.dynamics.deharshAmount = 0.6f;
                        }) },
    };

    std::printf ("%-16s %9s | click dB | vs dump: diff dB  3rd-oct max dB  max |diff|\n", "case", "level dB");
    for (const auto& [name, make] : cases)
    {
        auto s = make();
        auto b = strum();
        run (s, b);
        // The level comes from the strum just processed, while clickDb() builds a second rack and
        // runs its own sine, leaving b as it is for the dump.
        std::printf ("%-16s %9.3f | %8.2f |", name, levelDb (b), clickDb (make));

        // Written before the comparison reads: if both options name the same folder, the output is
        // compared with itself. Use separate folders to dump and compare in one run.
        dumps.write (name, b);
        if (dumps.comparing())
        {
            const auto dump = dumps.read (name, b);
            if (dump.empty())
            {
                std::printf (" no dump\n");
                // Skips the newline at the end of the loop, which is why the message above brings
                // its own.
                continue;
            }
            const int n = b.getNumSamples();
            const auto d = drovak::bench::differenceFrom (dump, b);
            const auto now = thirdOctaves (b.getReadPointer (0), b.getReadPointer (1), n);
            // The right channel follows the left in the dump, so it starts at n. A dump that isn't
            // empty has exactly two times n samples, so both pointers stay inside it.
            const auto then = thirdOctaves (dump.data(), dump.data() + n, n);
            double band = 0.0;
            for (size_t j = 0; j < now.size(); ++j)
                band = std::max (band, std::abs (now[j] - then[j]));
            // Asked first because the ratio in dB has no finite value when there is no difference.
            if (d.identical())
                std::printf (" identical");
            else
                std::printf (" %8.1f %15.4f %11.2e", d.db(), band, d.largest);
        }
        std::printf ("\n");
        std::fflush (stdout);
    }
    return 0;
}
