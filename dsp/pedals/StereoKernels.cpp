#include "dsp/pedals/StereoKernels.h"

#include <atomic>

namespace drovak::dsp::stereo_kernels
{
namespace
{
bool avx2Present() noexcept
{
#if KORVEX_STEREO_KERNELS && defined(__GNUC__)
    static const bool present = __builtin_cpu_supports ("avx2");
    return present;
#else
    return false;
#endif
}

std::atomic<bool> avx2Allowed { true };
} // namespace

bool avx2Active() noexcept { return avx2Present() && avx2Allowed.load (std::memory_order_relaxed); }
void allowAvx2 (bool allowed) noexcept { avx2Allowed.store (allowed, std::memory_order_relaxed); }
} // namespace drovak::dsp::stereo_kernels
