#pragma once

#include "dsp/RealTime.h"

#include <algorithm>

// The dual amplifier's right channel: while both inputs are the same the right output copies the left
// and the right models rest; once they differ the right models run (their state taken from the left's
// where it can be) and, when they could not be brought level, fade in over the copy after a delay; a run
// of identical input `monoReturnHold` long goes back to the copy. On the words its owner hands in.
struct DualAmpSwitch
{
    enum State : int { copying = 0, fadingIn = 1, bothRun = 2 };

    int& state;
    bool& rightStale;  // the right models missed blocks while the right output was a copy
    int& identicalRun; // samples of identical input so far, up to monoReturnHold
    int& fadePosition;
    int& fadeDelay;
    int& fadeLength;
    int& monoReturnHold;

    // The copy again, with the times for `sampleRate`: a fade 140 ms after the inputs part, 40 ms long; 0.5 s back.
    void prepare (double sampleRate);
    void reset();

    // Before the models run on a block: true when the right channel's models run on it. `syncRight()`
    // brings the right models' state level with the left's and says whether it could.
    template <typename SyncRight>
    KORVEX_AUDIO_THREAD bool begin (const float* left, const float* right, int n, SyncRight&& syncRight)
    {
        const bool identical = std::equal (left, left + n, right);
        identicalRun = identical ? std::min (identicalRun + n, monoReturnHold) : 0;
        if (state == copying && ! identical)
        {
            if (rightStale && syncRight())
                rightStale = false;
            state = rightStale ? fadingIn : bothRun;
            fadePosition = 0;
        }
        else if (state == bothRun && identicalRun >= monoReturnHold)
        {
            state = copying;
        }
        return state != copying;
    }

    // After the models: the right output as a copy of the left, faded in over it, or as its models made it.
    KORVEX_AUDIO_THREAD void finish (const float* left, float* right, int n);
};
