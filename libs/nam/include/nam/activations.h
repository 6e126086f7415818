#pragma once

#include <Eigen/Dense>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "nam/dsp.h"

namespace nam::activations
{
// Global switch: Tanh activations (and the LSTM's tanh) use a rational approximation.
void enableFastTanh();
void disableFastTanh();
bool isFastTanhEnabled();

enum class Kind
{
    Tanh,
    Hardtanh,
    FastTanh,
    ReLU,
    LeakyReLU,
    PReLU,
    Sigmoid,
    SiLU,
    Hardswish,
    LeakyHardtanh,
    Softsign
};

class Activation
{
public:
    Activation() = default;
    explicit Activation (Kind k) : kind (k) {}

    // A name, or an object {"type": name, parameters...}.
    static Activation fromJson (const nlohmann::json& value, const std::string& where);

    Kind getKind() const { return kind; }
    float getNegativeSlope() const { return negativeSlope; }
    // Per-channel slopes of a PReLU; empty when one slope applies to all.
    const std::vector<float>& getNegativeSlopes() const { return negativeSlopes; }
    int requiredChannels() const { return (int) negativeSlopes.size(); }
    Activation keepChannels (const std::vector<int>& rows) const;

    // Rows are channels, columns frames.
    NAM_AUDIO_THREAD void apply (Eigen::Ref<Eigen::MatrixXf> m) const noexcept;
    float operator() (float x, int channel) const noexcept;

private:
    Kind kind = Kind::Tanh;
    float negativeSlope = 0.01f;
    std::vector<float> negativeSlopes;
    float minVal = -1.0f, maxVal = 1.0f, minSlope = 0.01f, maxSlope = 0.01f;
};

float fastTanh (float x) noexcept;
float sigmoid (float x) noexcept;
float tanhSwitched (float x) noexcept;

} // namespace nam::activations
