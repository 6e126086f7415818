#pragma once

#include "dsp/pedals/StereoKernels.h"

// The boost stage's loops for processors with wider vectors, picked at run time (the shared
// kernels' check). Each does exactly the operations of the stage's own loop, so its output is the
// same to the bit. Two channels are interleaved doubles (left, right of each frame) or two float
// channels.
namespace drovak::dsp::boost_stage_kernels
{
#if KORVEX_STEREO_KERNELS
// m frames of two interleaved channels from in to out (which may be the same): a DC blocker, then
// two biquads in transposed direct form II. coefficients: R, then b0, b1, b2, a1, a2 of each biquad,
// every value for left and right; state: the DC blocker's x1, y1, then s1, s2 of each biquad, the
// same way. The states come back unflushed. affine: null, or a gain then an offset (left and right
// each) that every output y becomes gain y + offset with.
void stageFiltersAvx2 (const double* in, double* out, int m, const double* coefficients, double* state, const double* affine) noexcept;

// One saturator stage's filters for threeStageFiltersAvx2: stageFiltersAvx2's arguments, and when
// ramped the ramp's value d at each frame (left and right).
struct StageJob
{
    const double* in;
    double* out;
    const double* coefficients;
    double* state;
    const double* affine;
    const double* ramp = nullptr;
};

// stageFiltersAvx2 on m frames of each stage k whose bit is set in mask (1 to 7), the stages side by
// side in one pass; the first two have an affine, the third none. Ramped, the affine holds a slope
// and a bias (left, right each) and output y at frame i becomes (slope d + 1) y + d bias, d the ramp
// at i. A stage's out may be the next stage's in: each writes frame i - 1 while the next reads
// frame i, so a stage reads its input before the one before it overwrites it.
void threeStageFiltersAvx2 (const StageJob* jobs, int mask, int m, bool ramped) noexcept;

// m frames (a multiple of 4) of two float channels to interleaved doubles, each gain x + offset
// (affine: gain left, right, offset left, right).
void affineFromFloatsAvx2 (const float* l, const float* r, double* out, int m, const double* affine) noexcept;
// m frames of two float channels to interleaved doubles, each x as (slope d + 1) x + d bias, d the
// ramp's value at the frame (slopeBias: slope left, right, bias left, right).
void rampFromFloatsAvx2 (const float* l, const float* r, double* out, int m, const double* ramp, const double* slopeBias) noexcept;
// m frames of interleaved doubles to two float channels, and back.
void toFloatsAvx2 (const double* in, float* l, float* r, int m) noexcept;
void toDoublesAvx2 (const float* l, const float* r, double* out, int m) noexcept;
// m frames (a multiple of 4) of interleaved doubles through a biquad in transposed direct form II
// into two float channels. coefficients: b0, b1, b2, a1, a2; state: s1, s2; each left and right.
// The states come back unflushed.
void biquadToFloatsAvx2 (const double* in, float* l, float* r, int m, const double* coefficients, double* state) noexcept;

// The base-rate filters: n frames of two float channels in place through two filters, then times a
// gain (g0 throughout while steady, else g0 + i (g1 - g0) / (n - 1) at frame i; gains: g0, then g1,
// each left and right). A biquad's coefficients are b0, b1, b2, a1, a2 and its state s1, s2; a DC
// blocker's coefficient R and its state x1, y1; each value left and right, the first filter's first.
// The states come back unflushed.
// A biquad, then a DC blocker.
void biquadDcAvx2 (float* l, float* r, int n, const double* coefficients, double* state, const double* gains, bool steady) noexcept;
// A DC blocker, then a biquad.
void dcBiquadAvx2 (float* l, float* r, int n, const double* coefficients, double* state, const double* gains, bool steady) noexcept;
// A biquad alone, no gain.
void biquadAvx2 (float* l, float* r, int n, const double* coefficients, double* state) noexcept;
#endif
} // namespace drovak::dsp::boost_stage_kernels
