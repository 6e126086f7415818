#pragma once

#include <JuceHeader.h>

#include "dsp/BiquadCascadeKernels.h"
#include "dsp/CpuFeatures.h"
#include "dsp/RealTime.h"
#include "dsp/SseIntrinsics.h"
#include "dsp/StaggeredBiquadPair.h"

#include <algorithm>
#include <array>

// Runs a chain of second-order IIR filters whose coefficients live in JUCE filter objects (both
// channels share them), with the states of both channels kept here: the two channels run side by side
// in one vector register. Same arithmetic, in the same order, as JUCE's transposed direct form II,
// including the snap of tiny states to zero at the end of every call, so the results are the same bits.
template <size_t maxSections>
class BiquadCascade
{
public:
    static constexpr int maxPiece = 32;

    void reset() { state = {}; }

    // Channel 0 and 1 in place; n samples. With snapEvery (a power of two, at least 4), the states
    // also snap after every snapEvery samples, as when the block comes in calls that long. On the AVX2
    // run where the processor has it (same bits).
    KORVEX_AUDIO_THREAD void processStereo (const juce::dsp::IIR::Filter<float>* filters, size_t count, float* left, float* right, int n,
                                            int snapEvery = 0)
    {
        jassert (snapEvery == 0 || (snapEvery >= 4 && (snapEvery & (snapEvery - 1)) == 0));
#if KORVEX_BIQUAD_CASCADE_AVX2
        if (drovak::dsp::cpu_features::avx2())
        {
            const float* coefficients[maxSections];
            for (size_t s = 0; s < count; ++s)
                coefficients[s] = filters[s].coefficients->getRawCoefficients();
            biquad_cascade_kernels::processStereoAvx2 (coefficients, count, state[0].data(), left, right, n, snapEvery, count);
            return;
        }
#endif
        for (int start = 0; start < n; start += snapEvery > 0 ? snapEvery : n)
            processStereoPortable (filters, count, left + start, right + start, snapEvery > 0 ? juce::jmin (snapEvery, n - start) : n);
    }

    // processStereo (filters, count, left, right, n, snapEvery), then next.processStereo (nextFilters,
    // nextCount, left, right, n): on AVX2 both cascades' sections in one run (same bits).
    template <size_t nextSections>
    KORVEX_AUDIO_THREAD void processStereoThen (const juce::dsp::IIR::Filter<float>* filters, size_t count, int snapEvery,
                                                BiquadCascade<nextSections>& next, const juce::dsp::IIR::Filter<float>* nextFilters,
                                                size_t nextCount, float* left, float* right, int n)
    {
#if KORVEX_BIQUAD_CASCADE_AVX2
        if (drovak::dsp::cpu_features::avx2())
        {
            constexpr size_t most = maxSections + nextSections;
            const float* coefficients[most];
            for (size_t s = 0; s < count; ++s)
                coefficients[s] = filters[s].coefficients->getRawCoefficients();
            for (size_t s = 0; s < nextCount; ++s)
                coefficients[count + s] = nextFilters[s].coefficients->getRawCoefficients();
            float states[4 * most];
            std::copy (state[0].data(), state[0].data() + 4 * count, states);
            std::copy (next.state[0].data(), next.state[0].data() + 4 * nextCount, states + 4 * count);
            biquad_cascade_kernels::processStereoAvx2 (coefficients, count + nextCount, states, left, right, n, snapEvery, count);
            std::copy (states, states + 4 * count, state[0].data());
            std::copy (states + 4 * count, states + 4 * (count + nextCount), next.state[0].data());
            return;
        }
#endif
        processStereo (filters, count, left, right, n, snapEvery);
        next.processStereo (nextFilters, nextCount, left, right, n);
    }

    // processStereo on SSE2 (or its portable stand-in) whatever the processor.
    KORVEX_AUDIO_THREAD void processStereoPortable (const juce::dsp::IIR::Filter<float>* filters, size_t count, float* left, float* right, int n)
    {
        alignas (16) float frames[2 * maxPiece];
        for (int start = 0; start < n; start += maxPiece)
        {
            const int k = juce::jmin (maxPiece, n - start);
            for (int i = 0; i < k; ++i)
            {
                frames[2 * i] = left[start + i];
                frames[2 * i + 1] = right[start + i];
            }
            // Two sections per pass over the piece, a frame apart in one register.
            size_t s = 0;
            for (; s + 1 < count; s += 2)
            {
                auto& st = state[s];
                auto& nd = state[s + 1];
                StaggeredBiquadPair p (coefficientsOf (filters[s]), coefficientsOf (filters[s + 1]), _mm_setr_ps (st[0], st[1], nd[0], nd[1]),
                                       _mm_setr_ps (st[2], st[3], nd[2], nd[3]));
                p.run (frames, k);
                float v1[4], v2[4];
                p.storeStates (v1, v2);
                st = { v1[0], v1[1], v2[0], v2[1] };
                nd = { v1[2], v1[3], v2[2], v2[3] };
                if (start + k == n)
                    for (auto* a : { &st, &nd })
                        for (auto& v : *a)
                            v = snap (v);
            }
            if (s < count)
            {
                Section a (filters[s], state[s]);
                for (int i = 0; i < k; ++i)
                {
                    auto* frame = reinterpret_cast<double*> (frames + 2 * i);
                    _mm_store_sd (frame, _mm_castps_pd (a.tick (_mm_castpd_ps (_mm_load_sd (frame)))));
                }
                a.store (state[s], start + k == n);
            }
            for (int i = 0; i < k; ++i)
            {
                left[start + i] = frames[2 * i];
                right[start + i] = frames[2 * i + 1];
            }
        }
    }

    // One channel (0 or 1) in place.
    KORVEX_AUDIO_THREAD void processMono (const juce::dsp::IIR::Filter<float>* filters, size_t count, int channel, float* samples, int n)
    {
        const size_t lane = channel == 0 ? 0 : 1;
        for (size_t s = 0; s < count; ++s)
        {
            const float* c = filters[s].coefficients->getRawCoefficients();
            const float b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
            auto& st = state[s];
            float s1 = st[lane], s2 = st[2 + lane];
            for (int i = 0; i < n; ++i)
            {
                const float x = samples[i];
                const float y = (x * b0) + s1;
                s1 = ((x * b1) - (y * a1)) + s2;
                s2 = (x * b2) - (y * a2);
                samples[i] = y;
            }
            st[lane] = snap (s1);
            st[2 + lane] = snap (s2);
        }
    }

private:
    struct Section
    {
        Section (const juce::dsp::IIR::Filter<float>& filter, const std::array<float, 4>& st)
        {
            const float* c = filter.coefficients->getRawCoefficients();
            b0 = _mm_set1_ps (c[0]), b1 = _mm_set1_ps (c[1]), b2 = _mm_set1_ps (c[2]);
            a1 = _mm_set1_ps (c[3]), a2 = _mm_set1_ps (c[4]);
            s1 = _mm_setr_ps (st[0], st[1], 0.0f, 0.0f);
            s2 = _mm_setr_ps (st[2], st[3], 0.0f, 0.0f);
        }

        __m128 tick (__m128 x)
        {
            const __m128 y = _mm_add_ps (_mm_mul_ps (x, b0), s1);
            s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (x, b1), _mm_mul_ps (y, a1)), s2);
            s2 = _mm_sub_ps (_mm_mul_ps (x, b2), _mm_mul_ps (y, a2));
            return y;
        }

        void store (std::array<float, 4>& st, bool snapTiny) const
        {
            alignas (16) float v1[4], v2[4];
            _mm_store_ps (v1, s1);
            _mm_store_ps (v2, s2);
            st = { v1[0], v1[1], v2[0], v2[1] };
            if (snapTiny)
                for (auto& v : st)
                    v = snap (v);
        }

        __m128 b0, b1, b2, a1, a2, s1, s2;
    };

    static StaggeredBiquadPair::Coefficients coefficientsOf (const juce::dsp::IIR::Filter<float>& filter)
    {
        const float* c = filter.coefficients->getRawCoefficients();
        return { c[0], c[1], c[2], c[3], c[4] };
    }

    static float snap (float v) { return (v < -1.0e-8f || v > 1.0e-8f) ? v : 0.0f; }

    template <size_t>
    friend class BiquadCascade;

    // Per section: s1 left, s1 right, s2 left, s2 right.
    std::array<std::array<float, 4>, maxSections> state {};
};
