#pragma once

#include <JuceHeader.h>

// juce::XmlDocument parses elements by recursion, so deep enough nesting overflows the stack. This
// walks the text the way that parser does (comments, CDATA, quoted values, entities, close tags),
// building nothing, and says whether the document element parses and never nests deeper than
// maxDepth. False at the first error the parser would note (it reads on after one, and a later,
// milder one can clear it), at a document type declaration (left to the caller), and where the
// parser would read text as more elements, step past the end of it or never finish.
bool xmlParsesWithinDepth (const juce::String& text, int maxDepth);
