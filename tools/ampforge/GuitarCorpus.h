#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ampforge
{

// Deterministic pseudo-random numbers (splitmix64), identical on every platform.
class Random
{
public:
    explicit Random (uint64_t seed) : state (seed) {}
    uint64_t next() noexcept
    {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double uniform() noexcept { return (double) (next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform (double lo, double hi) noexcept { return lo + (hi - lo) * uniform(); }
    int integer (int lo, int hi) noexcept { return lo + (int) (uniform() * (hi - lo + 1)); }
    double bipolar() noexcept { return 2.0 * uniform() - 1.0; }

private:
    uint64_t state;
};

// Synthetic electric-guitar DI at 48 kHz: plucked strings with pick position,
// pickup comb and resonance, single notes, chords, palm mutes, bends, soft to
// hard picking, plus sine sweeps and noise bursts.
class GuitarCorpus
{
public:
    enum class Part
    {
        training,
        validation,
        check,     // short held-out clip for the recorded ESR check
        reference, // fixed clip for the loudness measure
        tones      // steady sines, slow sweeps and quiet playing (training only)
    };

    // A steady sine of the tones part: its samples [start, start + length) hold one frequency.
    struct Tone
    {
        size_t start, length;
        double hz;
    };

    static constexpr double sampleRate = 48000.0;
    static double seconds (Part part);
    static std::vector<float> generate (uint64_t seed, Part part);
    static std::vector<float> generate (uint64_t seed, double seconds);
    // The tones part, and where its steady sines sit.
    static std::vector<float> generateTones (uint64_t seed, std::vector<Tone>* tones = nullptr);
};

} // namespace ampforge
