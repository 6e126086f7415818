#include <gtest/gtest.h>

#include "dsp/BiquadCascade.h"

// The cascade must play exactly what JUCE's own filters play with the same coefficients.
TEST (BiquadCascade, MatchesJuceFiltersSampleForSample)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const double rate = 48000.0;
    std::array<juce::dsp::IIR::Filter<float>, 5> filters;
    filters[0].coefficients = Coefficients::makeLowShelf (rate, 90.0, 0.707, 2.0f);
    filters[1].coefficients = Coefficients::makePeakFilter (rate, 800.0, 1.3, 0.4f);
    filters[2].coefficients = Coefficients::makeHighShelf (rate, 12000.0, 0.707, 8.0f);
    filters[3].coefficients = Coefficients::makeHighPass (rate, 30.0, 0.7);
    filters[4].coefficients = new Coefficients (1, 0, 0, 1, 0, 0); // the identity, second order

    for (const bool stereo : { false, true })
        for (const int block : { 1, 7, 32, 33, 128, 500 })
        {
            SCOPED_TRACE (std::to_string (block) + (stereo ? " stereo" : " mono"));
            std::array<std::array<juce::dsp::IIR::Filter<float>, 5>, 2> reference;
            for (auto& channel : reference)
                for (size_t s = 0; s < 5; ++s)
                    channel[s].coefficients = filters[s].coefficients;
            BiquadCascade<5> cascade;

            juce::Random random (block);
            juce::AudioBuffer<float> ours (2, block), theirs (2, block);
            for (int round = 0; round < 40; ++round)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        ours.setSample (ch, i, round < 30 ? random.nextFloat() - 0.5f : 0.0f); // then silence: states snap
                theirs.makeCopyOf (ours);
                const int channels = stereo ? 2 : 1;
                for (int ch = 0; ch < channels; ++ch)
                {
                    float* data[] { theirs.getWritePointer (ch) };
                    juce::dsp::AudioBlock<float> audio (data, 1, static_cast<size_t> (block));
                    for (auto& f : reference[static_cast<size_t> (ch)])
                        f.process (juce::dsp::ProcessContextReplacing<float> (audio));
                }
                if (stereo)
                    cascade.processStereo (filters.data(), 5, ours.getWritePointer (0), ours.getWritePointer (1), block);
                else
                    cascade.processMono (filters.data(), 5, 0, ours.getWritePointer (0), block);
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < block; ++i)
                        ASSERT_EQ (ours.getSample (ch, i), theirs.getSample (ch, i)) << round << " " << ch << " " << i;
            }
        }
}
