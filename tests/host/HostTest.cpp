#include <gtest/gtest.h>

#include "Vst3Host.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <cmath>
#include <limits>
#include <map>
#include <set>

// The built bundle in a headless host of our own: parameters, audio at every rate and block size,
// host automation, and state moved between two instances.
namespace
{
std::unique_ptr<vst3host::Module> loadInstance()
{
    std::string error;
    auto module = vst3host::Module::load (KORVEX_VST3_BUNDLE, error);
    EXPECT_NE (module, nullptr) << error;
    if (module != nullptr && ! module->instantiate (error))
    {
        ADD_FAILURE() << error;
        return {};
    }
    return module;
}

struct Stereo
{
    explicit Stereo (int n) : left (static_cast<size_t> (n)), right (static_cast<size_t> (n)) {}
    std::vector<float> left, right;
    float* channels[2] { left.data(), right.data() };
};

void fillSine (Stereo& s, long long start, int n, double rate)
{
    for (int i = 0; i < n; ++i)
    {
        const auto t = static_cast<double> (start + i) / rate;
        s.left[static_cast<size_t> (i)] = static_cast<float> (0.4 * std::sin (2.0 * M_PI * 220.0 * t));
        s.right[static_cast<size_t> (i)] = static_cast<float> (0.3 * std::sin (2.0 * M_PI * 331.0 * t));
    }
}

std::map<std::string, std::uint32_t> idsByTitle (const vst3host::Module& m)
{
    std::map<std::string, std::uint32_t> ids;
    for (const auto& p : m.parameters())
        ids[p.title] = p.id;
    return ids;
}

// Runs `seconds` of the test signal through an instance in host-like blocks; returns the output.
Stereo render (vst3host::Module& m, double rate, int maxBlock, double seconds,
                const std::vector<std::pair<std::uint32_t, double>>& firstChanges = {})
{
    Stereo in (maxBlock), out (maxBlock), rendered (0);
    const auto total = static_cast<long long> (seconds * rate);
    const int pattern[] { maxBlock, 1, maxBlock / 2 + 1, maxBlock - 1 };
    int index = 0;
    for (long long done = 0; done < total; ++index)
    {
        const int n = static_cast<int> (std::clamp<long long> (pattern[index % 4], 1, std::min<long long> (maxBlock, total - done)));
        fillSine (in, done, n, rate);
        EXPECT_TRUE (m.process (in.channels, out.channels, n, index == 0 ? firstChanges : std::vector<std::pair<std::uint32_t, double>> {}));
        rendered.left.insert (rendered.left.end(), out.left.begin(), out.left.begin() + n);
        rendered.right.insert (rendered.right.end(), out.right.begin(), out.right.begin() + n);
        done += n;
    }
    return rendered;
}

// The largest difference between the output and the test signal delayed by `latency` and scaled
// by `gain`, from sample `from` on; a non-finite output sample is the largest there is.
float worstError (const Stereo& out, long long latency, double rate, float gain, size_t from)
{
    float worst = 0.0f;
    for (size_t i = from; i < out.left.size(); ++i)
    {
        const auto t = static_cast<double> (static_cast<long long> (i) - latency) / rate;
        const float l = t < 0.0 ? 0.0f : gain * static_cast<float> (0.4 * std::sin (2.0 * M_PI * 220.0 * t));
        const float r = t < 0.0 ? 0.0f : gain * static_cast<float> (0.3 * std::sin (2.0 * M_PI * 331.0 * t));
        const float e = std::max (std::abs (out.left[i] - l), std::abs (out.right[i] - r));
        worst = std::isfinite (e) ? std::max (worst, e) : std::numeric_limits<float>::infinity();
    }
    return worst;
}
} // namespace

TEST (Host, ListsEveryParameterOnce)
{
    auto m = loadInstance();
    ASSERT_NE (m, nullptr);
    const auto parameters = m->parameters();
    EXPECT_GE (parameters.size(), 143u);
    std::set<std::uint32_t> ids;
    for (const auto& p : parameters)
    {
        EXPECT_FALSE (p.title.empty()) << p.id;
        EXPECT_TRUE (ids.insert (p.id).second) << p.title;
        EXPECT_TRUE (p.defaultNormalised >= 0.0 && p.defaultNormalised <= 1.0) << p.title;
    }
}

TEST (Host, ProcessesAtEveryRateAndBlockSize)
{
    // The amplifier plays (finite, not silent). With the rig's "bypass" or the host's bypass the plug-in
    // gives back the input; with the amplifier bypassed and no cabinet, the input at the uncabineted
    // level through the output offset: each exactly the reported latency late, the gate off.
    auto m = loadInstance();
    ASSERT_NE (m, nullptr);
    auto ids = idsByTitle (*m);
    std::uint32_t rigBypass = 0, hostBypass = 0;
    for (const auto& p : m->parameters())
        if (p.title == "Bypass")
            ((p.flags & Steinberg::Vst::ParameterInfo::kIsBypass) != 0 ? hostBypass : rigBypass) = p.id;
    ASSERT_TRUE (rigBypass != 0 && hostBypass != 0 && ids.count ("Amp Bypass") && ids.count ("IR Enable") && ids.count ("Gate Bypass"))
        << "parameter titles changed";
    using Changes = std::vector<std::pair<std::uint32_t, double>>;
    const Changes gateOff { { ids.at ("Gate Bypass"), 1.0 } };
    auto with = [&gateOff] (Changes more) { more.insert (more.end(), gateOff.begin(), gateOff.end()); return more; };
    const float ampBypassedGain = std::pow (10.0f, (-6.5f + 4.667f) / 20.0f);

    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (const int maxBlock : { 1, 32, 441, 512, 4096 })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, block " + std::to_string (maxBlock));
            std::string error;
            long long latency = 0;
            for (const auto bypass : { rigBypass, hostBypass })
            {
                ASSERT_TRUE (m->startProcessing (rate, maxBlock, error)) << error;
                latency = static_cast<long long> (m->latencySamples());
                const Changes on { { rigBypass, bypass == rigBypass ? 1.0 : 0.0 }, { hostBypass, bypass == hostBypass ? 1.0 : 0.0 } };
                EXPECT_LT (worstError (render (*m, rate, maxBlock, 0.03, with (on)), latency, rate, 1.0f, 0), 1.0e-6f)
                    << (bypass == hostBypass ? "host bypass" : "bypass");
                m->stopProcessing();
            }
            if (rate != 48000.0)
            {
                EXPECT_GT (latency, 0); // the models run at 48 kHz through the rate adapter
            }

            ASSERT_TRUE (m->startProcessing (rate, maxBlock, error)) << error;
            // The gains ramp and the cabinet fades out from the first block on: the second run is
            // compared, after the delay has given out what the first left in it.
            render (*m, rate, maxBlock, 0.5, with ({ { rigBypass, 0.0 }, { hostBypass, 0.0 }, { ids.at ("Amp Bypass"), 1.0 }, { ids.at ("IR Enable"), 0.0 } }));
            EXPECT_LT (worstError (render (*m, rate, maxBlock, 0.03), latency, rate, ampBypassedGain, static_cast<size_t> (latency)), 1.0e-5f);

            const auto out = render (*m, rate, maxBlock, 0.03, { { ids.at ("Amp Bypass"), 0.0 } });
            double energy = 0.0;
            bool finite = true;
            for (const auto* channel : { &out.left, &out.right })
                for (const float v : *channel)
                {
                    finite = finite && std::isfinite (v);
                    energy += static_cast<double> (v) * v;
                }
            EXPECT_TRUE (finite);
            EXPECT_GT (energy / static_cast<double> (2 * out.left.size()), 1.0e-6);
            m->stopProcessing();
        }
}

TEST (Host, StateMovesBetweenInstancesExactly)
{
    auto a = loadInstance();
    auto b = loadInstance();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    const auto ids = idsByTitle (*a);
    ASSERT_TRUE (ids.count ("Output") && ids.count ("Input") && ids.count ("Gate")) << "parameter titles changed";

    // Host automation on the audio thread moves A away from the defaults.
    std::string error;
    ASSERT_TRUE (a->startProcessing (48000.0, 256, error)) << error;
    render (*a, 48000.0, 256, 0.02, { { ids.at ("Output"), 0.8 }, { ids.at ("Input"), 0.3 }, { ids.at ("Gate"), 0.1 } });
    a->stopProcessing();

    const auto state = a->componentState();
    ASSERT_FALSE (state.empty());
    EXPECT_NE (state, b->componentState()) << "automation did not reach the saved state";
    EXPECT_NEAR (a->parameterValue (ids.at ("Output")), 0.8, 1.0e-6);

    ASSERT_TRUE (b->setComponentState (state));
    EXPECT_EQ (b->componentState(), state);
    for (const auto& p : a->parameters())
        EXPECT_NEAR (b->parameterValue (p.id), a->parameterValue (p.id), 1.0e-6) << p.title; // float in the state, double here

    // Both play the same signal identically from here.
    ASSERT_TRUE (a->startProcessing (48000.0, 512, error)) << error;
    ASSERT_TRUE (b->startProcessing (48000.0, 512, error)) << error;
    const auto fromA = render (*a, 48000.0, 512, 0.1), fromB = render (*b, 48000.0, 512, 0.1);
    EXPECT_EQ (fromA.left, fromB.left);
    EXPECT_EQ (fromA.right, fromB.right);
}
