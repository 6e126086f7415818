/*
 * Keeps each processor query in a function-local static, so the first call asks the CPU and later
 * calls return the stored answer.
 */
#include "dsp/CpuFeatures.h"

namespace drovak::dsp::cpu_features
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
bool avx2() noexcept
{
    static const bool present = __builtin_cpu_supports ("avx2");
    return present;
}

bool avx2AndFma() noexcept
{
    static const bool present = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return present;
}
#else
bool avx2() noexcept { return false; }
bool avx2AndFma() noexcept { return false; }
#endif
} // namespace drovak::dsp::cpu_features
