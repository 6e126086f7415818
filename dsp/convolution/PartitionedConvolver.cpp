/*
 * Convolves streams with a fixed impulse response by cutting it into equal partitions and
 * multiplying spectra. The constructor transforms those partitions once and sizes the buffers;
 * process cuts its input at partition ends and hands the pieces to processChunk, which calls
 * finishPartition as soon as a partition is full. That step gathers what older input adds to the
 * next partition, so a chunk needs only the product with the first IR partition. Streams keep
 * their own history, but sumRe, sumIm, time and the FFT are shared, so two channels of one object
 * must not run at once.
 */
#include "dsp/convolution/PartitionedConvolver.h"

#include "dsp/convolution/SpectrumKernels.h"

#include <algorithm>
#include <cstring>

// The partition count rounds up and is at least one: 1000 samples in partitions of 256 give (1000
// + 255) / 256 = 4.
PartitionedConvolver::PartitionedConvolver (const juce::AudioBuffer<float>& ir, int partitionSize, int numChannels)
    : blockSize (partitionSize),
      fftSize (2 * partitionSize),
      bins (partitionSize),
      partitions (std::max (1, (ir.getNumSamples() + partitionSize - 1) / partitionSize)),
      irSize (ir.getNumSamples()),
      fft (2 * partitionSize)
{
    jassert (juce::isPowerOfTwo (partitionSize) && partitionSize >= 16 && partitionSize <= 16384);
    const auto binCount = static_cast<size_t> (bins);
    const auto spectra = static_cast<size_t> (partitions) * binCount;
    sumRe.assign (binCount, 0.0f);
    sumIm.assign (binCount, 0.0f);
    time.assign (static_cast<size_t> (fftSize), 0.0f);

    // Undoes the transforms' gain: inverse (forward (x) * forward (h)) == 4 n (x * h).
    const float scale = 1.0f / (4.0f * static_cast<float> (fftSize));
    // Needs a second partition to work with, so a single one rules it out. The test is for exact
    // zeros in every IR channel, because the silent path skips the first partition's product
    // altogether.
    silentFirstPartition = partitions > 1;
    for (int c = 0; c < ir.getNumChannels(); ++c)
        for (int i = 0; i < std::min (blockSize, irSize); ++i)
            silentFirstPartition = silentFirstPartition && ir.getSample (c, i) == 0.0f;
    streams.resize (static_cast<size_t> (std::max (1, numChannels)));
    for (size_t c = 0; c < streams.size(); ++c)
    {
        auto& s = streams[c];
        s.hRe.assign (spectra, 0.0f);
        s.hIm.assign (spectra, 0.0f);
        s.fdlRe.assign (2 * spectra, 0.0f);
        s.fdlIm.assign (2 * spectra, 0.0f);
        s.input.assign (static_cast<size_t> (fftSize), 0.0f);
        s.tailRe.assign (binCount, 0.0f);
        s.tailIm.assign (binCount, 0.0f);
        s.overlap.assign (static_cast<size_t> (blockSize), 0.0f);
        s.ready.assign (silentFirstPartition ? static_cast<size_t> (blockSize) : 0, 0.0f);
        // An IR without channels leaves the filter spectra at zero, so the stream is silent; the
        // index below would be -1.
        if (ir.getNumChannels() == 0)
            continue;
        const float* h = ir.getReadPointer (std::min (static_cast<int> (c), ir.getNumChannels() - 1));
        for (int p = 0; p < partitions; ++p)
        {
            // Wipes the previous partition, so a short last one ends in zeros. The upper half
            // stays zero, which keeps products from wrapping round.
            std::fill (time.begin(), time.end(), 0.0f);
            const int start = p * blockSize;
            const int count = std::min (blockSize, irSize - start);
            if (count > 0)
                std::copy (h + start, h + start + count, time.begin());
            float* re = s.hRe.data() + static_cast<size_t> (p) * binCount;
            float* im = s.hIm.data() + static_cast<size_t> (p) * binCount;
            fft.forward (time.data(), re, im);
            for (int k = 0; k < bins; ++k)
            {
                re[k] *= scale;
                im[k] *= scale;
            }
        }
    }
    std::fill (time.begin(), time.end(), 0.0f);
}

// Clears the signal history and keeps the filter spectra. The shared scratch buffers can stay,
// since they are overwritten before they are read.
KORVEX_AUDIO_THREAD void PartitionedConvolver::reset() noexcept
{
    for (auto& s : streams)
    {
        std::fill (s.fdlRe.begin(), s.fdlRe.end(), 0.0f);
        std::fill (s.fdlIm.begin(), s.fdlIm.end(), 0.0f);
        std::fill (s.input.begin(), s.input.end(), 0.0f);
        std::fill (s.tailRe.begin(), s.tailRe.end(), 0.0f);
        std::fill (s.tailIm.begin(), s.tailIm.end(), 0.0f);
        std::fill (s.overlap.begin(), s.overlap.end(), 0.0f);
        std::fill (s.ready.begin(), s.ready.end(), 0.0f);
        s.position = 0;
        s.current = 0;
    }
}

KORVEX_AUDIO_THREAD void PartitionedConvolver::process (int channel, const float* in, float* out, int numSamples) noexcept
{
    auto& s = streams[static_cast<size_t> (std::clamp (channel, 0, getNumChannels() - 1))];
    while (numSamples > 0)
    {
        // Stops at the partition end: with blockSize 64 and position 48, 100 samples go in chunks
        // of 16, 64 and 20.
        const int count = std::min (numSamples, blockSize - s.position);
        processChunk (s, in, out, count);
        in += count;
        out += count;
        numSamples -= count;
    }
}

KORVEX_AUDIO_THREAD void PartitionedConvolver::processChunk (Stream& s, const float* in, float* out, int count) noexcept
{
    // The input is saved before out is written, which is what lets the two be the same buffer.
    std::memcpy (s.input.data() + s.position, in, sizeof (float) * static_cast<size_t> (count));
    if (silentFirstPartition)
    {
        std::memcpy (out, s.ready.data() + s.position, sizeof (float) * static_cast<size_t> (count));
        s.position += count;
        if (s.position == blockSize)
            finishPartition (s);
        return;
    }

    // The unfinished partition is transformed again on each chunk into the same slot. Its copy
    // further on is not needed until finishPartition, because the tail already holds the products
    // of the older slots.
    const auto offset = static_cast<size_t> (s.current) * static_cast<size_t> (bins);
    float* xRe = s.fdlRe.data() + offset;
    float* xIm = s.fdlIm.data() + offset;
    fft.forward (s.input.data(), xRe, xIm);
    std::memcpy (sumRe.data(), s.tailRe.data(), sizeof (float) * static_cast<size_t> (bins));
    std::memcpy (sumIm.data(), s.tailIm.data(), sizeof (float) * static_cast<size_t> (bins));
    RealFft::multiplyAdd (sumRe.data(), sumIm.data(), xRe, xIm, s.hRe.data(), s.hIm.data(), bins);
    fft.inverse (sumRe.data(), sumIm.data(), time.data());

    const float* result = time.data() + s.position;
    const float* carried = s.overlap.data() + s.position;
    // Samples before position were put out by earlier chunks; later input cannot change them, so
    // only the new range is written.
    for (int i = 0; i < count; ++i)
        out[i] = result[i] + carried[i];

    s.position += count;
    if (s.position == blockSize)
        finishPartition (s);
}

KORVEX_AUDIO_THREAD void PartitionedConvolver::finishPartition (Stream& s) noexcept
{
    const auto binCount = static_cast<size_t> (bins);
    // The silent path transforms its input only here. The other path relies on processChunk having
    // just left the full partition's result in time, whose second half belongs to the next
    // partition.
    if (silentFirstPartition)
        fft.forward (s.input.data(), s.fdlRe.data() + static_cast<size_t> (s.current) * binCount,
                     s.fdlIm.data() + static_cast<size_t> (s.current) * binCount);
    else
        std::memcpy (s.overlap.data(), time.data() + blockSize, sizeof (float) * static_cast<size_t> (blockSize));
    std::fill (s.input.begin(), s.input.begin() + blockSize, 0.0f);
    s.position = 0;
    if (partitions == 1)
        return;

    // The ring runs downwards and every slot has a copy `partitions` further on, so the spectra of
    // partitions 1, 2, ... back are contiguous from the slot after the new one.
    const auto spectra = static_cast<size_t> (partitions) * binCount;
    const auto finished = static_cast<size_t> (s.current) * binCount;
    std::memcpy (s.fdlRe.data() + finished + spectra, s.fdlRe.data() + finished, sizeof (float) * binCount);
    std::memcpy (s.fdlIm.data() + finished + spectra, s.fdlIm.data() + finished, sizeof (float) * binCount);
    // With 4 partitions and slot 2 finished, current becomes 1 and the tail reads slots 2, 3 and
    // 4, where 4 is the copy of slot 0: newest first, matching IR partitions 1, 2 and 3.
    s.current = s.current == 0 ? partitions - 1 : s.current - 1;

    const auto older = static_cast<size_t> (s.current + 1) * binCount;
    multiplySpectraSum (s.tailRe.data(), s.tailIm.data(), s.fdlRe.data() + older, s.fdlIm.data() + older,
                        s.hRe.data() + binCount, s.hIm.data() + binCount, partitions - 1, bins);

    if (silentFirstPartition)
    {
        // The whole of the next partition's output: the tail now, and what the last one left over.
        fft.inverse (s.tailRe.data(), s.tailIm.data(), time.data());
        // The old overlap must be added before the same element is replaced by the new one.
        for (int i = 0; i < blockSize; ++i)
        {
            s.ready[static_cast<size_t> (i)] = s.overlap[static_cast<size_t> (i)] + time[static_cast<size_t> (i)];
            s.overlap[static_cast<size_t> (i)] = time[static_cast<size_t> (blockSize + i)];
        }
    }
}
