/*
 * Designs the built-in cabinets' impulse responses from the microphone settings and output width.
 * A worker thread repeats the design step about every 15 ms; prepareBuiltInCabinets stops it,
 * replaces the engines, designs once itself and starts it again.
 */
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
        // stopThread also notifies the thread, which ends this wait early.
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
    // A selected user IR (choice 4) starts with cabinet 3.
    const int first = juce::jlimit (1, 3, static_cast<int> (std::lround (valueOf (coreRefs[cIrChoice]))));
    // Choices count from 1, the designer from 0: choice 2 gives 1, choice 4 is limited to 3 and
    // gives 2.
    cabIrDesigner.design (snapshot, stereo, first - 1, immediate);
}

void KorvexAudioProcessor::prepareBuiltInCabinets (double sampleRate, int engineBlockSize)
{
    // The worker must have ended before the designer is reset and the engines are replaced.
    stopCabIrWorker();
    cabIrDesigner.reset();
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
