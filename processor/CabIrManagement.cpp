#include "processor/PluginProcessor.h"

KorvexAudioProcessor::CabIrWorker::CabIrWorker (KorvexAudioProcessor& owner)
    : juce::Thread ("cab IR designer"), processor (owner)
{
}

KorvexAudioProcessor::CabIrWorker::~CabIrWorker() { stopThread (-1); }

void KorvexAudioProcessor::CabIrWorker::run()
{
    while (! threadShouldExit())
    {
        processor.updateCabIrs (false);
        wait (15);
    }
}

void KorvexAudioProcessor::stopCabIrWorker()
{
    if (cabIrWorker != nullptr)
        cabIrWorker->stopThread (-1);
}

void KorvexAudioProcessor::updateCabIrs (bool immediate)
{
    const auto snapshot = cabMicSnapshot();
    const bool stereo = stereoOutput.load();

    const juce::ScopedLock sl (cabIrLock);
    if (cabMicResponse == nullptr)
        return;

    if (! immediate)
    {
        if (hasCabIrDesign && snapshot == lastCabMicSettings && stereo == lastStereoOutput)
            return;
        // The audio thread hasn't taken the previous set yet: try again on the next wake-up.
        if (cabIrFifo.getFreeSpace() < 3)
            return;
    }

    lastCabMicSettings = snapshot;
    lastStereoOutput = stereo;
    hasCabIrDesign = true;

    const int first = juce::jlimit (1, 3, static_cast<int> (std::lround (valueOf (coreRefs[cIrChoice]))));
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    if (! immediate)
        cabIrFifo.prepareToWrite (3, start1, size1, start2, size2);

    for (int i = 0; i < 3; ++i)
    {
        const int cab = (first - 1 + i) % 3;
        auto ir = cabMicResponse->designIr (cab, snapshot, stereo);
        if (immediate)
        {
            if (auto& engine = builtInCabEngines[static_cast<size_t> (cab)])
                engine->loadImpulseResponse (std::move (ir), qarnamp::CabMicResponse::irSampleRate,
                                             juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no,
                                             juce::dsp::Convolution::Normalise::no);
            continue;
        }
        const int slot = i < size1 ? start1 + i : start2 + (i - size1);
        auto& entry = designedCabIrs[static_cast<size_t> (slot)];
        entry.ir = std::move (ir);
        entry.cabIndex = cab;
    }

    if (! immediate)
        cabIrFifo.finishedWrite (3);
}

KORVEX_AUDIO_THREAD void KorvexAudioProcessor::popDesignedCabIrs()
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    cabIrFifo.prepareToRead (3, start1, size1, start2, size2);
    const int taken = size1 + size2;
    for (int i = 0; i < taken; ++i)
    {
        auto& entry = designedCabIrs[static_cast<size_t> (i < size1 ? start1 + i : start2 + (i - size1))];
        // The design moves into the engine's loader: nothing is copied or allocated here.
        if (auto& engine = builtInCabEngines[static_cast<size_t> (juce::jlimit (0, 2, entry.cabIndex))])
            engine->loadImpulseResponse (std::move (entry.ir), qarnamp::CabMicResponse::irSampleRate,
                                         juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no,
                                         juce::dsp::Convolution::Normalise::no);
    }
    if (taken > 0)
        cabIrFifo.finishedRead (taken);
}

void KorvexAudioProcessor::resetCabIrFifo()
{
    cabIrFifo.reset();
    for (auto& entry : designedCabIrs)
        if (entry.ir.getNumChannels() > 0 || entry.ir.getNumSamples() > 0)
            entry.ir = juce::AudioBuffer<float>();
}

void KorvexAudioProcessor::prepareBuiltInCabinets (double sampleRate, int engineBlockSize)
{
    stopCabIrWorker();
    resetCabIrFifo();
    {
        const juce::ScopedLock sl (cabIrLock);
        if (cabMicResponse == nullptr)
            cabMicResponse = std::make_unique<qarnamp::CabMicResponse>();
        for (auto& engine : builtInCabEngines)
            engine = std::make_shared<CabinetConvolution> (&cabinetLoader);
        stereoOutput.store (getTotalNumOutputChannels() > 1);
        updateCabIrs (true);
        // Prepare runs the queued loads at once, so the designed IRs play from the first block.
        const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (engineBlockSize), 2 };
        for (auto& engine : builtInCabEngines)
            engine->prepare (spec);
    }
    if (cabIrWorker == nullptr)
        cabIrWorker = std::make_unique<CabIrWorker> (*this);
    cabIrWorker->startThread();
}
