/*
 * Parses activation descriptions from JSON and evaluates them, either one sample at a time or in
 * place over a whole matrix. In a matrix a row is a channel and a column is a frame, which is how
 * per-channel PReLU slopes find their value. The matrix path has its own loops for common kinds
 * and hands the rest to the scalar operator, so a formula that appears in both places has to be
 * changed in both. One process-wide flag switches plain Tanh to the fast version, for models that
 * are already loaded too.
 */
#include "nam/activations.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "json_read.h"

namespace nam::activations
{
namespace
{
// Relaxed order is enough, since no other data is published through this flag; a thread just sees
// the new value a little later.
std::atomic<bool> fastTanhOn { false };

// The index found here is cast straight to Kind, so the order has to match the enum's.
const char* const kindNames[] = { "Tanh", "Hardtanh", "Fasttanh", "ReLU", "LeakyReLU", "PReLU",
                                  "Sigmoid", "SiLU", "Hardswish", "LeakyHardtanh", "Softsign" };

float parameter (const nlohmann::json& v, const char* key, float fallback, const std::string& where)
{
    if (const auto* p = detail::optionalMember (v, key))
        return (float) detail::readNumber (*p, where + " \"" + key + "\"");
    return fallback;
}
} // namespace

void enableFastTanh() { fastTanhOn.store (true, std::memory_order_relaxed); }
void disableFastTanh() { fastTanhOn.store (false, std::memory_order_relaxed); }
bool isFastTanhEnabled() { return fastTanhOn.load (std::memory_order_relaxed); }

float fastTanh (float x) noexcept { return Eigen::numext::tanh (x); }
float sigmoid (float x) noexcept { return 1.0f / (1.0f + std::exp (-x)); }
float tanhSwitched (float x) noexcept { return isFastTanhEnabled() ? fastTanh (x) : std::tanh (x); }

Activation Activation::fromJson (const nlohmann::json& value, const std::string& where)
{
    std::string name;
    // Stays null when the activation is given as a bare name, which means there are no parameters
    // to read.
    const nlohmann::json* params = nullptr;
    if (value.is_string())
        name = value.get<std::string>();
    else if (value.is_object())
    {
        name = detail::readString (detail::member (value, "type", where), where + " \"type\"");
        params = &value;
    }
    else
        detail::fail (where + " must be an activation name or object");

    // Matching is case-sensitive, so this second spelling is mapped to the one in the table before
    // the search.
    if (name == "LeakyHardTanh")
        name = "LeakyHardtanh";
    Activation a;
    bool found = false;
    for (int i = 0; i < (int) std::size (kindNames); ++i)
        if (name == kindNames[i])
        {
            a.kind = (Kind) i;
            found = true;
        }
    if (! found)
        detail::fail ("unknown activation \"" + name + "\" in " + where);

    if (params == nullptr)
        return a;
    if (a.kind == Kind::LeakyReLU)
        a.negativeSlope = parameter (*params, "negative_slope", 0.01f, where);
    else if (a.kind == Kind::PReLU)
    {
        a.negativeSlope = parameter (*params, "negative_slope", 0.01f, where);
        if (const auto* s = detail::optionalMember (*params, "negative_slopes"))
        {
            // The size cap comes before the copy, so a huge list is refused before memory is spent
            // on it. Whether the length fits the channel count is for the caller to check, as that
            // count is unknown here.
            if (! s->is_array() || s->empty() || s->size() > 65536)
                detail::fail (where + " \"negative_slopes\" must be a non-empty array");
            for (const auto& e : *s)
                a.negativeSlopes.push_back ((float) detail::readNumber (e, where + " \"negative_slopes\""));
        }
    }
    else if (a.kind == Kind::LeakyHardtanh)
    {
        a.minVal = parameter (*params, "min_val", -1.0f, where);
        a.maxVal = parameter (*params, "max_val", 1.0f, where);
        a.minSlope = parameter (*params, "min_slope", 0.01f, where);
        a.maxSlope = parameter (*params, "max_slope", 0.01f, where);
        // Equal limits pass; reversed ones would make the two range tests in operator() overlap.
        if (a.minVal > a.maxVal)
            detail::fail (where + ": \"min_val\" is above \"max_val\"");
    }
    return a;
}

// Follows a channel selection: slopes {0.1, 0.2, 0.3} with rows {0, 2} become {0.1, 0.3}. Rows may
// be in any order but must be valid indices, as there is no range check. A single shared slope
// needs no change.
Activation Activation::keepChannels (const std::vector<int>& rows) const
{
    Activation a = *this;
    if (! negativeSlopes.empty())
    {
        a.negativeSlopes.clear();
        for (int r : rows)
            a.negativeSlopes.push_back (negativeSlopes[(size_t) r]);
    }
    return a;
}

// The channel matters just for PReLU with a slope list, where it must be below the list's length;
// the other kinds ignore it.
float Activation::operator() (float x, int channel) const noexcept
{
    switch (kind)
    {
        case Kind::Tanh: return tanhSwitched (x);
        case Kind::FastTanh: return fastTanh (x);
        case Kind::Hardtanh: return std::min (1.0f, std::max (-1.0f, x));
        case Kind::ReLU: return x > 0.0f ? x : 0.0f;
        case Kind::LeakyReLU: return x > 0.0f ? x : negativeSlope * x;
        case Kind::PReLU:
        {
            const float s = negativeSlopes.empty() ? negativeSlope : negativeSlopes[(size_t) channel];
            return x > 0.0f ? x : s * x;
        }
        case Kind::Sigmoid: return sigmoid (x);
        case Kind::SiLU: return x * sigmoid (x);
        // The clamped factor gives 0 for x at or below -3 and x itself from 3 up; x = 1 gives 1 *
        // 4 / 6, about 0.67.
        case Kind::Hardswish: return x * std::min (6.0f, std::max (0.0f, x + 3.0f)) / 6.0f;
        case Kind::LeakyHardtanh:
            // Outside the limits the curve goes on from the limit with a small slope, so it has no
            // jump. With maxVal 1 and maxSlope 0.01, x = 3 gives 1 + 2 * 0.01 = 1.02.
            if (x < minVal)
                return minVal + (x - minVal) * minSlope;
            if (x > maxVal)
                return maxVal + (x - maxVal) * maxSlope;
            return x;
        case Kind::Softsign: return x / (1.0f + std::fabs (x));
    }
    return x;
}

namespace
{
// Calls f with the value and its row. The pointer is fetched again per column because a Ref may
// view part of a taller matrix, where one column does not directly follow the last.
template <typename F>
void forEach (Eigen::Ref<Eigen::MatrixXf>& m, F f) noexcept
{
    for (Eigen::Index c = 0; c < m.cols(); ++c)
    {
        float* x = m.col (c).data();
        for (Eigen::Index r = 0; r < m.rows(); ++r)
            x[r] = f (x[r], r);
    }
}
} // namespace

void Activation::apply (Eigen::Ref<Eigen::MatrixXf> m) const noexcept
{
    switch (kind)
    {
        case Kind::Tanh:
            // The flag is read once per call, so a switch from another thread cannot mix both
            // versions within one matrix.
            if (! isFastTanhEnabled())
            {
                forEach (m, [] (float x, Eigen::Index) { return std::tanh (x); });
                return;
            }
            [[fallthrough]];
        case Kind::FastTanh:
            for (Eigen::Index c = 0; c < m.cols(); ++c)
                m.col (c).array() = m.col (c).array().tanh();
            return;
        case Kind::ReLU: forEach (m, [] (float x, Eigen::Index) { return x > 0.0f ? x : 0.0f; }); return;
        case Kind::LeakyReLU:
        {
            // A local copy captured by value, so the writes through x cannot be taken to change
            // the slope inside the loop.
            const float s = negativeSlope;
            forEach (m, [s] (float x, Eigen::Index) { return x > 0.0f ? x : s * x; });
            return;
        }
        case Kind::Sigmoid: forEach (m, [] (float x, Eigen::Index) { return sigmoid (x); }); return;
        // The row is passed on as the channel, which PReLU needs. This path goes through the
        // switch again for every sample.
        default: forEach (m, [this] (float x, Eigen::Index r) { return (*this) (x, (int) r); }); return;
    }
}

} // namespace nam::activations
