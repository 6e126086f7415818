#pragma once

#include <JuceHeader.h>

// Reading embedded JSON that may be missing, malformed or shorter than expected. Every accessor
// gives a default instead of failing, and logs once what was missing, naming the source.
namespace korvex::json
{
// Parses UTF-8 bytes (an optional byte-order mark is skipped); void when empty or malformed.
juce::var parse (const juce::MemoryBlock& bytes, const juce::String& source);
juce::var parse (const juce::String& text, const juce::String& source);

// The element at `index` of an array, or void (logged) when `value` is no array or too short.
juce::var at (const juce::var& value, int index, const juce::String& what);
// The property of an object, or void (logged) when missing.
juce::var member (const juce::var& value, const juce::Identifier& key, const juce::String& what);

// Conversions with a default for void or the wrong kind; integers truncate toward zero.
int toInt (const juce::var& value, int fallback = 0);
float toFloat (const juce::var& value, float fallback = 0.0f);
juce::String toString (const juce::var& value, const juce::String& fallback = {});

// The number at `index` of an array, or the fallback (logged) when absent.
float floatAt (const juce::var& array, int index, float fallback, const juce::String& what);
int intAt (const juce::var& array, int index, int fallback, const juce::String& what);

// The lines logged so far (tests); each problem is logged once.
juce::StringArray loggedProblems();
} // namespace korvex::json
