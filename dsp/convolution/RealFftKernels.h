#pragma once

// The AVX kernel exists on x86 only.
#if defined(__x86_64__) || defined(__i386__)
 #define KORVEX_REAL_FFT_AVX2 1
#else
 #define KORVEX_REAL_FFT_AVX2 0
#endif

// Two radix-2 stages of RealFft's forward complex transform (half-sizes h then h / 2) over the m
// values of re and im, twiddles from the stage tables tr and ti. The AVX kernel needs h >= 16 and
// does the same operations on each value in the same order as the baseline: the same bits.
// The tail kernels: the last four stages (half-sizes 8, 4, 2 and 1) in one pass, over m >= 16 values
// (the AVX one m >= 32).
// The split kernels: the forward transform's split of the half-size complex spectrum z into the real
// one (re, im) over the octaves of bit-reversed positions from 8 up, split twiddles wr, wi; m >= 16.
namespace real_fft_kernels
{
void forwardSplitBaseline (const float* zr, const float* zi, const float* wr, const float* wi, float* re, float* im, int m) noexcept;
void forwardPairBaseline (float* re, float* im, const float* tr, const float* ti, int m, int h) noexcept;
void forwardTailBaseline (float* re, float* im, const float* tr, const float* ti, int m) noexcept;
#if KORVEX_REAL_FFT_AVX2
void forwardPairAvx2 (float* re, float* im, const float* tr, const float* ti, int m, int h) noexcept;
void forwardTailAvx2 (float* re, float* im, const float* tr, const float* ti, int m) noexcept;
void forwardSplitAvx2 (const float* zr, const float* zi, const float* wr, const float* wi, float* re, float* im, int m) noexcept;
#endif
bool avx2Available() noexcept;
} // namespace real_fft_kernels
