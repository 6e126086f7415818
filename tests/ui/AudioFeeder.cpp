/*
 * Turns a signal description into a running input for the processor. parse fills a Signal from
 * text, start launches one worker thread, and run fills a block, calls processBlock and sleeps
 * until the block's deadline. stop clears the running flag and joins, and the destructor calls it,
 * so the worker does not outlive the object whose members it uses.
 */
#include "AudioFeeder.h"

#include <chrono>
#include <cmath>

bool AudioFeeder::parse (const juce::String& text, Signal& out)
{
    const auto parts = juce::StringArray::fromTokens (text, ":", "");
    if (parts.isEmpty())
        return false;
    const auto& kind = parts[0];
    if (kind == "silence" && parts.size() == 1)
    {
        out.kind = Signal::silence;
        return true;
    }
    // The fields of out are written before their range is tested, so they count only when the
    // result is true. "sine:-12:440" gives -12 dBFS at 440 Hz, while "cc:17:7" fails on its
    // channel.
    if (parts.size() != 3)
        return false;
    if (kind == "sine")
    {
        out.kind = Signal::sine;
        out.levelDbfs = parts[1].getFloatValue();
        out.frequencyHz = parts[2].getFloatValue();
        return out.frequencyHz > 0.0f;
    }
    if (kind == "cc" || kind == "note")
    {
        out.kind = kind == "cc" ? Signal::midiCc : Signal::midiNote;
        out.channel = parts[1].getIntValue();
        out.number = parts[2].getIntValue();
        return out.channel >= 1 && out.channel <= 16 && out.number >= 0 && out.number <= 127;
    }
    return false;
}

AudioFeeder::AudioFeeder (KorvexAudioProcessor& p, Signal s, double sampleRate, int blockSize)
    : processor (p), signal (s), rate (sampleRate), block (blockSize)
{
}

AudioFeeder::~AudioFeeder()
{
    stop();
}

void AudioFeeder::start()
{
    // A second start finds the flag already set and returns. Assigning a new thread over one that
    // is still joinable would end the program.
    if (running.exchange (true))
        return;
    worker = std::thread ([this] { run(); });
}

void AudioFeeder::stop()
{
    running.store (false);
    if (worker.joinable())
        worker.join();
}

void AudioFeeder::run()
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    const double gain = std::pow (10.0, signal.levelDbfs / 20.0);
    const double step = 2.0 * juce::MathConstants<double>::pi * signal.frequencyHz / rate;
    const auto period = std::chrono::duration<double> (block / rate);
    // At 48000 Hz and 512 samples this is 46 blocks, about 0.49 s. The lower limit of 1 keeps the
    // modulo below from dividing by 0 when a block lasts over half a second.
    const long blocksPerEvent = juce::jmax (1L, static_cast<long> (0.5 * rate / block));
    double phase = 0.0;
    long n = 0;
    auto deadline = std::chrono::steady_clock::now();

    while (running.load())
    {
        buffer.clear();
        midi.clear();
        if (signal.kind == Signal::sine)
            for (int i = 0; i < block; ++i)
            {
                const auto v = static_cast<float> (gain * std::sin (phase));
                // Wrapping keeps the phase small, so the sine stays accurate and continuous across
                // blocks however long it runs.
                phase = std::fmod (phase + step, 2.0 * juce::MathConstants<double>::pi);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
        else if (n % blocksPerEvent == 0 && signal.kind != Signal::silence)
        {
            const bool on = (n / blocksPerEvent) % 2 == 0;
            if (signal.kind == Signal::midiCc)
                midi.addEvent (juce::MidiMessage::controllerEvent (signal.channel, signal.number, on ? 127 : 0), 0);
            else if (on)
                midi.addEvent (juce::MidiMessage::noteOn (signal.channel, signal.number, static_cast<juce::uint8> (100)), 0);
            else
                midi.addEvent (juce::MidiMessage::noteOff (signal.channel, signal.number), 0);
        }

        processor.processBlock (buffer, midi);
        blocks.fetch_add (1, std::memory_order_relaxed);
        ++n;

        // Counted from the last deadline and not from now, so small oversleeps do not add up and a
        // slightly late block is caught up.
        deadline += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
        const auto now = std::chrono::steady_clock::now();
        if (now > deadline)
        {
            late.fetch_add (1, std::memory_order_relaxed);
            if (now - deadline > std::chrono::milliseconds (200))
                deadline = now; // a stall (a debugger, a sanitizer's pause): don't try to catch up
        }
        else
            std::this_thread::sleep_until (deadline);
    }
}
