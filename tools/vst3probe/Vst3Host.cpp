/*
 * Loads a VST3 plug-in bundle on Linux, lists its classes and parameters, and runs one stereo
 * effect block by block. Control starts in load, which opens the library and obtains its factory;
 * instantiate then builds the component and edit controller that the parameter, state and
 * processing methods use through the shared instance. Those methods dereference the instance
 * unchecked, so a successful instantiate must come first, and process does work only between
 * startProcessing and stopProcessing. Interface pointers sit in a small owning holder, and
 * teardown runs from the plug-in objects outwards to the library that holds their code.
 */
#include "Vst3Host.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <cstring>
#include <dlfcn.h>

using namespace Steinberg;

namespace vst3host
{
// Encodes each 16-bit unit on its own, up to the terminating zero; a null pointer gives an empty
// string.
std::string toUtf8 (const char16* text)
{
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
    {
        const auto c = static_cast<std::uint32_t> (*text);
        if (c < 0x80)
            out += static_cast<char> (c);
        else if (c < 0x800)
        {
            // Two bytes carry 5 + 6 bits: U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out += static_cast<char> (0xC0 | (c >> 6));
            out += static_cast<char> (0x80 | (c & 0x3F));
        }
        else
        {
            // Three bytes carry 4 + 6 + 6 bits: U+20AC gives 0xE2, 0x82, 0xAC.
            out += static_cast<char> (0xE0 | (c >> 12));
            out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char> (0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace
{
// Owns exactly one reference to an interface and releases it on reset or destruction. Writing to p
// directly adopts a reference without calling addRef, so the pointer stored must already carry
// one. Copying is deleted because two holders would release the same reference twice.
template <typename T>
struct Ptr
{
    T* p = nullptr;
    Ptr() = default;
    Ptr (const Ptr&) = delete;
    Ptr& operator= (const Ptr&) = delete;
    ~Ptr() { reset(); }
    void reset()
    {
        if (p != nullptr)
            p->release();
        p = nullptr;
    }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Asks an object for another of its interfaces. On success the holder drops its old reference and
// takes the one queryInterface added; on failure, or with a null source, it is left unchanged.
template <typename T, typename From>
bool query (From* from, Ptr<T>& to)
{
    void* obj = nullptr;
    if (from == nullptr || from->queryInterface (T::iid, &obj) != kResultOk || obj == nullptr)
        return false;
    to.reset();
    to.p = static_cast<T*> (obj);
    return true;
}
} // namespace

// Parameter changes for one block: one point per parameter at offset 0.
class ValueQueue : public Vst::IParamValueQueue
{
public:
    ValueQueue (Vst::ParamID i, Vst::ParamValue v) : id (i), value (v) {}
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& v) override
    {
        if (index != 0)
            return kResultFalse;
        offset = 0;
        v = value;
        return kResultOk;
    }
    // The plug-in only reads this queue, so adding points is refused.
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
    // Lifetime is not reference counted: the queues live inside a BlockChanges on the caller's
    // stack, so a constant count is enough and release must not delete.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    Vst::ParamID id;
    Vst::ParamValue value;
};

// Hands the plug-in one queue per entry, valid only during the process call it is built for.
class BlockChanges : public Vst::IParameterChanges
{
public:
    // getParameterData returns pointers into this vector, so it must be filled before the plug-in
    // sees it; growing it later could move the elements.
    std::vector<ValueQueue> queues;
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32> (queues.size()); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t> (index)] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// Holds the live plug-in objects. Its destructor also cleans up an instance that instantiate left
// half built, which is why each pointer is tested before use.
struct Module::Instance
{
    Vst::HostApplication host;
    Ptr<Vst::IComponent> component;
    Ptr<Vst::IEditController> controller;
    Ptr<Vst::IConnectionPoint> componentPoint, controllerPoint;
    Ptr<Vst::IAudioProcessor> processor;
    // True when the controller was created from its own class, false when it is another interface
    // of the component.
    bool separateController = false;
    bool processing = false;

    ~Instance()
    {
        if (processing)
        {
            processor->setProcessing (false);
            component->setActive (false);
        }
        // The remaining interfaces go before terminate, and the two connection points are unlinked
        // while both sides still exist.
        processor.reset();
        if (componentPoint && controllerPoint)
        {
            componentPoint->disconnect (controllerPoint.p);
            controllerPoint->disconnect (componentPoint.p);
        }
        componentPoint.reset();
        controllerPoint.reset();
        // A controller queried from the component is the same object, so terminating it here as
        // well would terminate that object twice.
        if (controller && separateController)
            controller->terminate();
        controller.reset();
        if (component)
            component->terminate();
        component.reset();
    }
};

// Returns null and fills error on failure; the partly built module then cleans up through its
// destructor. The path must not end in a slash, since the text after the last slash names the
// library.
std::unique_ptr<Module> Module::load (const std::string& bundlePath, std::string& error)
{
    auto slash = bundlePath.find_last_of ('/');
    auto name = bundlePath.substr (slash == std::string::npos ? 0 : slash + 1);
    if (auto dot = name.rfind (".vst3"); dot != std::string::npos)
        name = name.substr (0, dot);
    // For example, "/tmp/Foo.vst3" gives "/tmp/Foo.vst3/Contents/x86_64-linux/Foo.so".
    const auto path = bundlePath + "/Contents/x86_64-linux/" + name + ".so";

    std::unique_ptr<Module> m (new Module());
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // plug-in's symbols from resolving references in libraries loaded later.
    m->handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m->handle == nullptr)
    {
        error = dlerror();
        return {};
    }

    using EntryFn = bool (*) (void*);
    // The entry function receives the library handle and has to succeed before the factory is
    // requested.
    if (auto entry = reinterpret_cast<EntryFn> (dlsym (m->handle, "ModuleEntry")); entry == nullptr || ! entry (m->handle))
    {
        error = "ModuleEntry missing or failed";
        return {};
    }

    using FactoryFn = IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<FactoryFn> (dlsym (m->handle, "GetPluginFactory"));
    m->pluginFactory = getFactory != nullptr ? getFactory() : nullptr;
    if (m->pluginFactory == nullptr)
    {
        error = "GetPluginFactory missing or returned nothing";
        return {};
    }
    return m;
}

// The order matters: instance and factory run code inside the library, so they must be gone before
// ModuleExit and dlclose.
Module::~Module()
{
    instance.reset();
    if (pluginFactory != nullptr)
        pluginFactory->release();
    if (handle != nullptr)
    {
        using ExitFn = bool (*)();
        if (auto exitFn = reinterpret_cast<ExitFn> (dlsym (handle, "ModuleExit")))
            exitFn();
        dlclose (handle);
    }
}

bool Module::hasSymbol (const char* name) const
{
    return handle != nullptr && dlsym (handle, name) != nullptr;
}

PFactoryInfo Module::factoryInfo() const
{
    PFactoryInfo info {};
    pluginFactory->getFactoryInfo (&info);
    return info;
}

std::vector<ClassRecord> Module::classes() const
{
    std::vector<ClassRecord> result;
    // The newer factory interfaces are optional. Where one is absent or its call fails, the
    // matching flag in the record stays false and that info should not be read.
    Ptr<IPluginFactory2> f2;
    Ptr<IPluginFactory3> f3;
    query (pluginFactory, f2);
    query (pluginFactory, f3);

    for (int32 i = 0; i < pluginFactory->countClasses(); ++i)
    {
        ClassRecord r;
        pluginFactory->getClassInfo (i, &r.info);
        r.hasInfo2 = f2 && f2->getClassInfo2 (i, &r.info2) == kResultOk;
        r.hasInfoW = f3 && f3->getClassInfoUnicode (i, &r.infoW) == kResultOk;
        result.push_back (r);
    }
    return result;
}

bool Module::instantiate (std::string& error)
{
    // Assigning a new instance destroys any previous one, including its processing state.
    instance = std::make_unique<Instance>();
    auto& in = *instance;

    TUID componentId {}, controllerId {};
    bool found = false;
    // There is no early exit, so with several audio effect classes the last one listed is used.
    for (const auto& c : classes())
        if (std::strcmp (c.info.category, kVstAudioEffectClass) == 0)
        {
            std::memcpy (componentId, c.info.cid, sizeof (TUID));
            found = true;
        }
    if (! found)
    {
        error = "no audio module class";
        return false;
    }

    void* obj = nullptr;
    if (pluginFactory->createInstance (componentId, Vst::IComponent::iid, &obj) != kResultOk || obj == nullptr)
    {
        error = "component not created";
        return false;
    }
    // createInstance already returned a counted reference, which the holder adopts.
    in.component.p = static_cast<Vst::IComponent*> (obj);
    if (in.component->initialize (&in.host) != kResultOk)
    {
        error = "component initialize failed";
        return false;
    }

    // A separate controller class is tried first. If none is named or it cannot be created, the
    // component itself is asked for the controller interface.
    if (in.component->getControllerClassId (controllerId) == kResultOk)
    {
        obj = nullptr;
        if (pluginFactory->createInstance (controllerId, Vst::IEditController::iid, &obj) == kResultOk && obj != nullptr)
        {
            in.controller.p = static_cast<Vst::IEditController*> (obj);
            in.separateController = true;
            if (in.controller->initialize (&in.host) != kResultOk)
            {
                error = "controller initialize failed";
                return false;
            }
        }
    }
    if (! in.controller && ! query (in.component.p, in.controller))
    {
        error = "no edit controller";
        return false;
    }

    // Only separate objects need linking. Both must offer a connection point, otherwise they stay
    // unconnected and the destructor skips the disconnect too.
    if (in.separateController && query (in.component.p, in.componentPoint) && query (in.controller.p, in.controllerPoint))
    {
        in.componentPoint->connect (in.controllerPoint.p);
        in.controllerPoint->connect (in.componentPoint.p);
    }

    // Passes the component's current state to the controller so that its parameter values start
    // out matching.
    const auto state = componentState();
    MemoryStream stream (const_cast<char*> (state.data()), static_cast<TSize> (state.size()));
    in.controller->setComponentState (&stream);
    return true;
}

std::vector<Parameter> Module::parameters() const
{
    std::vector<Parameter> result;
    auto& c = instance->controller;
    for (int32 i = 0; i < c->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        // Skipped entries make positions in the result differ from controller indices, so
        // parameters should be addressed by id.
        if (c->getParameterInfo (i, info) != kResultOk)
            continue;
        Parameter p;
        p.id = info.id;
        p.title = toUtf8 (info.title);
        p.shortTitle = toUtf8 (info.shortTitle);
        p.units = toUtf8 (info.units);
        p.defaultNormalised = info.defaultNormalizedValue;
        p.stepCount = info.stepCount;
        p.flags = info.flags;
        p.defaultText = parameterText (info.id, info.defaultNormalizedValue);
        result.push_back (p);
    }
    return result;
}

// Returns an empty string when the controller cannot format the value.
std::string Module::parameterText (std::uint32_t id, double normalised) const
{
    Vst::String128 text {};
    if (instance->controller->getParamStringByValue (id, normalised, text) != kResultOk)
        return {};
    return toUtf8 (text);
}

// Lets the controller parse the text; normalised is written only on success.
bool Module::setParameterFromText (std::uint32_t id, const std::string& text, double& normalised) const
{
    Vst::String128 wide {};
    // Stopping at 127 keeps the last element of the 128-unit buffer zero as terminator. The
    // unsigned char cast prevents sign extension, so byte 0xC3 becomes 0x00C3, not 0xFFC3.
    for (size_t i = 0; i < text.size() && i < 127; ++i)
        wide[i] = static_cast<char16> (static_cast<unsigned char> (text[i]));
    Vst::ParamValue v = 0;
    if (instance->controller->getParamValueByString (id, wide, v) != kResultOk)
        return false;
    normalised = v;
    return true;
}

std::vector<char> Module::componentState() const
{
    MemoryStream stream;
    instance->component->getState (&stream);
    return { stream.getData(), stream.getData() + stream.getSize() };
}

bool Module::setComponentState (const std::vector<char>& state)
{
    // The stream wraps the vector's memory without copying it. The controller gets a second stream
    // because reading moves the first one's position.
    MemoryStream a (const_cast<char*> (state.data()), static_cast<TSize> (state.size()));
    if (instance->component->setState (&a) != kResultOk)
        return false;
    // Controllers may answer "not implemented" here; only the component's answer counts.
    MemoryStream b (const_cast<char*> (state.data()), static_cast<TSize> (state.size()));
    instance->controller->setComponentState (&b);
    return true;
}
double Module::parameterValue (std::uint32_t id) const
{
    return instance->controller->getParamNormalized (id);
}

// Restarts if already running, since bus layout and setup have to be changed while the component
// is inactive. The processing flag is set last, so a refusal at any step leaves it false.
bool Module::startProcessing (double sampleRate, int maxBlock, std::string& error)
{
    auto& in = *instance;
    if (in.processing)
        stopProcessing();
    if (! in.processor && ! query (in.component.p, in.processor))
    {
        error = "no audio processor interface";
        return false;
    }
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    if (in.processor->setBusArrangements (&stereo, 1, &stereo, 1) != kResultOk)
    {
        error = "stereo buses refused";
        return false;
    }
    in.component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    in.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate };
    if (in.processor->canProcessSampleSize (Vst::kSample32) != kResultOk || in.processor->setupProcessing (setup) != kResultOk)
    {
        error = "processing setup refused";
        return false;
    }
    if (in.component->setActive (true) != kResultOk)
    {
        error = "activation refused";
        return false;
    }
    in.processor->setProcessing (true);
    in.processing = true;
    return true;
}

// Both pointer arrays must hold two channels of at least numSamples samples, and numSamples must
// not exceed the maxBlock given to startProcessing. Returns false when processing has not been
// started.
bool Module::process (const float* const* inputs, float* const* outputs, int numSamples,
                      const std::vector<std::pair<std::uint32_t, double>>& changes)
{
    auto& in = *instance;
    if (! in.processing)
        return false;

    Vst::AudioBusBuffers inBus {}, outBus {};
    inBus.numChannels = 2;
    inBus.channelBuffers32 = const_cast<float**> (inputs);
    outBus.numChannels = 2;
    outBus.channelBuffers32 = const_cast<float**> (outputs);

    // As hosts do, automation moves the edit controller too.
    BlockChanges parameterChanges;
    for (const auto& [id, value] : changes)
    {
        // An id given twice gets two queues, both at offset 0, while the controller ends up with
        // the later value.
        parameterChanges.queues.emplace_back (id, value);
        in.controller->setParamNormalized (id, value);
    }

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = &parameterChanges;
    return in.processor->process (data) == kResultOk;
}

// Returns 0 while stopped, which a caller cannot tell apart from a plug-in without latency.
std::uint32_t Module::latencySamples() const
{
    const auto& in = *instance;
    return in.processing && in.processor ? in.processor->getLatencySamples() : 0;
}

// Undoes the start in reverse order and does nothing when already stopped. The processor interface
// is kept, so a later start can reuse it.
void Module::stopProcessing()
{
    auto& in = *instance;
    if (! in.processing)
        return;
    in.processor->setProcessing (false);
    in.component->setActive (false);
    in.processing = false;
}
} // namespace vst3host
