/*
 * Carries each impulse response from the loading thread to the output with no lock on the audio
 * side. A load goes into an atomic slot; serviceLoader empties the slots and keeps the newest IR,
 * and build resamples it into a State that processPiece takes up and fades in. prepare takes and
 * builds in the same way but installs the result directly; until it has run, process leaves the
 * block untouched. The IR is kept as loaded, so a later prepare can rebuild it for another rate.
 * buildLock guards that source, the spec and the building, while current, previous and the fade
 * belong to the audio thread.
 */
#include "dsp/convolution/CabinetConvolution.h"

#include <algorithm>

namespace
{
// The same resampling as juce::dsp::Convolution, so both engines sound alike.
juce::AudioBuffer<float> resampled (const juce::AudioBuffer<float>& ir, double from, double to)
{
    if (from == to)
        return ir;
    // Source samples used per output sample: from 96000 to 48000 the ratio is 2, and 1000 samples
    // become 500.
    const double ratio = from / to;
    juce::AudioBuffer<float> source (ir);
    // The false makes it read source in place, so source has to outlive the resampler.
    juce::MemoryAudioSource memory (source, false);
    juce::ResamplingAudioSource resampler (&memory, false, ir.getNumChannels());
    const int length = juce::roundToInt (std::max (1.0, ir.getNumSamples() / ratio));
    resampler.setResamplingRatio (ratio);
    resampler.prepareToPlay (length, from);
    juce::AudioBuffer<float> result (ir.getNumChannels(), length);
    resampler.getNextAudioBlock ({ &result, 0, length });
    return result;
}
} // namespace

CabinetConvolution::CabinetConvolution (ConvolutionLoader* sharedLoader) : CabinetConvolution (sharedLoader, HeadSplit {}) {}

// A head size of 0 or less turns splitting off; others round up to a power of two within 64 to
// 16384, so 1000 gives 1024 and 20000 gives 16384.
CabinetConvolution::CabinetConvolution (ConvolutionLoader* sharedLoader, HeadSplit split)
    : headSplit { split.headSize > 0 ? juce::jlimit (64, 16384, juce::nextPowerOfTwo (split.headSize)) : 0, split.fromLength },
      ownLoader (sharedLoader == nullptr ? std::make_unique<ConvolutionLoader>() : nullptr),
      loader (sharedLoader != nullptr ? sharedLoader : ownLoader.get())
{
}

CabinetConvolution::~CabinetConvolution()
{
    // remove waits for the lock the loader holds while it services engines, so after it returns
    // the loader no longer touches this object. An own loader also expects its list to be empty
    // when it goes.
    if (registered)
        loader->remove (*this);
    ownLoader.reset();
}

int CabinetConvolution::partitionSizeFor (int maximumBlockSize) noexcept
{
    // 480 gives 512, 1 gives 64 and 10000 gives 4096.
    return juce::jlimit (64, 4096, juce::nextPowerOfTwo (std::max (1, maximumBlockSize)));
}

KORVEX_AUDIO_THREAD void CabinetConvolution::loadImpulseResponse (juce::AudioBuffer<float>&& ir, double irSampleRate,
                                                                  juce::dsp::Convolution::Stereo stereo,
                                                                  juce::dsp::Convolution::Trim trim,
                                                                  juce::dsp::Convolution::Normalise normalise)
{
    jassert (trim == juce::dsp::Convolution::Trim::no && normalise == juce::dsp::Convolution::Normalise::no);
    juce::ignoreUnused (trim, normalise);
    // Starts at 1, so the first load already counts as newer than the initial sourceSequence of 0.
    const auto sequence = ++requestCounter;
    auto fill = [&] (Request& r) {
        // An empty slot holds no memory, so moving in frees nothing; a replaced one hands its IR back in `ir`.
        std::swap (r.buffer, ir);
        r.sampleRate = irSampleRate;
        r.stereo = stereo == juce::dsp::Convolution::Stereo::yes;
        r.sequence = sequence;
        // The release store publishes the fields written above to whoever takes the slot with an
        // acquire exchange.
        r.state.store (Request::ready, std::memory_order_release);
        loader->wake();
    };
    // The loader takes one slot at a time and gives it back at once, so this ends within a few rounds.
    for (;;)
    {
        for (auto& r : requests)
        {
            // Set again for each slot, since a failed exchange overwrites it with the state it
            // found.
            int expected = Request::empty;
            if (r.state.compare_exchange_strong (expected, Request::writing, std::memory_order_acquire))
                return fill (r);
        }
        // No slot was empty, so the waiting request with the lowest sequence gives way. Only the
        // loading thread writes sequence, so reading it here needs no claim on the slot.
        Request* oldest = nullptr;
        for (auto& r : requests)
            if (r.state.load (std::memory_order_acquire) == Request::ready && (oldest == nullptr || r.sequence < oldest->sequence))
                oldest = &r;
        int expected = Request::ready;
        // Fails if the loader took the slot since the scan; the next round then looks for an empty
        // one again.
        if (oldest != nullptr && oldest->state.compare_exchange_strong (expected, Request::writing, std::memory_order_acquire))
            return fill (*oldest);
    }
}

bool CabinetConvolution::takeNewestRequest()
{
    bool newer = false;
    for (auto& r : requests)
    {
        int expected = Request::ready;
        if (! r.state.compare_exchange_strong (expected, Request::taken, std::memory_order_acquire))
            continue;
        juce::AudioBuffer<float> ir (std::move (r.buffer));
        const auto sequence = r.sequence;
        const auto rate = r.sampleRate;
        const bool stereo = r.stereo;
        r.state.store (Request::empty, std::memory_order_release);
        // Slots are not in order of age. If slot 0 holds sequence 5 and slot 1 holds 2, 5 becomes
        // the source and 2 is dropped, its memory freed here rather than on the audio thread.
        if (sequence > sourceSequence)
        {
            sourceIr = std::move (ir);
            sourceRate = rate;
            sourceStereo = stereo;
            sourceSequence = sequence;
            newer = true;
        }
    }
    return newer;
}

std::shared_ptr<CabinetConvolution::State> CabinetConvolution::build() const
{
    const int channels = std::min (sourceIr.getNumChannels(), sourceStereo ? 2 : 1);
    juce::AudioBuffer<float> ir (std::max (1, channels), std::max (1, sourceIr.getNumSamples()));
    double rate = sourceRate > 0.0 ? sourceRate : spec.sampleRate;
    // With no IR a single unit sample stands in. Before the first load the rate is the processing
    // rate, so nothing is resampled, the gain is 1 and the input passes through.
    if (channels == 0 || sourceIr.getNumSamples() == 0)
    {
        ir.setSize (1, 1);
        ir.setSample (0, 0, 1.0f);
        if (sourceRate <= 0.0)
            rate = spec.sampleRate;
    }
    else
        for (int c = 0; c < channels; ++c)
            ir.copyFrom (c, 0, sourceIr, c, 0, sourceIr.getNumSamples());

    auto atRate = resampled (ir, rate, spec.sampleRate);
    // Resampling changes how many samples add up: a 96 kHz IR at 48 kHz keeps half of them, and
    // the gain of 2 restores the level.
    atRate.applyGain (static_cast<float> (rate / spec.sampleRate));
    // Two channels always, as JUCE's engine: a mono IR plays on both.
    auto state = std::make_shared<State>();
    const int partition = partitionSizeFor (static_cast<int> (spec.maximumBlockSize));
    const int length = atRate.getNumSamples(), head = headSplit.headSize;
    state->irSize = length;
    // A split needs a head longer than one partition and samples left over for the tail. With
    // partition 256, headSize 2048 and 20000 samples, the head takes samples 0 to 2047 and the
    // tail the rest.
    if (head > partition && length > head && length >= headSplit.fromLength)
    {
        // The tail keeps its place in time behind a silent head, so it transforms once per headSize samples.
        juce::AudioBuffer<float> first (atRate.getNumChannels(), head);
        for (int c = 0; c < atRate.getNumChannels(); ++c)
        {
            first.copyFrom (c, 0, atRate, c, 0, head);
            atRate.clear (c, 0, head);
        }
        state->head = std::make_unique<PartitionedConvolver> (first, partition, 2);
        state->tail = std::make_unique<PartitionedConvolver> (atRate, head, 2);
        // Sized here so that process never allocates; both channels use it in turn.
        state->tailOut.assign (spec.maximumBlockSize, 0.0f);
    }
    else
        state->head = std::make_unique<PartitionedConvolver> (atRate, partition, 2);
    return state;
}

KORVEX_AUDIO_THREAD void CabinetConvolution::State::reset() noexcept
{
    head->reset();
    if (tail != nullptr)
        tail->reset();
}

KORVEX_AUDIO_THREAD void CabinetConvolution::State::process (int channel, const float* in, float* out, int n) noexcept
{
    if (tail == nullptr)
        return head->process (channel, in, out, n);
    // The tail goes first because in and out may be the same buffer, and the head's output would
    // overwrite the input the tail still needs.
    tail->process (channel, in, tailOut.data(), n);
    head->process (channel, in, out, n);
    juce::FloatVectorOperations::add (out, tailOut.data(), n);
}

void CabinetConvolution::serviceLoader()
{
    const bool waiting = std::any_of (requests.begin(), requests.end(), [] (const Request& r) {
        return r.state.load (std::memory_order_acquire) == Request::ready;
    });
    // Busy before a request leaves its slot, so the engine never looks idle in between.
    if (waiting)
        loaderBusy.store (true);
    {
        const juce::ScopedLock sl (buildLock);
        states.collect();
        // Before prepare the IR is only stored as the source, since there is no rate to build for;
        // prepare builds it.
        if (waiting && takeNewestRequest() && prepared)
            states.offer (build());
    }
    // Cleared only after the offer, so a load shows up either as busy or as an offer.
    loaderBusy.store (false);
}

bool CabinetConvolution::isLoaderIdle() const noexcept
{
    // The checks follow a load's path from slot to loader to offer, so one that moves on meanwhile
    // is caught at a later check.
    const bool waiting = std::any_of (requests.begin(), requests.end(), [] (const Request& r) {
        return r.state.load (std::memory_order_acquire) != Request::empty;
    });
    return ! waiting && ! loaderBusy.load() && ! states.hasOffer();
}

void CabinetConvolution::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    jassert (newSpec.numChannels >= 1 && newSpec.numChannels <= 2 && newSpec.maximumBlockSize > 0);
    {
        const juce::ScopedLock sl (buildLock);
        takeNewestRequest();
        spec = newSpec;
        spec.maximumBlockSize = std::max<juce::uint32> (1, spec.maximumBlockSize);
        prepared = true;
        // Both pointers are plain members that process also reads, so no audio call may overlap
        // prepare.
        previous = nullptr;
        current = states.install (build());
    }
    const int maxBlock = static_cast<int> (spec.maximumBlockSize);
    mixBuffer.setSize (2, maxBlock);
    fadeBuffer.setSize (1, maxBlock);
    fade.reset (spec.sampleRate, 0.05);
    fade.setCurrentAndTargetValue (1.0f);

    if (! registered)
    {
        // Outside buildLock, because the loader holds its engines lock when it takes buildLock;
        // the opposite order here could deadlock.
        loader->add (*this);
        registered = true;
    }
}

KORVEX_AUDIO_THREAD void CabinetConvolution::reset() noexcept
{
    if (current != nullptr)
        current->reset();
    fade.setCurrentAndTargetValue (1.0f);
    giveBackPrevious();
}

KORVEX_AUDIO_THREAD void CabinetConvolution::giveBackPrevious() noexcept
{
    if (previous == nullptr)
        return;
    // Dropped before the hand-back, as the loader may free the state from then on.
    previous = nullptr;
    if (states.keepOnly (*current))
        loader->wake();
}

KORVEX_AUDIO_THREAD void CabinetConvolution::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& block = context.getOutputBlock();
    if (current == nullptr || block.getNumChannels() == 0)
        return;
    const auto total = block.getNumSamples();
    const auto piece = static_cast<size_t> (spec.maximumBlockSize);
    // The scratch buffers hold one maximum block, so a larger one is cut up: 1200 samples at a
    // maximum of 512 run as 512, 512 and 176.
    for (size_t start = 0; start < total; start += piece)
        processPiece (block.getSubBlock (start, std::min (piece, total - start)));
}

KORVEX_AUDIO_THREAD void CabinetConvolution::processPiece (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // A new state waits until the running fade ends, so at most two states play at once.
    if (previous == nullptr)
        if (auto* fresh = states.take())
        {
            previous = current;
            current = fresh;
            // The fade is the old state's gain, falling from 1 to 0: 2400 steps at 48 kHz.
            fade.setCurrentAndTargetValue (1.0f);
            fade.setTargetValue (0.0f);
        }

    const int n = static_cast<int> (block.getNumSamples());
    const int channels = std::min (2, static_cast<int> (block.getNumChannels()));
    if (previous != nullptr)
    {
        float* gains = fadeBuffer.getWritePointer (0);
        for (int i = 0; i < n; ++i)
            gains[i] = fade.getNextValue();
        // The old state must read every channel before the new one overwrites the block in place.
        for (int c = 0; c < channels; ++c)
        {
            float* mix = mixBuffer.getWritePointer (c);
            previous->process (c, block.getChannelPointer (static_cast<size_t> (c)), mix, n);
            juce::FloatVectorOperations::multiply (mix, gains, n);
        }
        // Turns each gain g into 1 - g for the new state, so the two add up to 1.
        juce::FloatVectorOperations::multiply (gains, -1.0f, n);
        juce::FloatVectorOperations::add (gains, 1.0f, n);
        for (int c = 0; c < channels; ++c)
        {
            float* out = block.getChannelPointer (static_cast<size_t> (c));
            current->process (c, out, out, n);
            juce::FloatVectorOperations::multiply (out, gains, n);
            juce::FloatVectorOperations::add (out, mixBuffer.getReadPointer (c), n);
        }
        // Checked once per piece; if the fade ends inside one, the old state has gain 0 for the
        // remainder.
        if (! fade.isSmoothing())
            giveBackPrevious();
    }
    else
        for (int c = 0; c < channels; ++c)
        {
            float* out = block.getChannelPointer (static_cast<size_t> (c));
            current->process (c, out, out, n);
        }

    // A state has two channels, so further ones repeat the processed first.
    for (size_t c = 2; c < block.getNumChannels(); ++c)
        block.getSingleChannelBlock (c).copyFrom (block.getSingleChannelBlock (0));
}
