#pragma once

// The pitch tracker's coarse correlation sums for processors with wider vectors, picked at run time.
// Each does exactly the operations of the tracker's own loop, so its sums are the same to the bit.
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
 #define KORVEX_PITCH_LAG_KERNELS 1
#else
 #define KORVEX_PITCH_LAG_KERNELS 0
#endif

namespace pitch_lag_kernels
{
constexpr int group = 24;

#if KORVEX_PITCH_LAG_KERNELS
// sums[j] += x[i] s[i / 2 + j] over i < length, with s the even copy for even i and the odd copy for
// odd i (a multiply then an add, in the order of i), for j < group.
void addCoarseSumsAvx2 (const float* x, const double* even, const double* odd, int length, double* sums) noexcept;
#endif
} // namespace pitch_lag_kernels
