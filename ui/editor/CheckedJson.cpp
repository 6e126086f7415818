/*
 * Parses JSON text and reads values out of it, giving an empty value or the caller's fallback
 * where something is missing or of the wrong kind. Text goes through parse, which turns away
 * numbers JUCE's parser can't hold before that parser sees them; at and member then pick elements,
 * and toInt, toFloat and toString convert them. Parsing and picking report what they miss to one
 * process-wide list behind a mutex, while the conversions fall back silently.
 */
#include "ui/editor/CheckedJson.h"

#include <cmath>
#include <mutex>

namespace korvex::json
{
namespace
{
// A function-local static is built on first use, so reporting works even during the static
// initialisation of another file.
std::mutex& problemLock()
{
    static std::mutex lock;
    return lock;
}

// Hold problemLock() while using the returned reference.
juce::StringArray& problems()
{
    static juce::StringArray list;
    return list;
}

void report (const juce::String& line)
{
    const std::lock_guard<std::mutex> guard (problemLock());
    // The same line is logged once per process, so code that reads a faulty file repeatedly
    // doesn't flood the log.
    if (problems().contains (line))
        return;
    problems().add (line);
    juce::Logger::writeToLog ("Korvex: " + line);
}

// JUCE's number reading overflows signed integers (undefined behaviour, wrong values): the integer
// part is gathered in 64 bits (past 18 digits), an exponent in 32 (past 9 significant digits), and
// a minus sign takes whatever character follows it as the first digit. True when a number outside
// the strings is longer than that or a minus sign has no digit after it.
bool hasUnsafeNumber (const juce::String& text)
{
    enum class Part { integer, fraction, exponent };
    juce::juce_wchar quote = 0; // the open string's quote (the parser takes ' as well as ")
    bool escaped = false;
    // `run` counts the digits in the current unbroken row, `significant` those from the first
    // non-zero one on. The exponent in 1e0000000012 has a run of 10 but only 2 significant digits,
    // so it passes.
    int run = 0, significant = 0;
    Part part = Part::integer;
    juce::juce_wchar previous = 0, secondPrevious = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        const bool digit = c >= '0' && c <= '9';
        if (quote != 0)
        {
            // Uses `escaped` as the previous character left it, so this line must come before the
            // update. After a backslash a quote doesn't close the string; after two backslashes it
            // does, since the second one clears the flag.
            quote = escaped || c != quote ? quote : 0;
            escaped = ! escaped && c == '\\';
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '-' && previous != 'e' && previous != 'E')
        {
            // Whitespace after the minus is skipped, so "- 5" passes, while "-x" and a minus at
            // the end of the text are refused. The minus in 1e-5 doesn't reach this branch.
            auto next = p;
            do
                ++next;
            while (juce::CharacterFunctions::isWhitespace (*next));
            if (*next < '0' || *next > '9')
                return true;
        }
        else if (digit)
        {
            if (run++ == 0)
            {
                const auto e = [] (juce::juce_wchar x) { return x == 'e' || x == 'E'; };
                // Decided at the first digit of a run from the one or two characters before it. In
                // 12.5e-3 the 12 is the integer part, the 5 follows a point and is the fraction,
                // and the 3 follows "e-" and is the exponent.
                part = previous == '.' ? Part::fraction
                     : e (previous) || ((previous == '+' || previous == '-') && e (secondPrevious)) ? Part::exponent
                                                                                                  : Part::integer;
                significant = 0;
            }
            significant += (significant > 0 || c != '0') ? 1 : 0;
            if ((part == Part::integer && run > 18) || (part == Part::exponent && significant > 9))
                return true;
        }
        if (! digit)
            run = 0;
        secondPrevious = previous;
        previous = c;
    }
    return false;
}
} // namespace

juce::var parse (const juce::String& text, const juce::String& source)
{
    auto body = text;
    // Drops a leading byte order mark, which is not part of the JSON.
    if (body.isNotEmpty() && body[0] == static_cast<juce::juce_wchar> (0xfeff))
        body = body.substring (1);
    if (body.trim().isEmpty())
    {
        report (source + ": missing or empty");
        return {};
    }
    // Has to come before JSON::parse, which would already have overflowed on such a number.
    if (hasUnsafeNumber (body))
    {
        report (source + ": a number too long to read");
        return {};
    }
    juce::var result;
    const auto outcome = juce::JSON::parse (body, result);
    if (outcome.failed())
    {
        report (source + ": " + outcome.getErrorMessage());
        return {};
    }
    return result;
}

juce::var parse (const juce::MemoryBlock& bytes, const juce::String& source)
{
    return parse (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), static_cast<int> (bytes.getSize())), source);
}

juce::var at (const juce::var& value, int index, const juce::String& what)
{
    const auto* array = value.getArray();
    if (array == nullptr || index < 0 || index >= array->size())
    {
        // Index 4 in an array of four gives "no element 4 (array of 4)".
        report (what + ": no element " + juce::String (index) + (array == nullptr ? " (not an array)" : " (array of " + juce::String (array->size()) + ")"));
        return {};
    }
    return array->getReference (index);
}

juce::var member (const juce::var& value, const juce::Identifier& key, const juce::String& what)
{
    // A property that is present but null is returned as it is, without a report; only an absent
    // key or a value that is no object is reported.
    if (auto* object = value.getDynamicObject(); object != nullptr && object->hasProperty (key))
        return object->getProperty (key);
    report (what + ": no \"" + key.toString() + "\"");
    return {};
}

int toInt (const juce::var& value, int fallback)
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return static_cast<int> (value);
    if (value.isDouble())
    {
        const double d = static_cast<double> (value);
        // The limit lies within int's range (2147483647), so the cast below is defined; NaN and
        // infinities are caught first. 2.9 becomes 2 and -2.9 becomes -2.
        if (! std::isfinite (d) || std::abs (d) > 2.0e9)
            return fallback;
        return static_cast<int> (d); // truncates toward zero
    }
    return fallback;
}

float toFloat (const juce::var& value, float fallback)
{
    // Text is not converted: the string "12" gives the fallback, while true gives 1.
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        const double d = static_cast<double> (value);
        return std::isfinite (d) ? static_cast<float> (d) : fallback;
    }
    return fallback;
}

juce::String toString (const juce::var& value, const juce::String& fallback)
{
    // Numbers and booleans pass and come back as their text.
    if (value.isVoid() || value.isUndefined() || value.isObject() || value.isArray())
        return fallback;
    return value.toString();
}

float floatAt (const juce::var& array, int index, float fallback, const juce::String& what)
{
    // A missing element is reported and arrives as an empty value, which toFloat turns into the
    // fallback; an element of the wrong type gives the fallback without a report.
    return toFloat (at (array, index, what), fallback);
}

int intAt (const juce::var& array, int index, int fallback, const juce::String& what)
{
    return toInt (at (array, index, what), fallback);
}

juce::StringArray loggedProblems()
{
    const std::lock_guard<std::mutex> guard (problemLock());
    // The copy is made while the lock is held, so the caller can read it while other threads
    // report.
    return problems();
}
} // namespace korvex::json
