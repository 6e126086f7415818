/*
 * Reads typed values out of JSON and turns each mismatch into a ModelError that names the
 * offending item. The scalar readers check the type first, then finiteness or range, and the list
 * reader builds on them. Callers pass the descriptive text used in the messages, so errors point
 * to the place in the model file.
 */
#include "json_read.h"

#include <cmath>
#include <limits>

namespace nam::detail
{
void fail (const std::string& message)
{
    throw ModelError (message);
}

// The reference points into the given object and is valid only as long as that lives. A key
// holding null counts as present here, unlike in optionalMember.
const json& member (const json& object, const char* key, const std::string& where)
{
    if (! object.is_object())
        fail (where + " is not a JSON object");
    auto it = object.find (key);
    if (it == object.end())
        fail ("missing key \"" + std::string (key) + "\" in " + where);
    return *it;
}

const json* optionalMember (const json& object, const char* key)
{
    if (! object.is_object())
        return nullptr;
    auto it = object.find (key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

long long readInteger (const json& value, const std::string& what, long long lo, long long hi)
{
    long long v = 0;
    if (value.is_number_integer())
    {
        // Converted to signed, 2^64 - 1 would become -1 and could slip through the range check
        // below.
        if (value.is_number_unsigned() && value.get<unsigned long long>() > (unsigned long long) std::numeric_limits<long long>::max())
            fail (what + " is out of range");
        v = value.get<long long>();
    }
    else if (value.is_number_float())
    {
        const double d = value.get<double>();
        // Whole numbers written as floats are accepted: 3.0 passes, 3.5 doesn't. The bound lies
        // just below 2^53, where doubles still hold integers exactly and the cast can't overflow.
        if (! std::isfinite (d) || d != std::floor (d) || std::fabs (d) > 9.0e15)
            fail (what + " must be an integer");
        v = (long long) d;
    }
    else
        fail (what + " must be an integer");
    if (v < lo || v > hi)
        fail (what + " = " + std::to_string (v) + " is out of range [" + std::to_string (lo) + ", " + std::to_string (hi) + "]");
    return v;
}

int readInt (const json& value, const std::string& what, int lo, int hi)
{
    // The bounds are ints, so a value that passed them fits and the cast loses nothing.
    return (int) readInteger (value, what, lo, hi);
}

double readNumber (const json& value, const std::string& what)
{
    if (! value.is_number())
        fail (what + " must be a number");
    const double d = value.get<double>();
    if (! std::isfinite (d))
        fail (what + " must be finite");
    return d;
}

bool readBool (const json& value, const std::string& what)
{
    if (! value.is_boolean())
        fail (what + " must be true or false");
    return value.get<bool>();
}

std::string readString (const json& value, const std::string& what)
{
    if (! value.is_string())
        fail (what + " must be a string");
    return value.get<std::string>();
}

std::vector<int> readIntList (const json& value, const std::string& what, int lo, int hi, std::size_t maxCount)
{
    if (! value.is_array())
        fail (what + " must be an array");
    // Checked before reserving, so an oversized list costs no memory here.
    if (value.size() > maxCount)
        fail (what + " has too many entries (" + std::to_string (value.size()) + ")");
    std::vector<int> out;
    out.reserve (value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        out.push_back (readInt (value[i], what + "[" + std::to_string (i) + "]", lo, hi));
    return out;
}

std::vector<float> readWeights (const json& file, std::size_t expected, const std::string& where)
{
    const json& w = member (file, "weights", where);
    if (! w.is_array())
        fail ("\"weights\" in " + where + " must be an array");
    // The count must match exactly: with one weight too many or too few, the later ones would land
    // in the wrong places.
    if (w.size() != expected)
        fail ("weight count mismatch in " + where + ": the architecture needs " + std::to_string (expected)
              + " weights, the file has " + std::to_string (w.size()));
    std::vector<float> out;
    out.reserve (expected);
    for (std::size_t i = 0; i < expected; ++i)
    {
        const json& v = w[i];
        if (! v.is_number())
            fail ("weight " + std::to_string (i) + " in " + where + " is not a number");
        const float f = (float) v.get<double>();
        // Tested after narrowing, because 1e39 is finite as a double but not as a float.
        if (! std::isfinite (f))
            fail ("weight " + std::to_string (i) + " in " + where + " is not finite");
        out.push_back (f);
    }
    return out;
}

float WeightReader::next()
{
    // Callers check the count with readWeights first, so getting here means that a loader consumes
    // more than it counted.
    if (left == 0)
        fail ("internal error: weights ran out while loading");
    --left;
    return *p++;
}

} // namespace nam::detail
