#pragma once

#include "dsp/RealTime.h"
#include "dsp/CopyableLagrangeInterpolator.h"
#include "dsp/MirroredFifo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// A model's block run: runs in place in pieces no longer than the model's maximum block.
// Models provide `modelMaxBlock (const M&)` and `runModelInPlace (M&, float*, int)` overloads.
template <typename Model>
KORVEX_AUDIO_THREAD void runModelDirect (Model& model, float* samples, int n)
{
    if (n < 1)
        return;
    int piece = modelMaxBlock (model);
    if (piece < 2)
        piece = 1;
    for (int offset = 0; offset < n; offset += piece)
        runModelInPlace (model, samples + offset, n - offset < piece ? n - offset : piece);
}

// Runs a model at its fixed 48 kHz rate whatever the host rate, with a constant latency.
class ModelRateAdapter
{
public:
    static constexpr double modelRateHz = 48000.0;
    // Enough points to keep the passband within 1 dB up to 16 kHz through both conversions.
    static constexpr int interpolatorPoints = 16;

    struct Section
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f, z1 = 0.0f, z2 = 0.0f;

        float process (float x) noexcept
        {
            const float y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
        double dcGroupDelay() const;
    };

    void prepare (double hostRate, int maxBlock);
    KORVEX_AUDIO_THREAD void reset();

    template <typename Model>
    KORVEX_AUDIO_THREAD void process (Model& model, float* p, int n);

    KORVEX_AUDIO_THREAD bool copyStateFrom (const ModelRateAdapter& other);

    bool isActive() const { return active; }
    int getLatencySamples() const { return latencySamples; }
    int getPrimeSamples() const { return primeSamples; }
    size_t inFifoCapacity() const { return inFifo.capacity; }
    size_t outFifoCapacity() const { return outFifo.capacity; }
    size_t modelBlockSize() const { return modelBlock.size(); }

private:
    KORVEX_AUDIO_THREAD void filter (int first, float* p, int n) noexcept;
    template <typename Model>
    KORVEX_AUDIO_THREAD bool convertDown (Model& model);

    bool active = false;
    double hostRate = modelRateHz;
    double modelRate = modelRateHz;
    double ratio = 1.0;
    double inverseRatio = 1.0;
    using Interpolator = LagrangeResampler<interpolatorPoints>;
    Interpolator downInterpolator, upInterpolator;
    std::array<Section, 6> sections {};
    bool filterHostSide = false;
    bool filterModelSide = false;
    MirroredFifo inFifo, outFifo;
    std::vector<float> modelBlock;
    int latencySamples = 0;
    int primeSamples = 16;
};

// False when the converted samples don't fit the output FIFO.
template <typename Model>
KORVEX_AUDIO_THREAD bool ModelRateAdapter::convertDown (Model& model)
{
    // Eight input samples always stay in reserve for the interpolator; signed, so a short FIFO gives k < 0.
    const auto available = static_cast<std::int64_t> (inFifo.count) - 8;
    if (available <= 0)
        return true;
    auto k = static_cast<std::int64_t> (static_cast<double> (available) / ratio);
    k = k < static_cast<std::int64_t> (modelBlock.size()) ? k : static_cast<std::int64_t> (modelBlock.size());
    if (k <= 0)
        return true;

    const int used = downInterpolator.process (ratio, inFifo.readPointer(), modelBlock.data(), static_cast<int> (k));
    inFifo.consume (static_cast<size_t> (used > 0 ? used : 0));
    runModelDirect (model, modelBlock.data(), static_cast<int> (k));
    if (filterModelSide)
        filter (4, modelBlock.data(), static_cast<int> (k));
    return outFifo.push (modelBlock.data(), static_cast<size_t> (k));
}

template <typename Model>
KORVEX_AUDIO_THREAD void ModelRateAdapter::process (Model& model, float* p, int n)
{
    if (! active)
    {
        runModelDirect (model, p, n);
        return;
    }
    if (n < 1)
        return;

    if (filterHostSide)
        filter (0, p, n);

    if (! inFifo.push (p, static_cast<size_t> (n)))
    {
        std::fill (p, p + n, 0.0f);
        return;
    }

    if (! convertDown (model))
    {
        std::fill (p, p + n, 0.0f);
        return;
    }

    const auto need = static_cast<size_t> (std::ceil (n * inverseRatio)) + 8;
    if (outFifo.count < need)
        std::fill (p, p + n, 0.0f);
    else
        outFifo.consume (static_cast<size_t> (std::max (0, upInterpolator.process (inverseRatio, outFifo.readPointer(), p, n))));

    if (filterHostSide)
        filter (2, p, n);
}
