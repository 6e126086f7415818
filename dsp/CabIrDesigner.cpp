/*
 * Builds the built-in cabinets' impulse responses in sets of three and carries each to its engine.
 * An immediate design loads the engines directly; otherwise the set waits in a small ring of slots
 * until supply() moves it on. The entry points share one lock, held for their whole body, so
 * slots, FIFO positions and last-design words change together.
 */
#include "dsp/CabIrDesigner.h"

namespace
{
// Neither trimmed nor normalised: the level already carries the mic gains and the blend, and
// normalising would undo them.
void load (CabinetConvolution& engine, juce::AudioBuffer<float>&& ir)
{
    engine.loadImpulseResponse (std::move (ir), qarnamp::CabMicResponse::irSampleRate, juce::dsp::Convolution::Stereo::yes,
                                juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
}
} // namespace

CabIrDesigner::CabIrDesigner (juce::CriticalSection& l, qarnamp::CabMicResponsePtr& r, Engines& e, qarnamp::CabMicSettings& s,
                              bool& stereo, bool& designed, juce::AbstractFifo& f, std::array<DesignedCabIr, 4>& sl, ConvolutionLoader& ld)
    : lock (l), response (r), engines (e), lastSettings (s), lastStereo (stereo), hasDesign (designed), fifo (f), slots (sl), loader (ld)
{
}

bool CabIrDesigner::design (const qarnamp::CabMicSettings& settings, bool stereo, int firstCab, bool immediate)
{
    const juce::ScopedLock sl (lock);
    if (response == nullptr)
        return false;
    if (! immediate)
    {
        if (hasDesign && settings == lastSettings && stereo == lastStereo)
            return false;
        // The loader hasn't taken the previous set yet: try again on the next call.
        if (fifo.getFreeSpace() < 3)
            return false;
    }

    // An immediate design records its settings too, so a queued call with the same ones is refused
    // afterwards.
    lastSettings = settings;
    lastStereo = stereo;
    hasDesign = true;

    const int first = juce::jlimit (0, 2, firstCab);
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    if (! immediate)
        fifo.prepareToWrite (3, start1, size1, start2, size2);
    for (int i = 0; i < 3; ++i)
    {
        // firstCab 2 gives the order 2, 0, 1.
        const int cab = (first + i) % 3;
        auto ir = response->designIr (cab, settings, stereo);
        if (immediate)
        {
            if (auto& engine = engines[static_cast<size_t> (cab)])
                load (*engine, std::move (ir));
            continue;
        }
        // The free region may wrap: with start1 = 3, size1 = 1 and start2 = 0, the entries go to
        // slots 3, 0 and 1.
        auto& entry = slots[static_cast<size_t> (i < size1 ? start1 + i : start2 + (i - size1))];
        entry.ir = std::move (ir);
        entry.cabIndex = cab;
    }
    if (! immediate)
    {
        // Publishes the three entries in one step, after all slots are filled.
        fifo.finishedWrite (3);
        loader.wake();
    }
    return true;
}

void CabIrDesigner::supply()
{
    const juce::ScopedLock sl (lock);
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead (3, start1, size1, start2, size2);
    const int taken = size1 + size2;
    for (int i = 0; i < taken; ++i)
    {
        auto& entry = slots[static_cast<size_t> (i < size1 ? start1 + i : start2 + (i - size1))];
        // The design moves into the engine's loader; a dropped one is freed here, off the audio thread.
        if (auto& engine = engines[static_cast<size_t> (juce::jlimit (0, 2, entry.cabIndex))])
            load (*engine, std::move (entry.ir));
        entry.ir = juce::AudioBuffer<float>();
    }
    if (taken > 0)
        fifo.finishedRead (taken);
}

// Leaves the last-design words alone: while hasDesign stays set, a queued design() with unchanged
// settings is still refused.
void CabIrDesigner::reset()
{
    const juce::ScopedLock sl (lock);
    fifo.reset();
    for (auto& entry : slots)
        if (entry.ir.getNumChannels() > 0 || entry.ir.getNumSamples() > 0)
            entry.ir = juce::AudioBuffer<float>();
}
