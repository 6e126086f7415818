/*
 * Checks the plug-in description built by aax::describe(), first against literal values and then
 * against the sources it must agree with: the processor's layout check, JUCE's own AAX identifiers
 * and the build's identity macros. Four-character codes go through bytesHighFirst() and chars(),
 * so both sides are compared as letters. The last test swaps in ProbeProcessor, whose answers each
 * case sets, so a description that ignored its processor would fail.
 */
#include <gtest/gtest.h>

#include "deliverables/AaxDescription.h"
#include "processor/PluginProcessor.h"

#include <array>

namespace aax = korvex::aax;
using Set = juce::AudioChannelSet;

namespace
{
// Splits the word from its top byte down, each cast keeping the low eight bits of the shifted
// value: 0x6A636262 gives 'j', 'c', 'b', 'b'.
std::array<char, 4> bytesHighFirst (aax::FourCharCode code)
{
    return { static_cast<char> (code >> 24), static_cast<char> (code >> 16), static_cast<char> (code >> 8), static_cast<char> (code) };
}

std::array<char, 4> chars (const char* text) { return { text[0], text[1], text[2], text[3] }; }

std::string describe (const Set& set) { return set.getDescription().toStdString(); }

juce::AudioProcessor::BusesLayout mainLayout (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// A processor whose answers each case sets, to show that the description follows the processor it asks.
class ProbeProcessor : public juce::AudioProcessor
{
public:
    using Buses = BusesProperties;

    // The case table fills this by position, so moving a field changes what the braces there mean:
    // { pairs, false, true, false, names } is no MIDI in, MIDI out and no editor.
    struct Answers
    {
        std::vector<std::pair<Set, Set>> acceptedMainPairs;
        bool midiIn = false, midiOut = false, editor = true;
        juce::StringArray alternateNames;
    };

    ProbeProcessor (const BusesProperties& buses, Answers a) : juce::AudioProcessor (buses), answers (std::move (a)) {}

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        // A layout without an input bus reads as a disabled main input, which is how the
        // instrument case can list { disabled, stereo } as an accepted pair.
        const std::pair<Set, Set> pair { layout.getMainInputChannelSet(), layout.getMainOutputChannelSet() };
        return std::find (answers.acceptedMainPairs.begin(), answers.acceptedMainPairs.end(), pair) != answers.acceptedMainPairs.end();
    }
    juce::StringArray getAlternateDisplayNames() const override { return answers.alternateNames; }
    bool acceptsMidi() const override { return answers.midiIn; }
    bool producesMidi() const override { return answers.midiOut; }
    bool hasEditor() const override { return answers.editor; }

    // Appears in none of the expected names, which shows that the effect's names are not taken
    // from here.
    const juce::String getName() const override { return "Probe"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    Answers answers;
};
} // namespace

// Pins literal values, so a changed identity setting or identifier scheme fails here even when the
// derived values still agree with one another.
TEST (AaxDescription, RegistersTheProductsEffectAndItsThreeChannelConfigurations)
{
    const auto collection = aax::describe();

    EXPECT_EQ (collection.effectIdentifier, "com.velmorsound.korvex");
    EXPECT_EQ (collection.manufacturerName, "Velmor Sound");
    EXPECT_EQ (collection.packageNames, juce::StringArray ("Korvex", "Korvex"));
    // Version 3.0.1 with one byte per field: 3 in bits 16 to 23, 0 in bits 8 to 15 and 1 in the
    // lowest byte.
    EXPECT_EQ (collection.packageVersion, 0x00030001u);

    const auto& effect = collection.effect;
    EXPECT_EQ (effect.names, juce::StringArray ("Korvex"));
    EXPECT_EQ (effect.category, 8192u);
    EXPECT_EQ (effect.procedures, (std::vector<aax::Procedure> { aax::Procedure::editorFactory, aax::Procedure::effectParametersFactory }));

    struct Row
    {
        Set in, out;
        const char* native;
        const char* audioSuite;
    };
    // The third letter follows the input and the fourth the output, b for mono and c for stereo.
    // The second letter tells a native identifier (c) from an AudioSuite one (y).
    const Row rows[] {
        { Set::mono(), Set::mono(), "jcbb", "jybb" },
        { Set::mono(), Set::stereo(), "jcbc", "jybc" },
        { Set::stereo(), Set::stereo(), "jccc", "jycc" },
    };
    // A different count has to end the test, because the loop indexes the components by row.
    ASSERT_EQ (effect.components.size(), std::size (rows));
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        const auto& c = effect.components[i];
        SCOPED_TRACE (row.native);
        EXPECT_TRUE (c.inputStem == row.in && c.outputStem == row.out) << describe (c.inputStem) << " -> " << describe (c.outputStem);
        EXPECT_EQ (bytesHighFirst (c.nativeId), chars (row.native));
        EXPECT_EQ (bytesHighFirst (c.audioSuiteId), chars (row.audioSuite));
        EXPECT_EQ (bytesHighFirst (c.manufacturerId), chars ("Manu"));
        EXPECT_EQ (bytesHighFirst (c.productId), chars ("krvx"));
        EXPECT_TRUE (c.bypassSupported);
        EXPECT_FALSE (c.hostEditorRequested);
        EXPECT_TRUE (c.multiMonoAllowed);
        EXPECT_TRUE (c.observesTransport);
        EXPECT_FALSE (c.sideChainInput);
        EXPECT_TRUE (c.auxOutputStems.empty());
        // Has to stop on failure, since the next lines dereference the optional.
        ASSERT_TRUE (c.midiInput.has_value());
        EXPECT_EQ (c.midiInput->name, "Korvex");
        EXPECT_EQ (c.midiInput->channelMask, 0xFFFFu);
        EXPECT_FALSE (c.midiOutput.has_value());
    }
}

TEST (AaxDescription, ComponentsAreExactlyThePairsTheProcessorsLayoutCheckAccepts)
{
    const auto& ordered = aax::orderedChannelLayouts();
    ASSERT_GE (ordered.size(), 3u);
    // Position 0 is the disabled layout, so mono and stereo land on 1 and 2, the numbers behind
    // the letters b and c in the identifiers.
    EXPECT_TRUE (ordered[0] == Set::disabled() && ordered[1] == Set::mono() && ordered[2] == Set::stereo());
    const auto stems = aax::stemFormats();
    // The four-iterator form also compares lengths, so the stems must be the ordered list without
    // its disabled entry, with nothing added or dropped.
    EXPECT_TRUE (std::equal (stems.begin(), stems.end(), ordered.begin() + 1, ordered.end()));
    for (const auto& multichannel : { Set::createLCR(), Set::quadraphonic(), Set::create5point0(), Set::create5point1(),
                                      Set::create7point1(), Set::create7point1point2(), Set::ambisonic (1) })
        EXPECT_NE (std::find (stems.begin(), stems.end(), multichannel), stems.end()) << describe (multichannel);

    // Builds the expected pairs straight from the layout check, with input stems in the outer
    // loop. describe() must nest the same way, because the vector comparison below depends on
    // order.
    KorvexAudioProcessor processor;
    std::vector<std::pair<Set, Set>> accepted;
    for (const auto& in : stems)
        for (const auto& out : stems)
            if (processor.isBusesLayoutSupported (mainLayout (in, out)))
                accepted.emplace_back (in, out);

    const auto components = aax::describe (processor, aax::ProductIdentity::fromBuild()).effect.components;
    std::vector<std::pair<Set, Set>> listed;
    for (const auto& c : components)
        listed.emplace_back (c.inputStem, c.outputStem);
    EXPECT_TRUE (listed == accepted) << listed.size() << " listed, " << accepted.size() << " accepted";

    // Checked separately because a layout check that began to accept stereo to mono would change
    // both lists alike and still pass the comparison above.
    const auto stereoToMono = std::find (listed.begin(), listed.end(), std::pair<Set, Set> { Set::stereo(), Set::mono() });
    EXPECT_EQ (stereoToMono, listed.end()) << "no component for stereo in, mono out";
}

TEST (AaxDescription, IdentifiersAdvanceTheLastTwoCharactersByLayoutPosition)
{
    struct Case
    {
        const char* base;
        int in, out;
        const char* expected;
    };
    // Characters count through a to z, A to Z, then 0 to 9, so from a, 25 steps reach z, 26 reach
    // A, 51 reach Z, 52 reach 0 and 61 reach 9. The input position moves the third character and
    // the output position the fourth, each from the base's own character. In jcz9 one step turns z
    // into A, while 9 has no successor and stays.
    const Case cases[] {
        { "jcaa", 0, 0, "jcaa" }, { "jcaa", 1, 1, "jcbb" },  { "jcaa", 1, 2, "jcbc" },  { "jcaa", 2, 2, "jccc" },
        { "jyaa", 1, 1, "jybb" }, { "jyaa", 2, 2, "jycc" },  { "jcaa", 25, 26, "jczA" }, { "jcaa", 51, 52, "jcZ0" },
        { "jcaa", 61, 61, "jc99" }, // the alphabet's last character
        { "jcaa", 62, 3, "jcad" },  // past the alphabet: unchanged
        { "jcaa", -1, 18, "jcas" }, // before it: unchanged
        { "jcz9", 1, 1, "jcA9" },   // each character on its own
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.base) + " " + std::to_string (c.in) + "/" + std::to_string (c.out));
        const auto id = aax::pluginIdentifier (aax::fourCharCode (c.base), c.in, c.out);
        EXPECT_EQ (bytesHighFirst (id), chars (c.expected));
        EXPECT_EQ (aax::fourCharText (id), c.expected);
    }
    EXPECT_EQ (bytesHighFirst (aax::nativeIdentifierBase), chars ("jcaa"));
    EXPECT_EQ (bytesHighFirst (aax::audioSuiteIdentifierBase), chars ("jyaa"));

    // The framework's AAX wrapper asks the processor for these words: they agree for every layout pair.
    KorvexAudioProcessor processor;
    const auto& ordered = aax::orderedChannelLayouts();
    for (size_t i = 0; i < ordered.size(); ++i)
        for (size_t o = 0; o < ordered.size(); ++o)
        {
            const int in = aax::layoutPosition (ordered[i]), out = aax::layoutPosition (ordered[o]);
            // Index and looked-up position must be the same number. These checks assert, so the
            // first wrong pair ends the test instead of being repeated across the grid.
            ASSERT_EQ (in, static_cast<int> (i));
            ASSERT_EQ (out, static_cast<int> (o));
            // The last argument picks the identifier family, false for native and true for
            // AudioSuite. The cast matches the signed word that JUCE returns.
            ASSERT_EQ (static_cast<juce::int32> (aax::pluginIdentifier (aax::nativeIdentifierBase, in, out)),
                       processor.getAAXPluginIDForMainBusConfig (ordered[i], ordered[o], false))
                << describe (ordered[i]) << " -> " << describe (ordered[o]);
            ASSERT_EQ (static_cast<juce::int32> (aax::pluginIdentifier (aax::audioSuiteIdentifierBase, in, out)),
                       processor.getAAXPluginIDForMainBusConfig (ordered[i], ordered[o], true))
                << describe (ordered[i]) << " -> " << describe (ordered[o]);
        }
    // A layout outside the ordered list has position -1, for which pluginIdentifier() leaves the
    // character as it is.
    EXPECT_EQ (aax::layoutPosition (Set::create7point1point4()), -1);
}

TEST (AaxDescription, NamesCodesAndVersionComeFromTheProductIdentityTheVst3WrapperUses)
{
    const auto identity = aax::ProductIdentity::fromBuild();
    const juce::String name (KORVEX_IDENTITY_NAME), company (KORVEX_IDENTITY_COMPANY);

    // The sources the VST3 wrapper registers from, and the identity block they come from.
    EXPECT_EQ (juce::String (JucePlugin_Name), name);
    EXPECT_EQ (juce::String (JucePlugin_Manufacturer), company);
    EXPECT_EQ (juce::String (JucePlugin_VersionString), KORVEX_IDENTITY_VERSION);
    EXPECT_EQ (identity.name, JucePlugin_Name);
    EXPECT_EQ (identity.description, name);
    EXPECT_EQ (identity.manufacturer, JucePlugin_Manufacturer);
    EXPECT_EQ (identity.version, JucePlugin_VersionString);
    // The identity block spells its codes as text and JUCE's macros hold them as integers, so each
    // code is compared with both forms.
    EXPECT_EQ (identity.manufacturerCode, aax::fourCharCode (KORVEX_IDENTITY_MANUFACTURER_CODE));
    EXPECT_EQ (identity.productCode, aax::fourCharCode (KORVEX_IDENTITY_PLUGIN_CODE));
    EXPECT_EQ (identity.manufacturerCode, static_cast<aax::FourCharCode> (JucePlugin_ManufacturerCode));
    EXPECT_EQ (identity.productCode, static_cast<aax::FourCharCode> (JucePlugin_PluginCode));

    // "com." + maker + "." + product, without spaces.
    EXPECT_EQ (identity.effectIdentifier, KORVEX_IDENTITY_AAX_IDENTIFIER);
    // Case is ignored because the identifier is all lower case while the maker and product names
    // carry capitals. The exact spelling is covered by the comparison above.
    EXPECT_TRUE (identity.effectIdentifier.equalsIgnoreCase ("com." + company.removeCharacters (" ") + "." + name.removeCharacters (" ")))
        << identity.effectIdentifier;
    EXPECT_FALSE (identity.effectIdentifier.containsChar (' '));

    EXPECT_EQ (aax::versionWord (KORVEX_IDENTITY_VERSION), static_cast<std::uint32_t> (JucePlugin_VersionCode));
    struct Version
    {
        const char* text;
        std::uint32_t word;
    };
    // Each field takes eight bits, so 1.2.3 is 0x01, 0x02, 0x03. Missing fields count as zero,
    // which makes "4" 0x00040000, and a field above 255 is held there, so 300 becomes 0xFF.
    const Version versions[] {
        { "3.0.1", 0x00030001 }, { "1.2.3", 0x00010203 }, { "10.255.0", 0x000AFF00 },
        { "4", 0x00040000 },     { "2.300.1", 0x0002FF01 }, // a field never spills into the next
    };
    for (const auto& v : versions)
        EXPECT_EQ (aax::versionWord (v.text), v.word) << v.text;
}

TEST (AaxDescription, FollowsTheAnswersOfTheProcessorItAsks)
{
    using Buses = ProbeProcessor::Buses;
    struct Expected
    {
        Set in, out;
        const char* native;
    };
    struct Case
    {
        const char* name;
        Buses buses;
        ProbeProcessor::Answers answers;
        std::vector<Expected> components;
        juce::StringArray names;
        bool sideChain;
        std::vector<Set> aux;
    };
    const auto identity = aax::ProductIdentity::fromBuild();
    // Letters follow the layout position: 5.1 sits at 7 and gives h, so mono to 5.1 is jcbh, while
    // a disabled input sits at 0 and gives a. The accepted pairs are listed out of layout order,
    // yet the components are expected in it. The second input bus makes the side chain and the
    // second output bus the auxiliary stem.
    const Case cases[] {
        { "surround effect with side chain and MIDI out",
          Buses().withInput ("In", Set::stereo()).withInput ("Key", Set::mono()).withOutput ("Out", Set::stereo()).withOutput ("Aux", Set::stereo()),
          { { { Set::create5point1(), Set::create5point1() }, { Set::stereo(), Set::stereo() }, { Set::stereo(), Set::mono() }, { Set::mono(), Set::create5point1() } },
            false, true, false, { "Korvex", "Kvx" } },
          // inputs in the outer loop, outputs in the inner one
          { { Set::mono(), Set::create5point1(), "jcbh" }, { Set::stereo(), Set::mono(), "jccb" },
            { Set::stereo(), Set::stereo(), "jccc" }, { Set::create5point1(), Set::create5point1(), "jchh" } },
          { "Korvex", "Kvx" },
          true,
          { Set::stereo() } },
        { "instrument without an input bus",
          Buses().withOutput ("Out", Set::stereo()),
          { { { Set::disabled(), Set::stereo() }, { Set::disabled(), Set::mono() } }, true, false, true, {} },
          { { Set::disabled(), Set::mono(), "jcab" }, { Set::disabled(), Set::stereo(), "jcac" } },
          { "Korvex" },
          false,
          {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProbeProcessor processor (c.buses, c.answers);
        const auto description = aax::describe (processor, identity);
        // With no alternate names the identity's name stands alone, as in the instrument case.
        EXPECT_EQ (description.effect.names, c.names);
        ASSERT_EQ (description.effect.components.size(), c.components.size());
        for (size_t i = 0; i < c.components.size(); ++i)
        {
            const auto& got = description.effect.components[i];
            const auto& want = c.components[i];
            EXPECT_TRUE (got.inputStem == want.in && got.outputStem == want.out) << describe (got.inputStem) << " -> " << describe (got.outputStem);
            EXPECT_EQ (aax::fourCharText (got.nativeId), want.native);
            // Inverted: the host is asked for an editor exactly when the processor has none.
            EXPECT_EQ (got.hostEditorRequested, ! c.answers.editor);
            EXPECT_EQ (got.sideChainInput, c.sideChain);
            EXPECT_TRUE (got.auxOutputStems == c.aux);
            EXPECT_EQ (got.midiInput.has_value(), c.answers.midiIn);
            ASSERT_EQ (got.midiOutput.has_value(), c.answers.midiOut);
            // Reached only by the case with MIDI out.
            if (got.midiOutput)
            {
                EXPECT_EQ (got.midiOutput->name, identity.name + " Out");
            }
        }
    }
}
