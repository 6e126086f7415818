/*
 * Runs one or two channels in place through a pitch engine, at a shift kept beside it in a heap
 * record. Until prepare has succeeded, process writes silence and the latency reads 0. The shift
 * is read once per block, so a change made between blocks counts from the next one. Moving a
 * shifter out takes its record along, hence the null checks.
 */
#include "dsp/pitch/PitchShifter.h"

#include <algorithm>
#include <cmath>

PitchShifter::PitchShifter() : record (std::make_unique<PitchShifterEngine>()) {}

void PitchShifter::prepare (double sampleRate, int, int channels)
{
    // A moved-from shifter gets a new record here, with its shift back at 0.
    if (record == nullptr)
        record = std::make_unique<PitchShifterEngine>();
    record->engine.prepare (sampleRate, channels);
}

void PitchShifter::reset()
{
    if (record != nullptr)
        record->engine.reset();
}

void PitchShifter::setSemitones (int semitones)
{
    if (record != nullptr)
        record->semitones = std::clamp (semitones, -12, 12);
}

int PitchShifter::getSemitones() const
{
    return record != nullptr ? record->semitones : 0;
}

bool PitchShifter::isPrepared() const
{
    return record != nullptr && record->engine.isPrepared();
}

int PitchShifter::getLatencySamples() const
{
    return isPrepared() ? 4 : 0;
}

void PitchShifter::process (float* const* channels, int numChannels, int numSamples)
{
    if (channels == nullptr || numChannels < 1 || numSamples < 1)
        return;
    const int used = std::min (numChannels, 2);
    if (! isPrepared())
    {
        for (int c = 0; c < used; ++c)
            if (channels[c] != nullptr)
                std::fill (channels[c], channels[c] + numSamples, 0.0f);
        return;
    }
    auto& engine = record->engine;
    const int semitones = record->semitones;
    if (used == 1 && channels[0] != nullptr)
    {
        engine.processMono (semitones, channels[0], numSamples);
        return;
    }
    // A null channel feeds zeros to the engine and its output is dropped, so the engine still
    // advances by numSamples.
    float* ch[2] { channels[0], used > 1 ? channels[1] : nullptr };
    for (int i = 0; i < numSamples; ++i)
    {
        const float in[2] { ch[0] != nullptr ? ch[0][i] : 0.0f, ch[1] != nullptr ? ch[1][i] : 0.0f };
        float out[2];
        engine.processSample (semitones, in, out);
        for (int c = 0; c < used; ++c)
            if (ch[c] != nullptr)
                ch[c][i] = out[c];
    }
}

void PitchShifter::processMono (float* samples, int numSamples)
{
    float* channels[1] { samples };
    process (channels, 1, numSamples);
}
