#pragma once

#include "dsp/RealTime.h"
#include "dsp/ReturningHandOver.h"
#include "dsp/convolution/ConvolutionLoader.h"
#include "dsp/convolution/PartitionedConvolver.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Zero-latency convolution with the cabinet and user IRs, a stand-in for the part of juce::dsp::Convolution
// the processor uses, with the same output: the IR is resampled to the processing rate with JUCE's
// resampler and scaled by IR rate / processing rate, and a new IR cross-fades in over 50 ms.
// loadImpulseResponse and process may run on the audio thread; prepare and the destructor may not.
// A loader thread builds new states and offers them through a ReturningHandOver; the audio thread takes
// the newest and gives the one it replaced back when the cross-fade ends, waking the loader to free it.
class CabinetConvolution
{
public:
    // A long IR (at the processing rate) splits into a head on partitions of the block size and a
    // tail on partitions of headSize samples, as JUCE's non-uniform engine does: the same output
    // for far fewer spectrum products per sample. headSize 0 never splits.
    struct HeadSplit
    {
        int headSize = 0;
        int fromLength = 0; // IRs at least this long split
    };

    // Engines of one owner share its loader, which must outlive them; without one the engine runs its own.
    explicit CabinetConvolution (ConvolutionLoader* sharedLoader = nullptr);
    CabinetConvolution (ConvolutionLoader* sharedLoader, HeadSplit split);
    ~CabinetConvolution();

    CabinetConvolution (const CabinetConvolution&) = delete;
    CabinetConvolution& operator= (const CabinetConvolution&) = delete;

    // The buffer moves into a hand-over slot; the latest request wins. If every slot is still
    // waiting for the loader, the oldest waiting IR is handed back in `ir` (so nothing is freed here).
    // One thread at a time loads (the audio thread, or a message side that serialises its calls).
    // Only Trim::no and Normalise::no are supported.
    KORVEX_AUDIO_THREAD void loadImpulseResponse (juce::AudioBuffer<float>&& ir, double irSampleRate,
                                                  juce::dsp::Convolution::Stereo stereo,
                                                  juce::dsp::Convolution::Trim trim,
                                                  juce::dsp::Convolution::Normalise normalise);

    // Builds the engine for the latest IR at once, so it plays from the first block.
    void prepare (const juce::dsp::ProcessSpec& spec);
    KORVEX_AUDIO_THREAD void reset() noexcept;
    KORVEX_AUDIO_THREAD void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    int getLatency() const noexcept { return 0; }
    KORVEX_AUDIO_THREAD int getCurrentIRSize() const noexcept { return current != nullptr ? current->irSize : 0; }
    // For tests: true when the playing IR runs as a head and a tail.
    bool isSplit() const noexcept { return current != nullptr && current->tail != nullptr; }

    // For tests: true once no load is waiting in a slot, in the loader or for the audio thread.
    bool isLoaderIdle() const noexcept;
    // For tests: idle, no cross-fade under way, and the loader has freed every state given back.
    bool isSettled() const noexcept { return isLoaderIdle() && states.isSettled(); }

    // Partition size used for a maximum block: a power of two from 64 to 4096.
    static int partitionSizeFor (int maximumBlockSize) noexcept;

    // Loader thread: frees the states given back, takes the newest waiting IR and builds its state.
    void serviceLoader();

private:
    struct Request
    {
        enum State : int { empty, writing, ready, taken };
        std::atomic<int> state { empty };
        juce::AudioBuffer<float> buffer;
        double sampleRate = 0.0;
        bool stereo = true;
        std::uint64_t sequence = 0;
    };

    // One IR as it plays: a single convolver, or a head and a tail that adds in.
    struct State
    {
        std::unique_ptr<PartitionedConvolver> head, tail;
        std::vector<float> tailOut; // a piece of the tail's output
        int irSize = 0;
        std::uint64_t generation = 0;
        KORVEX_AUDIO_THREAD void reset() noexcept;
        // n is at most the maximum block.
        KORVEX_AUDIO_THREAD void process (int channel, const float* in, float* out, int n) noexcept;
    };

    bool takeNewestRequest(); // under buildLock
    std::shared_ptr<State> build() const; // under buildLock
    KORVEX_AUDIO_THREAD void giveBackPrevious() noexcept;
    KORVEX_AUDIO_THREAD void processPiece (const juce::dsp::AudioBlock<float>& block) noexcept;

    std::array<Request, 4> requests;
    std::uint64_t requestCounter = 0;     // the loading thread's (single producer)
    const HeadSplit headSplit;

    juce::CriticalSection buildLock;      // loader and prepare only, never the audio thread
    juce::AudioBuffer<float> sourceIr;    // latest IR as loaded, at sourceRate
    double sourceRate = 0.0;
    bool sourceStereo = true;
    std::uint64_t sourceSequence = 0;
    juce::dsp::ProcessSpec spec { 0.0, 0, 0 };
    bool prepared = false;
    std::atomic<bool> loaderBusy { false };

    ReturningHandOver<State> states; // offered under buildLock

    // Audio thread's own: the states it took, owned by `states`; `previous` fades out.
    State* current = nullptr;
    State* previous = nullptr;
    juce::LinearSmoothedValue<float> fade;
    juce::AudioBuffer<float> mixBuffer, fadeBuffer;

    std::unique_ptr<ConvolutionLoader> ownLoader;
    ConvolutionLoader* loader = nullptr;
    bool registered = false;
};
