// Compiles the shared kernel source into the avx2 namespace.
#define NAM_FAST_NS avx2
#include "fast_kernel.inc"
