#pragma once

#include "dsp/pedals/StereoStages.h"

#include <utility>

// Two stereo biquads in sequence side by side in one four-lane register a sample apart (the pattern
// of StaggeredBiquadPair, in double): the first's channels (lanes 0 and 1) take sample t while the
// second's (lanes 2 and 3) take the first's output of sample t - 1. For the AVX2/FMA copies only:
// every member that touches the wide registers is compiled for those, and is inlined only into
// code that is (withFusedLoops's fused copy).
#if KORVEX_STEREO_KERNELS && defined(__GNUC__)
 #include <immintrin.h>
 #define KORVEX_STAGGERED_BIQUADS 1
 #define KORVEX_AVX2_FMA __attribute__ ((target ("avx2,fma")))

namespace drovak::dsp
{
struct StaggeredStereoBiquadPair
{
    __m256d b0, b1, b2, a1, a2, s1, s2, y;

    KORVEX_AVX2_FMA void load (const StereoBiquad& first, const StereoBiquad& second) noexcept
    {
        b0 = join (first.b0, second.b0), b1 = join (first.b1, second.b1), b2 = join (first.b2, second.b2);
        a1 = join (first.a1, second.a1), a2 = join (first.a2, second.a2);
        s1 = join (first.s1, second.s1), s2 = join (first.s2, second.s2);
        y = _mm256_setzero_pd();
    }
    // The states back into the sections (valid between chunks, when neither holds a sample).
    KORVEX_AVX2_FMA void store (StereoBiquad& first, StereoBiquad& second) const noexcept
    {
        first.s1 = { _mm256_castpd256_pd128 (s1) }, second.s1 = { _mm256_extractf128_pd (s1, 1) };
        first.s2 = { _mm256_castpd256_pd128 (s2) }, second.s2 = { _mm256_extractf128_pd (s2, 1) };
    }

    // Both sections on in (the first's lanes, then the second's).
    KORVEX_AVX2_FMA void advance (__m256d in) noexcept
    {
        y = _mm256_fmadd_pd (b0, in, s1);
        s1 = _mm256_add_pd (_mm256_fnmadd_pd (a1, y, _mm256_mul_pd (b1, in)), s2);
        s2 = _mm256_fnmadd_pd (a2, y, _mm256_mul_pd (b2, in));
    }
    // The second's input beside x, or beside the output of the pair before.
    KORVEX_AVX2_FMA __m256d inputFrom (Stereo x) const noexcept
    {
        return _mm256_insertf128_pd (_mm256_castpd128_pd256 (x.v), _mm256_castpd256_pd128 (y), 1);
    }
    KORVEX_AVX2_FMA __m256d inputAfter (const StaggeredStereoBiquadPair& before) const noexcept
    {
        return _mm256_permute2f128_pd (before.y, y, 0x21);
    }
    KORVEX_AVX2_FMA Stereo output() const noexcept { return { _mm256_extractf128_pd (y, 1) }; }
    // x into the first section, its previous output into the second: the second's output.
    KORVEX_AVX2_FMA Stereo tick (Stereo x) noexcept
    {
        advance (inputFrom (x));
        return output();
    }
    // x into the first section only (the second's states are kept).
    KORVEX_AVX2_FMA void prime (Stereo x) noexcept
    {
        const __m256d t1 = s1, t2 = s2;
        tick (x);
        s1 = _mm256_blend_pd (s1, t1, 0b1100), s2 = _mm256_blend_pd (s2, t2, 0b1100);
    }
    // The first's last output through the second only: the second's output.
    KORVEX_AVX2_FMA Stereo drain() noexcept
    {
        const __m256d t1 = s1, t2 = s2;
        const Stereo out = tick (Stereo::both (0.0));
        s1 = _mm256_blend_pd (s1, t1, 0b0011), s2 = _mm256_blend_pd (s2, t2, 0b0011);
        return out;
    }

private:
    KORVEX_AVX2_FMA static __m256d join (Stereo lo, Stereo hi) noexcept { return _mm256_insertf128_pd (_mm256_castpd128_pd256 (lo.v), hi.v, 1); }
};

// A pass of forEachStereoChunkPipelined made of head, N staggered pairs in sequence and tail
// (per-sample steps, Stereo -> Stereo). Over a chunk of m samples it takes steps t = 0 .. m + N - 1:
// at step t pair j takes sample t - j in its first section and t - j - 1 in its second, and
// sample t - N leaves the tail. begin() and finish() take the steps where a pair has a sample in
// only one section (it primes or drains), step (x + i) the others, t = i + N; so the sections see
// their samples in order and hold none between chunks.
template <int N, typename Head, typename Tail>
struct StaggeredBiquadChain
{
    static constexpr int lag = N;
    StaggeredStereoBiquadPair pairs[N];
    Head& head;
    Tail& tail;

    KORVEX_AVX2_FMA void step (Stereo* at) noexcept
    {
        pairs[0].advance (pairs[0].inputFrom (head (at[N])));
        for (int j = 1; j < N; ++j)
            pairs[j].advance (pairs[j].inputAfter (pairs[j - 1]));
        at[0] = tail (pairs[N - 1].output());
    }
    KORVEX_AVX2_FMA void begin (Stereo* x, int m) noexcept
    {
        for (int t = 0; t < N; ++t)
            edgeStep (x, t, m);
    }
    KORVEX_AVX2_FMA void finish (Stereo* x, int m) noexcept
    {
        for (int t = std::max (N, m); t < m + N; ++t)
            edgeStep (x, t, m);
    }

private:
    KORVEX_AVX2_FMA void edgeStep (Stereo* x, int t, int m) noexcept
    {
        Stereo v = t < m ? head (x[t]) : Stereo::both (0.0);
        for (int j = 0; j < N; ++j)
        {
            const bool first = t - j >= 0 && t - j < m, second = t - j - 1 >= 0 && t - j - 1 < m;
            if (first && second)
                v = pairs[j].tick (v);
            else if (first)
                pairs[j].prime (v);
            else if (second)
                v = pairs[j].drain();
        }
        if (t - N >= 0 && t - N < m)
            x[t - N] = tail (v);
    }
};

template <int N, typename Head, typename Tail>
KORVEX_AVX2_FMA StaggeredBiquadChain<N, Head, Tail> staggeredChain (Head& head, Tail& tail) noexcept
{
    return { {}, head, tail };
}
} // namespace drovak::dsp
#else
 #define KORVEX_STAGGERED_BIQUADS 0
#endif
