/*
 * Feeds literal lanes to one or a few vector operations at a time and compares the outcome with
 * lanes written out by hand. Float and double results are spilled into plain arrays by get and
 * compared by expectBits, while integer results are read one lane at a time through intLane and
 * longLane. The three tests cover single precision, double precision and integers, share no state
 * and can run in any order. Expected values are listed with lane 0 first, the lane at the lowest
 * address.
 */
#include "dsp/SseIntrinsics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// What the vector code relies on, checked lane by lane: on x86 against the processor's intrinsics,
// elsewhere against their portable forms.
namespace
{
struct F4
{
    float v[4];
};
struct D2
{
    double v[2];
};

F4 get (__m128 x)
{
    F4 f;
    // The unaligned store is needed because F4 promises no more than the alignment of a float.
    _mm_storeu_ps (f.v, x);
    return f;
}
D2 get (__m128d x)
{
    D2 d;
    _mm_store_pd (d.v, x);
    return d;
}
// Compares bytes instead of values. With == a result of -0 would pass for 0, and a correct NaN
// would fail because NaN never equals itself; here the sign of zero counts and a NaN matches one
// with the same bits.
void expectBits (F4 got, F4 want)
{
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (std::memcmp (&got.v[k], &want.v[k], sizeof (float)), 0) << "lane " << k << ": " << got.v[k] << " vs " << want.v[k];
}
void expectBits (D2 got, D2 want)
{
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ (std::memcmp (&got.v[k], &want.v[k], sizeof (double)), 0) << "lane " << k << ": " << got.v[k] << " vs " << want.v[k];
}
// Copying the bytes out reads the register as 32-bit lanes without breaking the aliasing rules. k
// must be 0 to 3.
std::int32_t intLane (__m128i x, int k)
{
    std::int32_t v[4];
    std::memcpy (v, &x, sizeof v);
    return v[k];
}
// The same for two 64-bit lanes, read as unsigned so that expected values can use the top bit; k
// is 0 or 1.
std::uint64_t longLane (__m128i x, int k)
{
    std::uint64_t v[2];
    std::memcpy (v, &x, sizeof v);
    return v[k];
}
} // namespace

TEST (SseIntrinsics, SinglePrecisionLanesMoveAndComputeAsTheProcessors)
{
    // _mm_load_ps needs a 16-byte boundary, hence the alignas; _mm_loadu_ps takes any address.
    alignas (16) const float a[4] = { 1.5f, -2.0f, 3.25f, 1e-30f };
    alignas (16) const float b[4] = { 0.5f, 4.0f, -1.0f, 1e30f };
    const __m128 x = _mm_load_ps (a), y = _mm_loadu_ps (b);

    // In the last lane 1e-30 is far below the rounding step of 1e30, so the sum is exactly 1e30.
    expectBits (get (_mm_add_ps (x, y)), { { 2.0f, 2.0f, 2.25f, 1e30f } });
    expectBits (get (_mm_sub_ps (x, y)), { { 1.0f, -6.0f, 4.25f, -1e30f } });
    // The last lane is written as a product because neither factor is exact in binary; the same
    // float multiplication gives the same rounding, which a literal 1 might not.
    expectBits (get (_mm_mul_ps (x, y)), { { 0.75f, -8.0f, -3.25f, 1e-30f * 1e30f } });
    expectBits (get (_mm_div_ps (x, y)), { { 3.0f, -0.5f, -3.25f, 1e-30f / 1e30f } });
    // The selectors read from right to left: lanes 0 and 2 come from x, then lanes 1 and 3 from y,
    // giving 1.5, 3.25, 4 and 1e30.
    expectBits (get (_mm_shuffle_ps (x, y, _MM_SHUFFLE (3, 1, 2, 0))), { { 1.5f, 3.25f, 4.0f, 1e30f } });
    // With one register as both operands and the selectors counting up, the lanes come out
    // reversed.
    expectBits (get (_mm_shuffle_ps (x, x, _MM_SHUFFLE (0, 1, 2, 3))), { { 1e-30f, 3.25f, -2.0f, 1.5f } });
    expectBits (get (_mm_unpacklo_ps (x, y)), { { 1.5f, 0.5f, -2.0f, 4.0f } });
    expectBits (get (_mm_unpackhi_ps (x, y)), { { 3.25f, -1.0f, 1e-30f, 1e30f } });
    expectBits (get (_mm_setr_ps (1, 2, 3, 4)), { { 1, 2, 3, 4 } });
    expectBits (get (_mm_set_ss (7)), { { 7, 0, 0, 0 } });
    expectBits (get (_mm_set1_ps (-3)), { { -3, -3, -3, -3 } });
    expectBits (get (_mm_setzero_ps()), { { 0, 0, 0, 0 } });
    EXPECT_EQ (_mm_cvtss_f32 (x), 1.5f);

    // Masks: all ones where true; and/andnot/or select with them.
    const __m128 ge = _mm_cmpge_ps (x, y), le = _mm_cmple_ps (x, y);
    expectBits (get (_mm_and_ps (ge, x)), { { 1.5f, 0.0f, 3.25f, 0.0f } });
    // andnot inverts its first operand, so y survives where ge is false: lanes 1 and 3.
    expectBits (get (_mm_andnot_ps (ge, y)), { { 0.0f, 4.0f, 0.0f, 1e30f } });
    // le is true in lanes 1 and 3, which take x, and the others take y. The result is the smaller
    // value of each pair.
    expectBits (get (_mm_or_ps (_mm_and_ps (le, x), _mm_andnot_ps (le, y))), { { 0.5f, -2.0f, -1.0f, 1e-30f } });
    // The larger lane; where either is NaN, the second operand.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    expectBits (get (_mm_max_ps (x, y)), { { 1.5f, 4.0f, 3.25f, 1e30f } });
    // Operand order matters: NaN against 1 gives 1, but 2 against NaN gives NaN. Zeros of opposite
    // sign compare equal, so lanes 2 and 3 also take the second operand, sign included.
    expectBits (get (_mm_max_ps (_mm_setr_ps (nan, 2.0f, -0.0f, 0.0f), _mm_setr_ps (1.0f, nan, 0.0f, -0.0f))), { { 1.0f, nan, 0.0f, -0.0f } });

    alignas (16) float out[4];
    _mm_store_ps (out, y);
    expectBits ({ { out[0], out[1], out[2], out[3] } }, { { 0.5f, 4.0f, -1.0f, 1e30f } });

    __m128 r0 = _mm_setr_ps (0, 1, 2, 3), r1 = _mm_setr_ps (4, 5, 6, 7), r2 = _mm_setr_ps (8, 9, 10, 11), r3 = _mm_setr_ps (12, 13, 14, 15);
    // The macro overwrites its four arguments, so they can't be const.
    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
    expectBits (get (r0), { { 0, 4, 8, 12 } });
    expectBits (get (r1), { { 1, 5, 9, 13 } });
    expectBits (get (r2), { { 2, 6, 10, 14 } });
    expectBits (get (r3), { { 3, 7, 11, 15 } });
}

TEST (SseIntrinsics, DoublePrecisionLanesComputeCompareAndConvertAsTheProcessors)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The negative zero in lane 1 makes the product, quotient, unpack and sign-mask checks below
    // sensitive to a lost sign.
    alignas (16) const double a[2] = { 1.0, -0.0 };
    const __m128d x = _mm_load_pd (a), y = _mm_setr_pd (3.0, 2.0);

    expectBits (get (_mm_add_pd (x, y)), { { 4.0, 2.0 } });
    expectBits (get (_mm_sub_pd (x, y)), { { -2.0, -2.0 } });
    expectBits (get (_mm_mul_pd (x, y)), { { 3.0, -0.0 } });
    expectBits (get (_mm_div_pd (x, y)), { { 1.0 / 3.0, -0.0 } });
    expectBits (get (_mm_unpackhi_pd (x, y)), { { -0.0, 2.0 } });
    // Reads a single double and clears the upper lane.
    expectBits (get (_mm_load_sd (&a[0])), { { 1.0, 0.0 } });
    expectBits (get (_mm_set1_pd (0.25)), { { 0.25, 0.25 } });
    EXPECT_EQ (_mm_cvtsd_f64 (y), 3.0);
    double stored = 0.0;
    _mm_store_sd (&stored, y);
    EXPECT_EQ (stored, 3.0);

    // min takes the second operand when either is NaN, and when they compare equal (-0 against 0).
    expectBits (get (_mm_min_pd (_mm_setr_pd (nan, 1.0), _mm_setr_pd (5.0, nan))), { { 5.0, nan } });
    // Equal zeros yield the second operand, here +0, while the other lane shows an ordinary
    // minimum.
    expectBits (get (_mm_min_pd (_mm_setr_pd (-0.0, 2.0), _mm_setr_pd (0.0, 1.0))), { { 0.0, 1.0 } });

    // The sign mask reads the sign bit, so -0 counts; comparisons with NaN are false.
    EXPECT_EQ (_mm_movemask_pd (x), 2);
    // Bit 0 is lane 0: 1 >= 1 holds and sets it, the NaN lane leaves bit 1 clear, so the mask is
    // 1.
    EXPECT_EQ (_mm_movemask_pd (_mm_cmpge_pd (_mm_setr_pd (1.0, nan), _mm_setr_pd (1.0, 0.0))), 1);
    EXPECT_EQ (_mm_movemask_pd (_mm_cmplt_pd (_mm_setr_pd (0.0, 1.0), _mm_setr_pd (1.0, 1.0))), 1);
    // 1 < 2 is true and -0 < -1 is false, so the selection below takes 1 from x and 2 from y.
    const __m128d mask = _mm_cmplt_pd (x, _mm_setr_pd (2.0, -1.0));
    expectBits (get (_mm_or_pd (_mm_and_pd (mask, x), _mm_andnot_pd (mask, y))), { { 1.0, 2.0 } });

    // The low two lanes are widened and the nines ignored. Widening is exact, so the first result
    // is the float nearest 0.1, not the double 0.1.
    expectBits (get (_mm_cvtps_pd (_mm_setr_ps (0.1f, -2.5f, 9, 9))), { { static_cast<double> (0.1f), -2.5 } });
    // Narrowing rounds 0.1 to the nearest float, overflows 1e300 to infinity and clears the upper
    // two lanes.
    expectBits (get (_mm_cvtpd_ps (_mm_setr_pd (0.1, 1e300))), { { 0.1f, std::numeric_limits<float>::infinity(), 0.0f, 0.0f } });
    expectBits (get (_mm_castpd_ps (_mm_castps_pd (_mm_setr_ps (1, 2, 3, 4)))), { { 1, 2, 3, 4 } });
}

TEST (SseIntrinsics, IntegerLanesWrapTruncateAndShiftAsTheProcessors)
{
    // Towards zero, for the in-range values the code converts.
    const __m128i t = _mm_cvttps_epi32 (_mm_setr_ps (2.9f, -2.9f, 2147483520.0f, -2147483648.0f));
    EXPECT_EQ (intLane (t, 0), 2);
    EXPECT_EQ (intLane (t, 1), -2);
    // 2147483520 is the largest float below 2^31, so lanes 2 and 3 test both ends of the range
    // that converts.
    EXPECT_EQ (intLane (t, 2), 2147483520);
    EXPECT_EQ (intLane (t, 3), INT32_MIN);
    // 16777217 is 2^24 + 1, halfway between two floats; the tie goes to the even one, 16777216.
    expectBits (get (_mm_cvtepi32_ps (_mm_setr_epi32 (-7, 0, 16777217, INT32_MIN))), { { -7.0f, 0.0f, 16777216.0f, -2147483648.0f } });

    const __m128i big = _mm_set1_epi64x (INT64_MAX);
    // The sum wraps past the signed maximum, leaving just the top bit set.
    EXPECT_EQ (longLane (_mm_add_epi64 (big, _mm_set1_epi64x (1)), 0), std::uint64_t { 1 } << 63);
    EXPECT_EQ (longLane (_mm_sub_epi64 (_mm_set1_epi64x (0), _mm_set1_epi64x (1)), 1), ~std::uint64_t { 0 });
    EXPECT_EQ (longLane (_mm_slli_epi64 (_mm_set1_epi64x (3), 62), 0), std::uint64_t { 1 } << 63 | std::uint64_t { 1 } << 62);
    // A count of 64 clears the lane, whereas a plain C++ shift by the full width is undefined.
    EXPECT_EQ (longLane (_mm_slli_epi64 (_mm_set1_epi64x (3), 64), 1), 0u);

    // Bit patterns pass through the casts unchanged.
    const __m128d one = _mm_castsi128_pd (_mm_set1_epi64x (0x3ff0000000000000LL));
    expectBits (get (one), { { 1.0, 1.0 } });
    EXPECT_EQ (longLane (_mm_castpd_si128 (one), 1), 0x3ff0000000000000ull);
    expectBits (get (_mm_castsi128_ps (_mm_setr_epi32 (0x3f800000, 0, 0, static_cast<int> (0x80000000u)))), { { 1.0f, 0.0f, 0.0f, -0.0f } });
}
