/*
 * Runs the units in registeredUnits() through shared property checks: finite output, settling
 * after silence, recovery from non-finite samples and smooth control sweeps. UnitProperties takes
 * an index into that list, and its tests build a new Runner for each case or control setting, so
 * no unit state passes between them. Runner fills its buffers from a source function, processes
 * them in place under RealtimeScope and hands the result to a sink, often one that feeds a Stats.
 * Several run() calls on one Runner continue the same unit, which lets a test warm it up before
 * measuring.
 */
#include <gtest/gtest.h>

#include "RealtimeGuard.h"
#include "UnitRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace korvex::test;

namespace
{
struct Case
{
    double rate;
    int maxBlock;
    bool hostLike; // varying block lengths up to maxBlock, as hosts send them
};

// Gives 18 cases: six rates with varying blocks up to 512, ten fixed block sizes at 48 kHz, and
// two corners that pair the highest rate with the largest block and the lowest rate with single
// samples.
std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        all.push_back ({ rate, 512, true });
    for (const int block : { 1, 2, 3, 16, 64, 128, 256, 1000, 2048, 4096 })
        all.push_back ({ 48000.0, block, false });
    all.push_back ({ 192000.0, 4096, true });
    all.push_back ({ 44100.0, 1, false });
    return all;
}

std::string describe (const Case& c)
{
    return std::to_string (static_cast<int> (c.rate)) + " Hz, block " + std::to_string (c.maxBlock) + (c.hostLike ? " (varying)" : "");
}

// Drives one unit through blocks of a case, every process call under the real-time guard.
class Runner
{
public:
    Runner (const UnitEntry& e, const Case& c) : entry (e), testCase (c), unit (e.make()),
                                                 storage (static_cast<size_t> (e.channels), std::vector<float> (static_cast<size_t> (c.maxBlock)))
    {
        // The pointers stay valid because storage already has its full size and is not resized
        // later.
        for (auto& ch : storage)
            pointers.push_back (ch.data());
        unit->prepare (c.rate, c.maxBlock);
        unit->reset();
    }

    // Runs `seconds` of input from `source` (channel, sample index) and hands every output block to `sink`.
    // The first block that breaks the real-time rules fails the test, named, and ends the case's run.
    template <typename Source, typename Sink>
    void run (double seconds, Source&& source, Sink&& sink)
    {
        // The source index restarts at 0 in each run(), so a source that must stay continuous over
        // several runs has to add its own offset.
        const auto total = static_cast<long long> (seconds * testCase.rate);
        for (long long done = 0; done < total && ! stopped;)
        {
            const int n = nextLength (static_cast<int> (std::min<long long> (total - done, testCase.maxBlock)));
            for (int ch = 0; ch < entry.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    storage[static_cast<size_t> (ch)][static_cast<size_t> (i)] = source (ch, done + i);
            // The input is filled before the scope opens and finish() is called before the sink,
            // which may allocate: the sweep test's sink grows a vector.
            RealtimeScope scope (entry.name.c_str());
            unit->process (pointers.data(), entry.channels, n);
            const auto report = scope.finish();
            if (! report.clean())
            {
                ADD_FAILURE() << entry.name << " at " << describe (testCase) << ", block of " << n << " samples at " << processed + done
                              << ": " << report.summary() << "\n" << report.details();
                stopped = true;
                return;
            }
            sink (pointers.data(), n, done);
            done += n;
        }
        processed += total;
    }

    PropertyUnit& operator*() { return *unit; }

private:
    int nextLength (int limit)
    {
        if (! testCase.hostLike)
            return limit;
        // With maxBlock 512 the lengths cycle through 512, 257, 1, 511 and 37, cut to what is left
        // near the end of a run. The limit is at least 1, because run() asks only while samples
        // remain, so the clamp's bounds stay in order.
        const int pattern[] { testCase.maxBlock, testCase.maxBlock / 2 + 1, 1, testCase.maxBlock - 1, 37 };
        return std::clamp (pattern[index++ % 5], 1, limit);
    }

    const UnitEntry& entry;
    Case testCase;
    std::unique_ptr<PropertyUnit> unit;
    std::vector<std::vector<float>> storage;
    std::vector<float*> pointers;
    int index = 0;
    // Samples from earlier run() calls, so a failure message gives the position since the unit was
    // prepared.
    long long processed = 0;
    // Once set, later run() calls on this Runner process nothing and do not call their sinks.
    bool stopped = false;
};

float noiseAt (int ch, long long i)
{
    // Cheap deterministic noise, different per channel, in -0.3..0.3.
    auto x = static_cast<std::uint32_t> (i * 2654435761u + static_cast<std::uint32_t> (ch) * 40503u + 12345u);
    x ^= x >> 13; x *= 0x5bd1e995u; x ^= x >> 15;
    // The low 24 bits span 0..16777215, so the division gives 0..2 and the result reaches both
    // -0.3 and 0.3.
    return 0.3f * (static_cast<float> (x & 0xFFFFFF) / 8388607.5f - 1.0f);
}

// Level and range cover all channels together, while the step is followed on channel 0 alone.
struct Stats
{
    bool finite = true;
    double sumSquares = 0.0;
    long long count = 0;
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    float maxStep = 0.0f;
    float previous = 0.0f;
    bool hasPrevious = false;

    void add (float* const* out, int channels, int n, bool writesOutput)
    {
        for (int i = 0; i < n; ++i)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                const float v = out[ch][i];
                if (! std::isfinite (v))
                {
                    // Bad samples clear the flag for good but stay out of the sums, so rms() and
                    // the range still describe the finite ones.
                    finite = false;
                    continue;
                }
                sumSquares += static_cast<double> (v) * v;
                ++count;
                lo = std::min (lo, v);
                hi = std::max (hi, v);
            }
            const float first = out[0][i];
            if (writesOutput && std::isfinite (first))
            {
                // previous survives from one add() to the next, so a jump at a block border counts
                // too; hasPrevious keeps the first sample from being compared with 0.
                if (hasPrevious)
                    maxStep = std::max (maxStep, std::abs (first - previous));
                previous = first;
                hasPrevious = true;
            }
        }
    }
    double rms() const { return count > 0 ? std::sqrt (sumSquares / static_cast<double> (count)) : 0.0; }
};

class UnitProperties : public ::testing::TestWithParam<size_t>
{
protected:
    // Refers into the registry's vector, and Runner keeps the reference, so no unit may be
    // registered while tests run: growth could move the entries.
    const UnitEntry& entry() const { return registeredUnits()[GetParam()]; }

    // A known fault must still show, so its note is dropped the day it is fixed.
    void checkProperty (const std::string& property, bool holds, const std::string& detail)
    {
        if (entry().knownFault == property)
        {
            // One failing case is enough to show the known fault; the other cases may pass.
            faultSeen = faultSeen || ! holds;
            return;
        }
        EXPECT_TRUE (holds) << entry().name << ": " << property << " (" << detail << ")";
    }

    // Judges the known fault once all cases have run. Without expectsFault, the unit's other
    // tests, which never check that property, would report the fault as gone.
    void TearDown() override
    {
        if (expectsFault && ! entry().knownFault.empty())
        {
            EXPECT_TRUE (faultSeen) << entry().name << " no longer shows its known fault \"" << entry().knownFault
                                    << "\": remove it from the registration";
            if (faultSeen)
                std::cout << "[ KNOWN    ] " << entry().name << ": " << entry().knownFault << "\n";
        }
    }

    bool expectsFault = false;
    bool faultSeen = false;
};
} // namespace

TEST_P (UnitProperties, NoiseInGivesFiniteSoundOut)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (describe (c));
        Runner runner (entry(), c);
        Stats stats;
        runner.run (0.1, noiseAt, [&] (float* const* out, int n, long long) { stats.add (out, entry().channels, n, entry().writesOutput); });
        EXPECT_TRUE (stats.finite) << entry().name;
        if (entry().makesSound)
        {
            // The noise has an rms of about 0.17 (0.3 / sqrt 3), so this floor catches units that
            // let almost nothing through.
            EXPECT_GT (stats.rms(), 1.0e-4) << entry().name << " is silent on noise";
        }
    }
}

TEST_P (UnitProperties, SilenceInSettlesToSilenceOut)
{
    if (! entry().writesOutput)
        GTEST_SKIP() << entry().name << " only reads its input";
    for (const auto& c : cases())
    {
        SCOPED_TRACE (describe (c));
        Runner runner (entry(), c);
        // Noise first fills the unit's state, so the silence has something to decay.
        runner.run (0.05, noiseAt, [] (float* const*, int, long long) {});
        Stats tail;
        const auto settle = static_cast<long long> (entry().settleSeconds * c.rate);
        runner.run (entry().settleSeconds + 0.05, [] (int, long long) { return 0.0f; },
                    [&] (float* const* out, int n, long long start)
                    {
                        // start counts from the beginning of the silence. With 0.5 s at 48 kHz
                        // settle is 24000, so a 256-sample block starting at 23808 skips 192
                        // samples and adds 64; earlier blocks skip everything, later ones nothing.
                        const long long skip = std::max (0LL, std::min<long long> (n, settle - start));
                        std::vector<float*> shifted;
                        for (int ch = 0; ch < entry().channels; ++ch)
                            shifted.push_back (out[ch] + skip);
                        tail.add (shifted.data(), entry().channels, n - static_cast<int> (skip), true);
                    });
        EXPECT_TRUE (tail.finite) << entry().name;
        if (entry().silentAfterSilence)
        {
            EXPECT_LT (std::max (std::abs (tail.lo), std::abs (tail.hi)), entry().silenceLevel) << entry().name;
        }
        else
        {
            // lo and hi span all channels, so two channels resting at different constants also
            // count as a spread.
            EXPECT_LT (tail.hi - tail.lo, entry().silenceLevel) << entry().name << " does not settle to a constant";
        }
    }
}

TEST_P (UnitProperties, NonFiniteInputNeverLeavesNonFiniteOutput)
{
    expectsFault = entry().knownFault == nonFiniteInputFault;
    for (const auto& c : cases())
    {
        SCOPED_TRACE (describe (c));
        Runner runner (entry(), c);
        runner.run (0.02, noiseAt, [] (float* const*, int, long long) {});

        const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() };
        Stats during, after, recovered;
        const double blockSeconds = static_cast<double> (c.maxBlock) / c.rate;
        // The 1 ms minimum lets all three bad values occur even with one-sample blocks. Channel 0
        // gets NaN, infinity and -infinity at samples 0, 5 and 10; channel 1 starts one value
        // further on.
        runner.run (std::max (blockSeconds, 0.001), [&] (int ch, long long i) { return i % 5 == 0 ? bad[(i / 5 + ch) % 3] : noiseAt (ch, i); },
                    [&] (float* const* out, int n, long long) { during.add (out, entry().channels, n, false); });
        // One more block to recover in, then it must be back to normal.
        runner.run (blockSeconds, noiseAt, [&] (float* const* out, int n, long long) { after.add (out, entry().channels, n, false); });
        runner.run (0.05, noiseAt, [&] (float* const* out, int n, long long) { recovered.add (out, entry().channels, n, false); });

        checkProperty (nonFiniteInputFault, during.finite && after.finite && recovered.finite, describe (c));
        if (entry().makesSound && recovered.finite)
        {
            EXPECT_GT (recovered.rms(), 1.0e-4) << entry().name << " stays silent after non-finite input";
        }
    }
}

TEST_P (UnitProperties, ControlSweepsStaySmooth)
{
    if (entry().controls.empty() || ! entry().writesOutput)
        GTEST_SKIP() << entry().name << " has no control to sweep";

    const Case c { 48000.0, 256, false };
    // The tone moves by at most about 0.0029 per sample (0.1 * 2 pi * 220 / 48000).
    auto sine = [] (int, long long i) { return 0.1f * std::sin (2.0f * 3.14159265f * 220.0f * static_cast<float> (i) / 48000.0f); };
    for (size_t k = 0; k < entry().controls.size(); ++k)
    {
        SCOPED_TRACE (entry().controls[k]);
        // The step the output takes at fixed settings is its own; a sweep may only add the threshold to it.
        // A control the unit never reads would sweep nothing: some setting must change the output.
        float fixedStep = 0.0f;
        std::vector<std::vector<float>> outputs;
        for (const float v : { 0.0f, 0.5f, 1.0f })
        {
            Runner runner (entry(), c);
            (*runner).setControl (static_cast<int> (k), v);
            Stats stats;
            outputs.emplace_back();
            runner.run (0.2, sine, [] (float* const*, int, long long) {});
            // The 0.2 s before this hold 44 whole periods, so restarting the source at index 0
            // continues the phase without a jump.
            runner.run (0.05, sine, [&] (float* const* out, int n, long long)
            {
                stats.add (out, entry().channels, n, true);
                // Block lengths are fixed in this case, so the same position in each recording is
                // the same channel and sample.
                for (int ch = 0; ch < entry().channels; ++ch)
                    outputs.back().insert (outputs.back().end(), out[ch], out[ch] + n);
            });
            fixedStep = std::max (fixedStep, stats.maxStep);
        }
        float change = 0.0f;
        // Two comparisons are enough: if both differences are zero, all three outputs are equal.
        for (size_t i = 0; i < outputs[0].size(); ++i)
            change = std::max ({ change, std::abs (outputs[0][i] - outputs[2][i]), std::abs (outputs[1][i] - outputs[2][i]) });
        const auto& unheard = entry().unheardControls;
        if (std::find (unheard.begin(), unheard.end(), entry().controls[k]) == unheard.end())
        {
            EXPECT_GT (change, 1.0e-6f) << entry().name << ": " << entry().controls[k] << " changes nothing";
        }

        Runner runner (entry(), c);
        (*runner).setControl (static_cast<int> (k), 0.0f);
        runner.run (0.2, sine, [] (float* const*, int, long long) {});
        Stats sweep;
        const int blocks = 100;
        // Moves the control from 0 to 1 in steps of 0.01, one block each. The shared Stats also
        // sees the block borders, where the control changes.
        for (int b = 0; b <= blocks; ++b)
        {
            (*runner).setControl (static_cast<int> (k), static_cast<float> (b) / blocks);
            runner.run (256.0 / 48000.0, [&] (int ch, long long i) { return sine (ch, i + b * 256); },
                        [&] (float* const* out, int n, long long) { sweep.add (out, entry().channels, n, true); });
        }
        EXPECT_TRUE (sweep.finite) << entry().name;
        // A unit that passes the tone unchanged has a fixedStep near 0.0029, so the default
        // maxSweepStep of 0.25 allows about 0.253.
        EXPECT_LE (sweep.maxStep, fixedStep + entry().maxSweepStep) << entry().name << " jumps while " << entry().controls[k] << " moves";
    }
}

// GoogleTest evaluates the range when it is initialized, after the static registrars have run, so
// size() counts their units.
INSTANTIATE_TEST_SUITE_P (Registered, UnitProperties, ::testing::Range<size_t> (0, registeredUnits().size()),
                          [] (const ::testing::TestParamInfo<size_t>& info) { return registeredUnits()[info.param].name; });

TEST (UnitRegistry, EveryUnitIsRegisteredOnceWithAName)
{
    std::vector<std::string> names;
    for (const auto& e : registeredUnits())
    {
        EXPECT_FALSE (e.name.empty());
        // The names become test name suffixes, which GoogleTest restricts. The cast matters
        // because isalnum is undefined for negative char values.
        EXPECT_TRUE (std::all_of (e.name.begin(), e.name.end(), [] (char ch) { return std::isalnum (static_cast<unsigned char> (ch)) != 0; }))
            << e.name << ": test names take letters and digits only";
        // Stats::add reads channel 0 without a check, so a unit needs at least one channel.
        EXPECT_TRUE (e.channels >= 1 && e.channels <= 2) << e.name;
        names.push_back (e.name);
    }
    std::sort (names.begin(), names.end());
    // Sorting puts equal names side by side, so no equal neighbours means no duplicates.
    EXPECT_EQ (std::adjacent_find (names.begin(), names.end()), names.end());
    std::cout << "[ UNITS    ] " << names.size() << " registered\n";
}
