// Compiles the shared kernel source into the baseline namespace.
#define NAM_FAST_NS baseline
#include "fast_kernel.inc"
