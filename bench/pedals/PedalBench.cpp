// pedal_bench [--seconds S] [--case NAME]
// Cases: one per pedal alone (48 kHz stereo, blocks of 128, knobs at noon, drive high; BigOrse at full gain), "board-four"
// (Scream, Snarl, Hyper and Swole on the board). Prints x-real-time per case.
#include <JuceHeader.h>

#include "dsp/pedals/PedalBoard.h"

#include <cstdio>
#include <cstring>
#include <functional>

using namespace drovak::dsp;

namespace
{
// Times the pedal board with one pedal or a chain of four switched on. For each case run builds a
// fresh board, prepares and resets it, then feeds it generated blocks; the case sets the chain
// code and enabled flags, updateAll sets the knobs, and runPedalChain processes the buffer in
// place. Signal generation stays outside the clock.
constexpr double rate = 48000.0;
constexpr int block = 128;

// The callback runs before every block and inside the timed part. The cases in main use it for the
// chain code and enabled flags alone; knob settings come from updateAll.
struct Case
{
    const char* name;
    // Sets the board up (chain code, enabled flags) and runs one block's updates.
    std::function<void (PedalBoard&)> update;
};

// Enables the pedals listed and disables the rest, passing over slots without a pedal. In the
// cases below the hex digits of code are the listed indices plus one: { 0, 1, 2, 6 } goes with
// 0x7321. Change both together.
void only (PedalBoard& b, std::initializer_list<int> indices, int code)
{
    b.chainCode = code;
    for (int i = 0; i < PedalBoard::numPedals; ++i)
        if (auto* p = b.pedal (i))
            p->enabled = std::find (indices.begin(), indices.end(), i) != indices.end();
}

// Updates the disabled pedals too, so the update cost is part of every case's figure.
void updateAll (PedalBoard& b)
{
    b.scream.update (0.8f, 0.5f, 0.5f, 1.0f, false);
    b.snarl.update (0.8f, 0.5f, 0.5f, 1.0f, false);
    b.hyper.update (0.8f, 0.5f, 0.5f, 1.0f, false);
    b.chaos.update (0.8f, 0.5f, 0.5f, 0.5f, 1.0f, false);
    b.merciless.update (0.8f, 0.5f, 0.5f);
    b.odx.update (0.8f, 0.5f, 0.5f, 0.5f, false);
    b.swole.update (0.8f, 0.5f, 0.5f, 1.0f, false, false);
    b.bigOrse.update (1.0f, 0.5f, 0.5f);
}

double run (const Case& c, double seconds)
{
    auto board = std::make_unique<PedalBoard>();
    prepareAllPedals (*board, rate, block);
    resetAllPedals (*board);
    juce::AudioBuffer<float> buffer (2, block);
    juce::Random random (1);
    const auto total = static_cast<juce::int64> (seconds * rate);
    double elapsed = 0.0;
    // Runs full blocks until the total is reached, so the last one may pass it: 0.001 s asks for
    // 48 samples and processes 128.
    for (juce::int64 done = 0; done < total; done += block)
    {
        // The buffer is refilled each time because the chain overwrites it. Counting the phase
        // from done + i keeps the sine continuous across blocks.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, 0.05f * (random.nextFloat() - 0.5f) + 0.3f * std::sin (0.0108f * static_cast<float> (done + i) + ch));
        const auto start = juce::Time::getHighResolutionTicks();
        c.update (*board);
        updateAll (*board);
        runPedalChain (*board, buffer);
        elapsed += juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
    }
    return seconds / elapsed;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedNoDenormals noDenormals;
    double seconds = 10.0;
    const char* pick = nullptr;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--seconds") == 0)
            seconds = std::atof (argv[i + 1]);
        else if (std::strcmp (argv[i], "--case") == 0)
            pick = argv[i + 1];
    }
    const Case cases[] {
        { "scream", [] (auto& b) { only (b, { 0 }, 1); } },
        { "snarl", [] (auto& b) { only (b, { 1 }, 2); } },
        { "hyper", [] (auto& b) { only (b, { 2 }, 3); } },
        { "chaos", [] (auto& b) { only (b, { 3 }, 4); } },
        { "merciless", [] (auto& b) { only (b, { 4 }, 5); } },
        { "odx", [] (auto& b) { only (b, { 5 }, 6); } },
        { "swole", [] (auto& b) { only (b, { 6 }, 7); } },
        { "bigorse", [] (auto& b) { only (b, { 7 }, 8); } },
        { "board-four", [] (auto& b) { only (b, { 0, 1, 2, 6 }, 0x7321); } },
    };
    // A name that matches no case prints nothing, and the exit code is still 0.
    for (const auto& c : cases)
        if (pick == nullptr || std::strcmp (pick, c.name) == 0)
            std::printf ("%-12s %8.1f x real time\n", c.name, run (c, seconds));
    return 0;
}
