#pragma once

// One double (Lane1) or two side by side (Lane2, SSE2), with the same operations on each, so code
// written once over a lane type gives the same bits either way.
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define KORVEX_CIRCUIT_SSE 1
#else
 #define KORVEX_CIRCUIT_SSE 0
#endif

// For the small per-sample steps of the circuits, which the compiler would otherwise sometimes call.
#if defined(__GNUC__)
 #define KORVEX_CIRCUIT_INLINE inline __attribute__ ((always_inline))
#elif defined(_MSC_VER)
 #define KORVEX_CIRCUIT_INLINE __forceinline
#else
 #define KORVEX_CIRCUIT_INLINE inline
#endif
// Before a short loop of fixed length that the compiler should write out in full.
#if defined(__GNUC__)
 #define KORVEX_UNROLL _Pragma ("GCC unroll 16")
#else
 #define KORVEX_UNROLL
#endif

namespace drovak::dsp::lanes
{
using Lane1 = double;

// A constant in every lane (objects, so that code taking them as arguments inlines them).
struct All1
{
    Lane1 operator() (double x) const noexcept { return x; }
};
inline constexpr All1 all1 {};
inline Lane1 magnitude (Lane1 a) noexcept { return std::abs (a); }
// As the SSE instructions: the second operand unless the comparison holds.
inline Lane1 maximum (Lane1 a, Lane1 b) noexcept { return a > b ? a : b; }
inline Lane1 minimum (Lane1 a, Lane1 b) noexcept { return a < b ? a : b; }
inline bool greater (Lane1 a, Lane1 b) noexcept { return a > b; }
inline bool less (Lane1 a, Lane1 b) noexcept { return a < b; }
inline bool any (bool m) noexcept { return m; }
inline bool every (bool m) noexcept { return m; }
inline Lane1 select (bool m, Lane1 a, Lane1 b) noexcept { return m ? a : b; }
inline Lane1 copySign (Lane1 magnitudeOf, Lane1 signOf) noexcept { return std::copysign (magnitudeOf, signOf); }
// t holds an integer n in the low bits of its mantissa (t = n + 1.5 * 2^52): p * 2^n.
inline Lane1 scaleByExponentIn (Lane1 p, Lane1 t) noexcept
{
    std::uint64_t pb, tb;
    std::memcpy (&pb, &p, sizeof p);
    std::memcpy (&tb, &t, sizeof t);
    pb += tb << 52;
    std::memcpy (&p, &pb, sizeof p);
    return p;
}

#if KORVEX_CIRCUIT_SSE
struct Lane2
{
    __m128d v;
};
using Mask2 = __m128d;

inline Lane2 operator+ (Lane2 a, Lane2 b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
inline Lane2 operator- (Lane2 a, Lane2 b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
inline Lane2 operator* (Lane2 a, Lane2 b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
inline Lane2 operator/ (Lane2 a, Lane2 b) noexcept { return { _mm_div_pd (a.v, b.v) }; }
struct All2
{
    Lane2 operator() (double x) const noexcept { return { _mm_set1_pd (x) }; }
};
inline constexpr All2 all2 {};
inline Lane2 twoLanes (double l, double r) noexcept { return { _mm_setr_pd (l, r) }; }
inline double lane0 (Lane2 a) noexcept { return _mm_cvtsd_f64 (a.v); }
inline double lane1 (Lane2 a) noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (a.v, a.v)); }
inline Lane2 magnitude (Lane2 a) noexcept { return { _mm_andnot_pd (_mm_set1_pd (-0.0), a.v) }; }
inline Lane2 maximum (Lane2 a, Lane2 b) noexcept { return { _mm_max_pd (a.v, b.v) }; }
inline Lane2 minimum (Lane2 a, Lane2 b) noexcept { return { _mm_min_pd (a.v, b.v) }; }
inline Mask2 greater (Lane2 a, Lane2 b) noexcept { return _mm_cmpgt_pd (a.v, b.v); }
inline Mask2 less (Lane2 a, Lane2 b) noexcept { return _mm_cmplt_pd (a.v, b.v); }
inline bool any (Mask2 m) noexcept { return _mm_movemask_pd (m) != 0; }
inline bool every (Mask2 m) noexcept { return _mm_movemask_pd (m) == 3; }
// Where m, a; else b.
inline Lane2 select (Mask2 m, Lane2 a, Lane2 b) noexcept { return { _mm_or_pd (_mm_and_pd (m, a.v), _mm_andnot_pd (m, b.v)) }; }
inline Lane2 copySign (Lane2 magnitudeOf, Lane2 signOf) noexcept
{
    const __m128d sign = _mm_set1_pd (-0.0);
    return { _mm_or_pd (_mm_andnot_pd (sign, magnitudeOf.v), _mm_and_pd (sign, signOf.v)) };
}
inline Lane2 scaleByExponentIn (Lane2 p, Lane2 t) noexcept
{
    return { _mm_castsi128_pd (_mm_add_epi64 (_mm_castpd_si128 (p.v), _mm_slli_epi64 (_mm_castpd_si128 (t.v), 52))) };
}
// int (a) of one lane, a >= 0.
inline int truncatedIndex (Lane2 a, int lane) noexcept { return int (lane == 0 ? lane0 (a) : lane1 (a)); }
#endif

// exp (x) for |x| < 700 to within a few units in the last place: x = n ln 2 + r, |r| <= ln 2 / 2
// (ln 2 split so that n times its high part is exact), the Taylor polynomial of degree 12 for
// exp (r) in Estrin's form (eight operations deep instead of Horner's 24), scaled by 2^n.
template <typename L, typename Splat>
KORVEX_CIRCUIT_INLINE L exponential (L x, Splat all) noexcept
{
    const L magic = all (6755399441055744.0); // 1.5 * 2^52: adding it rounds to an integer
    const L t = x * all (1.4426950408889634) + magic;
    const L n = t - magic;
    const L r = x - n * all (6.93147180369123816490e-01) - n * all (1.90821492927058770002e-10);
    const L r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    auto term = [&] (double c0, double c1) { return all (c0) + all (c1) * r; };
    const L s0 = term (1.0, 1.0) + term (1.0 / 2.0, 1.0 / 6.0) * r2;
    const L s1 = term (1.0 / 24.0, 1.0 / 120.0) + term (1.0 / 720.0, 1.0 / 5040.0) * r2;
    const L s2 = term (1.0 / 40320.0, 1.0 / 362880.0) + term (1.0 / 3628800.0, 1.0 / 39916800.0) * r2;
    const L p = (s0 + s1 * r4) + (s2 + all (1.0 / 479001600.0) * r4) * r8;
    return scaleByExponentIn (p, t);
}
} // namespace drovak::dsp::lanes
