// Compiled with -mavx2 -mfma (fused only where the code asks for it); only called after the
// run-time check.
#include "dsp/pedals/AntiAliasedTanhLanes.h"
#include "dsp/pedals/StereoKernels.h"

namespace drovak::dsp::stereo_kernels
{
void antiAliasedTanhFma (double* x, int n, const double* shape, double* state, int channels) noexcept
{
    antiAliasedTanhLanes<true> (x, n, shape, state, channels);
}
} // namespace drovak::dsp::stereo_kernels
