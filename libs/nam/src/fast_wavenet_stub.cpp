/*
 * Supplies a makeFastWaveNet that declines every model by returning null.
 */
#include "factories.h"

namespace nam::detail
{
std::unique_ptr<DSP> makeFastWaveNet (const wavenet::WaveNetConfig&, const wavenet::WaveNet&, double)
{
    return nullptr;
}
} // namespace nam::detail
