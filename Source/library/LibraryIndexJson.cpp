#include "LibraryIndexJson.h"

namespace mv
{
namespace
{
/** The deepest nesting of arrays and objects, outside strings; stops counting past limit. */
int nestingDepth (const juce::String& text, int limit)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }

        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            deepest = std::max (deepest, ++depth);
            if (deepest > limit)
                return deepest;
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }

    return deepest;
}
} // namespace

bool parseJsonWithinBounds (const juce::String& text, juce::var& result, int maxNesting)
{
    result = juce::var();
    if (nestingDepth (text, maxNesting) > maxNesting)
        return false;

    juce::var parsed;
    if (juce::JSON::parse (text, parsed).failed())
        return false;

    result = std::move (parsed);
    return true;
}

bool readIndexJson (const juce::File& file, juce::var& result)
{
    result = juce::var();

    juce::FileInputStream in (file);
    if (!in.openedOk())
        return false;

    // Read one byte past the limit rather than trusting the size, which may change under us.
    juce::MemoryBlock bytes;
    if (in.readIntoMemoryBlock (bytes, (ssize_t) maxIndexBytes + 1) > (size_t) maxIndexBytes)
        return false;

    const auto text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
    return parseJsonWithinBounds (text, result);
}
} // namespace mv
