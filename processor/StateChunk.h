#pragma once

#include <JuceHeader.h>

// Reads a state chunk ("VC2!", length, UTF-8 XML, 0). Returns an invalid tree for anything it can't
// read safely: bad header, text that is not UTF-8 or not XML, a document type declaration (entity
// expansion), a processing instruction inside the document element, nesting deeper than real states
// ever have, or an oversized text.
juce::ValueTree readStateChunk (const void* data, int sizeInBytes);

// Parses preset or state XML text with the same guards; of a repeated attribute only the first is kept.
std::unique_ptr<juce::XmlElement> parseStateXml (const juce::String& text);

// Drops "value"s that are not finite numbers, every "PARAM" that repeats an earlier id and other
// children that carry an id, so the migrations and the parameter state both use the first PARAM,
// with finite values.
void sanitiseParameterTree (juce::ValueTree& tree);

// Gives every parameter of the layout that the tree lacks its layout default.
void addLayoutDefaults (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& state);

// Brings a host state or a preset of any older layout to the current one: sanitises it, runs the
// migrations and adds the layout defaults it still lacks. In place; running it again changes nothing.
void migrateParameterTree (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& state);
