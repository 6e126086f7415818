#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvex::test
{
// A DSP unit as the property test drives it: prepared once per case, processing in place.
class PropertyUnit
{
public:
    virtual ~PropertyUnit() = default;
    virtual void prepare (double sampleRate, int maxBlock) = 0;
    virtual void reset() = 0;
    virtual void process (float* const* channels, int numChannels, int numSamples) = 0;
    // Sets control `index` (in the order the registration lists them) to v in 0..1.
    virtual void setControl (int index, float v) = 0;
};

// What the table-driven property test knows about one registered unit.
struct UnitEntry
{
    std::string name;
    std::function<std::unique_ptr<PropertyUnit>()> make;
    std::vector<std::string> controls;
    int channels = 2;

    bool writesOutput = true;       // false for analysers: they only read the block
    bool makesSound = true;         // noise in gives sound out
    bool silentAfterSilence = true; // false: silence settles to a constant (a model's DC), not to zero
    double settleSeconds = 0.5;     // how long silence takes to settle
    float silenceLevel = 1.0e-4f;   // |out| below this counts as silent
    float maxSweepStep = 0.25f;     // largest sample-to-sample output step while a control sweeps
    // Controls the sweep's tone can't reveal (their effect needs other input or more time); every
    // other control must change the output somewhere in its range.
    std::vector<std::string> unheardControls;
    // A property the unit is known to break, named here until it is fixed; the test then expects
    // that property to fail and fails itself once it passes, so the entry gets removed.
    std::string knownFault;
};

// The properties, as knownFault names them.
inline constexpr const char* nonFiniteInputFault = "non-finite input reaches the output";

std::vector<UnitEntry>& registeredUnits();

struct UnitRegistrar
{
    explicit UnitRegistrar (UnitEntry entry) { registeredUnits().push_back (std::move (entry)); }
};

// Describes a unit of class T for the registry. Defaults call u.prepare (rate, maxBlock), u.reset()
// and u.process (channels, numChannels, numSamples) where T has them; anything else is a lambda.
template <typename T>
class UnitSpec
{
public:
    using Make = std::function<std::unique_ptr<T>()>;
    using Prepare = std::function<void (T&, double, int)>;
    using Reset = std::function<void (T&)>;
    using Process = std::function<void (T&, float* const*, int, int)>;
    using Control = std::function<void (T&, float)>;

    explicit UnitSpec (std::string name)
    {
        entry.name = std::move (name);
        if constexpr (std::is_default_constructible_v<T>)
            makeFn = [] { return std::make_unique<T>(); };
        if constexpr (hasPrepare<T>(0))
            prepareFn = [] (T& u, double rate, int maxBlock) { u.prepare (rate, maxBlock); };
        if constexpr (hasReset<T>(0))
            resetFn = [] (T& u) { u.reset(); };
        if constexpr (hasProcess<T>(0))
            processFn = [] (T& u, float* const* ch, int nc, int n) { u.process (ch, nc, n); };
    }

    UnitSpec& make (Make f) { makeFn = std::move (f); return *this; }
    UnitSpec& prepare (Prepare f) { prepareFn = std::move (f); return *this; }
    UnitSpec& reset (Reset f) { resetFn = std::move (f); return *this; }
    UnitSpec& process (Process f) { processFn = std::move (f); return *this; }
    UnitSpec& control (std::string name, Control f)
    {
        entry.controls.push_back (std::move (name));
        controlFns.push_back (std::move (f));
        return *this;
    }
    UnitSpec& channels (int n) { entry.channels = n; return *this; }
    UnitSpec& readsOnly() { entry.writesOutput = false; entry.makesSound = false; return *this; }
    UnitSpec& silent() { entry.makesSound = false; return *this; }
    UnitSpec& settlesToConstant() { entry.silentAfterSilence = false; return *this; }
    UnitSpec& settleSeconds (double s) { entry.settleSeconds = s; return *this; }
    UnitSpec& silenceLevel (float level) { entry.silenceLevel = level; return *this; }
    UnitSpec& maxSweepStep (float step) { entry.maxSweepStep = step; return *this; }
    UnitSpec& unheardOnTheSweep (std::string control) { entry.unheardControls.push_back (std::move (control)); return *this; }
    UnitSpec& knownFault (std::string what) { entry.knownFault = std::move (what); return *this; }

    operator UnitEntry() const
    {
        auto e = entry;
        e.make = [makeFn = makeFn, prepareFn = prepareFn, resetFn = resetFn, processFn = processFn, controlFns = controlFns]
        {
            return std::unique_ptr<PropertyUnit> (new Adapter (makeFn(), prepareFn, resetFn, processFn, controlFns));
        };
        return e;
    }

private:
    template <typename U> static constexpr auto hasPrepare (int) -> decltype (std::declval<U&>().prepare (1.0, 1), bool()) { return true; }
    template <typename U> static constexpr bool hasPrepare (...) { return false; }
    template <typename U> static constexpr auto hasReset (int) -> decltype (std::declval<U&>().reset(), bool()) { return true; }
    template <typename U> static constexpr bool hasReset (...) { return false; }
    template <typename U> static constexpr auto hasProcess (int)
        -> decltype (std::declval<U&>().process (std::declval<float* const*>(), 1, 1), bool()) { return true; }
    template <typename U> static constexpr bool hasProcess (...) { return false; }

    class Adapter : public PropertyUnit
    {
    public:
        Adapter (std::unique_ptr<T> u, Prepare p, Reset r, Process pr, std::vector<Control> c)
            : unit (std::move (u)), prepareFn (std::move (p)), resetFn (std::move (r)), processFn (std::move (pr)), controlFns (std::move (c)) {}

        void prepare (double rate, int maxBlock) override { if (prepareFn) prepareFn (*unit, rate, maxBlock); }
        void reset() override { if (resetFn) resetFn (*unit); }
        void process (float* const* ch, int nc, int n) override { processFn (*unit, ch, nc, n); }
        void setControl (int index, float v) override { controlFns[static_cast<size_t> (index)] (*unit, v); }

    private:
        std::unique_ptr<T> unit;
        Prepare prepareFn;
        Reset resetFn;
        Process processFn;
        std::vector<Control> controlFns;
    };

    UnitEntry entry;
    Make makeFn;
    Prepare prepareFn;
    Reset resetFn;
    Process processFn;
    std::vector<Control> controlFns;
};

template <typename T>
UnitSpec<T> unit (std::string name) { return UnitSpec<T> (std::move (name)); }
} // namespace korvex::test

// Registers a unit with the property test: KORVEX_PROPERTY_UNIT (Name, korvex::test::unit<Class> ("Name") ...);
#define KORVEX_PROPERTY_UNIT(id, ...) \
    static const ::korvex::test::UnitRegistrar korvexPropertyUnit_##id { ::korvex::test::UnitEntry (__VA_ARGS__) }
