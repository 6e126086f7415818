// Compiled with -mavx2 -mfma (fused only where the code asks for it); only called after the
// run-time check.
#include "dsp/HalfBandPipeline.h"

namespace drovak::dsp::half_band_kernels
{
void pipelinedUpFma (const StageData* stages, int numStages, const float* l, const float* r, float* outL, float* outR, int n) noexcept
{
    pipelinedUp (stages, numStages, Planar { l, r }, PlanarOut { outL, outR }, n);
}

void pipelinedDownFma (const StageData* stages, int numStages, const float* l, const float* r, float* outL, float* outR, int n) noexcept
{
    pipelinedDown (stages, numStages, Planar { l, r }, PlanarOut { outL, outR }, n);
}
} // namespace drovak::dsp::half_band_kernels
