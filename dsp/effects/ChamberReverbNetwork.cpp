// The chamber's diffusers and feedback lines, over a span of samples at a time or one by one.
#include "dsp/effects/ChamberNetworkKernel.h"
#include "dsp/effects/ChamberReverb.h"
#include "dsp/effects/EffectLanes.h"
#include "dsp/pedals/StereoKernels.h"

#include <algorithm>
#include <cmath>

using namespace effects;

namespace
{
using chamber_network::inputSign, chamber_network::leftWeight, chamber_network::rightWeight;
// Both the feedback and the feed-forward coefficient of all four diffusers, shared by the two
// network paths; being below 1, it lets each diffuser's recursion die away.
constexpr float allPass = 0.62f;

// Reads between two ring samples, the one k back and the next older one. For writePos 2, delay
// 5.25 and length 100: k is 5, ia wraps from -3 to 97, ib is 96, and the result is 0.75 of
// line[97] plus 0.25 of line[96]. It wraps once, so the delay must be non-negative and below the
// ring's length.
KORVEX_AUDIO_THREAD inline float readInterpolated (const std::vector<float>& line, int writePos, double delay)
{
    const int length = static_cast<int> (line.size());
    const int k = static_cast<int> (delay);
    const auto frac = static_cast<float> (delay - k);
    int ia = writePos - k;
    if (ia < 0)
        ia += length;
    const int ib = ia == 0 ? length - 1 : ia - 1;
    const float a = line[static_cast<size_t> (ia)];
    return a + (line[static_cast<size_t> (ib)] - a) * frac;
}

// Index of the sample delay steps before pos: position 3, delay 10 and length 64 give 57. A single
// wrap is enough while delay is no more than length.
KORVEX_AUDIO_THREAD inline int behind (int pos, int delay, int length)
{
    const int p = pos - delay;
    return p < 0 ? p + length : p;
}

// n samples of a ring from position from on, across its end.
KORVEX_AUDIO_THREAD inline void readRing (const std::vector<float>& ring, int from, float* out, int n)
{
    // Two copies at most: 8 samples from index 96 of a 100-sample ring are 4 up to the end, then 4
    // from index 0. This needs n to be no larger than the ring.
    const int first = std::min (n, static_cast<int> (ring.size()) - from);
    std::copy (ring.data() + from, ring.data() + from + first, out);
    std::copy (ring.data(), ring.data() + (n - first), out + first);
}

// The counterpart of readRing, under the same limit on n. The caller moves its own write position
// on afterwards.
KORVEX_AUDIO_THREAD inline void writeRing (std::vector<float>& ring, int at, const float* in, int n)
{
    const int first = std::min (n, static_cast<int> (ring.size()) - at);
    std::copy (in, in + first, ring.data() + at);
    std::copy (in + first, in + n, ring.data());
}

// Turns four rows into four columns in place, so that a becomes the first lanes of a, b, c and d.
// A second call restores the original layout, which runNetwork uses to go from samples in lanes to
// lines in lanes and back.
KORVEX_AUDIO_THREAD inline void transpose (__m128& a, __m128& b, __m128& c, __m128& d)
{
    const __m128 t0 = _mm_unpacklo_ps (a, b), t1 = _mm_unpacklo_ps (c, d);
    const __m128 t2 = _mm_unpackhi_ps (a, b), t3 = _mm_unpackhi_ps (c, d);
    a = _mm_shuffle_ps (t0, t1, _MM_SHUFFLE (1, 0, 1, 0));
    b = _mm_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 2, 3, 2));
    c = _mm_shuffle_ps (t2, t3, _MM_SHUFFLE (1, 0, 1, 0));
    d = _mm_shuffle_ps (t2, t3, _MM_SHUFFLE (3, 2, 3, 2));
}
} // namespace

// A span of n samples reads up to n - 1 past its first read position, so n may not exceed the
// shortest delay. With a depth of 7.3, wobble is 9, and a line delay of 200 allows 191 samples.
// The margin is taken off every line, including the six that don't wobble.
int ChamberReverb::spanLimit (double depth) const
{
    // The wobbled lines read up to depth (and one more for the interpolation) nearer the write.
    const int wobble = static_cast<int> (std::ceil (depth)) + 1;
    int limit = spanCapacity;
    for (const int d : diffuserDelay)
        limit = std::min (limit, d);
    for (const int d : lineDelay)
        limit = std::min (limit, d - wobble);
    // A floor of one sample keeps the result usable as a step even when a delay is shorter than
    // the wobble margin.
    return std::max (limit, 1);
}

// Finishes each sample, reads before writes, before it starts the next. It leaves the rings, write
// positions and damping states in the same form as runNetwork, so the arithmetic and its order
// must stay matched between the two.
void ChamberReverb::runNetworkBySample (int n, double depth)
{
    const int length0 = lineLength[0];
    for (int j = 0; j < n; ++j)
    {
        float s = span.input[j];
#pragma GCC unroll 4
        for (int k = 0; k < numDiffusers; ++k)
        {
            const auto kk = static_cast<size_t> (k);
            auto& buffer = diffusers[kk];
            const float d = buffer[static_cast<size_t> (behind (diffuserWritePos[kk], diffuserDelay[kk], diffuserLength[kk]))];
            // All-pass step: the ring keeps the input plus the fed-back delayed sample, and the
            // output subtracts the same share of what was stored. An impulse of 1 into an empty
            // ring gives -0.62 at once and 1 - 0.62 * 0.62 = 0.6156 one delay later.
            const float w = flush (s + allPass * d);
            buffer[static_cast<size_t> (diffuserWritePos[kk])] = w;
            if (++diffuserWritePos[kk] == diffuserLength[kk])
                diffuserWritePos[kk] = 0;
            s = d - allPass * w;
        }

        // Every line has the same length and moves on together: one write position.
        const int wp = lineWritePos;
        alignas (16) float o[numLines];
#pragma GCC unroll 8
        for (int k = 0; k < numLines; ++k)
        {
            const auto kk = static_cast<size_t> (k);
            if (k == 1 || k == 5)
                o[k] = readInterpolated (lines[kk], wp, lineDelay[kk] + (k == 1 ? span.wobble1[j] : span.wobble5[j]) * depth);
            else
                o[k] = lines[kk][static_cast<size_t> (behind (wp, lineDelay[kk], length0))];
        }
        float sum = 0.0f;
#pragma GCC unroll 8
        for (int k = 0; k < numLines; ++k)
            sum += o[k];
        const __m128 q = _mm_set1_ps (0.25f * sum);
        const __m128 input = _mm_set1_ps (s);
        alignas (16) float written[numLines];
        for (int h = 0; h < numLines; h += 4)
        {
            const __m128 e = _mm_mul_ps (_mm_sub_ps (_mm_load_ps (o + h), q), _mm_load_ps (lineGain.data() + h));
            const __m128 state = _mm_load_ps (lineDampState.data() + h);
            // One-pole low-pass per line: a damping of 0 passes e unchanged, and values nearer 1
            // hold on to more of the previous state.
            const __m128 damped = flushLanes (_mm_add_ps (e, _mm_mul_ps (_mm_sub_ps (state, e), _mm_load_ps (lineDamping.data() + h))));
            _mm_store_ps (lineDampState.data() + h, damped);
            // The new input joins after the gain and damping, so it enters the lines at full level
            // and is first coloured when it comes round again.
            _mm_store_ps (written + h, flushLanes (_mm_add_ps (_mm_mul_ps (input, _mm_load_ps (inputSign + h)), damped)));
        }
        float L = 0.0f, R = 0.0f;
#pragma GCC unroll 8
        for (int k = 0; k < numLines; ++k)
        {
            lines[static_cast<size_t> (k)][static_cast<size_t> (wp)] = written[k];
            // The outputs are taken from what was read, not from what was just written, so input
            // is heard no sooner than a line's delay.
            L += o[k] * leftWeight[k];
            R += o[k] * rightWeight[k];
        }
        if (++lineWritePos == length0)
            lineWritePos = 0;
        span.left[j] = L;
        span.right[j] = R;
    }
}

// Needs n within spanLimit (depth): whole spans are read before anything is written back, so a
// longer one would read stale samples.
void ChamberReverb::runNetwork (int n, double depth)
{
    // Each diffuser over the whole span: its reads are all older than the span.
    const __m128 g = _mm_set1_ps (allPass);
    float* s = span.input;
    float* d = span.scratch;
    for (size_t k = 0; k < static_cast<size_t> (numDiffusers); ++k)
    {
        readRing (diffusers[k], behind (diffuserWritePos[k], diffuserDelay[k], diffuserLength[k]), d, n);
        // Groups of four may run past n into the rest of the aligned arrays. Those extra values
        // stay out of the rings, because writeRing copies exactly n.
        for (int j = 0; j < n; j += 4)
        {
            const __m128 dv = _mm_load_ps (d + j);
            const __m128 w = flushLanes (_mm_add_ps (_mm_load_ps (s + j), _mm_mul_ps (g, dv)));
            // The scratch row changes from delayed samples to what the ring will store, while the
            // input row becomes this diffuser's output and the next one's input.
            _mm_store_ps (d + j, w);
            _mm_store_ps (s + j, _mm_sub_ps (dv, _mm_mul_ps (g, w)));
        }
        writeRing (diffusers[k], diffuserWritePos[k], d, n);
        diffuserWritePos[k] = (diffuserWritePos[k] + n) % diffuserLength[k];
    }

    const int length0 = lineLength[0];
    const int wp = lineWritePos;
    for (size_t k = 0; k < static_cast<size_t> (numLines); ++k)
    {
        float* o = span.lines[k];
        if (k == 1 || k == 5)
        {
            const double* sine = k == 1 ? span.wobble1 : span.wobble5;
            // Where neither the writes nor the reads (at most depth and one more behind the line's
            // delay, the sine being a rotation) meet the ring's end: readInterpolated without its wraps.
            const int farthest = lineDelay[k] + static_cast<int> (std::ceil (depth)) + 2;
            // With a write position of 1000, a delay of 900 and a depth of 7.3, farthest is 910
            // and the direct reads apply. At a write position of 905 the difference is negative,
            // and the wrapping loop below takes over.
            if (wp + n <= length0 && wp - farthest >= 1)
            {
                const float* line = lines[k].data();
                const double delay = lineDelay[k];
                for (int j = 0; j < n; ++j)
                {
                    const double d = delay + sine[j] * depth;
                    const int behindWrite = static_cast<int> (d);
                    const auto frac = static_cast<float> (d - behindWrite);
                    const int ia = wp + j - behindWrite;
                    const float a = line[ia];
                    o[j] = a + (line[ia - 1] - a) * frac;
                }
                continue;
            }
            // A local position steps through the span; lineWritePos has to stay put until all
            // eight lines are read and written.
            int p = wp;
            for (int j = 0; j < n; ++j)
            {
                o[j] = readInterpolated (lines[k], p, lineDelay[k] + sine[j] * depth);
                if (++p == length0)
                    p = 0;
            }
        }
        else
            readRing (lines[k], behind (wp, lineDelay[k], length0), o, n);
    }

#if KORVEX_STEREO_KERNELS
    static_assert (spanCapacity % 8 == 0, "the kernel reads and writes whole groups of eight");
    if (drovak::dsp::stereo_kernels::avx2Active())
    {
        float* rows[numLines];
        for (size_t k = 0; k < static_cast<size_t> (numLines); ++k)
            rows[k] = span.lines[k];
        chamber_network::mixAvx2 (rows, span.input, span.left, span.right, n, lineGain.data(), lineDamping.data(), lineDampState.data());
        // The rows now hold what goes into the lines, no longer what was read from them.
        for (size_t k = 0; k < static_cast<size_t> (numLines); ++k)
            writeRing (lines[k], wp, span.lines[k], n);
        lineWritePos = (wp + n) % length0;
        return;
    }
#endif
    // Four samples at a time: the mix and the outputs with samples in lanes, the damping (a
    // recursion in time) with lines in lanes.
    const __m128 lowSign = _mm_load_ps (inputSign), highSign = _mm_load_ps (inputSign + 4);
    const __m128 lowDamping = _mm_load_ps (lineDamping.data()), highDamping = _mm_load_ps (lineDamping.data() + 4);
    __m128 lowState = _mm_load_ps (lineDampState.data()), highState = _mm_load_ps (lineDampState.data() + 4);
    for (int j = 0; j < n; j += 4)
    {
        __m128 o[numLines], e[numLines];
        __m128 sum = _mm_setzero_ps(), L = _mm_setzero_ps(), R = _mm_setzero_ps();
#pragma GCC unroll 8
        for (int k = 0; k < numLines; ++k)
        {
            o[k] = _mm_load_ps (span.lines[k] + j);
            sum = _mm_add_ps (sum, o[k]);
            // A weight of 0 would add a zero: left out.
            if (leftWeight[k] != 0.0f)
                L = _mm_add_ps (L, _mm_mul_ps (o[k], _mm_set1_ps (leftWeight[k])));
            if (rightWeight[k] != 0.0f)
                R = _mm_add_ps (R, _mm_mul_ps (o[k], _mm_set1_ps (rightWeight[k])));
        }
        _mm_store_ps (span.left + j, L);
        _mm_store_ps (span.right + j, R);
        const __m128 q = _mm_mul_ps (_mm_set1_ps (0.25f), sum);
#pragma GCC unroll 8
        for (int k = 0; k < numLines; ++k)
            e[k] = _mm_mul_ps (_mm_sub_ps (o[k], q), _mm_set1_ps (lineGain[static_cast<size_t> (k)]));
        transpose (e[0], e[1], e[2], e[3]);
        transpose (e[4], e[5], e[6], e[7]);

        // Samples of the last group that belong to the span: n = 10 and j = 8 give 2. The damping
        // states must not advance beyond them, or the next span would start from leftovers in the
        // arrays.
        const int m = std::min (4, n - j);
        for (int t = 0; t < 4; ++t)
        {
            if (t < m)
            {
                lowState = flushLanes (_mm_add_ps (e[t], _mm_mul_ps (_mm_sub_ps (lowState, e[t]), lowDamping)));
                highState = flushLanes (_mm_add_ps (e[4 + t], _mm_mul_ps (_mm_sub_ps (highState, e[4 + t]), highDamping)));
            }
            const __m128 input = _mm_set1_ps (span.input[j + t]);
            // The outputs in o are already summed into left and right, so its slots are reused for
            // the values to write.
            o[t] = flushLanes (_mm_add_ps (_mm_mul_ps (input, lowSign), lowState));
            o[4 + t] = flushLanes (_mm_add_ps (_mm_mul_ps (input, highSign), highState));
        }
        transpose (o[0], o[1], o[2], o[3]);
        transpose (o[4], o[5], o[6], o[7]);
#pragma GCC unroll 8
        for (int k = 0; k < numLines; ++k)
            _mm_store_ps (span.lines[k] + j, o[k]);
    }
    _mm_store_ps (lineDampState.data(), lowState);
    _mm_store_ps (lineDampState.data() + 4, highState);

    // Written only now, at the position the reads were taken from, since the span's reads needed
    // the old contents.
    for (size_t k = 0; k < static_cast<size_t> (numLines); ++k)
        writeRing (lines[k], wp, span.lines[k], n);
    lineWritePos = (wp + n) % length0;
}
