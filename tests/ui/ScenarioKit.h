#pragma once

#include "AudioFeeder.h"
#include "Scenarios.h"

#include "processor/PluginProcessor.h"

#include <cstdio>

// What every scenario uses: printed checks and the processor fed while the scenario runs.
namespace harness
{
struct Checks
{
    int failed = 0;
    bool operator() (bool ok, const juce::String& what)
    {
        std::printf ("[ %s ] %s\n", ok ? " ok " : "FAIL", what.toRawUTF8());
        std::fflush (stdout);
        failed += ok ? 0 : 1;
        return ok;
    }
};

// The processor prepared at 48 kHz / 512 and fed from a worker thread for the scenario's lifetime.
struct Rig
{
    explicit Rig (const Options& o) : feeder ((processor.prepareToPlay (48000.0, 512), processor), o.signal) { feeder.start(); }
    ~Rig()
    {
        feeder.stop();
        std::printf ("[ measure ] audio: %ld blocks, %ld late\n", feeder.blocksProcessed(), feeder.lateBlocks());
        processor.releaseResources();
    }
    float value (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }
    void set (const char* id, float plain)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }
    KorvexAudioProcessor processor;
    AudioFeeder feeder;
};
} // namespace harness
