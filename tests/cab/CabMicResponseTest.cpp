/*
 * Tests how microphone settings become cabinet impulse responses: switches, phase, spectra,
 * distance, room, level, odd input and smooth movement. The settings are built with oneMic and
 * withSecond and go to designIr for finished samples or to micMagnitude for the spectrum of one
 * microphone; minimumPhaseIr is also called directly, to test the construction alone or to get a
 * response without the room. Expected results come from a simpler design, from the curve tables in
 * CabinetData.h or from figures written out here. Comparisons between two designs rely on equal
 * settings giving equal samples, which has its own test.
 */
#include <gtest/gtest.h>

#include "CabTestSupport.h"
#include "dsp/cabinet/CabinetData.h"

#include <cstring>
#include <functional>
#include <limits>

using namespace cabtest;
namespace data = qarnamp::cabinet;

namespace
{
constexpr int irLength = CabMicResponse::irLength;

// Compares bit patterns, which is stricter than a float comparison: 0.0 and -0.0 count as
// different. Both buffers must hold at least irLength samples.
bool sameSamples (const juce::AudioBuffer<float>& a, int chA, const juce::AudioBuffer<float>& b, int chB)
{
    return std::memcmp (a.getReadPointer (chA), b.getReadPointer (chB), sizeof (float) * irLength) == 0;
}

// Parameter values in CabMicResponse::parameterIds() order, as the processor's atomics hold them.
struct LiveParameters
{
    // std::atomic cannot be copied, so neither can this struct, and the pointers taken in the
    // constructor cannot end up referring to another object's values.
    std::array<std::atomic<float>, 15> values;
    qarnamp::CabMicParameterRefs refs;

    LiveParameters()
    {
        // The refs point at this object's own atomics, so a later setMic shows in the next
        // snapshot(). They must not outlive the object.
        for (size_t i = 0; i < values.size(); ++i)
            refs.values[i] = &values[i];
    }

    // Writes one microphone, taken from slot 0 of the given settings, into the flat parameter
    // order. Type, distance, position and off-axis sit together at 0 to 3 for microphone 1 and 4
    // to 7 for microphone 2. The rest is scattered: level at 10 and 11, phase at 12 and 13, the
    // enable switch at 14 for microphone 1 but 8 for microphone 2. Index 9, the stereo switch, is
    // left to the test.
    void setMic (int n, const CabMicSettings& mic, bool enabled)
    {
        const int type = mic.micType[0];
        const float distance = mic.distance[0], position = mic.position[0], levelDb = mic.levelDb[0];
        const bool offAxis = mic.offAxis[0];
        values[n == 1 ? 12 : 13] = mic.phaseInvert[0] ? 1.0f : 0.0f;
        const size_t base = n == 1 ? 0 : 4;
        values[base + 0] = (float) type;
        values[base + 1] = distance;
        values[base + 2] = position;
        values[base + 3] = offAxis ? 1.0f : 0.0f;
        values[n == 1 ? 10 : 11] = levelDb;
        values[n == 1 ? 14 : 8] = enabled ? 1.0f : 0.0f;
    }
};

// Designed IR against an expected magnitude, in dB over the bands of about 100 Hz to 8 kHz.
double worstMagnitudeErrorDb (const float* ir, const std::vector<float>& expected, const std::vector<float>* skipBelow = nullptr)
{
    const auto measured = magnitudes (ir, irLength);
    double worst = 0.0;
    // Band 56 lies at about 100.6 Hz and band 208 at about 8062 Hz, spaced evenly in log
    // frequency.
    for (int b = 56; b <= 208; ++b)
    {
        const int k = binOfHz (20.0 * std::exp (b / 34.671176973969054));
        // With a floor given, bins whose expected value lies below it are not judged; without one,
        // each band counts.
        if (skipBelow != nullptr && expected[(size_t) k] < (*skipBelow)[(size_t) k])
            continue;
        worst = std::max (worst, std::abs (toDb (measured[(size_t) k]) - toDb (expected[(size_t) k])));
    }
    return worst;
}

// RMS of the difference divided by the RMS of a, on channel 0: scaling a by 1.01 gives 0.01. The
// first buffer must not be silent, since its energy is the divisor.
double relativeChange (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double diff = 0.0, ref = 0.0;
    for (int n = 0; n < irLength; ++n)
    {
        const double d = a.getSample (0, n) - b.getSample (0, n);
        diff += d * d;
        ref += (double) a.getSample (0, n) * a.getSample (0, n);
    }
    return std::sqrt (diff / ref);
}
} // namespace

TEST (CabMicResponse, SnapshotOfTheMicrophoneSwitchesPicksTheDesign)
{
    // Mic 1: large-diaphragm dynamic, mic 2: large condenser off-axis in opposite phase; every field differs.
    const auto mic1 = oneMic (1, 0.2f, 30.0f, -3.0f);
    // The arguments after the type are position, distance, level in dB, off-axis and inverted
    // phase.
    const auto mic2 = oneMic (4, 0.8f, 70.0f, 2.0f, true, true);

    // left and right are the settings whose mono designs the two output channels must reproduce.
    // In true stereo each channel has one microphone to itself; in the mono cases with both on,
    // both channels carry the same mix.
    struct Case { const char* name; bool enabled1, enabled2, stereo, stereoOutput; CabMicSettings left, right; };
    const Case cases[] {
        { "mic 1 alone", true, false, true, true, mic1, mic1 },
        { "both off: mic 1 still plays", false, false, true, true, mic1, mic1 },
        { "mic 2 alone: mono, in slot 1", false, true, true, true, mic2, mic2 },
        { "both, stereo", true, true, true, true, mic1, mic2 },
        { "both, stereo setting on a mono output", true, true, true, false, withSecond (mic1, mic2), withSecond (mic1, mic2) },
        { "both, mono", true, true, false, true, withSecond (mic1, mic2), withSecond (mic1, mic2) },
    };

    for (const auto& c : cases)
    {
        LiveParameters p;
        p.setMic (1, mic1, c.enabled1);
        p.setMic (2, mic2, c.enabled2);
        // Index 9 is the stereo setting of the user, while c.stereoOutput describes the output
        // layout. Microphones are split between the channels when both are true and both
        // microphones are on.
        p.values[9] = c.stereo ? 1.0f : 0.0f;

        for (int cab = 0; cab < 3; ++cab)
        {
            const auto ir = designer().designIr (cab, p.refs.snapshot(), c.stereoOutput);
            // The expected designs use a mono output, and channel 0 of each stands for the whole
            // response.
            const auto left = designer().designIr (cab, c.left, false);
            const auto right = designer().designIr (cab, c.right, false);
            EXPECT_TRUE (sameSamples (ir, 0, left, 0)) << c.name << ", cabinet " << cab;
            EXPECT_TRUE (sameSamples (ir, 1, right, 0)) << c.name << ", cabinet " << cab;
        }
    }
}

TEST (CabMicResponse, PhaseSwitchesOfTwoIdenticalMicrophones)
{
    struct Case { bool phase1, phase2; float distance; float factor; };
    // The factor is the mix relative to one microphone in normal phase: the mix averages the two,
    // so equal phases give 1 or -1 and opposite phases 0. The distances of 80 and 100 lie beyond
    // 50, where the room sets in, so the reflections have to follow the polarity as well.
    const Case cases[] {
        { false, false, 0, 1 }, { true, true, 0, -1 }, { true, false, 0, 0 }, { false, true, 0, 0 },
        { false, false, 80, 1 }, { true, true, 80, -1 }, { true, false, 80, 0 }, { false, true, 100, 0 },
    };
    for (const auto& c : cases)
    {
        const auto single = designer().designIr (0, oneMic (0, 0.7f, c.distance), false);
        auto s = withSecond (oneMic (0, 0.7f, c.distance, 0.0f, false, c.phase1), oneMic (0, 0.7f, c.distance, 0.0f, false, c.phase2));
        // The output is stereo but the settings ask for a mono mix, so both channels are held to
        // the same expected samples.
        const auto ir = designer().designIr (0, s, true);
        const float peak = single.getMagnitude (0, 0, irLength);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < irLength; ++n)
            {
                const float expected = c.factor * single.getSample (0, n);
                // Opposite phases cancel exactly: the polarity and room factors are 0 in every bin.
                const float tolerance = c.factor == 0 ? 0.0f : 1.0e-5f * peak;
                ASSERT_NEAR (ir.getSample (ch, n), expected, tolerance) << c.phase1 << c.phase2 << " distance " << c.distance;
            }
    }
}

TEST (CabMicResponse, DesignedSpectrumIsTheMicrophoneMix)
{
    // The minimum-phase construction keeps the magnitude: one mic, two in phase, two in opposite phase.
    for (int cab = 0; cab < 3; ++cab)
    {
        // The two microphones differ in type, position, distance, level and angle. Both stay
        // nearer than 50, where the room amount is zero; reflections would otherwise add to the
        // spectrum being compared.
        const auto near = oneMic (0, 0.95f, 0.0f), far = oneMic (3, 0.3f, 20.0f, -4.0f, true);
        const auto m1 = designer().micMagnitude (cab, 0, near), m2 = designer().micMagnitude (cab, 0, far);
        std::vector<float> sum (m1.size()), difference (m1.size());
        for (size_t k = 0; k < m1.size(); ++k)
        {
            // The mix is an average, not a sum: M1 = 1 and M2 = 0.5 give 0.75 in phase and 0.25 in
            // opposite phase.
            sum[k] = (m1[k] + m2[k]) / 2;
            difference[k] = std::abs (m1[k] - m2[k]) / 2;
        }

        // The signed polarity factor is zero-phase; its acausal half is lost in the cut to 4096 samples, which
        // fills in the notches of |M1 - M2|. Away from them (at least half the in-phase mix) it holds.
        std::vector<float> notchFloor (sum.size());
        // With M1 = 1 and M2 = 0.5 the floor is 0.375, so the difference of 0.25 is skipped as a
        // notch. With M2 = 0.2 the floor is 0.3 and the difference of 0.4 is judged.
        for (size_t k = 0; k < sum.size(); ++k)
            notchFloor[k] = sum[k] / 2;
        struct Case { const char* name; CabMicSettings settings; const std::vector<float>& expected; double toleranceDb; const std::vector<float>* skip; };
        auto opposite = withSecond (near, far);
        opposite.phaseInvert[1] = true;
        const Case cases[] {
            { "one mic", near, m1, 0.3, nullptr },
            { "two in phase", withSecond (near, far), sum, 0.3, nullptr },
            { "two in opposite phase", opposite, difference, 2.5, &notchFloor },
        };
        for (const auto& c : cases)
        {
            const auto ir = designer().designIr (cab, c.settings, false);
            EXPECT_LT (worstMagnitudeErrorDb (ir.getReadPointer (0), c.expected, c.skip), c.toleranceDb) << c.name << ", cabinet " << cab;
        }
    }
}

TEST (CabMicResponse, OppositePhaseMixOfOneMicrophoneAtTwoLevels)
{
    // M and M/2 in opposite phase: the mix is |M - M/2| / 2 = M/4 with no phase change at all.
    const float half = -20.0f * std::log10 (2.0f);
    for (bool invertFirst : { false, true })
    {
        // Both microphones share type, position and distance, so their spectra differ by the level
        // alone. At a distance of 60 the room is already mixed in and must scale by the same
        // quarter.
        auto s = withSecond (oneMic (1, 0.6f, 60.0f), oneMic (1, 0.6f, 60.0f, half));
        s.phaseInvert[invertFirst ? 0 : 1] = true;
        const auto single = designer().designIr (2, oneMic (1, 0.6f, 60.0f), false);
        const auto ir = designer().designIr (2, s, false);
        // Inverting the louder microphone gives (-M + M/2) / 2 = -M/4; inverting the quieter one
        // gives +M/4.
        const float sign = invertFirst ? -0.25f : 0.25f, peak = single.getMagnitude (0, 0, irLength);
        for (int n = 0; n < irLength; ++n)
            ASSERT_NEAR (ir.getSample (0, n), sign * single.getSample (0, n), 1.0e-5f * peak) << n;
    }
}

TEST (CabMicResponse, CurvesShapeTheMagnitudeBinByBin)
{
    const auto& curves = data::shapingCurves;
    const auto& comp = data::curveCompensation;
    const auto& dist = data::distanceCurves;
    using Expected = std::function<double (int k)>;

    // db is the expected change from base to moved in one bin. Working with the ratio of two
    // designs cancels the cabinet and the microphone's own response, so the same expectation holds
    // for all three cabinets.
    struct Case { const char* name; CabMicSettings base, moved; Expected db; };
    // Position 0.5 is neutral. Moving to 1 brings in row 6 in full and moving to 0 row 7, each
    // with its compensation; 0.75 is half way and takes half the dB. Distances between table
    // points blend neighbouring rows in dB: 37.5 is the mean of rows 3 and 4. Contributions in dB
    // add up, as the combined case shows.
    std::vector<Case> cases {
        { "cap", oneMic (0), oneMic (0, 1.0f), [&] (int k) { return rowAtBin (curves[6], k) + comp[6]; } },
        { "edge", oneMic (2), oneMic (2, 0.0f), [&] (int k) { return rowAtBin (curves[7], k) + comp[7]; } },
        { "half way to the cap", oneMic (5), oneMic (5, 0.75f), [&] (int k) { return 0.5 * (rowAtBin (curves[6], k) + comp[6]); } },
        { "distance 5", oneMic (1), oneMic (1, 0.5f, 5.0f), [&] (int k) { return rowAtBin (dist[1], k); } },
        { "distance 37.5", oneMic (1), oneMic (1, 0.5f, 37.5f), [&] (int k) { return 0.5 * (rowAtBin (dist[3], k) + rowAtBin (dist[4], k)); } },
        { "distance 100", oneMic (4), oneMic (4, 0.5f, 100.0f), [&] (int k) { return rowAtBin (dist[6], k); } },
        { "level", oneMic (3), oneMic (3, 0.5f, 0.0f, -12.5f), [] (int) { return -12.5; } },
        { "cap, off-axis, far and quiet", oneMic (0), oneMic (0, 1.0f, 100.0f, -6.0f, true),
          [&] (int k) { return rowAtBin (curves[6], k) + comp[6] + 0.65 * (rowAtBin (curves[44], k) + comp[44]) + rowAtBin (dist[6], k) - 6.0; } },
    };
    // Off-axis rows start at 44, one for each microphone type, and count at 0.65 of their dB. The
    // lambda copies t because it runs after this loop has ended; the tables it refers to live
    // until the end of the test.
    for (int t = 0; t < 6; ++t)
        cases.push_back ({ "off-axis", oneMic (t), oneMic (t, 0.5f, 0.0f, 0.0f, true),
                           [&, t] (int k) { return 0.65 * (rowAtBin (curves[(size_t) (44 + t)], k) + comp[(size_t) (44 + t)]); } });

    for (const auto& c : cases)
        for (int cab = 0; cab < 3; ++cab)
        {
            const auto base = designer().micMagnitude (cab, 0, c.base), moved = designer().micMagnitude (cab, 0, c.moved);
            double worst = 0.0;
            int worstBin = 0;
            for (int k = 1; k < CabMicResponse::numBins; ++k)
            {
                // A bin with no energy in the base has no usable ratio, so it is passed over
                // before the division.
                if (base[(size_t) k] <= 0.0f)
                    continue;
                const double error = std::abs (toDb (moved[(size_t) k] / base[(size_t) k]) - c.db (k));
                if (error > worst)
                    std::tie (worst, worstBin) = std::make_tuple (error, k);
            }
            EXPECT_LT (worst, 1.0e-3) << c.name << ", cabinet " << cab << ", type " << c.base.micType[0] << ", bin " << worstBin;
        }
}

TEST (CabMicResponse, TellingValuesAppearInTheDesign)
{
    // Band, dB of the curve alone; the design adds the row's compensation.
    struct Case { CabMicSettings moved, base; int band; double db; };
    // These figures are written out instead of being read from the tables, so a change in the
    // table data shows here, whereas the test above would follow it. Row two expects 2.12 - 0.775
    // = 1.345 dB, the off-axis row at band 190 expects 0.65 * -6.605, about -4.29 dB. The distance
    // rows carry no compensation.
    const Case cases[] {
        { oneMic (0, 1.0f), oneMic (0), 120, -0.22 - 0.775 },
        { oneMic (0, 1.0f), oneMic (0), 170, 2.12 - 0.775 },
        { oneMic (0, 1.0f), oneMic (0), 190, 3.57 - 0.775 },
        { oneMic (0, 0.0f), oneMic (0), 150, -1.0 + 0.388 },
        { oneMic (0, 0.0f), oneMic (0), 190, -3.68 + 0.388 },
        { oneMic (0, 0.5f, 0.0f, 0.0f, true), oneMic (0), 80, 0.65 * (0.99 + 0.655) },
        { oneMic (0, 0.5f, 0.0f, 0.0f, true), oneMic (0), 190, 0.65 * (-7.26 + 0.655) },
        { oneMic (0, 0.5f, 100.0f), oneMic (0), 80, -2.99 },
        { oneMic (0, 0.5f, 100.0f), oneMic (0), 190, 2.0 },
    };
    for (const auto& c : cases)
    {
        // At these bands the bins are dense enough that the nearest one sits within 0.03 bands of the centre.
        const int k = binOfHz (20.0 * std::exp (c.band / 34.671176973969054));
        // Band 80 is near 201 Hz and band 190 near 4.8 kHz; both designs are read at the same bin.
        const auto moved = designer().micMagnitude (1, 0, c.moved), base = designer().micMagnitude (1, 0, c.base);
        EXPECT_NEAR (toDb (moved[(size_t) k] / base[(size_t) k]), c.db, 0.05) << "band " << c.band;
    }
}

TEST (CabMicResponse, RoomAmountAndRoomSound)
{
    struct Case { float distance, amount; };
    // The amount is zero up to 50 and then rises in a straight line to 0.02 at 100, so 75 gives
    // 0.01. Values outside the range are held at its ends, and NaN counts as the far end.
    const Case cases[] { { 0, 0 }, { 50, 0 }, { 75, 0.01f }, { 100, 0.02f }, { -5, 0 }, { 1000, 0.02f },
                         { std::numeric_limits<float>::infinity(), 0.02f }, { std::numeric_limits<float>::quiet_NaN(), 0.02f } };
    for (const auto& c : cases)
        EXPECT_NEAR (CabMicResponse::roomAmountFromDistance (c.distance), c.amount, 1.0e-7f) << c.distance;
    EXPECT_GT (CabMicResponse::roomAmountFromDistance (51), 0.0f);

    // The room is a set of late reflections: nothing before the first one (11 ms), energy after it.
    const auto s = oneMic (2, 0.5f, 100.0f);
    // Distance 100 gives the largest room amount, which makes the reflections easiest to tell from
    // the dry response.
    const auto withRoom = designer().designIr (2, s, false);
    std::vector<float> dry ((size_t) irLength);
    // Same magnitude with a room amount of zero: subtracting this dry response from the full
    // design leaves the room part alone.
    designer().minimumPhaseIr (designer().micMagnitude (2, 0, s), dry.data(), nullptr, nullptr, 0.0f);
    const float peak = withRoom.getMagnitude (0, 0, irLength);
    double early = 0.0, late = 0.0;
    // The conditional picks which of the two maxima to update. At 48 kHz the 11 ms of the first
    // reflection are 528 samples, so the split at 520 falls just before it.
    for (int n = 0; n < irLength; ++n)
        (n < 520 ? early : late) = std::max (n < 520 ? early : late, (double) std::abs (withRoom.getSample (0, n) - dry[(size_t) n]));
    EXPECT_LT (early, 1.0e-4 * peak);
    EXPECT_GT (late, 2.0e-3 * peak);
}

TEST (CabMicResponse, LevelFloorSilencesAMicrophone)
{
    const auto loud = designer().designIr (0, oneMic (0), false);
    // At exactly -60 dB the microphone is switched off and its samples are exactly zero, not
    // merely 0.001 of full level. A tenth of a dB higher it still plays at its proper level.
    const auto atFloor = designer().designIr (0, oneMic (0, 0.5f, 0.0f, -60.0f), false);
    const auto aboveFloor = designer().designIr (0, oneMic (0, 0.5f, 0.0f, -59.9f), false);
    EXPECT_EQ (atFloor.getMagnitude (0, irLength), 0.0f);
    EXPECT_EQ (atFloor.getMagnitude (1, 0, irLength), 0.0f);
    const double ratio = rms (aboveFloor.getReadPointer (0), irLength) / rms (loud.getReadPointer (0), irLength);
    EXPECT_NEAR (toDb (ratio), -59.9, 0.01);

    // A silenced second microphone leaves the first at half its level in the mono mix.
    const auto mix = designer().designIr (0, withSecond (oneMic (0), oneMic (0, 0.5f, 0.0f, -60.0f)), false);
    for (int n = 0; n < irLength; ++n)
        ASSERT_NEAR (mix.getSample (0, n), 0.5f * loud.getSample (0, n), 1.0e-6f);
}

TEST (CabMicResponse, DesignsAreDeterministic)
{
    auto s = withSecond (oneMic (3, 0.83f, 61.0f, -2.0f, true), oneMic (5, 0.12f, 88.0f, 1.5f, false, true));
    // A second instance shows that the samples depend on the settings and the cabinet, not on the
    // object or on what it designed before.
    const CabMicResponse other;
    for (bool stereo : { false, true })
    {
        s.stereo = stereo;
        for (int cab = 0; cab < 3; ++cab)
        {
            const auto a = designer().designIr (cab, s, true), b = designer().designIr (cab, s, true), c = other.designIr (cab, s, true);
            for (int ch = 0; ch < 2; ++ch)
            {
                EXPECT_TRUE (sameSamples (a, ch, b, ch)) << cab;
                EXPECT_TRUE (sameSamples (a, ch, c, ch)) << cab;
            }
        }
    }
}

TEST (CabMicResponse, ExtremeSettingsGiveFiniteResponses)
{
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Each edit puts one extreme value into one field of microphone m, with the remaining settings
    // ordinary, so a failure names its cause.
    std::vector<std::pair<const char*, std::function<void (CabMicSettings&, size_t)>>> edits {
        { "type -7", [] (auto& s, size_t m) { s.micType[m] = -7; } },
        { "type 99", [] (auto& s, size_t m) { s.micType[m] = 99; } },
    };
    // The edits run after this loop has ended, which is why they capture v by value.
    for (float v : { nan, inf, -inf, 1.0e30f, -1.0e30f })
    {
        edits.push_back ({ "distance", [v] (auto& s, size_t m) { s.distance[m] = v; } });
        edits.push_back ({ "position", [v] (auto& s, size_t m) { s.position[m] = v; } });
        edits.push_back ({ "level", [v] (auto& s, size_t m) { s.levelDb[m] = v; } });
    }

    for (const auto& [name, edit] : edits)
        for (size_t m = 0; m < 2; ++m)
            for (bool stereo : { false, true })
            {
                auto s = withSecond (oneMic (2, 0.3f, 40.0f), oneMic (4, 0.9f, 90.0f, 0.0f, true, true), stereo);
                edit (s, m);
                // Cabinets -1 and 9 lie outside the 0 to 2 used elsewhere and must still give a
                // finite, bounded response.
                for (int cab : { -1, 0, 2, 9 })
                {
                    const auto ir = designer().designIr (cab, s, true);
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        const auto range = juce::FloatVectorOperations::findMinAndMax (ir.getReadPointer (ch), irLength);
                        ASSERT_TRUE (std::isfinite (range.getStart()) && std::isfinite (range.getEnd())) << name << " of mic " << m + 1;
                        // The larger of the negated minimum and the maximum is the absolute peak:
                        // a range from -3 to 2 counts as 3.
                        ASSERT_LT (std::max (-range.getStart(), range.getEnd()), 8.0f) << name << " of mic " << m + 1;
                    }
                }
            }
}

TEST (CabMicResponse, MinimumPhaseOfDegenerateMagnitudes)
{
    // Starts at 1 so that a call which returned without writing anything would fail the check
    // below.
    std::vector<float> out ((size_t) irLength, 1.0f);
    designer().minimumPhaseIr ({}, out.data(), nullptr, nullptr, 0.0f);
    EXPECT_EQ (juce::FloatVectorOperations::findMaximum (out.data(), irLength), 0.0f);

    std::vector<float> zeros ((size_t) CabMicResponse::numBins, 0.0f);
    designer().minimumPhaseIr (zeros, out.data(), nullptr, nullptr, 0.02f);
    EXPECT_EQ (juce::FloatVectorOperations::findMaximum (out.data(), irLength), 0.0f);

    // A flat magnitude is a unit impulse; stray non-finite bins must not spread.
    std::vector<float> flat ((size_t) CabMicResponse::numBins, 1.0f);
    // Two bad bins among otherwise equal ones: the tolerances below allow the small ripple they
    // may leave, but not NaN, which fails either comparison.
    flat[100] = std::numeric_limits<float>::quiet_NaN();
    flat[200] = std::numeric_limits<float>::infinity();
    designer().minimumPhaseIr (flat, out.data(), nullptr, nullptr, 0.0f);
    EXPECT_NEAR (out[0], 1.0f, 5.0e-3f);
    for (int n = 1; n < irLength; ++n)
        ASSERT_LT (std::abs (out[(size_t) n]), 1.0e-2f) << n;
}

TEST (CabMicResponse, MovingAMicrophoneChangesTheResponseSmoothly)
{
    // Small steps through the centre of the cone and across every distance point: no step may
    // stand out from its neighbours, and none may be large.
    struct Sweep { const char* name; float from, to, step; std::function<CabMicSettings (float)> at; };
    const Sweep sweeps[] {
        { "position", 0.0f, 1.0f, 0.02f, [] (float v) { return oneMic (0, v, 10.0f); } },
        { "position off-axis", 0.3f, 0.7f, 0.01f, [] (float v) { return oneMic (4, v, 0.0f, 0.0f, true); } },
        { "distance", 0.0f, 100.0f, 1.0f, [] (float v) { return oneMic (2, 0.8f, v); } },
        { "distance of mic 2", 0.0f, 100.0f, 2.0f, [] (float v) { return withSecond (oneMic (0), oneMic (5, 0.4f, v)); } },
        { "level", -30.0f, 6.0f, 0.25f, [] (float v) { return oneMic (1, 0.6f, 30.0f, v); } },
    };
    for (const auto& sweep : sweeps)
        for (int cab = 0; cab < 3; ++cab)
        {
            std::vector<double> steps;
            auto previous = designer().designIr (cab, sweep.at (sweep.from), false);
            // Rounded, not truncated, as the float division may land just under a whole number and
            // lose the last step. The level sweep has 36 / 0.25 = 144 steps.
            const int count = (int) std::lround ((sweep.to - sweep.from) / sweep.step);
            for (int i = 1; i <= count; ++i)
            {
                // The value is computed from the step index and not added up, so rounding errors
                // do not grow along the sweep.
                auto next = designer().designIr (cab, sweep.at (sweep.from + i * sweep.step), false);
                steps.push_back (relativeChange (previous, next));
                previous = std::move (next);
            }
            // The sorted copy serves the median and the maximum.
            auto sorted = steps;
            std::sort (sorted.begin(), sorted.end());
            const double median = sorted[sorted.size() / 2], largest = sorted.back();
            EXPECT_LT (largest, 0.04) << sweep.name << ", cabinet " << cab;
            // Measures the largest step against the typical one: a median of 0.005 allows 0.022.
            // The fixed 0.002 keeps a sweep whose steps are nearly all tiny from failing on a
            // harmless difference.
            EXPECT_LT (largest, 4.0 * median + 2.0e-3) << sweep.name << ", cabinet " << cab;
        }
}

TEST (CabMicResponse, CabinetsSoundDifferent)
{
    // Log-spectral distance over 63 Hz ... 11 kHz with the level difference taken out. Broad spectral
    // differences of about 1 dB are at the threshold of hearing on music; 2 dB RMS over the guitar range
    // is plainly audible, so every pair must be at least that far apart for every microphone type.
    for (int type = 0; type < 6; ++type)
    {
        std::vector<std::vector<double>> levels;
        for (int cab = 0; cab < 3; ++cab)
        {
            const auto ir = designer().designIr (cab, oneMic (type, 0.9f), false);
            const auto m = magnitudes (ir.getReadPointer (0), irLength);
            std::vector<double> bands;
            // The bands are evenly spaced in log frequency, about 24 to the octave, so low octaves
            // weigh as much as high ones.
            for (int b = 40; b <= 220; ++b)
                bands.push_back (toDb (m[(size_t) binOfHz (20.0 * std::exp (b / 34.671176973969054))]));
            levels.push_back (bands);
        }
        // Starting b at a + 1 visits each of the three pairs once.
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
            {
                // The mean difference is found first and then taken out, which leaves the spread
                // around it. Differences of 3 and 5 dB have a mean of 4 and an RMS of 1, so a
                // cabinet that is mostly just louder does not pass as different.
                double mean = 0.0, square = 0.0;
                const size_t n = levels[(size_t) a].size();
                for (size_t i = 0; i < n; ++i)
                    mean += (levels[(size_t) a][i] - levels[(size_t) b][i]) / n;
                for (size_t i = 0; i < n; ++i)
                    square += std::pow (levels[(size_t) a][i] - levels[(size_t) b][i] - mean, 2.0) / n;
                EXPECT_GT (std::sqrt (square), 2.0) << "cabinets " << a + 1 << " and " << b + 1 << ", type " << type;
            }
    }
}
