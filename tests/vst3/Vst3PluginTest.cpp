/*
 * Loads the built VST3 bundle and checks what a host sees of it: exported symbols, factory and
 * class records, the parameter list and the saved state. Each test loads its own module; the
 * record test stops at the factory, while the other two must instantiate the plug-in before asking
 * for parameters or state. Records are compared byte for byte, so the expected structures start
 * zeroed and are then filled. The parameter and state tests read fixed positions, which makes the
 * parameter order part of what they check.
 */
#include <gtest/gtest.h>

#include "Vst3Host.h"

#include "pluginterfaces/base/ustring.h"

#include <cmath>
#include <cstring>
#include <regex>

using namespace Steinberg;

namespace
{
// The platform's SDK: Debian's JUCE carries VST3 SDK headers that report this version.
constexpr const char* sdkVersion = "VST 3.7.2";

// Returns null after recording the loader's message as a non-fatal failure. A fatal assertion
// cannot be used in a function that returns a value, so each caller asserts on the pointer again
// to leave its test.
std::unique_ptr<vst3host::Module> loadBundle()
{
    std::string error;
    auto module = vst3host::Module::load (KORVEX_VST3_BUNDLE, error);
    EXPECT_NE (module, nullptr) << error;
    return module;
}

// N comes from the array type, so a plain pointer does not compile. The last element is never
// written, so the field must be zeroed beforehand to stay terminated when the text fills it.
template <size_t N>
void copyText (char8 (&field)[N], const char* text) { std::strncpy (field, text, N - 1); }

// Widens one character at a time, which suits ASCII text. Elements after the text are not touched,
// so their zeros must come from the caller's initialisation.
template <size_t N>
void copyText (char16 (&field)[N], const char* text)
{
    for (size_t i = 0; text[i] != 0 && i < N - 1; ++i)
        field[i] = static_cast<char16> (text[i]);
}

// Holds what differs between the two classes. The entries must follow the factory's order, because
// the test pairs them by index.
struct ExpectedClass
{
    const char* category;
    uint32 word2;
};

// Identifiers: ABCDEF01, a class word, the manufacturer code and the plug-in code. The SDK lays the
// four words out in memory in COM order on Windows and most-significant byte first elsewhere.
const ExpectedClass expectedClasses[] {
    { "Audio Module Class", 0x9182FAEB },
    { "Component Controller Class", 0x1234ABCD },
};

void expectedCid (TUID out, uint32 word2)
{
    // Going through FUID leaves the byte order to the SDK, so the same four words serve both
    // layouts.
    FUID (0xABCDEF01, word2, 0x4D616E75 /* Manu */, 0x6B727678 /* krvx */).toTUID (out);
}
} // namespace

TEST (Vst3Plugin, FactoryAndClassRecordsAreExact)
{
    auto module = loadBundle();
    ASSERT_NE (module, nullptr);

    for (auto* symbol : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        EXPECT_TRUE (module->hasSymbol (symbol)) << symbol;

    // The email is left zeroed, so the factory is expected to report none.
    PFactoryInfo expectedFactory {};
    copyText (expectedFactory.vendor, "Velmor Sound");
    copyText (expectedFactory.url, "https://www.velmorsound.com");
    expectedFactory.flags = PFactoryInfo::kUnicode;
    const auto factory = module->factoryInfo();
    // Comparing the whole record also catches stray bytes after a terminator, which the printed
    // text would not show.
    EXPECT_EQ (std::memcmp (&factory, &expectedFactory, sizeof factory), 0)
        << factory.vendor << " | " << factory.url << " | " << factory.email << " | " << factory.flags;

    const auto classes = module->classes();
    // Fatal, because the loop below uses the same index for the two expected entries.
    ASSERT_EQ (classes.size(), 2u);
#if ! COM_COMPATIBLE
    // Spelled out by hand to check the layout independently of FUID, which builds the expected
    // identifiers below: 0x9182FAEB must appear as 91 82 FA EB.
    const unsigned char componentBytes[16] { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 'M', 'a', 'n', 'u', 'k', 'r', 'v', 'x' };
    EXPECT_EQ (std::memcmp (classes[0].info.cid, componentBytes, 16), 0);
#endif
    for (size_t i = 0; i < classes.size(); ++i)
    {
        const auto& e = expectedClasses[i];
        const auto& c = classes[i];
        SCOPED_TRACE (e.category);

        PClassInfo info {};
        expectedCid (info.cid, e.word2);
        info.cardinality = PClassInfo::kManyInstances;
        copyText (info.category, e.category);
        copyText (info.name, "Korvex");
        EXPECT_EQ (std::memcmp (&c.info, &info, sizeof info), 0);

        PClassInfo2 info2 {};
        expectedCid (info2.cid, e.word2);
        // The same value as kManyInstances above.
        info2.cardinality = 0x7FFFFFFF;
        copyText (info2.category, e.category);
        copyText (info2.name, "Korvex");
        info2.classFlags = 0;
        copyText (info2.subCategories, "Fx");
        copyText (info2.vendor, "Velmor Sound");
        copyText (info2.version, "3.0.1");
        copyText (info2.sdkVersion, sdkVersion);
        ASSERT_TRUE (c.hasInfo2);
        EXPECT_EQ (std::memcmp (&c.info2, &info2, sizeof info2), 0)
            << c.info2.subCategories << " | " << c.info2.vendor << " | " << c.info2.version << " | " << c.info2.sdkVersion;

        // This record mixes text types: category and subCategories are char8, the other strings
        // char16. The field's type picks the copyText overload.
        PClassInfoW infoW {};
        expectedCid (infoW.cid, e.word2);
        infoW.cardinality = 0x7FFFFFFF;
        copyText (infoW.category, e.category);
        copyText (infoW.name, "Korvex");
        copyText (infoW.subCategories, "Fx");
        copyText (infoW.vendor, "Velmor Sound");
        copyText (infoW.version, "3.0.1");
        copyText (infoW.sdkVersion, sdkVersion);
        ASSERT_TRUE (c.hasInfoW);
        EXPECT_EQ (std::memcmp (&c.infoW, &infoW, sizeof infoW), 0);
    }
}

TEST (Vst3Plugin, HostSeesTheParametersInLayoutOrderThenTheWrapperOnes)
{
    auto module = loadBundle();
    ASSERT_NE (module, nullptr);
    std::string error;
    ASSERT_TRUE (module->instantiate (error)) << error;

    const auto params = module->parameters();
    // Positions 0 to 142 are the plug-in's own parameters, 143 is the bypass and the rest are MIDI
    // controllers. More than 144 entries keeps the fixed positions valid and gives the last loop
    // at least one to check.
    ASSERT_GT (params.size(), 144u);

    struct Case { size_t index; const char* title; const char* text; };
    // An inserted or removed parameter shifts those after it, so the samples spread over the list
    // reveal a change of order.
    const Case cases[] {
        { 0, "Input", "0.00" }, { 3, "Gate", "-66.60" }, { 17, "Gain", "6.000" }, { 18, "IR Choice", "1" },
        { 25, "Scream Drive", "5" }, { 28, "Scream Mix", "0.6600000" }, { 58, "Chamber Type", "Plate" },
        { 70, "Transpose", "0 st" }, { 101, "Cab Mic 1 Type", "57" }, { 111, "Cab Mic 1 Level", "0.0 dB" },
        { 119, "Dechugger Band", "315" }, { 134, "MOG Dry", "7.1" }, { 142, "QARN Chorus High Sensitivity", "Off" },
        { 143, "Bypass", "Off" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (params[c.index].title, c.title) << c.index;
        EXPECT_EQ (params[c.index].defaultText, c.text) << c.index;
    }
    EXPECT_EQ (params[70].units, "st");
    EXPECT_TRUE (params[143].flags & 0x10000) << "the wrapper's bypass parameter";
    for (size_t i = 0; i < 143; ++i)
        EXPECT_TRUE (params[i].flags & 1) << params[i].title << " is automatable";
    // A search from position 0 backwards can match only at the start, which makes this a prefix
    // test.
    for (size_t i = 144; i < params.size(); ++i)
        EXPECT_EQ (params[i].title.rfind ("MIDI CC ", 0), 0u) << params[i].title;

    // Starts outside the range 0 to 1, so a value that passes must come from the call.
    double normalised = -1;
    ASSERT_TRUE (module->setParameterFromText (params[25].id, "7.5", normalised));
    EXPECT_NEAR (normalised, 0.75, 1e-6);
    // The call has to succeed, yet text that number parsers may read as NaN must not become a NaN
    // parameter value.
    ASSERT_TRUE (module->setParameterFromText (params[0].id, "nan", normalised));
    EXPECT_TRUE (std::isfinite (normalised));
}

TEST (Vst3Plugin, SavedStateListsTheParametersInOrderWithDefaults)
{
    auto module = loadBundle();
    ASSERT_NE (module, nullptr);
    std::string error;
    ASSERT_TRUE (module->instantiate (error)) << error;

    const auto state = module->componentState();
    // The chunk is a four-byte tag, a four-byte text length, the XML and one closing byte, so nine
    // bytes surround the text.
    ASSERT_GT (state.size(), 9u);
    ASSERT_EQ (std::string (state.data(), 4), "VC2!");
    std::uint32_t length = 0;
    std::memcpy (&length, state.data() + 4, 4);
    ASSERT_LE (length + 9, state.size());
    const std::string xml (state.data() + 8, length);

    // Expects id directly before value and neither empty. A parameter written in another form is
    // not matched and shows up in the count below.
    const std::regex paramRe ("<PARAM id=\"([^\"]+)\" value=\"([^\"]+)\"/>");
    std::vector<std::pair<std::string, std::string>> found;
    for (std::sregex_iterator it (xml.begin(), xml.end(), paramRe), end; it != end; ++it)
        found.emplace_back ((*it)[1], (*it)[2]);

    // The wrapper's bypass and MIDI parameters are not among the saved elements, which leaves
    // positions 0 to 142 of the host's list.
    ASSERT_EQ (found.size(), 143u);
    EXPECT_EQ (found.front(), std::make_pair (std::string ("input"), std::string ("0.0")));
    EXPECT_EQ (found[3].first, "gate");
    // Values are saved in the parameter's own units, not normalised; the tolerance absorbs
    // rounding in the text.
    EXPECT_NEAR (std::stod (found[3].second), -66.6, 1e-4);
    EXPECT_EQ (found[17], std::make_pair (std::string ("ampProfile"), std::string ("6.0")));
    EXPECT_EQ (found[84].first, "pedalChain");
    EXPECT_EQ (found.back(), std::make_pair (std::string ("p10High"), std::string ("0.0")));
    EXPECT_NE (xml.find ("customIrPath=\"\""), std::string::npos);
    // The mappings element is present even when empty, and comes last before the closing tag.
    EXPECT_NE (xml.find ("<MidiMappings/></PARAMS>"), std::string::npos);

    // A host restoring the chunk gets the same chunk back.
    ASSERT_TRUE (module->setComponentState (state));
    const auto again = module->componentState();
    EXPECT_EQ (std::string (again.data(), again.size()), std::string (state.data(), state.size()));
}
