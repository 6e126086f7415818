#pragma once

#include "dsp/RealTime.h"
#include "dsp/effects/ContourEq.h"
#include "dsp/effects/DechuggerDeharsher.h"
#include "dsp/effects/Echo.h"

// The effects after the cabinet, run in this order on each block.
struct PostFxRack
{
    Echo echo;
    ContourEq contourEq;
    DechuggerDeharsher dynamics;

    struct Controls
    {
        Echo::Controls echo;
        ContourEq::Controls contourEq;
        DechuggerDeharsher::Controls dynamics;
    };

    void prepare (double sampleRate, int maxBlock)
    {
        echo.prepare (sampleRate, maxBlock);
        contourEq.prepare (sampleRate, maxBlock);
        dynamics.prepare (sampleRate, maxBlock);
    }

    void reset()
    {
        echo.reset();
        contourEq.reset();
        dynamics.reset();
    }

    KORVEX_AUDIO_THREAD void update (const Controls& c)
    {
        echo.update (c.echo);
        contourEq.update (c.contourEq);
        dynamics.update (c.dynamics);
    }

    // After the update that ends a prepare: the first block plays the settings without a glide.
    void snapToTargets()
    {
        echo.snapToTargets();
        contourEq.snapToTargets();
    }

    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples)
    {
        echo.process (channels, numChannels, numSamples);
        contourEq.process (channels, numChannels, numSamples);
        dynamics.process (channels, numChannels, numSamples);
    }
};
