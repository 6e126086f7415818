/*
 * Runs the effects rack as one property-test unit. The controls struct is the only path for
 * settings: the constructor fills it, the sweeps edit it, and each process call passes it to the
 * rack before the audio.
 */
#include "UnitRegistry.h"

#include "dsp/effects/PostFxRack.h"

namespace
{
// The whole rack with every unit on: echo with wobble, a shimmering reversed hall, contour bands and
// both dynamics halves, as the chain runs it.
struct PostFxRackUnit
{
    PostFxRack rack;
    PostFxRack::Controls controls;

    PostFxRackUnit()
    {
        auto& e = controls.echo;
        e.on = e.mod = true;
        e.time = 0.05f;
        e.mix = 0.4f;
        auto& c = controls.chamber;
        c.on = c.reverse = true;
        c.type = 2.0f;
        c.decay = 0.1f;
        c.shimmer = 0.6f;
        c.blend = 0.4f;
        auto& q = controls.contourEq;
        q.on = true;
        // The "contour 125 Hz" control overwrites the third gain; a sweep value of 0.375 gives -12
        // + 9 = -3, the value set here.
        q.gains = { 4.0f, 0.0f, -3.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 3.0f, 0.0f };
        q.lowPass = 12000.0f;
        auto& d = controls.dynamics;
        d.dechugOn = d.deharshOn = true;
        d.dechugAmount = 0.6f;
        d.deharshAmount = 0.7f;
    }
    void prepare (double rate, int maxBlock)
    {
        rack.prepare (rate, maxBlock);
        rack.update (controls);
        // Must follow update, which supplies the targets to snap to.
        rack.snapToTargets();
    }
    // Clears the rack only; the controls keep their swept values.
    void reset() { rack.reset(); }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples)
    {
        // The channel count is known only per block, so both sections get it before update reads
        // the controls.
        controls.echo.numChannels = controls.chamber.numChannels = numChannels;
        rack.update (controls);
        rack.process (channels, numChannels, numSamples);
    }
};
} // namespace

KORVEX_PROPERTY_UNIT (PostFxRack,
    korvex::test::unit<PostFxRackUnit> ("PostFxRack")
        .settleSeconds (4.0)
        .control ("echo time", [] (PostFxRackUnit& u, float v) { u.controls.echo.time = 0.2f * v; })
        .control ("chamber blend", [] (PostFxRackUnit& u, float v) { u.controls.chamber.blend = v; })
        .control ("shimmer", [] (PostFxRackUnit& u, float v) { u.controls.chamber.shimmer = v; })
        .control ("contour 125 Hz", [] (PostFxRackUnit& u, float v) { u.controls.contourEq.gains[2] = -12.0f + 24.0f * v; }));
