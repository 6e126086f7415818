/*
 * Chains four effects over one set of channel buffers, so that a stage hears what the stages
 * before it left there. The rack adds no processing or state of its own; settings arrive as one
 * bundle and are handed out stage by stage. The calls go in the order prepare, update with the
 * current settings, snapToTargets, then process for the blocks, with update again when settings
 * change.
 */
#pragma once

#include "dsp/RealTime.h"
#include "dsp/effects/ChamberReverb.h"
#include "dsp/effects/ContourEq.h"
#include "dsp/effects/DechuggerDeharsher.h"
#include "dsp/effects/Echo.h"

// The effects after the cabinet, run in this order on each block.
struct PostFxRack
{
    Echo echo;
    ChamberReverb chamber;
    ContourEq contourEq;
    DechuggerDeharsher dynamics;

    // One member per stage, under the same name as the stage, so update can hand over the matching
    // part.
    struct Controls
    {
        Echo::Controls echo;
        ChamberReverb::Controls chamber;
        ContourEq::Controls contourEq;
        DechuggerDeharsher::Controls dynamics;
    };

    void prepare (double sampleRate, int maxBlock)
    {
        echo.prepare (sampleRate, maxBlock);
        chamber.prepare (sampleRate, maxBlock);
        contourEq.prepare (sampleRate, maxBlock);
        dynamics.prepare (sampleRate, maxBlock);
    }

    void reset()
    {
        echo.reset();
        chamber.reset();
        contourEq.reset();
        dynamics.reset();
    }

    KORVEX_AUDIO_THREAD void update (const Controls& c)
    {
        echo.update (c.echo);
        chamber.update (c.chamber);
        contourEq.update (c.contourEq);
        dynamics.update (c.dynamics);
    }

    // After the update that ends a prepare: the first block plays the settings without a glide.
    void snapToTargets()
    {
        echo.snapToTargets();
        chamber.snapToTargets();
        contourEq.snapToTargets();
    }

    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples)
    {
        echo.process (channels, numChannels, numSamples);
        chamber.process (channels, numChannels, numSamples);
        contourEq.process (channels, numChannels, numSamples);
        dynamics.process (channels, numChannels, numSamples);
    }
};
