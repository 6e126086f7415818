/*
 * Lets the vector code be written once against the SSE2 names. An x86 build with SSE2 takes the
 * system header and nothing else here; other targets get three 16-byte vector types and inline
 * functions working on their lanes, lane 0 being the lowest in memory. Arithmetic uses the
 * compiler's vector operators directly, while bitwise operations, comparisons and casts go through
 * `bits`, which views the same 16 bytes as another lane type. Code that must run on both branches
 * has to keep to the stricter rules of the real instructions, such as alignment and constant
 * shuffle masks.
 */
#pragma once

// The SSE2 intrinsics the vector code uses. On x86 these are the processor's own; elsewhere the same
// names are written with the compiler's generic vectors (NEON on arm64), lane for lane the same
// results for the finite, in-range values the code feeds them.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
#else
 #define KORVEX_SSE_PORTABLE 1

 #include <cstdint>
 #include <cstring>

using __m128 = float __attribute__ ((vector_size (16), aligned (16), may_alias));
using __m128d = double __attribute__ ((vector_size (16), aligned (16), may_alias));
using __m128i = long long __attribute__ ((vector_size (16), aligned (16), may_alias));

namespace korvex_sse
{
using I32 = std::int32_t __attribute__ ((vector_size (16)));
using U64 = std::uint64_t __attribute__ ((vector_size (16)));
using I64 = std::int64_t __attribute__ ((vector_size (16)));

// Reinterprets a vector's bytes and converts no values: a lane holding 1.0f comes out as the
// integer 0x3F800000. Copying through memcpy keeps this defined whatever the two types are.
template <typename To, typename From>
inline To bits (From v) noexcept
{
    // With unequal sizes the copy would read past `v` or leave part of `t` unset.
    static_assert (sizeof (To) == sizeof (From));
    To t;
    std::memcpy (&t, &v, sizeof t);
    return t;
}
} // namespace korvex_sse

 // Packs four lane numbers of 0 to 3, highest result lane first. (3, 2, 1, 0) gives 192 + 32 + 4 +
 // 0 = 228, which keeps each lane in its place; a larger number would spill into its neighbour's
 // bits.
 #define _MM_SHUFFLE(z, y, x, w) (((z) << 6) | ((y) << 4) | ((x) << 2) | (w))

// Single precision.
inline __m128 _mm_setzero_ps() noexcept { return __m128 { 0.0f, 0.0f, 0.0f, 0.0f }; }
inline __m128 _mm_set1_ps (float x) noexcept { return __m128 { x, x, x, x }; }
inline __m128 _mm_set_ss (float x) noexcept { return __m128 { x, 0.0f, 0.0f, 0.0f }; }
// Arguments are in memory order, so `a` lands in lane 0.
inline __m128 _mm_setr_ps (float a, float b, float c, float d) noexcept { return __m128 { a, b, c, d }; }
inline __m128 _mm_loadu_ps (const float* p) noexcept
{
    __m128 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}
// Takes any address here, but the x86 instruction needs a 16-byte aligned one, so callers must
// keep to that. The same holds for _mm_store_ps, _mm_load_pd and _mm_store_pd.
inline __m128 _mm_load_ps (const float* p) noexcept { return _mm_loadu_ps (p); }
inline void _mm_store_ps (float* p, __m128 v) noexcept { std::memcpy (p, &v, sizeof v); }
inline void _mm_storeu_ps (float* p, __m128 v) noexcept { std::memcpy (p, &v, sizeof v); }
inline float _mm_cvtss_f32 (__m128 v) noexcept { return v[0]; }

inline __m128 _mm_add_ps (__m128 a, __m128 b) noexcept { return a + b; }
inline __m128 _mm_sub_ps (__m128 a, __m128 b) noexcept { return a - b; }
inline __m128 _mm_mul_ps (__m128 a, __m128 b) noexcept { return a * b; }
inline __m128 _mm_div_ps (__m128 a, __m128 b) noexcept { return a / b; }

inline __m128 _mm_and_ps (__m128 a, __m128 b) noexcept
{
    using korvex_sse::I32, korvex_sse::bits;
    return bits<__m128> (bits<I32> (a) & bits<I32> (b));
}
// The first operand is the one inverted. With -0.0f in each lane of `a` only the sign bits of `b`
// are cleared, so -3 becomes 3.
inline __m128 _mm_andnot_ps (__m128 a, __m128 b) noexcept
{
    using korvex_sse::I32, korvex_sse::bits;
    return bits<__m128> (~bits<I32> (a) & bits<I32> (b));
}
inline __m128 _mm_or_ps (__m128 a, __m128 b) noexcept
{
    using korvex_sse::I32, korvex_sse::bits;
    return bits<__m128> (bits<I32> (a) | bits<I32> (b));
}
// A true lane becomes all one bits and a false lane all zero, a mask for the and/andnot/or
// functions and not a number to compute with. A NaN on either side gives false.
inline __m128 _mm_cmpge_ps (__m128 a, __m128 b) noexcept { return korvex_sse::bits<__m128> (a >= b); }
inline __m128 _mm_cmple_ps (__m128 a, __m128 b) noexcept { return korvex_sse::bits<__m128> (a <= b); }
// The second operand wins when the comparison fails, so the order matters: (NaN, 1) gives 1, but
// (1, NaN) gives NaN.
inline __m128 _mm_max_ps (__m128 a, __m128 b) noexcept
{
    return __m128 { a[0] > b[0] ? a[0] : b[0], a[1] > b[1] ? a[1] : b[1], a[2] > b[2] ? a[2] : b[2], a[3] > b[3] ? a[3] : b[3] };
}

// The two low result lanes come from `a`, the two high ones from `b`. _MM_SHUFFLE (1, 0, 1, 0)
// yields a0, a1, b0, b1. On x86 the mask must be a compile-time constant.
inline __m128 _mm_shuffle_ps (__m128 a, __m128 b, int imm) noexcept
{
    return __m128 { a[imm & 3], a[(imm >> 2) & 3], b[(imm >> 4) & 3], b[(imm >> 6) & 3] };
}
inline __m128 _mm_unpacklo_ps (__m128 a, __m128 b) noexcept { return __m128 { a[0], b[0], a[1], b[1] }; }
inline __m128 _mm_unpackhi_ps (__m128 a, __m128 b) noexcept { return __m128 { a[2], b[2], a[3], b[3] }; }

 // The arguments are both input and output, so all four temporaries are built before the first row
 // is overwritten. Pass four distinct plain variables, as each argument is evaluated several
 // times.
 #define _MM_TRANSPOSE4_PS(r0, r1, r2, r3)                                  \
     do                                                                     \
     {                                                                      \
         const __m128 korvexT0 = _mm_unpacklo_ps ((r0), (r1));              \
         const __m128 korvexT1 = _mm_unpacklo_ps ((r2), (r3));              \
         const __m128 korvexT2 = _mm_unpackhi_ps ((r0), (r1));              \
         const __m128 korvexT3 = _mm_unpackhi_ps ((r2), (r3));              \
         (r0) = __m128 { korvexT0[0], korvexT0[1], korvexT1[0], korvexT1[1] }; \
         (r1) = __m128 { korvexT0[2], korvexT0[3], korvexT1[2], korvexT1[3] }; \
         (r2) = __m128 { korvexT2[0], korvexT2[1], korvexT3[0], korvexT3[1] }; \
         (r3) = __m128 { korvexT2[2], korvexT2[3], korvexT3[2], korvexT3[3] }; \
     } while (false)

// Double precision.
inline __m128d _mm_set1_pd (double x) noexcept { return __m128d { x, x }; }
inline __m128d _mm_setr_pd (double a, double b) noexcept { return __m128d { a, b }; }
inline __m128d _mm_load_pd (const double* p) noexcept
{
    __m128d v;
    std::memcpy (&v, p, sizeof v);
    return v;
}
// Reads a single double and zeroes the upper lane.
inline __m128d _mm_load_sd (const double* p) noexcept { return __m128d { *p, 0.0 }; }
inline void _mm_store_pd (double* p, __m128d v) noexcept { std::memcpy (p, &v, sizeof v); }
// Writes lane 0 only; the memory after it keeps its contents.
inline void _mm_store_sd (double* p, __m128d v) noexcept { *p = v[0]; }
inline double _mm_cvtsd_f64 (__m128d v) noexcept { return v[0]; }

inline __m128d _mm_add_pd (__m128d a, __m128d b) noexcept { return a + b; }
inline __m128d _mm_sub_pd (__m128d a, __m128d b) noexcept { return a - b; }
inline __m128d _mm_mul_pd (__m128d a, __m128d b) noexcept { return a * b; }
inline __m128d _mm_div_pd (__m128d a, __m128d b) noexcept { return a / b; }
// As the processor's: the second operand when either is NaN.
inline __m128d _mm_min_pd (__m128d a, __m128d b) noexcept { return __m128d { a[0] < b[0] ? a[0] : b[0], a[1] < b[1] ? a[1] : b[1] }; }

inline __m128d _mm_and_pd (__m128d a, __m128d b) noexcept
{
    using korvex_sse::U64, korvex_sse::bits;
    return bits<__m128d> (bits<U64> (a) & bits<U64> (b));
}
inline __m128d _mm_andnot_pd (__m128d a, __m128d b) noexcept
{
    using korvex_sse::U64, korvex_sse::bits;
    return bits<__m128d> (~bits<U64> (a) & bits<U64> (b));
}
inline __m128d _mm_or_pd (__m128d a, __m128d b) noexcept
{
    using korvex_sse::U64, korvex_sse::bits;
    return bits<__m128d> (bits<U64> (a) | bits<U64> (b));
}
inline __m128d _mm_cmpge_pd (__m128d a, __m128d b) noexcept { return korvex_sse::bits<__m128d> (a >= b); }
inline __m128d _mm_cmplt_pd (__m128d a, __m128d b) noexcept { return korvex_sse::bits<__m128d> (a < b); }
// Collects the sign bits, lane 0 in bit 0 and lane 1 in bit 1. After a comparison, 0 means no lane
// was true and 3 means both were.
inline int _mm_movemask_pd (__m128d v) noexcept
{
    const auto u = korvex_sse::bits<korvex_sse::U64> (v);
    return static_cast<int> ((u[0] >> 63) | ((u[1] >> 63) << 1));
}
// Given the same vector twice, it brings lane 1 down to lane 0, where _mm_cvtsd_f64 can read it.
inline __m128d _mm_unpackhi_pd (__m128d a, __m128d b) noexcept { return __m128d { a[1], b[1] }; }

// Conversions and casts.
inline __m128d _mm_cvtps_pd (__m128 v) noexcept { return __m128d { static_cast<double> (v[0]), static_cast<double> (v[1]) }; }
inline __m128 _mm_cvtpd_ps (__m128d v) noexcept { return __m128 { static_cast<float> (v[0]), static_cast<float> (v[1]), 0.0f, 0.0f }; }
// __m128i is declared as two 64-bit lanes, so it is viewed as four 32-bit integers before the
// conversion. Magnitudes above 2^24 may be rounded.
inline __m128 _mm_cvtepi32_ps (__m128i v) noexcept
{
    const auto i = korvex_sse::bits<korvex_sse::I32> (v);
    return __m128 { static_cast<float> (i[0]), static_cast<float> (i[1]), static_cast<float> (i[2]), static_cast<float> (i[3]) };
}
// Truncates; out of range and NaN give INT32_MIN, as the processor's instruction does.
inline __m128i _mm_cvttps_epi32 (__m128 v) noexcept
{
    korvex_sse::I32 r;
    // The range test comes before the cast because casting an unrepresentable float is undefined
    // in C++. 2^31 itself does not fit, hence the strict upper bound, and NaN fails both tests.
    // 2.9 gives 2 and -2.9 gives -2.
    for (int k = 0; k < 4; ++k)
        r[k] = (v[k] >= -2147483648.0f && v[k] < 2147483648.0f) ? static_cast<std::int32_t> (v[k]) : INT32_MIN;
    return korvex_sse::bits<__m128i> (r);
}
// The cast functions relabel the bits; only the cvt functions above change the number format.
inline __m128 _mm_castpd_ps (__m128d v) noexcept { return korvex_sse::bits<__m128> (v); }
inline __m128d _mm_castps_pd (__m128 v) noexcept { return korvex_sse::bits<__m128d> (v); }
inline __m128i _mm_castpd_si128 (__m128d v) noexcept { return korvex_sse::bits<__m128i> (v); }
inline __m128d _mm_castsi128_pd (__m128i v) noexcept { return korvex_sse::bits<__m128d> (v); }
inline __m128 _mm_castsi128_ps (__m128i v) noexcept { return korvex_sse::bits<__m128> (v); }

// Integers.
inline __m128i _mm_setr_epi32 (int a, int b, int c, int d) noexcept { return korvex_sse::bits<__m128i> (korvex_sse::I32 { a, b, c, d }); }
inline __m128i _mm_set1_epi64x (long long x) noexcept { return __m128i { x, x }; }
// Added as unsigned lanes, so overflow wraps as on the processor; signed overflow would be
// undefined.
inline __m128i _mm_add_epi64 (__m128i a, __m128i b) noexcept
{
    using korvex_sse::U64, korvex_sse::bits;
    return bits<__m128i> (bits<U64> (a) + bits<U64> (b));
}
inline __m128i _mm_sub_epi64 (__m128i a, __m128i b) noexcept
{
    using korvex_sse::U64, korvex_sse::bits;
    return bits<__m128i> (bits<U64> (a) - bits<U64> (b));
}
inline __m128i _mm_slli_epi64 (__m128i a, int count) noexcept
{
    using korvex_sse::U64, korvex_sse::bits;
    // C++ leaves shifts of 64 or more and negative ones undefined, while the instruction gives
    // zero for them.
    if (count < 0 || count > 63)
        return __m128i { 0, 0 };
    return bits<__m128i> (bits<U64> (a) << static_cast<std::uint64_t> (count));
}
#endif
