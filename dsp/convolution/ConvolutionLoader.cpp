/*
 * Runs one background thread that services every registered engine each time the signal is posted.
 * The thread starts with the first add; each round lets the feed supply its loads, calls the wake
 * handler and then goes through the engines.
 */
#include "dsp/convolution/ConvolutionLoader.h"

#include "dsp/convolution/CabinetConvolution.h"

#include <algorithm>

class ConvolutionLoader::Worker : public juce::Thread
{
public:
    explicit Worker (ConvolutionLoader& o) : juce::Thread ("cabinet loader"), owner (o) {}

    ~Worker() override
    {
        // The exit flag is set before the post, so the woken thread sees it and returns; -1 waits
        // for that without a time limit.
        signalThreadShouldExit();
        owner.signal.post();
        stopThread (-1);
    }

    void run() override
    {
        for (;;)
        {
            owner.signal.wait();
            if (threadShouldExit())
                return;
            owner.serviceAll();
        }
    }

private:
    ConvolutionLoader& owner;
};

ConvolutionLoader::ConvolutionLoader() = default;

ConvolutionLoader::~ConvolutionLoader()
{
    jassert (engines.empty());
    worker.reset();
}

void ConvolutionLoader::add (CabinetConvolution& engine)
{
    {
        const juce::ScopedLock sl (enginesLock);
        if (std::find (engines.begin(), engines.end(), &engine) == engines.end())
            engines.push_back (&engine);
    }
    if (worker == nullptr)
    {
        worker = std::make_unique<Worker> (*this);
        worker->startThread();
    }
    signal.post(); // a load may already wait
}

void ConvolutionLoader::remove (CabinetConvolution& engine)
{
    // Blocks while a round is servicing engines, so the caller may destroy the engine afterwards.
    const juce::ScopedLock sl (enginesLock);
    engines.erase (std::remove (engines.begin(), engines.end(), &engine), engines.end());
}

void ConvolutionLoader::setFeed (Feed* newFeed)
{
    // Waits for a supply call under way, so the old feed is out of use on return.
    const juce::ScopedLock sl (feedLock);
    feed = newFeed;
}

void ConvolutionLoader::setWakeHandler (std::function<void()> handler)
{
    const juce::ScopedLock sl (enginesLock);
    wakeHandler = std::move (handler);
}

void ConvolutionLoader::serviceAll()
{
    {
        // Not under enginesLock: a feed may take its owner's lock, which is held around add and remove.
        const juce::ScopedLock fl (feedLock);
        if (feed != nullptr)
            feed->supply();
    }
    const juce::ScopedLock sl (enginesLock);
    if (wakeHandler)
        wakeHandler();
    for (auto* engine : engines)
        engine->serviceLoader();
}
