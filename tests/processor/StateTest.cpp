/*
 * Drives a processor through saving, restoring, migrating older state and learning MIDI bindings,
 * and compares what comes out. Restore tests wrap XML text in the host's binary chunk framing,
 * pass it to setStateInformation, then read the result from the raw parameters, the binding rows
 * or a freshly saved chunk. Migration and chain-code tests skip the processor and call the static
 * or free functions on hand-built trees and numbers. The MIDI tests rest on one order: a message
 * first changes the value the audio chain plays, and the parameter and host follow only once the
 * message thread publishes it. Most tests move a parameter off its default first, so that a reset
 * and a value left alone look different.
 */
#include <gtest/gtest.h>

#include "dsp/PedalChainCode.h"
#include "processor/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"

#include <cmath>

namespace
{
juce::MemoryBlock saveState (KorvexAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// The result is null when the framing or the XML can't be read, so a caller has to check it before
// use.
std::unique_ptr<juce::XmlElement> chunkXml (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

// Builds the framing by hand instead of from an XmlElement, so that text which isn't valid XML can
// be sent too. The layout is 4 magic bytes, a 4-byte little-endian text length, the UTF-8 text and
// one closing byte: 100 bytes of text give a chunk of 109.
juce::MemoryBlock chunkFromText (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto utf8 = xmlText.toUTF8();
    const auto n = static_cast<juce::uint32> (strlen (utf8));
    block.append ("VC2!", 4);
    // The length is little-endian on every platform, so this swaps only on a big-endian machine.
    const auto le = juce::ByteOrder::swapIfBigEndian (n);
    block.append (&le, 4);
    block.append (utf8.getAddress(), n);
    block.append ("", 1);
    return block;
}

// Makes a tree in the layout the migrations work on: one PARAM child for each pair, in the order
// given, with plain values rather than normalised ones.
juce::ValueTree paramTree (std::initializer_list<std::pair<const char*, float>> values)
{
    juce::ValueTree tree ("PARAMS");
    for (const auto& [id, v] : values)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", v, nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

// Gives -999 both when no child has this id and when the child has no value property, since a
// lookup on an invalid tree falls back to the default. Tests use that number to show that a
// parameter was not added.
float valueIn (const juce::ValueTree& tree, const char* id)
{
    return static_cast<float> (static_cast<double> (tree.getChildWithProperty ("id", id).getProperty ("value", -999.0)));
}
} // namespace

TEST (State, FreshChunkListsEveryParameterInOrderWithDefaults)
{
    KorvexAudioProcessor p;
    const auto block = saveState (p);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // Has to stop the test here: the header reads below need these bytes, and the size minus 9
    // would wrap around on a shorter block.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    // The 9 bytes outside the text are the magic (4), the length (4) and the closing zero (1).
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    // The text is written on a single line, with a space and no newline after the XML declaration.
    // The expected prefix is 46 characters, so the 60 bytes decoded here hold all of it.
    EXPECT_TRUE (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), 60).startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS"));

    const auto xml = chunkXml (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_TRUE (xml->hasAttribute ("customIrPath"));
    EXPECT_EQ (xml->getStringAttribute ("customIrPath"), "");

    const auto& params = p.getParameters();
    // The extra child is the mapping block, which is written even when nothing is bound. A wrong
    // count ends the test before the loop indexes children by parameter number.
    ASSERT_EQ (xml->getNumChildElements(), params.size() + 1);
    for (int i = 0; i < params.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        const auto* child = xml->getChildElement (i);
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getStringAttribute ("id"), ranged->getParameterID());
        // The chunk holds plain values while getDefaultValue is normalised, so the default is
        // converted before the comparison.
        EXPECT_FLOAT_EQ (static_cast<float> (child->getDoubleAttribute ("value")), ranged->convertFrom0to1 (ranged->getDefaultValue()));
    }
    const auto* last = xml->getChildElement (params.size());
    EXPECT_EQ (last->getTagName(), "MidiMappings");
    EXPECT_EQ (last->getNumChildElements(), 0);
}

TEST (State, RoundTripKeepsValuesBindingsAndPath)
{
    KorvexAudioProcessor a;
    a.apvts.getParameter ("p3Fuzz")->setValueNotifyingHost (0.2f);
    // setValueNotifyingHost takes a normalised value, so the plain chain code 3 goes through the
    // parameter's own range first.
    a.apvts.getParameter ("pedalChain")->setValueNotifyingHost (a.apvts.getParameter ("pedalChain")->convertTo0to1 (3.0f));
    a.apvts.getParameter ("input")->setValueNotifyingHost (0.75f);
    // A key packs one MIDI source: the low byte is the controller or note number plus 1, the next
    // four bits are the channel minus 1, 0x1000 marks a note and 0x2000 a toggle. 0x20C is
    // therefore controller 11 on channel 3, and 0x2041 below is controller 64 on channel 1 as a
    // toggle. Zero means unbound, which is why the number is stored plus 1.
    a.midiLearn.entries[0].key = 0x20C;
    a.midiLearn.entries[static_cast<size_t> (a.midiLearn.firstSlotEntry() + 1)].key = 0x2041;
    a.customIrPath = "/tmp/some ir.wav";

    const auto block = saveState (a);
    KorvexAudioProcessor b;
    // Learning and an analyser request are both left pending on the receiving processor, to show
    // that a successful restore cancels them.
    b.midiLearn.learnTarget = 5;
    const int armed = InputLevelAnalyser::arm (b.inputAnalyser.requestWord);
    b.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_FLOAT_EQ (b.apvts.getRawParameterValue ("p3Fuzz")->load(), a.apvts.getRawParameterValue ("p3Fuzz")->load());
    EXPECT_FLOAT_EQ (b.apvts.getRawParameterValue ("input")->load(), a.apvts.getRawParameterValue ("input")->load());
    EXPECT_EQ (b.midiLearn.entries[0].key.load(), 0x20C);
    EXPECT_EQ (b.midiLearn.entries[static_cast<size_t> (b.midiLearn.firstSlotEntry() + 1)].key.load(), 0x2041);
    EXPECT_EQ (b.midiLearn.learnTarget.load(), -1);
    // The restore clears the two low bits and moves the count above them on by one, so an armed
    // word of 9 would become 8 + 4 = 12. The word differs from the armed one even though nothing
    // is requested any more.
    EXPECT_EQ (b.inputAnalyser.requestWord.load(), (armed & ~3) + 4);
    EXPECT_EQ (b.customIrPath, "/tmp/some ir.wav");

    // Saving again writes exactly one mapping block, last.
    const auto again = chunkXml (saveState (b));
    int mappings = 0;
    for (auto* child : again->getChildIterator())
        mappings += child->hasTagName ("MidiMappings") ? 1 : 0;
    EXPECT_EQ (mappings, 1);
    EXPECT_TRUE (again->getChildElement (again->getNumChildElements() - 1)->hasTagName ("MidiMappings"));
}

// A refused chunk has to leave everything as it was. Had one been accepted, p1Drive would fall
// back to its default, because parameters absent from a state are reset; the 0.9 set before each
// call makes that visible.
TEST (State, UnreadableChunksChangeNothing)
{
    // The attribute needs one entity expanded inside another. The root tag is otherwise an
    // acceptable empty state, so it is the document type that must lead to the refusal.
    juce::String dtd = "<?xml version=\"1.0\"?><!DOCTYPE PARAMS [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><PARAMS x=\"&b;\"/>";
    // 30000 nested elements would take a recursive parser 30000 calls deep, which can exhaust the
    // stack.
    juce::String deep;
    for (int i = 0; i < 30000; ++i) deep << "<a>";
    for (int i = 0; i < 30000; ++i) deep << "</a>";

    // The sizes are explicit because the literals contain zero bytes. In order: no data at all, a
    // length of 0, one byte of text that isn't XML, a length of 0x80000000 (negative as a signed
    // int) before 9 bytes of text, and a well-formed body behind the wrong magic. The last three
    // have correct framing and fail on their text.
    std::vector<juce::MemoryBlock> chunks {
        juce::MemoryBlock(), juce::MemoryBlock ("VC2!\0\0\0\0", 8), juce::MemoryBlock ("VC2!\1\0\0\0x", 9),
        juce::MemoryBlock ("VC2!\0\0\0\x80<PARAMS/>", 17), juce::MemoryBlock ("XYZ!\x09\0\0\0<PARAMS/>\0", 18),
        chunkFromText ("this is not xml"), chunkFromText (dtd), chunkFromText (deep),
    };
    for (const auto& chunk : chunks)
    {
        // Each chunk gets its own processor, so a change caused by one can't be hidden or carried
        // on by the next.
        KorvexAudioProcessor p;
        p.apvts.getParameter ("p1Drive")->setValueNotifyingHost (0.9f);
        const int armed = InputLevelAnalyser::arm (p.inputAnalyser.requestWord);
        p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
        EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("p1Drive")->load(), 0.9f);
        // The request word must be exactly the armed one, so the refusal has to come before the
        // restore cancels pending requests.
        EXPECT_EQ (p.inputAnalyser.requestWord.load(), armed);
    }
}

TEST (State, RestoredValuesAreFiniteAndMissingOnesTakeDefaults)
{
    KorvexAudioProcessor p;
    // These two are missing from the chunk below. They are raised to the top of their range so
    // that the return to off and to 0 can be seen.
    p.apvts.getParameter ("p7On")->setValueNotifyingHost (1.0f);
    p.apvts.getParameter ("transpose")->setValueNotifyingHost (1.0f);
    // The root tag isn't PARAMS, yet the parameters inside are still read. The chunk has no
    // pedalChain either, only the older pedalSlots, so the chain code has to come from the
    // migration.
    const auto chunk = chunkFromText ("<OLDROOT><PARAM id=\"cabMic1Distance\" value=\"nan\"/><PARAM id=\"ampProfile\" value=\"inf\"/>"
                                      "<PARAM id=\"p1Drive\" value=\"0.1\"/><PARAM id=\"p1Drive\" value=\"0.3\"/>"
                                      "<PARAM id=\"p2Dist\" value=\"1e-99999999999\"/><PARAM id=\"p2Tone\" value=\"5e99999999999\"/>"
                                      "<PARAM id=\"p3Tone\" value=\"0.000000000000000000000000000000000000000000000000000000000000000000001\"/>"
                                      "<PARAM id=\"pedalSlots\" value=\"2\"/></OLDROOT>");
    // Read before the restore, while both parameters still hold their defaults; afterwards there
    // would be nothing independent to compare with.
    const auto toneDefault = p.apvts.getRawParameterValue ("p2Tone")->load(), otherToneDefault = p.apvts.getRawParameterValue ("p3Tone")->load();
    p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    for (auto* param : p.getParameters())
        EXPECT_TRUE (std::isfinite (dynamic_cast<juce::RangedAudioParameter*> (param)->convertFrom0to1 (param->getValue())));
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("cabMic1Distance")->load(), 0.0f);
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("ampProfile")->load(), 6.0f);
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("p1Drive")->load(), 0.1f);     // the first of two duplicates
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("p2Dist")->load(), 0.0f);           // underflows to zero
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("p2Tone")->load(), toneDefault);    // overflows
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("p3Tone")->load(), otherToneDefault); // longer than any written value
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("pedalChain")->load(), 2.0f);  // migrated from the slot code
    EXPECT_FALSE (KorvexAudioProcessor::isOn (p.apvts.getRawParameterValue ("p7On")));
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("transpose")->load(), 0.0f);
    EXPECT_FALSE (KorvexAudioProcessor::isOn (p.apvts.getRawParameterValue ("fxStereo")));
}

// Each layout writes a block's pedal as one digit, first block lowest: base 16 in pedalChain, base
// 7 in pedalBoard, base 5 in pedalSlots. Board code 14 is 0 + 2 * 7, pedal 2 in the second block,
// which gives 2 * 16 = 32 and 2 * 5 = 10. 2400 is 6 in all four digits; the repeats count as
// empty, leaving pedal 6 in the first block, and 6 has no digit in base 5, so slots becomes 0.
// Out-of-range codes are clamped to 0 or 2400 first, and an empty tree gets pedal 1 alone.
TEST (Migrations, PedalBoardCodes)
{
    struct Case { std::initializer_list<std::pair<const char*, float>> in; float chain, board, slots; };
    const Case cases[] {
        { { { "pedalBoard", 14 } }, 32, 14, 10 },
        { { { "pedalBoard", 2400 } }, 6, 6, 0 },
        { { { "pedalBoard", -3 } }, 0, 0, 0 },
        { { { "pedalBoard", 1e9f } }, 6, 6, 0 },
        { { { "pedalSlots", 2 + 3 * 5 } }, 2 + 3 * 16, 2 + 3 * 7, 2 + 3 * 5 },
        { {}, 1, 1, 1 },
        { { { "p2On", 1 }, { "p4On", 1 }, { "pedalOrder", 23 } }, 36, 4 + 2 * 7, 4 + 2 * 5 },
        { { { "pedalChain", 40983 }, { "pedalBoard", 5 } }, 40983, 5, -999 },   // current trees stay untouched
    };
    for (const auto& c : cases)
    {
        auto tree = paramTree (c.in);
        KorvexAudioProcessor::migratePedalBoard (tree);
        EXPECT_FLOAT_EQ (valueIn (tree, "pedalChain"), c.chain);
        EXPECT_FLOAT_EQ (valueIn (tree, "pedalBoard"), c.board);
        EXPECT_FLOAT_EQ (valueIn (tree, "pedalSlots"), c.slots);
    }
}

// Type 4 of the second effect becomes type 2 with its shimmer at 1, and the old fxbypass carries
// over to postBypass. Parameters the tree lacks are added with fixed values, while properties that
// aren't parameters, such as the preset name, stay.
TEST (Migrations, EffectsAreAddedOnceAndIdempotently)
{
    auto tree = paramTree ({ { "fx2Type", 4 }, { "fxbypass", 1 }, { "fx3On", 1 } });
    tree.setProperty ("korvexCurrentPresetName", "Old", nullptr);
    KorvexAudioProcessor::migrateEffects (tree);
    EXPECT_FLOAT_EQ (valueIn (tree, "fx2Type"), 2);
    EXPECT_FLOAT_EQ (valueIn (tree, "fx2Shimmer"), 1);
    EXPECT_FLOAT_EQ (valueIn (tree, "fxStereo"), 0);
    EXPECT_FLOAT_EQ (valueIn (tree, "fxEchoStereo"), 0);
    EXPECT_FLOAT_EQ (valueIn (tree, "fxChamberStereo"), 0);
    EXPECT_FLOAT_EQ (valueIn (tree, "postBypass"), 1);
    EXPECT_FLOAT_EQ (valueIn (tree, "p9Dry"), 0.70710677f);
    EXPECT_FLOAT_EQ (valueIn (tree, "cabMic1Enabled"), 1);
    EXPECT_FLOAT_EQ (valueIn (tree, "cabMic2Type"), 2);
    EXPECT_EQ (tree.getProperty ("korvexCurrentPresetName").toString(), "Old");

    // ValueTree objects share their data, so createCopy is needed here and below: a plain
    // assignment would follow the later edits and make the comparisons meaningless.
    const auto once = tree.createCopy();
    KorvexAudioProcessor::migrateEffects (tree);
    KorvexAudioProcessor::migratePedalBoard (tree);
    const auto twice = tree.createCopy();
    KorvexAudioProcessor::migratePedalBoard (tree);
    EXPECT_TRUE (tree.isEquivalentTo (twice));
    // The difference of three also shows that the second migrateEffects call added no child of its
    // own.
    EXPECT_EQ (once.getNumChildren() + 3, twice.getNumChildren()); // only the board codes were added

    // A shimmer amount already in the tree wins over the 1 that the type change would otherwise
    // write.
    auto shimmerKept = paramTree ({ { "fx2Type", 4 }, { "fx2Shimmer", 0.3f } });
    KorvexAudioProcessor::migrateEffects (shimmerKept);
    EXPECT_FLOAT_EQ (valueIn (shimmerKept, "fx2Type"), 2);
    EXPECT_FLOAT_EQ (valueIn (shimmerKept, "fx2Shimmer"), 0.3f);

    // A child with an id but no value counts as present but incomplete: it gets its value in
    // place, and no second child with the same id is appended.
    juce::ValueTree noValue ("PARAMS");
    noValue.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "ampBoost", nullptr), nullptr);
    KorvexAudioProcessor::addMissingParam (noValue, "ampBoost");
    EXPECT_EQ (noValue.getNumChildren(), 1);
    EXPECT_FLOAT_EQ (valueIn (noValue, "ampBoost"), 0);
}

// Slots are zero-based pedal indices with -1 for empty, while the digits of a code are pedal
// numbers with 0 for empty. 40983 is 7 + 1 * 16 + 0 * 256 + 10 * 4096, so it decodes to 6, 0, -1,
// 9. Negative codes decode like 0.
TEST (ChainCode, DecodeAndEncode)
{
    struct Case { int code, base; PedalChainSlots slots; };
    const Case cases[] {
        { 40983, 16, { 6, 0, -1, 9 } },
        { 0, 16, { -1, -1, -1, -1 } },
        { 1 + 16 * 0 + 256 * 1, 16, { 0, -1, -1, -1 } },        // a repeat counts as empty
        { 11 + 16 * 15 + 256 * 2, 16, { -1, -1, 1, -1 } },      // fields 11..15 are empty
        { 2400, 7, { 5, -1, -1, -1 } },
        { -5, 16, { -1, -1, -1, -1 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (decodePedalChain (c.code, c.base), c.slots) << c.code;

    const PedalChainSlots board { 7, 1, -1, -1 };   // pedals 8 and 2
    // Pedal 8 has no digit in base 7 or base 5, so both older codes keep the first block empty and
    // hold pedal 2 alone: 2 * 7 = 14 and 2 * 5 = 10. The order code covers pedals 1 to 4; 6 is the
    // first order that starts with pedal 2 when they are listed lexicographically (2, 1, 3, 4).
    EXPECT_EQ (encodePedalBoard (board), 14);
    EXPECT_EQ (encodePedalSlots (board), 10);
    EXPECT_EQ (encodePedalOrder (board), 6);
    EXPECT_EQ (encodePedalChain ({ 6, 0, -1, 9 }), 40983);

    const bool none[4] {}, twoAndFour[4] { false, true, false, true };
    // With no switch on, the result is pedal 1 alone, the same board an empty tree gets. With
    // pedals 2 and 4 on, order 23 puts 4 ahead of 2: 4 + 2 * 16 = 36.
    EXPECT_EQ (pedalOrderToChain (none, 0), 1);
    EXPECT_EQ (pedalOrderToChain (twoAndFour, 23), 36);
}

namespace
{
// The fixtures are plain XML, so they are framed here and take the same entry point as a host's
// state.
void restoreFixture (KorvexAudioProcessor& p, const char* name)
{
    const auto file = juce::File (KORVEX_SOURCE_DIR "/tests/fixtures/state").getChildFile (name);
    const auto chunk = chunkFromText (file.loadFileAsString());
    p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
}

// plain reads the parameter as the host and editor know it, chain reads the value the audio chain
// plays. The two differ between a MIDI move and its hand-over. Both dereference the lookup at
// once, so the id must be a known one.
float plain (KorvexAudioProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }
float chain (KorvexAudioProcessor& p, const char* id) { return p.chainValues.find (id)->load(); }
} // namespace

TEST (State, OlderLayoutsLoadIntoCurrentValues)
{
    struct Expect { const char* id; float value; };
    struct Case { const char* file; std::vector<Expect> values; };
    const Case cases[] {
        { "board-era.xml", { { "input", 3.5f }, { "ampProfile", 4.25f }, { "pedalChain", 32 }, { "pedalBoard", 14 }, { "pedalSlots", 10 },
                             { "fx2Type", 2 }, { "fx2Shimmer", 1 }, { "fxEchoStereo", 1 }, { "fxChamberStereo", 1 }, { "postBypass", 1 },
                             { "p9Dry", 0.70710677f }, { "cabMic2Type", 2 }, { "cabMic1Enabled", 1 }, { "transposeon", 0 }, { "p7Scoop", 1 } } },
        { "slots-era.xml", { { "pedalChain", 2 + 3 * 16 }, { "pedalBoard", 2 + 3 * 7 }, { "fxEchoStereo", 0 }, { "fx2Type", 1 }, { "fx2Shimmer", 0 } } },
        { "switches-era.xml", { { "pedalChain", 36 }, { "pedalBoard", 4 + 2 * 7 }, { "pedalSlots", 4 + 2 * 5 }, { "gate", -50 }, { "p6Drive", 0.5f } } },
    };
    for (const auto& c : cases)
    {
        KorvexAudioProcessor p;
        p.apvts.getParameter ("p6Drive")->setValueNotifyingHost (0.9f);   // a stale live value the state must not keep
        restoreFixture (p, c.file);
        for (const auto& e : c.values)
            EXPECT_NEAR (plain (p, e.id), e.value, 1e-5f) << c.file << " " << e.id;
    }

    // An old binding on a pedal parameter lands on the slot row of the block holding that pedal.
    KorvexAudioProcessor p;
    const auto generationBefore = p.getStateGeneration();
    restoreFixture (p, "board-era.xml");
    EXPECT_NE (p.getStateGeneration(), generationBefore); // an open editor sees the host's restore
    EXPECT_EQ (p.getCurrentPresetName(), "Old board");
    // A block has 8 rows, the on switch first and then its knobs, so block 2 starts at offset 8
    // and its first knob is at 9. The fixture's board code is 14, which puts pedal 2 in that
    // block. The key 267 is 0x10B, controller 10 on channel 2.
    const int row = p.midiLearn.firstSlotEntry() + 8 * 1 + 1;   // block 2, knob 1: pedal 2's "p2Dist"
    EXPECT_EQ (p.midiLearn.entries[static_cast<size_t> (row)].key.load(), 267);
    EXPECT_EQ (p.apvts.state.getProperty ("korvexCurrentPresetName").toString(), "Old board");
}

// Presets and host states of every older layout go through the same migration: the editor's preset path
// gives the same parameters, in the same order, as the host's set-state call.
TEST (State, PresetsOfOlderLayoutsLoadAsHostStatesDo)
{
    // Keeps the tree's order and leaves out children that aren't parameters, so comparing two
    // results checks ids, values and order but not the MIDI bindings.
    const auto paramsOf = [] (const juce::ValueTree& state)
    {
        std::vector<std::pair<juce::String, double>> params;
        for (const auto& child : state)
            if (child.hasType ("PARAM"))
                params.emplace_back (child.getProperty ("id").toString(), static_cast<double> (child.getProperty ("value")));
        return params;
    };

    for (auto* name : { "board-era.xml", "slots-era.xml", "switches-era.xml" })
    {
        KorvexAudioProcessor host;
        restoreFixture (host, name);

        KorvexAudioProcessor withPreset;
        // createEditorIfNeeded hands ownership to the caller. The pointer is declared after the
        // processor, so the editor is destroyed first.
        std::unique_ptr<juce::AudioProcessorEditor> base (withPreset.createEditorIfNeeded());
        auto* editor = dynamic_cast<KorvexAudioProcessorEditor*> (base.get());
        ASSERT_NE (editor, nullptr);
        const auto file = juce::File (KORVEX_SOURCE_DIR "/tests/fixtures/state").getChildFile (name);
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        editor->applyPresetState (juce::ValueTree::fromXml (*xml), "preset");

        const auto fromHost = paramsOf (host.apvts.copyState());
        // A full count means the migration and restore together left no parameter out and no
        // duplicate or retired one in.
        EXPECT_EQ (fromHost.size(), korvex::pid::count) << name;
        EXPECT_EQ (paramsOf (withPreset.apvts.copyState()), fromHost) << name;
        // The processor has to forget its active editor before the editor is destroyed at the end
        // of this pass; JUCE asserts otherwise.
        withPreset.editorBeingDeleted (editor);
    }
}

TEST (State, SavedRestoredAndSavedAgainIsByteIdentical)
{
    KorvexAudioProcessor a;
    // Moves each normalised value away from its default while staying inside 0 to 1: a default of
    // 0.5 becomes 0.87, and 1.0 wraps to 0.37.
    for (auto* parameter : a.getParameters())
        parameter->setValueNotifyingHost (std::fmod (parameter->getDefaultValue() + 0.37f, 1.0f));
    a.midiLearn.entries[3].key = 0x20C;
    // Toggle, note and number bits together: 0x33 is 51, so this is note 50 on channel 1. With the
    // rows around it, controller and note keys, toggles and a block row are all covered.
    a.midiLearn.entries[20].key = 0x2000 | 0x1000 | 0x33;
    a.midiLearn.entries[static_cast<size_t> (a.midiLearn.firstSlotEntry() + 9)].key = 0x2041;
    // A two-byte UTF-8 character checks the path's encoding. The literal is split after \x9c
    // because the b and e that follow are hex digits and would otherwise be read as part of the
    // escape.
    a.customIrPath = juce::String (juce::CharPointer_UTF8 ("/home/player/irs/\xc3\x9c" "ber cab.wav"));

    const auto first = saveState (a);
    KorvexAudioProcessor b;
    b.setStateInformation (first.getData(), static_cast<int> (first.getSize()));
    const auto second = saveState (b);
    EXPECT_EQ (first, second);
}

TEST (State, HostileChunksAreIgnoredOrClamped)
{
    // 1e30 and -7 test clamping. Among the bindings, 16384 is one above the largest key 0x3FFF,
    // 256 has an empty low byte and so names no controller, -5 is negative, and one names an
    // unknown parameter.
    const juce::String cases[] {
        "<PARAMS><PARAM id=\"input\" value=\"1e30\"/><PARAM id=\"pedalChain\" value=\"-7\"/></PARAMS>",
        "<PARAMS><PARAM id=\"gate\" value=\"abc\"/><PARAM value=\"3\"/><PARAM id=\"\" value=\"2\"/></PARAMS>",
        "<PARAMS><MidiMappings><Binding parameter=\"input\" key=\"16384\"/><Binding parameter=\"nosuch\" key=\"12\"/>"
        "<Binding parameter=\"input\" key=\"256\"/><Binding parameter=\"input\" key=\"-5\"/></MidiMappings>"
        "<MidiMappings><Binding parameter=\"output\" key=\"20\"/></MidiMappings></PARAMS>",
        "<PARAMS><PARAM id=\"input\" value=\"3\"",     // truncated
        "",                                               // replaced below by text that is not UTF-8
    };
    for (const auto& text : cases)
    {
        KorvexAudioProcessor p;
        auto chunk = chunkFromText (text);
        if (text.isEmpty())
        {
            // 0xC3 opens a two-byte sequence that 0x28 can't continue, and 0xFF never occurs in
            // UTF-8. The text is framed by hand because these bytes shouldn't pass through a
            // juce::String first.
            const char bad[] = "VC2!\x22\0\0\0<PARAMS n=\"\xc3\x28\xff\"><PARAM id=\"input\"/>";
            chunk = juce::MemoryBlock (bad, sizeof (bad));
        }
        p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
        for (auto* parameter : p.getParameters())
        {
            const float v = parameter->getValue();
            ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << parameter->getName (40);
        }
        for (int row = 0; row < p.midiLearn.entryCount(); ++row)
        {
            const int key = p.midiLearn.entries[static_cast<size_t> (row)].key.load();
            // A row is either unbound or holds a whole key: a low byte of 1 to 128 for numbers 0
            // to 127, and nothing above the toggle bit.
            EXPECT_TRUE (key == 0 || ((key & 0xFF) >= 1 && (key & 0xFF) <= 128 && key <= 0x3FFF)) << row;
        }
        // Only the first mapping block counts; the output binding of the second is not restored.
        EXPECT_EQ (p.midiLearn.entries[static_cast<size_t> (p.midiLearn.indexOfId ("output"))].key.load(), 0);
    }
    KorvexAudioProcessor p;
    auto chunk = chunkFromText (cases[0]);
    p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_FLOAT_EQ (plain (p, "input"), 24.0f);
    EXPECT_FLOAT_EQ (plain (p, "pedalChain"), 0.0f);
}

TEST (MidiLearn, LearningBindingsAndToggles)
{
    KorvexAudioProcessor p;
    auto& learn = p.midiLearn;
    // The 32 block rows are 4 blocks of 8 targets each, and they follow the 143 rows that belong
    // to single parameters.
    EXPECT_EQ (learn.entryCount(), 143 + 32);
    EXPECT_EQ (learn.getIdAt (learn.firstSlotEntry()), "midiBlock1On");
    EXPECT_EQ (learn.getIdAt (learn.firstSlotEntry() + 31), "midiBlock4Switch2");
    EXPECT_EQ (midiMessageKey (juce::MidiMessage::controllerEvent (3, 11, 5)), 0x20C);
    EXPECT_EQ (midiMessageKey (juce::MidiMessage::noteOn (1, 60, 0.5f)), 0x103D);
    // Key 0 marks a message that can't be bound, the same value an unbound row holds.
    EXPECT_EQ (midiMessageKey (juce::MidiMessage::pitchWheel (1, 100)), 0);

    // Learn: a pitch bend never completes it, a controller does, and the completing message sets nothing.
    const int input = learn.indexOfId ("input");
    learn.learnTarget = input;
    learn.handleMidiMessage (juce::MidiMessage::pitchWheel (1, 100));
    learn.handleMidiMessage (juce::MidiMessage::noteOff (1, 40));
    EXPECT_EQ (learn.learnTarget.load(), input);
    learn.handleMidiMessage (juce::MidiMessage::controllerEvent (1, 7, 100));
    EXPECT_EQ (learn.learnTarget.load(), -1);
    EXPECT_EQ (learn.entries[static_cast<size_t> (input)].key.load(), 0x008);
    EXPECT_TRUE (learn.bindingsChanged.load());
    EXPECT_FLOAT_EQ (plain (p, "input"), 0.0f);
    // The same message again, now that the row is bound: this time it moves the value instead of
    // completing the learning.
    learn.handleMidiMessage (juce::MidiMessage::controllerEvent (1, 7, 100));
    auto* inputParameter = p.apvts.getParameter ("input");
    EXPECT_NEAR (p.chainValues.normalisedValue (*inputParameter), 100.0f / 127.0f, 1e-4f);
    EXPECT_FLOAT_EQ (plain (p, "input"), 0.0f); // the parameter hears of it on the message thread
    // Does by hand what the timer would do, as this test runs no message loop.
    p.chainValues.publishPendingMoves();
    EXPECT_NEAR (inputParameter->getValue(), 100.0f / 127.0f, 1e-4f);
    EXPECT_EQ (plain (p, "input"), chain (p, "input"));

    // Toggle on the first block's switch: flips on press edges only.
    const int slot = learn.firstSlotEntry();
    // The target carries the toggle flag beside the row number, and the flag ends up in the stored
    // key. The controller value 0 that completes the learning leaves the switch released, so the
    // first 127 below counts as a press.
    learn.learnTarget = slot | MidiLearnManager::toggleBit;
    learn.handleMidiMessage (juce::MidiMessage::controllerEvent (1, 64, 0));
    EXPECT_EQ (learn.entries[static_cast<size_t> (slot)].key.load(), 0x2041);
    // A value of 64 or more is pressed. 127 switches on, 100 is still held, 0 releases, 90
    // switches off, 63 releases and 64 switches on again.
    const float cc[] { 127, 100, 0, 90, 63, 64 };
    bool expected = false;
    for (float v : cc)
    {
        // Has to be read before the message is handled, because handling it overwrites the stored
        // press state.
        const bool wasPressed = learn.lastPressed[0][0][64] != 0;
        learn.handleMidiMessage (juce::MidiMessage::controllerEvent (1, 64, static_cast<int> (v)));
        if (v >= 64 && ! wasPressed)
            expected = ! expected;
        EXPECT_EQ (KorvexAudioProcessor::isOn (p.chainValues.find ("p1On")), expected) << v;
    }

    // The block binding follows whichever pedal the board places in the block.
    const int knob = learn.firstSlotEntry() + 1;
    learn.entries[static_cast<size_t> (knob)].key = 0x010;
    // Code 7 puts pedal 7 alone in block 1, replacing pedal 1. The row bound to controller 15
    // (0x010) now reaches p7Loudness, and p1Drive keeps its 0.5.
    p.apvts.getParameter ("pedalChain")->setValueNotifyingHost (p.apvts.getParameter ("pedalChain")->convertTo0to1 (7));
    learn.handleMidiMessage (juce::MidiMessage::controllerEvent (1, 15, 127));
    EXPECT_FLOAT_EQ (chain (p, "p7Loudness"), 1.0f);
    EXPECT_FLOAT_EQ (chain (p, "p1Drive"), 0.5f);
    // A pedal on the board is found at its block's row; one that isn't placed is found at its own
    // parameter row.
    EXPECT_EQ (learn.indexForParameter ("p7Loudness"), knob);
    EXPECT_EQ (learn.indexForParameter ("p1Drive"), learn.indexOfId ("p1Drive"));
    EXPECT_TRUE (learn.isPedalParameterAt (learn.indexOfId ("bigOrseGain")));
    EXPECT_FALSE (learn.isPedalParameterAt (slot));

    // Pedal 1 has no fourth knob: a binding there does nothing.
    p.apvts.getParameter ("pedalChain")->setValueNotifyingHost (p.apvts.getParameter ("pedalChain")->convertTo0to1 (1));
    EXPECT_EQ (learn.getParameterAt (learn.firstSlotEntry() + 5), nullptr);
    EXPECT_EQ (midiSlotTargetName (0), "On");
    EXPECT_EQ (midiSlotTargetName (3), "Knob 3");
    EXPECT_EQ (midiSlotTargetName (7), "Switch 2");
}

namespace
{
// What a host hears of the processor's parameters, in order.
struct HostRecorder : juce::AudioProcessorListener
{
    struct Event
    {
        int index;
        char kind; // 'b' gesture begins, 'v' value, 'e' gesture ends
        float value;
    };
    std::vector<Event> events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { events.push_back ({ index, 'v', value }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ index, 'b', 0.0f }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ index, 'e', 0.0f }); }

    // Reduces the events of one parameter to their kinds in order, so "bve" means a single value
    // inside a single gesture.
    std::string of (int index) const
    {
        std::string kinds;
        for (const auto& e : events)
            if (e.index == index)
                kinds += e.kind;
        return kinds;
    }
};

// Returns -1e9 when the chunk can't be read or lacks the id, far from any value compared here. The
// child belongs to xml, which therefore has to stay alive until the value is read.
float savedValue (KorvexAudioProcessor& p, const char* id)
{
    const auto xml = chunkXml (saveState (p));
    auto* child = xml != nullptr ? xml->getChildByAttribute ("id", id) : nullptr;
    return child != nullptr ? static_cast<float> (child->getDoubleAttribute ("value")) : -1e9f;
}

// Plays one silent 256-sample block, the size the caller prepared the processor for, so event
// positions have to lie between 0 and 255.
void playMidi (KorvexAudioProcessor& p, std::initializer_list<std::pair<juce::MidiMessage, int>> events)
{
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    for (const auto& [message, position] : events)
        midi.addEvent (message, position);
    p.processBlock (buffer, midi);
}
} // namespace

TEST (MidiLearn, LearnedMovesReachParametersAndHostFromTheMessageThread)
{
    KorvexAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    auto& learn = p.midiLearn;
    learn.entry (learn.indexOfId ("output")).key = 0x108;                           // controller 7, channel 2
    learn.entry (learn.indexOfId ("fx1On")).key = 0x103D | MidiLearnManager::toggleBit; // note 60, channel 1
    auto* output = p.apvts.getParameter ("output");
    auto* echoOn = p.apvts.getParameter ("fx1On");
    const float outputBefore = plain (p, "output");
    const bool echoBefore = plain (p, "fx1On") > 0.5f;

    // With nothing to hand over the processor's timer sleeps; the moves below wake it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_FALSE (p.isTimerRunning());

    HostRecorder host;
    // Added only after the bindings are set and the loop has run, so the recorder starts with
    // nothing from the setup.
    p.addListener (&host);
    auto cc = [] (int v) { return juce::MidiMessage::controllerEvent (2, 7, v); };
    playMidi (p, { { cc (10), 10 }, { cc (20), 50 }, { cc (90), 100 }, { juce::MidiMessage::noteOn (1, 60, 1.0f), 120 } });

    // The audio thread told nobody; the chain plays the last value, and a state saved now holds it.
    EXPECT_TRUE (host.events.empty());
    EXPECT_NEAR (chain (p, "output"), output->convertFrom0to1 (90.0f / 127.0f), 1e-4f);
    EXPECT_EQ (chain (p, "fx1On") > 0.5f, ! echoBefore);
    EXPECT_EQ (plain (p, "output"), outputBefore);
    // Exact equality, not nearness: saving takes the pending value from the chain, so a session
    // saved before the hand-over loses no move.
    EXPECT_EQ (savedValue (p, "output"), chain (p, "output"));
    EXPECT_EQ (savedValue (p, "fx1On"), chain (p, "fx1On"));

    // The processor's timer hands each parameter its last value once, inside one gesture.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    // Three controller messages arrived in the block, but only the last value, 90, is handed over,
    // hence one v and not three.
    EXPECT_EQ (host.of (output->getParameterIndex()), "bve");
    EXPECT_EQ (host.of (echoOn->getParameterIndex()), "bve");
    EXPECT_NEAR (output->getValue(), 90.0f / 127.0f, 1e-4f);
    EXPECT_EQ (plain (p, "output"), chain (p, "output"));
    EXPECT_EQ (plain (p, "fx1On"), chain (p, "fx1On"));
    EXPECT_EQ (savedValue (p, "output"), chain (p, "output"));
    EXPECT_FALSE (p.isTimerRunning()); // and sleeps again

    // A change from elsewhere before the hand-over wins over the pending move.
    playMidi (p, { { cc (30), 0 } });
    // Setting the parameter drops the waiting move to 30; without that, the timer would later
    // overwrite the newer 0.5.
    output->setValueNotifyingHost (0.5f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_FLOAT_EQ (output->getValue(), 0.5f);
    EXPECT_EQ (chain (p, "output"), plain (p, "output"));

    // So does a restored state, even one that leaves the parameter where it was.
    const auto state = saveState (p);
    playMidi (p, { { cc (40), 0 } });
    p.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    // Checked before the message loop runs: the restore itself must take the move to 40 out of the
    // chain, although the parameter already stood at the restored 0.5 and so saw no change.
    EXPECT_EQ (chain (p, "output"), plain (p, "output"));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_FLOAT_EQ (output->getValue(), 0.5f);
    EXPECT_EQ (chain (p, "output"), plain (p, "output"));
    // The recorder is destroyed before the processor, so it has to be removed first or the
    // processor would be left with a dangling listener.
    p.removeListener (&host);
    p.releaseResources();
}
