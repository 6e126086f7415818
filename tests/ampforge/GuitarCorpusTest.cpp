/*
 * Checks the generated guitar signal by its properties rather than against stored audio:
 * repeatability from a seed, distinct parts of the right length, and a plausible level. Samples
 * are taken at 48000 per second throughout.
 */
#include "GuitarCorpus.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ampforge;

namespace
{
double rmsDb (const std::vector<float>& x)
{
    double s = 0;
    for (float v : x)
        s += (double) v * v;
    return 10 * std::log10 (s / (double) x.size());
}
} // namespace

TEST (GuitarCorpus, IsDeterministicFromItsSeed)
{
    const auto a = GuitarCorpus::generate (7, 2.0), b = GuitarCorpus::generate (7, 2.0), c = GuitarCorpus::generate (8, 2.0);
    EXPECT_EQ (a, b);
    EXPECT_NE (a, c);
}

TEST (GuitarCorpus, PartsAreSeparateMaterialOfTheStatedLength)
{
    using P = GuitarCorpus::Part;
    std::vector<std::vector<float>> parts;
    for (P p : { P::training, P::validation, P::check, P::reference })
    {
        parts.push_back (GuitarCorpus::generate (1, p));
        // One sample more than the stated seconds.
        EXPECT_EQ (parts.back().size(), (size_t) (GuitarCorpus::seconds (p) * 48000.0) + 1);
    }
    // No part starts with another part's material.
    for (size_t i = 0; i < parts.size(); ++i)
        for (size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE (std::equal (parts[j].begin(), parts[j].begin() + 48000, parts[i].begin())) << i << " " << j;
}

TEST (GuitarCorpus, LevelIsThatOfAGuitarDi)
{
    const auto x = GuitarCorpus::generate (1, GuitarCorpus::Part::training);
    float peak = 0;
    for (float v : x)
    {
        ASSERT_TRUE (std::isfinite (v));
        peak = std::max (peak, std::abs (v));
    }
    EXPECT_LE (peak, 0.98f);
    EXPECT_GT (peak, 0.3f);
    EXPECT_GT (rmsDb (x), -32.0);
    EXPECT_LT (rmsDb (x), -14.0);
    // Quiet and loud stretches both occur: soft to hard picking.
    std::vector<double> second;
    // Only whole seconds are measured; the leftover sample at the end is dropped so that each
    // level covers the same length.
    for (size_t s = 0; s + 48000 <= x.size(); s += 48000)
        second.push_back (rmsDb ({ x.begin() + (long) s, x.begin() + (long) s + 48000 }));
    EXPECT_GT (*std::max_element (second.begin(), second.end()) - *std::min_element (second.begin(), second.end()), 12.0);
}
