#pragma once

#include "dsp/RealTime.h"
#include "dsp/WakeSignal.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <vector>

class CabinetConvolution;

// One thread that builds the new states of a group of convolution engines and frees the ones they
// give back. It sleeps until woken: a load wakes it, the audio thread wakes it without a lock when an
// engine gives a state back, and nothing wakes it while the engines are idle.
class ConvolutionLoader
{
public:
    // Hands the engines new IRs from the loader's own thread (a designer's FIFO, say), so no other
    // thread relays them: run at every wake-up, before the engines build.
    class Feed
    {
    public:
        virtual ~Feed() = default;
        virtual void supply() = 0;
    };

    ConvolutionLoader();
    ~ConvolutionLoader(); // every engine must be removed first

    ConvolutionLoader (const ConvolutionLoader&) = delete;
    ConvolutionLoader& operator= (const ConvolutionLoader&) = delete;

    // Not the audio thread. The thread starts with the first engine.
    void add (CabinetConvolution& engine);
    // Not the audio thread; returns once the thread no longer touches the engine.
    void remove (CabinetConvolution& engine);

    // Not the audio thread; returns once the thread no longer runs the previous feed. The feed must
    // outlive its registration (set nullptr before it goes).
    void setFeed (Feed* newFeed);

    KORVEX_AUDIO_THREAD void wake() noexcept { signal.post(); }

    // Runs on the loader thread after every wake-up (the owner's errand for the audio thread); an
    // empty one clears it, and returns once the thread no longer runs the old one.
    void setWakeHandler (std::function<void()> handler);

private:
    class Worker;
    void serviceAll();

    juce::CriticalSection feedLock;    // the worker and setFeed, taken before any lock the feed takes
    Feed* feed = nullptr;
    juce::CriticalSection enginesLock; // the worker and add/remove, never the audio thread
    std::vector<CabinetConvolution*> engines;
    std::function<void()> wakeHandler;
    WakeSignal signal;
    std::unique_ptr<Worker> worker;
};
