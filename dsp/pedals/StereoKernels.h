#pragma once

// Chunk kernels of the two-lane stages for processors with wider vectors, picked at run time. Each
// does exactly the operations of the stage's own chunk loop (for the anti-aliased tanh, of its
// portable kernel below), so its output is the same to the bit.
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
 #define KORVEX_STEREO_KERNELS 1
#else
 #define KORVEX_STEREO_KERNELS 0
#endif

namespace drovak::dsp::stereo_kernels
{
// A read of the chorus's delay line: the Catmull-Rom position and the first of its four frames.
struct ChorusTap
{
    double t;
    int first;
};

// True when the processor runs AVX2 and the kernels are allowed (false off x86).
bool avx2Active() noexcept;
// Lets tests compare the kernels with the portable loops (allowed by default).
void allowAvx2 (bool allowed) noexcept;
// True when the AVX2 kernels are active, the processor has FMA and the fused forms are allowed:
// the circuits' loops and the kernels that round differently from the portable code.
bool fusedActive() noexcept;
// Lets tests compare the fused forms with the unfused ones (allowed by default).
void allowFused (bool allowed) noexcept;

// StereoAntiAliasedTanh's chunk: x holds n lane values (both lanes of n / 2 samples, left first;
// with channels 1, n samples of one), in place; shape is kPos, kNeg, offset, bias, 1 / kPos^2,
// 1 / kNeg^2; state is x1 (left, right), then e1 = e^(-2 k |x1|) in single precision (left, right;
// 1 for x1 = 0); one channel uses the left ones.
//
// The difference quotient (F (d) - F (x1)) / (d - x1), F (x) = ln cosh (k x) / k^2, in single
// precision without cancellation: for d, x1 of one sign, A = k |d|, B = k |x1|, p = |A - B|,
//   ln cosh A - ln cosh B = p + ln (1 + (e^-2max(A,B) - e^-2min(A,B)) / (1 + e^-2min(A,B))),
// the numerator e^-2min (e^-2p - 1) (a series) where p < 0.35, the quotient then (1 + ln (..) / p) / k
// with the sign of d. For d, x1 on both sides of 0 each side's ln cosh is that formula from 0 (B = 0),
// and the quotient their difference (each over its k^2) over |d| + |x1|. A lane whose step is below
// 1e-5 (the midpoint tanh) or which is not finite takes antiAliasedTanhExact.
void antiAliasedTanhPortable (double* x, int n, const double* shape, double* state, int channels = 2) noexcept;
// One lane of the stage in double: the quotient from d and the previous value, or the midpoint tanh.
double antiAliasedTanhExact (double d, double previous, const double* shape) noexcept;
// The chunk on the widest kernel allowed: fused (fusedActive()), AVX2 (avx2Active()) or portable.
void antiAliasedTanh (double* x, int n, const double* shape, double* state, int channels = 2) noexcept;

#if KORVEX_STEREO_KERNELS
// antiAliasedTanhPortable, eight lanes at a time.
void antiAliasedTanhAvx2 (double* x, int n, const double* shape, double* state, int channels = 2) noexcept;
// antiAliasedTanhAvx2 with each product fused into the sum that takes it (rounding once where that
// rounds twice); for processors with FMA.
void antiAliasedTanhFma (double* x, int n, const double* shape, double* state, int channels = 2) noexcept;
// StereoAntiAliasedHardClip's chunk, laid out the same way; state is x1 (left, right), then F1.
void antiAliasedHardClipAvx2 (double* x, int n, double* state) noexcept;

// The chorus's settled two-lane run on n frames (a multiple of 4) of two float channels (r null for
// one), in place, in pieces of 64: drive and saturation, the input filter (order 3), the compander
// into the delay line (frames left, right, lineFrames long and its first three copied after it), the
// taps and the output filter (order 4) with the mix. mix is drive, wet, r, dry, s, g; a filter's
// coefficients are a[0..N] and b[0..N], its states N for the left channel then N for the right.
void chorusSteadyAvx2 (float* l, float* r, int n, const double* mix, const double* inA, const double* inB,
                       double* inStates, const double* outA, const double* outB, double* outStates, float* line,
                       int lineFrames, int& writeIndex, const ChorusTap* taps) noexcept;
#endif
} // namespace drovak::dsp::stereo_kernels
