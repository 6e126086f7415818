#pragma once

#include "AudioFeeder.h"

#include <JuceHeader.h>

namespace harness
{
struct Options
{
    juce::String scenario;
    juce::Point<int> size { 1100, 675 };
    int page = 1;
    AudioFeeder::Signal signal;
    juce::File out, goldens;
    bool writeGoldens = false, placeholders = false;
    juce::StringArray hidden;
    int count = 50;
    double rssBoundMb = 24.0;
};

// Runs the scenario the options name; the number of failed checks (an unknown scenario counts as one).
int run (const Options&);
} // namespace harness
