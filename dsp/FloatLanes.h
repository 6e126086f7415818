#pragma once

#include "dsp/RealTime.h"
#include "dsp/SseIntrinsics.h"

#include <cfloat>

// Four-float lane helpers shared by the chain and the units.
namespace float_lanes
{
inline __m128 absolute (__m128 v) { return _mm_andnot_ps (_mm_set1_ps (-0.0f), v); }

// finiteOrZero, lane by lane.
KORVEX_AUDIO_THREAD inline __m128 finiteLanes (__m128 v) { return _mm_and_ps (v, _mm_cmple_ps (absolute (v), _mm_set1_ps (FLT_MAX))); }
} // namespace float_lanes
