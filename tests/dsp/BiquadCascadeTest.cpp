/*
 * Holds BiquadCascade to JUCE's IIR filters, and its combined run of two cascades to two separate
 * runs, sample for sample and without tolerance. Both tests feed a copy of one signal to each
 * side, in rounds that keep the filter states, first with noise and then with silence so that
 * decaying states reach the point where they snap to zero. The moment of snapping changes the
 * output, so the reference side has to snap at the same samples as the cascade under test.
 */
#include <gtest/gtest.h>

#include "dsp/BiquadCascade.h"

#include <algorithm>

// The cascade must play exactly what JUCE's own filters play with the same coefficients, on every
// run (mono, stereo on the widest kernel the processor has, stereo on SSE2) and every section count
// the runs split differently (in fours, then the rest); stereo snapping every 4 or 32 samples plays
// what the filters play in calls that long.
TEST (BiquadCascade, MatchesJuceFiltersSampleForSample)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    // 13 sections make three fours and one left over.
    constexpr size_t most = 13;
    const double rate = 48000.0;
    std::array<juce::dsp::IIR::Filter<float>, most> filters;
    // The five kinds of section repeat with shifted frequencies: f is 1, 2.5 and 4 for s = 0, 5
    // and 10. The last group is cut short after its high shelf, at index 12, hence the bounds
    // checks.
    for (size_t s = 0; s < most; s += 5)
    {
        const double f = 1.0 + 0.3 * static_cast<double> (s);
        filters[s].coefficients = Coefficients::makeLowShelf (rate, 90.0 * f, 0.707, 2.0f);
        if (s + 1 < most)
            filters[s + 1].coefficients = Coefficients::makePeakFilter (rate, 800.0 * f, 1.3, 0.4f);
        if (s + 2 < most)
            filters[s + 2].coefficients = Coefficients::makeHighShelf (rate, 12000.0 / f, 0.707, 8.0f);
        if (s + 3 < most)
            filters[s + 3].coefficients = Coefficients::makeHighPass (rate, 30.0 * f, 0.7);
        // Six arguments make this a second-order filter like the others, though it passes the
        // signal unchanged.
        if (s + 4 < most)
            filters[s + 4].coefficients = new Coefficients (1, 0, 0, 1, 0, 0); // the identity, second order
    }

    enum Run { mono, stereo, stereoPortable, stereoSnapping4, stereoSnapping32 };
    for (const Run run : { mono, stereo, stereoPortable, stereoSnapping4, stereoSnapping32 })
        for (const size_t count : { 1, 2, 3, 5, 6, 13 })
            for (const int block : { 1, 2, 3, 7, 32, 33, 128, 500 })
            {
                SCOPED_TRACE (std::to_string (block) + " frames, " + std::to_string (count) + " sections, run " + std::to_string (run));
                // 0 stands for the runs that snap only at the end of a call.
                const int snapEvery = run == stereoSnapping4 ? 4 : run == stereoSnapping32 ? 32 : 0;
                // The reference filters share the coefficients but keep states of their own, one
                // set per channel. They and the cascade are new for each combination, so nothing
                // carries over from the previous one.
                std::array<std::array<juce::dsp::IIR::Filter<float>, most>, 2> reference;
                for (auto& channel : reference)
                    for (size_t s = 0; s < count; ++s)
                        channel[s].coefficients = filters[s].coefficients;
                BiquadCascade<most> cascade;

                juce::Random random (block);
                juce::AudioBuffer<float> ours (2, block), theirs (2, block);
                // 30 rounds of noise, then 50 of silence. The states live through all of them, so
                // errors at block boundaries show as well.
                for (int round = 0; round < 80; ++round)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < block; ++i)
                            ours.setSample (ch, i, round < 30 ? random.nextFloat() - 0.5f : 0.0f); // then silence: states snap
                    theirs.makeCopyOf (ours);
                    const int channels = run == mono ? 1 : 2;
                    for (int ch = 0; ch < channels; ++ch)
                        for (int start = 0; start < block; start += snapEvery > 0 ? snapEvery : block)
                        {
                            // The audio block keeps a pointer to this array rather than a copy, so
                            // the array must outlive it.
                            float* data[] { theirs.getWritePointer (ch) + start };
                            const int k = snapEvery > 0 ? std::min (snapEvery, block - start) : block;
                            juce::dsp::AudioBlock<float> audio (data, 1, static_cast<size_t> (k));
                            for (size_t s = 0; s < count; ++s)
                                reference[static_cast<size_t> (ch)][s].process (juce::dsp::ProcessContextReplacing<float> (audio));
                        }
                    if (run == stereo || snapEvery > 0)
                        cascade.processStereo (filters.data(), count, ours.getWritePointer (0), ours.getWritePointer (1), block, snapEvery);
                    else if (run == stereoPortable)
                        cascade.processStereoPortable (filters.data(), count, ours.getWritePointer (0), ours.getWritePointer (1), block);
                    else
                        cascade.processMono (filters.data(), count, 0, ours.getWritePointer (0), block);
                    // A mono run leaves the right channel unprocessed on both sides, so only the
                    // left is compared.
                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < block; ++i)
                            ASSERT_EQ (ours.getSample (ch, i), theirs.getSample (ch, i)) << round << " " << ch << " " << i;
                }
            }
}

// Two cascades in one run play what they play one after the other: the first's states snapping
// every snapEvery samples, the second's only at the end of each call, whichever passes the sections
// of both share.
TEST (BiquadCascade, RunThenMatchesTwoRuns)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const double rate = 48000.0;
    std::array<juce::dsp::IIR::Filter<float>, 13> first;
    std::array<juce::dsp::IIR::Filter<float>, 6> second;
    // The peaks climb from 60 Hz by a factor of 1.5 to about 7.8 kHz at s = 12, alternately
    // boosting and cutting.
    for (size_t s = 0; s < first.size(); ++s)
        first[s].coefficients = Coefficients::makePeakFilter (rate, 60.0 * std::pow (1.5, static_cast<double> (s)), 0.9, s % 2 == 0 ? 2.0f : 0.5f);
    // The shelves fall on odd s only, so their frequency, 2000 * s, never becomes zero.
    for (size_t s = 0; s < second.size(); ++s)
        second[s].coefficients = s % 2 == 0 ? Coefficients::makeHighPass (rate, 40.0 * static_cast<double> (s + 1), 0.7)
                                            : Coefficients::makeHighShelf (rate, 2000.0 * static_cast<double> (s), 0.707, 3.0f);

    struct Case { size_t count, nextCount; int snapEvery; };
    // The counts move the border between the cascades relative to groups of four: 3 + 2 puts it
    // inside the first four, 4 + 4 exactly between two. With 0 the first cascade, too, snaps only
    // at the end of a call.
    for (const Case c : { Case { 13, 6, 32 }, Case { 13, 6, 4 }, Case { 3, 2, 32 }, Case { 1, 6, 4 }, Case { 5, 1, 32 }, Case { 4, 4, 0 } })
        for (const int block : { 1, 3, 7, 32, 33, 128, 500 })
        {
            SCOPED_TRACE (std::to_string (block) + " frames, " + std::to_string (c.count) + " + " + std::to_string (c.nextCount)
                          + " sections, snapping every " + std::to_string (c.snapEvery));
            // Each side needs both cascades, and they outlive the rounds because their states must
            // carry on from block to block.
            BiquadCascade<13> ours, reference;
            BiquadCascade<6> oursNext, referenceNext;
            juce::Random random (block);
            juce::AudioBuffer<float> a (2, block), b (2, block);
            for (int round = 0; round < 80; ++round)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        a.setSample (ch, i, round < 30 ? random.nextFloat() - 0.5f : 0.0f); // then silence: states snap
                b.makeCopyOf (a);
                ours.processStereoThen (first.data(), c.count, c.snapEvery, oursNext, second.data(), c.nextCount, a.getWritePointer (0),
                                        a.getWritePointer (1), block);
                // The second cascade filters what the first has left in b, so these two calls
                // can't change places. The second call names no snapping interval and so snaps
                // only at its end, as oursNext must within the combined run.
                reference.processStereo (first.data(), c.count, b.getWritePointer (0), b.getWritePointer (1), block, c.snapEvery);
                referenceNext.processStereo (second.data(), c.nextCount, b.getWritePointer (0), b.getWritePointer (1), block);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << round << " " << ch << " " << i;
            }
        }
}
