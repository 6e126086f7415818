#pragma once

#include <JuceHeader.h>

// juce::XmlDocument parses elements by recursion, so deep enough nesting overflows the stack. This
// walks the text the way that parser does (comments, CDATA, quoted values, entities, close tags),
// building nothing, and says whether the document element parses without error and never nests
// deeper than maxDepth. False for anything the parser would reject; a document type declaration
// is left to the caller.
bool xmlParsesWithinDepth (const juce::String& text, int maxDepth);
