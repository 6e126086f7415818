/*
 * Produces the right output for the state that begin() chose, so finish() follows the models on
 * each block; in bothRun it leaves their output as it is.
 */
#include "dsp/DualAmpSwitch.h"

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>

void DualAmpSwitch::prepare (double sampleRate)
{
    reset();
    fadeDelay = static_cast<int> (std::lround (0.14 * sampleRate));
    fadeLength = juce::jmax (1, static_cast<int> (std::lround (0.04 * sampleRate)));
    monoReturnHold = static_cast<int> (std::lround (0.5 * sampleRate));
}

void DualAmpSwitch::reset()
{
    state = copying;
    rightStale = false;
    identicalRun = 0;
    fadePosition = 0;
}

KORVEX_AUDIO_THREAD void DualAmpSwitch::finish (const float* left, float* right, int n)
{
    if (state == copying)
    {
        std::copy (left, left + n, right);
        rightStale = true;
    }
    else if (state == fadingIn)
    {
        for (int i = 0; i < n; ++i)
        {
            // At 48 kHz fadeDelay is 6720 and fadeLength 1920: t stays 0 up to sample 6720, is 0.5
            // at 7680 and reaches 1 at 8640.
            const float t = juce::jlimit (0.0f, 1.0f, static_cast<float> (i - fadeDelay + fadePosition) / static_cast<float> (fadeLength));
            right[i] = left[i] + t * (right[i] - left[i]);
        }
        fadePosition += n;
        if (fadePosition >= fadeDelay + fadeLength)
        {
            state = bothRun;
            rightStale = false;
        }
    }
}
