#pragma once

// Kernels of the pitch shift engine for processors with wider vectors, picked at run time. Each does
// exactly the operations of the engine's own loop, so its results are the same to the bit.
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
 #define KORVEX_PITCH_KERNELS 1
#else
 #define KORVEX_PITCH_KERNELS 0
#endif

namespace pitch_kernels
{
constexpr int group = 24;

// Drives a filter whose stages sit a sample apart over n samples: the lanes fill over the first
// `last` ticks and empty over the last `last`; tick (t, edge) says whether t lies in either ramp.
template <typename Tick>
inline void runStaggered (int n, int last, Tick&& tick)
{
    const int full = last < n + last ? last : n + last;
    int t = 0;
    for (; t < full; ++t)
        tick (t, true);
    for (; t < n; ++t)
        tick (t, false);
    for (; t < n + last; ++t)
        tick (t, true);
}

#if KORVEX_PITCH_KERNELS
// sums[j] += x[i] s[i / 2 + j] over i < length, with s the even copy for even i and the odd copy for
// odd i (a multiply then an add, in the order of i), for j < group.
void addCoarseSumsAvx2 (const float* x, const double* even, const double* odd, int length, double* sums) noexcept;

// cross + a[0] b[0] + a[1] b[1] + ... over i < length, each product exact in double and added one
// after another in the order of i.
double addProductsAvx2 (const double* a, const double* b, int length, double cross) noexcept;

// The shifting-up low-pass over n samples from x to y: count (up to 8) biquad sections in transposed
// direct form II, section k in lane k, a sample behind section k - 1. coefficients: b0, b1, b2, a1, a2
// of the eight lanes (zeros past count); z1, z2: the lanes' states, updated.
void upFilterBlockAvx2 (const float* x, float* y, int n, int count, const float (&coefficients)[5][8], float* z1, float* z2) noexcept;
#endif
} // namespace pitch_kernels
