#pragma once

#include "dsp/RealTime.h"
#include "dsp/convolution/RealFft.h"

#include <JuceHeader.h>

#include <vector>

// Zero-latency uniformly partitioned convolution of up to two channels with a fixed IR.
// Channel c convolves with IR channel min (c, IR channels - 1). Blocks of any length are fine:
// each call transforms the partly filled current partition, so every sample comes out at once.
// An IR whose first partition is silent (the tail of a split IR) needs none of that: its output for
// a partition is known when the one before ends, so it transforms once per partition.
class PartitionedConvolver
{
public:
    // partitionSize: a power of two from 16 to 16384.
    PartitionedConvolver (const juce::AudioBuffer<float>& ir, int partitionSize, int numChannels);

    int getIrSize() const noexcept { return irSize; }
    int getPartitionSize() const noexcept { return blockSize; }
    int getNumChannels() const noexcept { return static_cast<int> (streams.size()); }

    KORVEX_AUDIO_THREAD void reset() noexcept;
    // in may equal out.
    KORVEX_AUDIO_THREAD void process (int channel, const float* in, float* out, int numSamples) noexcept;

private:
    struct Stream
    {
        std::vector<float> hRe, hIm;     // partitions * bins
        std::vector<float> fdlRe, fdlIm; // spectra of the latest input partitions: a ring, stored twice
        std::vector<float> input;        // the current partition, zero-padded to the FFT size
        std::vector<float> tailRe, tailIm; // what earlier partitions add to the current one
        std::vector<float> overlap;      // second half of the previous partition's result
        std::vector<float> ready;        // silent first partition: this partition's output
        int position = 0, current = 0;
    };

    void processChunk (Stream& s, const float* in, float* out, int count) noexcept;
    void finishPartition (Stream& s) noexcept;

    int blockSize, fftSize, bins, partitions, irSize;
    bool silentFirstPartition = false;
    RealFft fft;
    std::vector<Stream> streams;
    std::vector<float> sumRe, sumIm, time;
};
