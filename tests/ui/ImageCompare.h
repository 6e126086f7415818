#pragma once

#include <JuceHeader.h>

// Golden-image comparison with a stated tolerance: a pixel differs when any channel is more than
// `channelFuzz` levels off; the images match when they have the same size and at most
// `maxDifferingFraction` of the pixels differ (text metrics and font stand-ins move a few pixels).
struct ImageCompare
{
    static constexpr int channelFuzz = 8;                // about 3 % of full scale
    static constexpr double maxDifferingFraction = 0.005; // 0.5 % of the pixels

    struct Result
    {
        bool sameSize = false;
        long differing = 0, total = 0;
        int worstChannel = 0;
        juce::Image diff; // differing pixels in red over a dimmed copy of the golden
        bool matches() const noexcept { return sameSize && differing <= static_cast<long> (maxDifferingFraction * static_cast<double> (total)); }
    };

    static Result compare (const juce::Image& golden, const juce::Image& actual);
    static juce::Image load (const juce::File&);
    static bool save (const juce::Image&, const juce::File&);
};
