/*
 * Runs a stack of LSTM layers sample by sample and mixes the last layer's hidden state down to one
 * output. Each layer keeps its input and hidden state joined in a single vector, so one matrix
 * product yields all its gates. The state must be restored once before processing, as this also
 * sizes the vectors. The loader counts the weights from the config, then reads them in the same
 * order.
 */
#include "nam/lstm.h"

#include <cmath>

#include "factories.h"
#include "json_read.h"
#include "nam/activations.h"

namespace nam::lstm
{
LSTM::LSTM (std::vector<Layer> l, Eigen::VectorXf hw, float hb, int in, double rate)
    : DSP (in, 1, rate), layers (std::move (l)), headW (std::move (hw)), headB (hb), inputSize (in)
{
}

int LSTM::PrewarmSamples() const
{
    const double rate = GetExpectedSampleRate();
    // Recurrent state has no fixed look-back, so half a second is used: 24000 samples at 48 kHz,
    // or a single one if the rate is unknown.
    return rate > 0.0 ? (int) std::floor (0.5 * rate) : 1;
}

void LSTM::resetState (double, int)
{
    restoreInitialState();
}

void LSTM::restoreInitialState()
{
    for (size_t i = 0; i < layers.size(); ++i)
    {
        auto& l = layers[i];
        const int inputs = i == 0 ? inputSize : (int) layers[i - 1].h0.size();
        // The layer's inputs come first, its hidden state after them. The first layer takes the
        // model's inputs, later ones the hidden state of the layer below.
        l.xh = Eigen::VectorXf::Zero (inputs + l.h0.size());
        l.xh.tail (l.h0.size()) = l.h0;
        l.c = l.c0;
        l.gates = Eigen::VectorXf::Zero (l.b.size());
    }
}

void LSTM::processBlock (const float* const* input, float* const* output, int numFrames) noexcept
{
    using activations::sigmoid;
    using activations::tanhSwitched;
    for (int t = 0; t < numFrames; ++t)
    {
        for (int c = 0; c < inputSize; ++c)
            layers[0].xh[c] = input[c][t];
        for (size_t li = 0; li < layers.size(); ++li)
        {
            auto& l = layers[li];
            const auto hidden = l.c.size();
            const auto inputs = l.xh.size() - hidden;
            // Evaluated straight into the preallocated gates, without a temporary on the audio
            // thread.
            l.gates.noalias() = l.w.lazyProduct (l.xh);
            l.gates += l.b;
            for (Eigen::Index j = 0; j < hidden; ++j)
            {
                // The gates lie in four blocks: for a hidden size of 2, entries 0-1 are input, 2-3
                // forget, 4-5 candidate and 6-7 output.
                const float ig = sigmoid (l.gates[j]);
                const float fg = sigmoid (l.gates[hidden + j]);
                const float gg = tanhSwitched (l.gates[2 * hidden + j]);
                const float og = sigmoid (l.gates[3 * hidden + j]);
                l.c[j] = fg * l.c[j] + ig * gg;
                // Overwriting the hidden state here is fine, because all gates were already
                // computed from the previous sample's values.
                l.xh[inputs + j] = og * tanhSwitched (l.c[j]);
            }
            // The next layer sees this sample's hidden state, not the previous one, so layers must
            // run in order.
            if (li + 1 < layers.size())
                layers[li + 1].xh.head (hidden) = l.xh.tail (hidden);
        }
        const auto& last = layers.back();
        output[0][t] = headB + headW.dot (last.xh.tail (last.c.size()));
    }
    // A non-finite input would otherwise stay in the recurrent state for good.
    for (const auto& l : layers)
        if (! l.c.allFinite() || ! l.xh.allFinite())
        {
            // One bad layer resets the whole stack, since the layers feed each other; nothing is
            // left to check after that.
            restoreInitialState();
            break;
        }
}
} // namespace nam::lstm

namespace nam::detail
{
std::unique_ptr<DSP> createLSTM (const nlohmann::json& file, double expectedRate)
{
    const json& config = member (file, "config", "the model file");
    const std::string where = "LSTM config";
    const int numLayers = readInt (member (config, "num_layers", where), "LSTM \"num_layers\"", 1, 256);
    const int inputSize = readInt (member (config, "input_size", where), "LSTM \"input_size\"", 1, kMaxChannels);
    const int hidden = readInt (member (config, "hidden_size", where), "LSTM \"hidden_size\"", 1, 4096);

    size_t count = 0;
    for (int i = 0; i < numLayers; ++i)
    {
        const size_t inputs = (size_t) (i == 0 ? inputSize : hidden);
        // Per layer: gate matrix, gate biases, then the initial hidden and cell states. One input
        // and a hidden size of 2 give 24 + 8 + 4 = 36, and the head adds 3. The sum is kept in
        // size_t, as the largest allowed sizes exceed an int.
        count += 4 * (size_t) hidden * (inputs + (size_t) hidden) + 4 * (size_t) hidden + 2 * (size_t) hidden;
    }
    count += (size_t) hidden + 1;

    const auto w = readWeights (file, count, "the LSTM model");
    WeightReader reader (w);
    std::vector<lstm::Layer> layers;
    for (int i = 0; i < numLayers; ++i)
    {
        const int inputs = i == 0 ? inputSize : hidden;
        lstm::Layer l;
        l.w.resize (4 * hidden, inputs + hidden);
        // The file stores the matrix row by row; filling by index keeps that independent of the
        // matrix's own storage order.
        for (int r = 0; r < 4 * hidden; ++r)
            for (int c = 0; c < inputs + hidden; ++c)
                l.w (r, c) = reader.next();
        l.b.resize (4 * hidden);
        for (int r = 0; r < 4 * hidden; ++r)
            l.b[r] = reader.next();
        l.h0.resize (hidden);
        l.c0.resize (hidden);
        for (int r = 0; r < hidden; ++r)
            l.h0[r] = reader.next();
        for (int r = 0; r < hidden; ++r)
            l.c0[r] = reader.next();
        layers.push_back (std::move (l));
    }
    Eigen::VectorXf headW (hidden);
    for (int r = 0; r < hidden; ++r)
        headW[r] = reader.next();
    const float headB = reader.next();
    return std::make_unique<lstm::LSTM> (std::move (layers), std::move (headW), headB, inputSize, expectedRate);
}
} // namespace nam::detail
