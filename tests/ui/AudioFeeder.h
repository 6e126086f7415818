#pragma once

#include "processor/PluginProcessor.h"

#include <atomic>
#include <thread>

// Feeds a prepared processor from a worker thread at real-time pace: a sine at a level and frequency,
// silence, or silence with a MIDI controller or note every half second.
class AudioFeeder
{
public:
    struct Signal
    {
        enum Kind { silence, sine, midiCc, midiNote } kind = sine;
        float levelDbfs = -12.0f, frequencyHz = 440.0f;
        int channel = 1, number = 7; // MIDI channel 1..16, controller or note number
    };

    // "silence", "sine:DBFS:HZ", "cc:CHANNEL:NUMBER", "note:CHANNEL:NUMBER"; false for bad text.
    static bool parse (const juce::String& text, Signal& out);

    AudioFeeder (KorvexAudioProcessor&, Signal, double sampleRate = 48000.0, int blockSize = 512);
    ~AudioFeeder();

    void start();
    void stop();
    long blocksProcessed() const noexcept { return blocks.load (std::memory_order_relaxed); }
    // Blocks that finished after their real-time deadline.
    long lateBlocks() const noexcept { return late.load (std::memory_order_relaxed); }

private:
    void run();

    KorvexAudioProcessor& processor;
    const Signal signal;
    const double rate;
    const int block;
    std::atomic<bool> running { false };
    std::atomic<long> blocks { 0 }, late { 0 };
    std::thread worker;
};
