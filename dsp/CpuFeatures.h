#pragma once

// What the processor offers the x86 kernels, asked once per process; false on other processors.
// Defined in a file built for the baseline, so no wider copy of them can stand in.
namespace drovak::dsp::cpu_features
{
bool avx2() noexcept;
bool avx2AndFma() noexcept;
} // namespace drovak::dsp::cpu_features
