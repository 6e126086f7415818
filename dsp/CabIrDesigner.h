#pragma once

#include <JuceHeader.h>

#include "dsp/CabMicResponse.h"
#include "dsp/convolution/CabinetConvolution.h"
#include "dsp/convolution/ConvolutionLoader.h"

#include <array>
#include <memory>

// One slot of the designed-IR FIFO: an IR of CabMicResponse::designIr for the built-in engine `cabIndex` (0..2).
struct DesignedCabIr
{
    juce::AudioBuffer<float> ir;
    int cabIndex = 0;
};

// The built-in cabinets' IRs from the designer to their engines, on the designer, engines, last-design
// words and FIFO its owner hands in. The designer thread (the FIFO's one producer) writes a set of three
// once the previous set has been taken; the engines' loader thread (its one consumer, as the loader's
// feed) takes them and builds the engines' new states, which the audio thread only swaps in. Everything
// here runs under `lock` (the FIFO's positions stay atomic for its read side); never on the audio thread.
class CabIrDesigner : public ConvolutionLoader::Feed
{
public:
    using Engines = std::array<std::shared_ptr<CabinetConvolution>, 3>;

    CabIrDesigner (juce::CriticalSection& lock, qarnamp::CabMicResponsePtr& response, Engines& engines, qarnamp::CabMicSettings& lastSettings,
                   bool& lastStereo, bool& hasDesign, juce::AbstractFifo& fifo, std::array<DesignedCabIr, 4>& slots, ConvolutionLoader& loader);

    // Designs the three IRs for `settings`, cabinet `firstCab` (0..2) first and then the next two.
    // Immediate (prepare, the engines fresh): always, straight into the engines. Otherwise (the designer
    // thread) only when the settings or `stereo` differ from the last design and the FIFO has room for the
    // whole set, into the FIFO, waking the loader; a refused call stores nothing, so the next one tries
    // again. Nothing happens without a designer. True when a set was designed.
    bool design (const qarnamp::CabMicSettings& settings, bool stereo, int firstCab, bool immediate);

    // The loader thread: hands what the FIFO holds to the engines; an entry whose engine doesn't exist is dropped.
    void supply() override;

    // Empties the FIFO and frees the slots' storage.
    void reset();

private:
    juce::CriticalSection& lock;
    qarnamp::CabMicResponsePtr& response;
    Engines& engines;
    qarnamp::CabMicSettings& lastSettings;
    bool& lastStereo;
    bool& hasDesign;
    juce::AbstractFifo& fifo;
    std::array<DesignedCabIr, 4>& slots;
    ConvolutionLoader& loader;
};
