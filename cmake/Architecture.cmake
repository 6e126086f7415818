# KORVEX_X86: the target is x86, so the AVX2 kernels are built (each chosen at run time by the
# processor's features); elsewhere only the portable kernels are.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|x64|i[3-6]86)$")
    set(KORVEX_X86 ON)
else()
    set(KORVEX_X86 OFF)
endif()
