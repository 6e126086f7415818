#pragma once

#include "AudioFeeder.h"
#include "ImageCompare.h"
#include "Scenarios.h"

#include "processor/PluginProcessor.h"

#include <cstdio>
#include <vector>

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

// A transparent child over a window's area that records, in its parent's coordinates, every area the
// window's paint passes reach.
class PaintRecorder : public juce::Component
{
public:
    PaintRecorder() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override
    {
        if (recording)
            areas.push_back (g.getClipBounds() + getPosition());
    }
    std::vector<juce::Rectangle<int>> areas;
    bool recording = true;
};

// Compares an image with the golden of that name (or writes it with --write-goldens); a failed
// comparison leaves actual_NAME and diff_NAME in --out. 0 when it matched or was written.
inline int compareGolden (Checks& check, const Options& o, const juce::Image& image, const juce::String& name)
{
    if (o.writeGoldens)
        return check (ImageCompare::save (image, o.goldens.getChildFile (name)), "golden written: " + name) ? 0 : 1;
    const auto result = ImageCompare::compare (ImageCompare::load (o.goldens.getChildFile (name)), image);
    const double percent = result.total > 0 ? 100.0 * static_cast<double> (result.differing) / static_cast<double> (result.total) : 100.0;
    if (check (result.matches(), name + ": " + juce::String (result.differing) + " pixels differ (" + juce::String (percent, 3)
                                     + " %), worst channel " + juce::String (result.worstChannel) + (result.sameSize ? "" : ", size or file wrong")))
        return 0;
    ImageCompare::save (image, o.out.getChildFile ("actual_" + name));
    if (result.diff.isValid())
        ImageCompare::save (result.diff, o.out.getChildFile ("diff_" + name));
    return 1;
}
} // namespace harness
